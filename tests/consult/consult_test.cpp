#include "consult/consult.h"

#include "store/catalog.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace qd::consult;
using qd::store::Table;

namespace {

// SLFRONT.DBF in a temp folder, opened by two handles as two PCs would.
class ConsultTable : public ::testing::Test {
protected:
    void SetUp() override {
        Table::create(dir.file("SLFRONT.DBF"), qd::tableDef(qd::TableId::Consultations).fields);
        qd::openTable(a, qd::TableId::Consultations, dir.path(), false);
        qd::openTable(b, qd::TableId::Consultations, dir.path(), false);
    }
    // An entry with a customer text, telephone, mobile and customer number.
    int add(Table& t, const std::string& customer, const std::string& phone,
            const std::string& mobile, const std::string& custNo = "", bool finished = false) {
        Consultation c = newEntry({custNo, customer, ""}, "상담원");
        c.fields[kPhone] = phone;
        c.fields[kMobile] = mobile;
        c.finished = finished;
        Outcome o = addConsultation(t, c);
        EXPECT_TRUE(o.done()) << outcomeText(o);
        return c.recNo;
    }
    qd::ScopedClock clock{qd::DateTime{2026, 12, 13, 10, 5, 0}};
    qdtest::TempDir dir;
    Table a, b;
};

TEST(ConsultRules, NewEntryPutsTheCallersNumberByItsKind) {
    struct Case {
        const char* phone;
        const char* expectPhone;
        const char* expectMobile;
    } cases[] = {
        {"02-123-4567", "02-123-4567", "01"},
        {"031-765-4321", "031-765-4321", "01"},
        {"010-1234-5678", "", "010-1234-5678"},
        {"", "", "01"},
    };
    qd::ScopedClock clock(qd::DateTime{2026, 3, 1, 9, 7, 30});
    const CallerValues caller{"        12", " 홍길동 ", ""};
    for (const Case& k : cases) {
        CallerValues c = caller;
        c.phone = k.phone;
        // Two entries after one hand-over carry the same values.
        for (int twice = 0; twice < 2; ++twice) {
            const Consultation e = newEntry(c, " 김상담 ");
            EXPECT_EQ(e.fields[kPhone], k.expectPhone) << k.phone;
            EXPECT_EQ(e.fields[kMobile], k.expectMobile) << k.phone;
            EXPECT_EQ(e.fields[kDate], "2026.03.01");
            EXPECT_EQ(e.fields[kTime], "09:07");
            EXPECT_EQ(e.fields[kCounsellor], "김상담");
            EXPECT_EQ(e.fields[kCustomer], "홍길동");
            EXPECT_EQ(e.fields[kCustNo], "        12");
            EXPECT_TRUE(e.fields[kSubject].empty() && e.notes.empty() && !e.finished);
        }
    }
}

TEST(ConsultRules, SearchTextJoinsWithoutBlanksAndDashes) {
    Consultation c;
    c.fields[kCustomer] = "대한 상사";
    c.fields[kSubject] = "배송 문의";
    c.fields[kPhone] = "02  -123-4567";
    c.fields[kMobile] = "";
    EXPECT_EQ(searchText(c), "대한상사배송문의021234567,");
}

TEST(ConsultRules, RealNumbersAndWindowRules) {
    struct Num {
        const char* text;
        const char* digits;
    } nums[] = {{"02-123-4567", "021234567"}, {"02  -123-4567", "021234567"}, {"01", ""},
                {"", ""},                     {"123-456", ""},                {"1234567", "1234567"},
                {"02-123-4567 내선", ""},     {"010-1234-5678", "01012345678"}};
    for (const Num& n : nums) EXPECT_EQ(realNumber(n.text), n.digits) << n.text;

    struct Width {
        const char* text;
        int width;
    } widths[] = {{"900", 1022}, {"1500", 1154}, {"1100", 1100}, {"", 1022}, {"abc", 1022},
                  {" 1022 ", 1022}, {"99999999999", 1022}};
    for (const Width& w : widths) EXPECT_EQ(windowWidth(w.text), w.width) << w.text;

    EXPECT_EQ(viewOfOption("ALL"), View::All);
    EXPECT_EQ(viewOfOption("YES"), View::Finished);
    EXPECT_EQ(viewOfOption("_"), View::Open);
    // A same-number view down at close opens as the open view next time.
    EXPECT_EQ(optionOfView(View::SameCustomer), "NOT");
    EXPECT_EQ(optionOfView(View::SamePhone), "NOT");
    EXPECT_EQ(optionOfView(View::All), "ALL");
    EXPECT_EQ(optionOfView(View::Finished), "YES");

    EXPECT_EQ(indicatorText(0, 3, 10), "3 / 10");
    EXPECT_EQ(indicatorText(7, 3, 10), "7");
}

TEST(ConsultRules, ClockShowsTheDateOfEachTick) {
    // 2026.12.13 is a Sunday; the tick after midnight shows Monday's date.
    EXPECT_EQ(clockCaption({2026, 12, 13, 23, 59, 58}), "【 2026.12.13/일 】 23:59:58");
    EXPECT_EQ(clockCaption({2026, 12, 14, 0, 0, 1}), "【 2026.12.14/월 】 00:00:01");
    EXPECT_EQ(clockCaption({2024, 2, 29, 9, 5, 7}), "【 2024.02.29/목 】 09:05:07");
}

TEST_F(ConsultTable, SaveWritesEveryFieldAndTheSearchText) {
    Consultation c = newEntry({"         7", "푸른 약국", "02-123-4567"}, "김상담");
    c.fields[kSubject] = "배송 문의";
    c.fields[kMobile] = "";
    c.fields[kHandler] = "박처리";
    c.finished = true;
    c.notes = "첫 줄\r\n둘째 줄";
    ASSERT_TRUE(addConsultation(a, c).done());
    // The other PC reads it.
    const Consultation r = readConsultation(b, c.recNo);
    EXPECT_EQ(qd::trim(r.fields[kCustomer]), "푸른 약국");
    EXPECT_EQ(r.fields[kCustNo], "         7");
    EXPECT_EQ(r.fields[kDate], "2026.12.13");
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.notes, "첫 줄\r\n둘째 줄");
    b.go(c.recNo);
    EXPECT_EQ(b.getTrimmed("SLFRONT65"), "푸른약국배송문의021234567,");
    EXPECT_EQ(b.getTrimmed("SLFRONT99"), "good");
    EXPECT_EQ(b.getTrimmed("SLFRONT77"), "완료");
}

