#include "cid/call_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::cid;

namespace {

CallRow knownRow() {
    CallRow r;
    r.dateTime = "2024.03.15 10:20";
    r.tele = "031 -123-4567";
    r.line = "회선1x1";
    r.custNo = "17";
    r.name = "대한상사/총무과";
    r.serial = "c240315-102000123-12345";
    r.data = "0311234567";
    r.mode = "P";
    return r;
}

CallRow unknownRow() {
    CallRow r = knownRow();
    r.custNo.clear();
    r.name.clear();
    r.tele = "010-9876-5432";
    r.data = "01098765432";
    return r;
}

struct DecisionCase {
    const char* what;
    bool known;
    bool enton, copon;
    bool memoFocused;
    CommandButtons buttons;
    CallCommand enter;
    CallCommand doubleClick;
};

}  // namespace

TEST(CallCommands, WhichCommandEnterAndDoubleClickRun) {
    using C = CallCommand;
    const CommandButtons all{true, true, true}, noB{true, false, true}, none{false, false, false};
    const DecisionCase cases[] = {
        {"registered caller", true, true, false, false, noB, C::Info, C::Info},
        {"registered, COPON", true, true, true, false, all, C::Info, C::Info},
        {"unregistered caller", false, true, false, false, noB, C::NewA, C::NewA},
        {"unregistered, COPON with B", false, true, true, false, all, C::NewB, C::NewB},
        {"unregistered, COPON without B", false, true, true, false, noB, C::NewA, C::NewA},
        {"unregistered, B there but COPON off", false, true, false, false, all, C::NewA, C::NewA},
        {"ENTON off", true, false, false, false, noB, C::None, C::Info},
        {"memo editor focused", false, true, false, true, noB, C::None, C::NewA},
        {"registered, info disabled", true, true, false, false, {true, false, false}, C::NewA, C::Info},
        {"every button disabled", false, true, true, false, none, C::None, C::None},
    };
    for (const DecisionCase& c : cases) {
        CallerSettings s;
        s.ENTON = c.enton;
        s.COPON = c.copon;
        const CallRow row = c.known ? knownRow() : unknownRow();
        EXPECT_EQ(enterCommand(s, c.memoFocused, &row, c.buttons), c.enter) << c.what;
        EXPECT_EQ(doubleClickCommand(s, row, c.buttons), c.doubleClick) << c.what;
    }
    // Enter without a data row runs nothing.
    EXPECT_EQ(enterCommand(CallerSettings{}, false, nullptr, all), CallCommand::None);
}

TEST(CallCommands, ButtonsFollowTheHostsSlots) {
    CallerHost host;
    EXPECT_FALSE(commandButtons(host).newB);
    EXPECT_TRUE(commandButtons(host).newA);
    EXPECT_TRUE(commandButtons(host).info);
    host.OnOrderNewB = [](const std::string&, const std::string&, const std::string&) { return true; };
    EXPECT_TRUE(commandButtons(host).newB);
}

