#include "cid/call_history.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::cid;
using qd::store::Table;

namespace {

struct Call {
    std::string date, time, tele, name = {}, seri = {}, data = {}, snum = {};
};

class CallHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        qd::openTable(old_, qd::TableId::OldCallLog, data_, false);
        qd::openTable(cur_, qd::TableId::CallLog, data_, false);
    }

    static int add(Table& t, const Call& c) {
        t.appendBlank();
        const int r = t.recNo();
        t.replace("CIDDATE", c.date);
        t.replace("CIDTIME", c.time);
        t.replace("CIDTELE", c.tele);
        t.replace("CIDNAME", c.name);
        t.replace("CIDSERI", c.seri);
        t.replace("CIDDATA", c.data.empty() ? c.tele : c.data);
        t.replace("CIDSNUM", c.snum.empty() ? "c" + c.date + c.time + c.tele : c.snum);
        t.replace("CIDSTAT", "T");
        t.unlock(r);
        t.commit();
        return r;
    }

    // A change of one record under its lock, as another PC makes it.
    template <class Change>
    static void change(Table& t, int r, Change c) {
        t.go(r);
        t.lock(r);
        c();
        t.unlock(r);
        t.commit();
    }
    static void remove(Table& t, int r) { change(t, r, [&] { t.deleteRecord(); }); }

    CallHistory loaded() {
        CallHistory h;
        h.load(old_, CallLogKind::Old);
        h.load(cur_, CallLogKind::Current);
        return h;
    }

    static std::vector<std::string> cells(const CallHistory& h, const std::vector<int>& rows, int col) {
        std::vector<std::string> out;
        for (int r : rows) out.push_back(h.cell(r, col));
        return out;
    }

    qdtest::TempDir dir_;
    std::string data_;
    Table old_, cur_;
};

TEST_F(CallHistoryTest, OldLogThenCurrentEachInDateOrderWithNoCapAndDeletedLeftOut) {
    add(old_, {"2023.05.02", "10:00", "02-111-1111"});
    add(old_, {"2023.05.01", "09:00", "02-222-2222"});
    add(cur_, {"2024.01.02", "08:00", "031-333-3333"});
    const int gone = add(cur_, {"2024.01.01", "07:00", "02-999-9999"});
    add(cur_, {"2024.01.01", "07:00", "02-444-4444"});  // same time: record order
    add(cur_, {"2024.01.01", "06:00", "02-555-5555"});
    remove(cur_, gone);

    const CallHistory h = loaded();
    ASSERT_EQ(h.size(), 5);
    std::vector<std::string> tele;
    for (int r = 0; r < h.size(); ++r) tele.push_back(h.cell(r, 2));
    EXPECT_EQ(tele, (std::vector<std::string>{"02-222-2222", "02-111-1111", "02-555-5555",
                                              "02-444-4444", "031-333-3333"}));
    EXPECT_EQ(h.cell(0, 0), "     1");
    EXPECT_EQ(h.cell(1, 12), "D");
    EXPECT_EQ(h.cell(2, 12), "T");
    EXPECT_EQ(h.cell(2, 13), "4");  // record number in its own table
    EXPECT_EQ(h.cell(2, 1), "2024.01.01 06:00");
    EXPECT_EQ(h.cell(2, 11), "T");  // no CIDGOTO in our layout: CIDSTAT
}

TEST_F(CallHistoryTest, CustomerNumberKeepsItsLeadingBlanksAsStored) {
    add(cur_, {"2024.01.01", "07:00", "02-444-4444", "대한상사", "       101"});
    const CallHistory h = loaded();
    EXPECT_EQ(h.cell(0, 4), "       101");
    EXPECT_EQ(h.cell(0, 5), "대한상사");
}

