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