TEST(CallCommands, WhatEachCommandHandsTheHost) {
    std::vector<OrderOpenArgs> opened;
    std::vector<OrderNewArgs> newA, newB;
    CallerHost host;
    host.OnOrderOpen = [&](const std::string& d, const std::string& p, const std::string& c,
                           const std::string& m, const std::string& l, const std::string& s) {
        opened.push_back({d, p, c, m, l, s});
        return true;
    };
    host.OnOrderNew = [&](const std::string& p, const std::string& l, const std::string& s) {
        newA.push_back({p, l, s});
        return true;
    };
    CallerSettings s;
    const CallRow known = knownRow(), unknown = unknownRow();

    // " 정보": the call's date only with DAYON; the customer number padded.
    EXPECT_TRUE(runCallCommand(CallCommand::Info, known, s, host));
    s.DAYON = true;
    EXPECT_TRUE(runCallCommand(CallCommand::Info, known, s, host));
    ASSERT_EQ(opened.size(), 2u);
    const OrderOpenArgs want{"", "031 -123-4567", "        17", "P", "회선1x1", "c240315-102000123-12345"};
    EXPECT_EQ(opened[0], want);
    OrderOpenArgs dated = want;
    dated.date = "2024.03.15";
    EXPECT_EQ(opened[1], dated);
    // ... and nothing for a caller without customer number.
    EXPECT_FALSE(runCallCommand(CallCommand::Info, unknown, s, host));
    EXPECT_EQ(opened.size(), 2u);

    // " 신규A": the call's number, line and serial; empty for a registered caller.
    EXPECT_TRUE(runCallCommand(CallCommand::NewA, unknown, s, host));
    EXPECT_TRUE(runCallCommand(CallCommand::NewA, known, s, host));
    ASSERT_EQ(newA.size(), 2u);
    EXPECT_EQ(newA[0], (OrderNewArgs{"010-9876-5432", "회선1x1", "c240315-102000123-12345"}));
    EXPECT_EQ(newA[1], OrderNewArgs{});

    // " 신규B" with its slot empty calls nothing; filled, it gets the same.
    EXPECT_FALSE(runCallCommand(CallCommand::NewB, unknown, s, host));
    host.OnOrderNewB = [&](const std::string& p, const std::string& l, const std::string& s2) {
        newB.push_back({p, l, s2});
        return true;
    };
    EXPECT_TRUE(runCallCommand(CallCommand::NewB, unknown, s, host));
    EXPECT_EQ(newB, std::vector<OrderNewArgs>{newA[0]});
    EXPECT_FALSE(runCallCommand(CallCommand::None, unknown, s, host));
}

TEST(CallCommands, PaddedCustomerNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"17", "        17"},
        {"  17 ", "        17"},
        {"1234567890", "1234567890"},
        {"123456789012", "1234567890"},  // cut to its first 10
        {"", "          "},
    };
    for (const auto& [stored, padded] : cases) {
        CallRow r;
        r.custNo = stored;
        EXPECT_EQ(paddedCustomerNumber(r), padded) << stored;
    }
}

TEST(CallCommands, ConsultHandsTheCallerToTheConsultationLog) {
    CallerHost host;
    EXPECT_FALSE(runCallCommand(CallCommand::Consult, knownRow(), CallerSettings{}, host));
    std::vector<ConsultArgs> handed;
    host.OnConsult = [&](const std::string& c, const std::string& n, const std::string& p) {
        handed.push_back({c, n, p});
        return true;
    };
    const std::pair<CallRow, ConsultArgs> cases[] = {
        {knownRow(), {"        17", "대한상사/총무과", "031 -123-4567"}},
        {unknownRow(), {"          ", "", "010-9876-5432"}},
    };
    for (const auto& [row, want] : cases) {
        EXPECT_TRUE(runCallCommand(CallCommand::Consult, row, CallerSettings{}, host));
        EXPECT_EQ(handed.back(), want) << row.tele;
    }
}