TEST_F(CallHistoryTest, SearchByDateRangeIncludesBothBoundaryDaysNumberDigitsAndName) {
    add(old_, {"2024.02.28", "23:59", "02-100-0001", "김봉구"});
    add(cur_, {"2024.02.29", "00:00", "02-100-0002", "윤상사"});
    add(cur_, {"2024.03.01", "23:59", "010-1234-5678", "박상사"});
    add(cur_, {"2024.03.02", "00:00", "02-100-0004", "대한"});
    const CallHistory h = loaded();

    struct Case {
        HistorySearch s;
        std::vector<std::string> tele;
    };
    const std::vector<Case> cases = {
        {{"", "", "2024.02.29", "2024.03.01"}, {"02-100-0002", "010-1234-5678"}},
        {{"", "", "2024.02.29", ""}, {"02-100-0002", "010-1234-5678", "02-100-0004"}},
        {{"", "", "", "2024.02.28"}, {"02-100-0001"}},
        {{"", "", "2024.03.01", "2024.03.01"}, {"010-1234-5678"}},
        // digits whatever the dashes typed
        {{"12345678", "", "", ""}, {"010-1234-5678"}},
        {{"1234-56", "", "", ""}, {"010-1234-5678"}},
        {{"1000002", "", "", ""}, {"02-100-0002"}},
        // "윤" is not found across the syllables of "김봉구"
        {{"", "윤", "", ""}, {"02-100-0002"}},
        {{"", "상사", "2024.02.29", ""}, {"02-100-0002", "010-1234-5678"}},
        {{"", "", "", ""}, {"02-100-0001", "02-100-0002", "010-1234-5678", "02-100-0004"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(searchError(c.s), "") << c.s.number << c.s.name << c.s.from << c.s.to;
        EXPECT_EQ(cells(h, searchHistory(h, c.s), 2), c.tele) << c.s.number << c.s.name << c.s.from;
    }
}

TEST_F(CallHistoryTest, SearchRefusesBadDatesAndNumbersWithoutDigits) {
    const std::vector<HistorySearch> bad = {
        {"", "", "2024.02.30", ""},  // no such day
        {"", "", "2023.02.29", ""},
        {"", "", "", "2024.13.01"},
        {"", "", "2024.1.1", ""},
        {"", "", "2024.03.02", "2024.03.01"},  // reversed
        {"abc", "", "", ""},
        {"", "", "' .or. .t.", ""},
    };
    for (const HistorySearch& s : bad) EXPECT_NE(searchError(s), "") << s.number << s.from << s.to;
    EXPECT_EQ(searchError({"", "", "2024.02.29", "2024.02.29"}), "");
}

TEST_F(CallHistoryTest, DeleteTakesTheListedCallOnlyAndToldWhenAnotherPcGotThereFirst) {
    add(cur_, {"2024.01.01", "07:00", "02-444-4444"});
    add(cur_, {"2024.01.02", "07:00", "02-555-5555"});
    add(cur_, {"2024.01.03", "07:00", "02-666-6666"});
    CallHistory h = loaded();

    Table other;  // a second PC
    qd::openTable(other, qd::TableId::CallLog, data_, false);
    // The second PC deletes the first call and changes the second.
    remove(other, 1);
    change(other, 2, [&] { other.replace("CIDTELE", "02-777-7777"); });

    EXPECT_EQ(deleteHistoryCall(cur_, h, 0), DeleteResult::Gone);
    EXPECT_EQ(deleteHistoryCall(cur_, h, 1), DeleteResult::Changed);
    EXPECT_EQ(deleteHistoryCall(cur_, h, 2), DeleteResult::Deleted);
    other.go(2);
    EXPECT_FALSE(other.deleted());
    other.go(3);
    EXPECT_TRUE(other.deleted());

    // Held by the other PC: the lock fails and nothing is deleted.
    add(cur_, {"2024.01.04", "07:00", "02-888-8888"});
    h = loaded();
    const int row = h.findRecord(CallLogKind::Current, 4);
    ASSERT_GE(row, 0);
    Table::setLockTimeoutMs(50);
    other.go(4);
    other.lock(4);
    EXPECT_THROW(deleteHistoryCall(cur_, h, row), qd::store::EngineError);
    other.unlock(4);
    Table::setLockTimeoutMs(2000);
    cur_.go(4);
    EXPECT_FALSE(cur_.deleted());
}

TEST(CallPeriod, BothDatesRealAndInOrder) {
    EXPECT_EQ(periodError("2024.01.01", "2024.01.31"), "");
    EXPECT_EQ(periodError("2024.01.01", "2024.01.01"), "");
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"", "2024.01.31"},          // a blank date sorts below every call
             {"    .  .  ", "2024.01.31"},
             {"2024.01.01", ""},
             {"2024.01.01", "    .  .  "},
             {"2024.02.30", "2024.03.01"},
             {"2024.03.01", "2024.02.01"}})
        EXPECT_NE(periodError(from, to), "") << from << "|" << to;
}