TEST_F(ConsultTable, RefusedEntriesLeaveNoRecord) {
    struct Case {
        int field;
        const char* value;
        Write expect;
    } cases[] = {
        {kSubject, "😀 문의", Write::BadText},
        {kCustomer, "가나다라마바사아자차카타파하가나", Write::TooLong},  // 32 columns in 30
        {kDate, "", Write::NoDate},
        {kDate, "    .  .  ", Write::NoDate},
        {kDate, "2026.02.30", Write::BadDate},
        {kDoneDate, "2026.13.01", Write::BadDate},
        {kTime, "25:00", Write::BadTime},
        {kDoneTime, "1:5", Write::BadTime},
    };
    for (const Case& k : cases) {
        Consultation c = newEntry({}, "김상담");
        c.fields[std::size_t(k.field)] = k.value;
        const Outcome o = addConsultation(a, c);
        EXPECT_EQ(o.result, k.expect) << k.value;
        EXPECT_EQ(o.field, k.field) << k.value;
        EXPECT_FALSE(outcomeText(o).empty());
        EXPECT_EQ(c.recNo, 0);
    }
    Consultation notes = newEntry({}, "김상담");
    notes.notes = "메모 😀";
    EXPECT_EQ(addConsultation(a, notes).result, Write::BadText);
    EXPECT_EQ(b.recCount(), 0);
    // A blank processing date and time (the edits' masks) are fine and stored empty.
    Consultation ok = newEntry({}, "김상담");
    ok.fields[kDoneDate] = "    .  .  ";
    ok.fields[kDoneTime] = "  :  ";
    ASSERT_TRUE(addConsultation(a, ok).done());
    EXPECT_EQ(qd::trim(readConsultation(b, ok.recNo).fields[kDoneDate]), "");
    EXPECT_EQ(b.recCount(), 1);
}

TEST_F(ConsultTable, TwoPcsEditingOneEntry) {
    const int rec = add(a, "대한상사", "02-123-4567", "01");
    const Consultation seenA = readConsultation(a, rec);
    const Consultation seenB = readConsultation(b, rec);

    Consultation byB = seenB;
    byB.fields[kSubject] = "B가 고침";
    ASSERT_TRUE(changeConsultation(b, seenB, byB).done());

    // A's edit started before B saved: refused, with B's entry to show.
    Consultation byA = seenA;
    byA.fields[kRemark1] = "A가 고침";
    Outcome o = changeConsultation(a, seenA, byA);
    ASSERT_EQ(o.result, Write::Changed);
    EXPECT_EQ(qd::trim(o.current.fields[kSubject]), "B가 고침");
    EXPECT_EQ(qd::trim(readConsultation(a, rec).fields[kRemark1]), "");
    // The operator chose to write over it: against the entry as it is now.
    ASSERT_TRUE(changeConsultation(a, o.current, byA).done());
    EXPECT_EQ(qd::trim(readConsultation(b, rec).fields[kRemark1]), "A가 고침");
    EXPECT_FALSE(a.isLocked(rec));

    // A delete of what was read before another change is refused too.
    EXPECT_EQ(deleteConsultation(b, seenB).result, Write::Changed);
    // B deletes it; A's later save is refused and adds nothing.
    const Consultation now = readConsultation(b, rec);
    ASSERT_TRUE(deleteConsultation(b, now).done());
    const Outcome gone = changeConsultation(a, now, byA);
    EXPECT_EQ(gone.result, Write::Gone);
    EXPECT_EQ(deleteConsultation(a, now).result, Write::Gone);
    EXPECT_EQ(readConsultation(a, rec).recNo, 0);
    EXPECT_EQ(a.recCount(), 1);
    EXPECT_EQ(liveCount(a), 0);
}