TEST(CallCommands, LabelOfACallAndItsButton) {
    std::vector<LabelArgs> printed;
    CallerHost host;
    // Without a way to print the button stays off and says so, row or not.
    for (bool selected : {false, true}) {
        const LabelButton b = labelButton(host, selected);
        EXPECT_FALSE(b.enabled);
        EXPECT_EQ(b.hint, kLabelNoPrintHint);
    }
    EXPECT_FALSE(runCallCommand(CallCommand::Label, knownRow(), CallerSettings{}, host));
    host.OnLabelPrint = [&](int kind, const std::string& d, const std::string& t,
                            const std::string& p, const std::string& c) {
        printed.push_back({kind, d, t, p, c});
        return true;
    };
    EXPECT_EQ(labelButton(host, false).hint, kLabelNoCallHint);
    EXPECT_FALSE(labelButton(host, false).enabled);
    EXPECT_TRUE(labelButton(host, true).enabled);
    EXPECT_EQ(labelButton(host, true).hint, kLabelHint);

    // The date and time are cut from the one column; an unregistered caller
    // still gets his label (blank customer, his number).
    CallRow shortTime = unknownRow();
    shortTime.dateTime = "2024.03.15";
    const std::pair<CallRow, LabelArgs> cases[] = {
        {knownRow(), {0, "2024.03.15", "10:20", "031 -123-4567", "        17"}},
        {unknownRow(), {0, "2024.03.15", "10:20", "010-9876-5432", "          "}},
        {shortTime, {0, "2024.03.15", "", "010-9876-5432", "          "}},
    };
    for (const auto& [row, want] : cases) {
        EXPECT_EQ(labelArguments(row), want) << row.tele;
        EXPECT_TRUE(runCallCommand(CallCommand::Label, row, CallerSettings{}, host));
        EXPECT_EQ(printed.back(), want);
    }
}

// " 문자": the first mobile number of the display number, at most 15
// characters, without a dash or blank at its end.
TEST(CallCommands, MobileNumberOfTheCaller) {
    const std::pair<const char*, const char*> cases[] = {
        {"010-9876-5432", "010-9876-5432"},
        {"02  -123-4567", ""},
        {"031-123-4567 / 011-234-5678", "011-234-5678"},
        {"019-1234-5678-9999-1", "019-1234-5678-9"},  // cut at 15 characters
        {"017-12 34-", "017-12 34"},
        {"집 016-123-4567(휴대)", "016-123-4567"},
        {"0101234567", ""},  // no dash after the prefix
        {"", ""},
    };
    for (const auto& [display, mobile] : cases) EXPECT_EQ(mobileNumberIn(display), mobile) << display;
    EXPECT_EQ(dialDigits("02  -123-4567"), "021234567");
}

TEST(CallCommands, UnitCheckByUnitType) {
    struct Case {
        const char* cidis;
        bool runs;
        std::size_t lines;
    };
    const Case cases[] = {{"1", false, 3}, {"4", true, 0}, {"5", true, 0}, {"7", true, 0},
                          {"8", true, 0},  {"3", false, 0}, {"9", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        const UnitCheckPlan p = unitCheckPlan(c.cidis);
        EXPECT_EQ(p.runCheck, c.runs) << c.cidis;
        EXPECT_EQ(p.lines.size(), c.lines) << c.cidis;
    }
    EXPECT_EQ(unitCheckPlan("1").lines[2], " 현재 지정된 단말기가 없습니다.");
}

// The menu: thirteen items with separators after 1, 2, 5, 7 and 9, and what
// each one needs before it can be used.
TEST(CallCommands, MenuItemsAndWhenTheyCanBeUsed) {
    const auto& items = gridMenuItems();
    ASSERT_EQ(items.size(), 13u);
    std::vector<int> separators;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].separatorAfter) separators.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(separators, (std::vector<int>{1, 2, 5, 7, 9}));
    EXPECT_STREQ(items[5].shortcut, "Ctrl+F4");
    EXPECT_STREQ(items[12].name, "PopupHlp");

    MenuContext all;
    all.rowSelected = all.logOpen = all.awayOn = all.mayDelete = all.mayExport = true;
    all.historyWindow = all.summaryWindow = all.periodDelete = all.missedCalls = true;
    for (const auto& d : items) EXPECT_TRUE(menuItemState(d.command, all).enabled) << d.name;

    using M = MenuCommand;
    struct Case {
        const char* what;
        void (*change)(MenuContext&);
        std::vector<M> disabled;
    };
    const Case cases[] = {
        {"no row", [](MenuContext& m) { m.rowSelected = false; },
         {M::Call, M::Scan, M::Cls, M::Big, M::YN, M::Excel}},
        {"no DEL right", [](MenuContext& m) { m.mayDelete = false; }, {M::Cls, M::Cmp}},
        {"no PRT right", [](MenuContext& m) { m.mayExport = false; }, {M::Excel}},
        {"away notification off", [](MenuContext& m) { m.awayOn = false; }, {M::MyCall}},
        {"windows not in the program",
         [](MenuContext& m) { m.historyWindow = m.summaryWindow = m.periodDelete = false; },
         {M::All, M::Sum, M::Cmp}},
        {"no service with missed calls", [](MenuContext& m) { m.missedCalls = false; }, {M::Qook}},
        {"call log not open", [](MenuContext& m) { m.logOpen = false; },
         {M::Scan, M::Cls, M::Cmp, M::Check, M::Qook}},
    };
    for (const Case& c : cases) {
        MenuContext m = all;
        c.change(m);
        std::vector<M> off;
        for (const auto& d : items) {
            const MenuItemState st = menuItemState(d.command, m);
            if (!st.enabled) {
                off.push_back(d.command);
                EXPECT_FALSE(st.hint.empty()) << c.what << " " << d.name;
            }
        }
        EXPECT_EQ(off, c.disabled) << c.what;
    }
}