TEST_F(CallHistoryTest, PeriodDeleteTakesTheRangeFromAMissingFromDayUpToAndWithTheLastDay) {
    add(cur_, {"2024.01.09", "23:59", "1"});
    add(cur_, {"2024.01.11", "00:00", "2"});  // no call on the 10th, the from-day
    add(cur_, {"2024.01.12", "23:59", "3"});  // the to-day, late
    add(cur_, {"2024.01.13", "00:00", "4"});
    add(cur_, {"2024.01.12", "12:00", "5"});
    const std::vector<int> counted = callsInPeriod(cur_, "2024.01.10", "2024.01.12");
    EXPECT_EQ(counted, (std::vector<int>{2, 5, 3}));

    PeriodDeleteJob job(cur_, counted, "2024.01.10", "2024.01.12");
    EXPECT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
    EXPECT_EQ(job.result().deleted, 3);
    CallHistory h = loaded();
    std::vector<std::string> left;
    for (int r = 0; r < h.size(); ++r) left.push_back(h.cell(r, 2));
    EXPECT_EQ(left, (std::vector<std::string>{"1", "4"}));
    // A period past every call deletes nothing (the seek never ran to the end).
    EXPECT_TRUE(callsInPeriod(cur_, "2025.01.01", "2025.12.31").empty());
}

TEST_F(CallHistoryTest, PeriodDeleteWithAnotherPcWritingMeanwhile) {
    for (int d = 1; d <= 4; ++d) add(cur_, {"2024.01.0" + std::to_string(d), "10:00", std::to_string(d)});
    const std::vector<int> counted = callsInPeriod(cur_, "2024.01.01", "2024.01.31");
    ASSERT_EQ(counted.size(), 4u);

    Table other;
    qd::openTable(other, qd::TableId::CallLog, data_, false);
    // After the count: the other PC appends a call in the range, deletes one,
    // moves one out of the range, and holds one.
    const int late = add(other, {"2024.01.15", "10:00", "new"});
    remove(other, 1);
    change(other, 2, [&] { other.replace("CIDDATE", "2024.02.01"); });
    other.go(3);
    other.lock(3);
    Table::setLockTimeoutMs(50);

    PeriodDeleteJob job(cur_, counted, "2024.01.01", "2024.01.31");
    qd::runJob(job);
    Table::setLockTimeoutMs(2000);
    other.unlock(3);
    EXPECT_EQ(job.result().deleted, 1);
    EXPECT_EQ(job.result().gone, 2);
    EXPECT_EQ(job.result().refused, 1);
    EXPECT_NE(periodDeleteReport(job.result(), false).find("1건은 다른 PC에서 사용 중"), std::string::npos);
    for (int r : {2, 3, late}) {
        other.go(r);
        EXPECT_FALSE(other.deleted()) << r;
    }
    other.go(4);
    EXPECT_TRUE(other.deleted());
}