TEST_F(ConsultTable, StatusViewsAndLiveCount) {
    add(a, "가", "", "01", "", true);
    add(a, "나", "", "01", "", false);
    const int third = add(a, "다", "", "01", "", false);
    deleteConsultation(a, readConsultation(a, third));
    add(b, "라", "", "01", "", true);

    struct Case {
        View view;
        int count;
    } cases[] = {{View::Finished, 2}, {View::Open, 1}, {View::All, 3}};
    for (const Case& k : cases) {
        Selection s = statusSelection(k.view);
        EXPECT_EQ(applySelection(a, s), k.count);
        EXPECT_EQ(int(listRecords(a).size()), k.count);
        // "전체 N" counts the live records, whatever the view.
        EXPECT_EQ(liveCount(a), 3);
    }
    EXPECT_EQ(a.recCount(), 4);
}

TEST_F(ConsultTable, SamePhoneComparesRealNumbersWhole) {
    // The placeholder and blanks everywhere; one caller in three stored forms.
    const int r1 = add(a, "가", "02  -123-4567", "01");
    const int r2 = add(a, "나", "021234567", "01");
    const int r3 = add(b, "다", "", "01");
    const int r4 = add(b, "라", "02-123-4567", "");
    const int r5 = add(a, "마", "02-123-45678", "01");        // longer: another number
    const int r6 = add(a, "바", "123-4567 내선", "01");        // not a number
    const int r7 = add(a, "사", "", "010-1111-2222");
    const int r8 = add(a, "아", "", "01011112222");
    (void)r3;
    (void)r5;
    (void)r6;

    struct Case {
        const char* phone;
        const char* mobile;
        Same result;
        std::vector<int> records;
    } cases[] = {
        {"02-123-4567", "01", Same::Found, {r1, r2, r4}},
        {"021234567", "", Same::Found, {r1, r2, r4}},
        {"", "010-1111-2222", Same::Found, {r7, r8}},
        {"", "01", Same::NoKey, {}},
        {"  ", "", Same::NoKey, {}},
        {"123-4567 내선", "01", Same::NoKey, {}},
        {"02-999-9999", "01", Same::NoOthers, {}},
        {"02-123-45678", "01", Same::NoOthers, {}},  // only itself
    };
    for (const Case& k : cases) {
        a.clearFilter();
        SameOutcome o = samePhone(a, k.phone, k.mobile);
        EXPECT_EQ(o.result, k.result) << k.phone << "/" << k.mobile;
        if (k.result == Same::Found) {
            std::vector<int> got = listRecords(a);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, k.records) << k.phone;
            EXPECT_EQ(o.selection.count, int(k.records.size()));
        } else {
            EXPECT_EQ(int(listRecords(a).size()), 8) << "no filter left behind: " << k.phone;
        }
    }
}

TEST_F(ConsultTable, SameCustomerComparesTheWholeNumber) {
    const int r1 = add(a, "가", "", "01", "         1");
    add(a, "나", "", "01", "        11");
    const int r3 = add(b, "다", "", "01", "         1");
    add(a, "라", "", "01", "");
    add(a, "마", "", "01", "        12");

    SameOutcome o = sameCustomer(a, "1");
    ASSERT_EQ(o.result, Same::Found);
    EXPECT_EQ(listRecords(a), (std::vector<int>{r1, r3}));
    // A quote in the value is data, never part of the expression.
    EXPECT_EQ(sameCustomer(a, "\" .or. \"").result, Same::NoOthers);
    EXPECT_EQ(sameCustomer(a, "   ").result, Same::NoKey);
    EXPECT_EQ(sameCustomer(a, "12").result, Same::NoOthers);
    EXPECT_EQ(int(listRecords(a).size()), 5);
}

}  // namespace