TEST(CallCommands, MemoEditorTextAndWhenAMemoIsLoaded) {
    struct Case {
        const char* memo;
        bool memgo;
        const char* text;
        bool atStart;
    };
    const Case cases[] = {
        {"단골\n오후", true, "\n단골\n오후", true},
        {"  \n단골", true, "  \n단골", true},  // a blank first line stays the only one
        {"", true, "", true},
        {"단골", false, "단골\n", false},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        const MemoView v = memoEditorText(c.memo, c.memgo);
        EXPECT_EQ(v.text, c.text) << c.memo;
        EXPECT_EQ(v.caretAtStart, c.atStart) << c.memo;
    }

    CallerSettings s;
    s.MEMON = true;
    CallerHost host;
    EXPECT_FALSE(loadsMemo(s, knownRow(), host, false));  // nothing to load with
    host.OnMemoLoad = [](const std::string&, const std::string&) { return std::string(); };
    EXPECT_TRUE(loadsMemo(s, knownRow(), host, false));
    EXPECT_FALSE(loadsMemo(s, knownRow(), host, true));  // an edit under way stays
    EXPECT_FALSE(loadsMemo(s, unknownRow(), host, false));
    s.MEMON = false;
    EXPECT_FALSE(loadsMemo(s, knownRow(), host, false));
}

TEST(CallCommands, CopyOrderTestTextAndPopUpOfARow) {
    CallerSettings s;
    CallRow copy = knownRow();
    copy.serial = "c240315-102000123-99999";
    EXPECT_EQ(copyOrderArguments(copy, "        17", s),
              (OrderOpenArgs{"", "031 -123-4567", "        17", "P", "회선1x1", copy.serial}));
    s.DAYON = true;
    EXPECT_EQ(copyOrderArguments(copy, "        17", s).date, "2024.03.15");
    EXPECT_EQ(copyRefusedText("      17"), "고객번호( 17 )가 존재하지 않아 복사가 안됩니다");

    s.MYCALL = "010-1111-2222";
    const AwayNotice n = awayTestNotice(s);
    EXPECT_EQ(n.Name, "외출중");
    EXPECT_EQ(n.Phone, "010-1111-2222");
    EXPECT_EQ(n.Sender, "");  // the office's registered number, as for a real notice
    EXPECT_EQ(n.Message, "알림이 테스트입니다");
    EXPECT_TRUE(n.AutoSend);

    // The large pop-up of a row, even of a call kept in a unit's memory,
    // with BIGON off.
    CallRow row = knownRow();
    row.buff = "B";
    row.address = "수원시";
    const PopUpCall p = rowPopUp(row, CallerSettings{});
    EXPECT_EQ(p.custNo, "17");
    EXPECT_EQ(p.serial, row.serial);
    EXPECT_EQ(p.address, "수원시");
}