TEST_F(CallHistoryTest, RecheckLinksUnknownCallersUnlessAnotherPcDidAndSkipsShortNumbers) {
    add(old_, {"2023.01.01", "10:00", "031-123-4567", "", "", "0311234567"});
    add(cur_, {"2024.01.01", "10:00", "031-123-4567", "", "", "0311234567"});
    add(cur_, {"2024.01.02", "10:00", "1234567", "", "", "1234567"});  // 7: not looked up
    add(cur_, {"2024.01.03", "10:00", "031-123-4567", "", "", "0311234567"});
    CallHistory h = loaded();

    Table other;
    qd::openTable(other, qd::TableId::CallLog, data_, false);
    change(other, 3, [&] { other.replace("CIDSERI", "       777"); });

    std::vector<std::string> asked;
    auto lookup = [&](const std::string& digits, bool location) {
        asked.push_back(digits + (location ? "/Y" : "/N"));
        TCallerData c;
        if (digits == "0311234567") {
            c.CustNo = "       101";
            c.CustName = "대한상사";
            c.Addr1 = " 수원시 ";
            c.Addr2 = "1층 ";
            c.Info = "요약";
        }
        return c;
    };
    RecheckJob job(h, old_, cur_, 1, lookup, true);  // from the second row
    qd::runJob(job);
    EXPECT_EQ(job.updated(), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"0311234567/Y", "0311234567/Y"}));
    EXPECT_EQ(h.cell(1, 4), "       101");
    EXPECT_EQ(h.cell(1, 6), "수원시 1층");
    EXPECT_EQ(h.cell(0, 4), "");  // before the current row
    EXPECT_EQ(h.cell(3, 4), "");  // the list as loaded; the record keeps the other PC's
    other.go(3);
    EXPECT_EQ(other.getString("CIDSERI"), "       777");
    other.go(1);
    EXPECT_EQ(other.getMemo("CIDMEMO"), "요약");
}

TEST(CallSummary, ConsecutiveCallsFromOneNumberCountOnce) {
    SummaryCounter c(2024);
    for (auto [date, tele] : std::vector<std::pair<std::string, std::string>>{
             {"2024.03.05", "A"}, {"2024.03.05", "A"}, {"2024.03.05", "A"},  // one
             {"2024.03.05", "B"}, {"2024.03.05", "A"},                      // two more
             {"2024.12.31", "C"}, {"2024.13.01", "D"}, {"2024.01.32", "E"},  // bad dates passed
             {"2024.01.01", "F"}}) c.add(date, tele);
    const CallSummary& s = c.summary();
    EXPECT_EQ(s.days[2][4], 3);
    EXPECT_EQ(s.days[11][30], 1);
    EXPECT_EQ(s.days[0][0], 1);
    EXPECT_EQ(s.months[2], 3);
    EXPECT_EQ(s.total, 5);
    ASSERT_TRUE(busiestDay(s));
    EXPECT_EQ(busiestDay(s)->month, 3);
    EXPECT_EQ(busiestDay(s)->day, 5);
    EXPECT_FALSE(busiestDay(SummaryCounter(2024).summary()));
}

TEST(CallSummary, BusiestDayIsTheFirstFoundMonthsFirst) {
    SummaryCounter c(2024);
    c.add("2024.02.01", "A");
    c.add("2024.01.20", "B");
    EXPECT_EQ(busiestDay(c.summary())->month, 1);
    EXPECT_EQ(busiestDay(c.summary())->day, 20);
}

TEST_F(CallHistoryTest, SummaryCountsBothLogsOfTheYearOnlyAndAStopIsMarked) {
    add(old_, {"2023.12.31", "23:59", "X"});
    add(old_, {"2024.01.01", "00:00", "A"});
    add(old_, {"2024.01.01", "00:01", "A"});
    add(cur_, {"2024.01.01", "09:00", "A"});  // follows the old log's last call: once
    add(cur_, {"2024.06.15", "09:00", "B"});
    add(cur_, {"2024.12.31", "23:59", "C"});
    add(cur_, {"2025.01.01", "00:00", "D"});
    {
        SummaryJob job({&old_, &cur_}, 2024);
        EXPECT_EQ(job.total(), 5);
        qd::runJob(job);
        const CallSummary& s = job.summary();
        EXPECT_EQ(s.total, 3);
        EXPECT_EQ(s.days[0][0], 1);
        EXPECT_EQ(s.days[5][14], 1);
        EXPECT_EQ(s.days[11][30], 1);
        EXPECT_FALSE(s.stopped);
    }
    {
        SummaryJob job({&old_, &cur_}, 2024);
        int steps = 0;
        const qd::JobOutcome out = qd::runJob(job, [&] { return ++steps > 2; });
        EXPECT_EQ(out.end, qd::JobEnd::Cancelled);
        job.stop();
        EXPECT_TRUE(job.summary().stopped);
        EXPECT_EQ(job.summary().total, 1);
    }
    SummaryJob none({&old_, &cur_}, 2020);
    qd::runJob(none);
    EXPECT_EQ(none.summary().total, 0);
}

}  // namespace
