#include "accounts/history_rules.h"

#include "customers/customer.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

using qd::DateRange;
using qd::HistoryDelete;
using qd::TableId;
using qd::store::Table;

namespace {

class HistoryRulesTest : public ::testing::Test {
protected:
    void SetUp() override { qd::openTable(tsh_, TableId::OrderHistory, office_.data(), false); }
    int history(const char* customer, const char* date, long long owed, const char* paid = "") {
        tsh_.appendBlank();
        const int r = tsh_.recNo();
        qd::writeLocked(tsh_, r, [&] {
            qd::replaceCut(tsh_, "TSH00", "h" + std::to_string(r));
            qd::replaceCut(tsh_, "TSH01", date);
            qd::replaceCut(tsh_, "TSH03", qd::customerKey(customer));
            tsh_.replaceInteger("TSH09", owed);
            qd::replaceCut(tsh_, "TSH11", paid);
        });
        return r;
    }
    qdtest::Office office_;
    Table tsh_;
};

TEST_F(HistoryRulesTest, BillsTakeTheOutstandingRecordsOfTheRangeStatementsAll) {
    const int a = history("5", "2026.02.28", 1000);
    const int b = history("5", "2026.03.01", 2000, "0000.00.00");
    const int c = history("5", "2026.03.09", 3000, "2026.03.10");
    const int d = history("5", "2026.03.31", 4000);
    const int e = history("5", "2026.03.15", 0);
    history("6", "2026.03.09", 5000);  // another customer
    const int f = history("5", "2026.04.01", 6000);
    struct Case {
        DateRange range;
        std::vector<int> statement, bill;
    } cases[] = {
        {{DateRange::Day, "2026.03.09", ""}, {c}, {}},
        {{DateRange::Month, "2026.03", ""}, {b, c, e, d}, {b, d}},
        {{DateRange::Period, "2026.02.28", "2026.03.01"}, {a, b}, {a, b}},
        {{DateRange::Period, "2026.03.31", "2026.04.01"}, {d, f}, {d, f}},
    };
    // The handle's own filter (the receivables list's) is set aside.
    tsh_.setFilter("TSH09 > 0");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.range.from);
        EXPECT_EQ(qd::statementRecords(tsh_, "5", k.range), k.statement);
        EXPECT_EQ(qd::billRecords(tsh_, "5", k.range), k.bill);
    }
    EXPECT_THROW(qd::billRecords(tsh_, "5", {DateRange::Period, "2026.03.31", "2026.03.01"}),
                 std::invalid_argument);
    EXPECT_THROW(qd::statementRecords(tsh_, "5", {DateRange::Day, "2026.02.30", ""}),
                 std::invalid_argument);
}

TEST_F(HistoryRulesTest, ARecordThatOwesIsNeverDeleted) {
    struct Case {
        long long owed;
        const char* paid;
        HistoryDelete result;
    } cases[] = {
        {1000, "", HistoryDelete::Owing},
        {1000, "0000.00.00", HistoryDelete::Owing},  // unpaid by the one rule
        {1000, "2026.03.10", HistoryDelete::Deleted},
        {0, "", HistoryDelete::Deleted},
    };
    for (const Case& c : cases) {
        const int r = history("5", "2026.03.01", c.owed, c.paid);
        EXPECT_EQ(qd::deleteHistoryRecord(tsh_, r), c.result) << c.paid;
        tsh_.setShowDeleted(true);
        tsh_.go(r);
        EXPECT_EQ(tsh_.deleted(), c.result == HistoryDelete::Deleted);
        tsh_.setShowDeleted(false);
    }
    const int r = history("5", "2026.03.01", 0);
    ASSERT_EQ(qd::deleteHistoryRecord(tsh_, r), HistoryDelete::Deleted);
    tsh_.setShowDeleted(true);
    EXPECT_EQ(qd::deleteHistoryRecord(tsh_, r), HistoryDelete::Gone);
}

TEST_F(HistoryRulesTest, SettingsAndTitles) {
    const std::string log = qd::programLog(office_.prog());
    EXPECT_EQ(qd::readMisuOneSettings(log), qd::MisuOneSettings{});
    EXPECT_EQ(qd::readMisuOneSort(log), 1);
    const qd::MisuOneSettings s{3, true, "청구서", true};
    qd::writeMisuOneSettings(log, s);
    EXPECT_EQ(qd::readMisuOneSettings(log), s);
    EXPECT_THROW(qd::writeMisuOneSettings(log, {4, false, "", false}), std::invalid_argument);
    qd::writeMisuOneSort(log, 7);
    EXPECT_EQ(qd::readMisuOneSort(log), 7);
    EXPECT_EQ(qd::historySort(7).label, std::string("7.미수금순"));

    const DateRange day{DateRange::Day, "2026.03.09", ""};
    const DateRange period{DateRange::Period, "2026.03.01", "2026.03.31"};
    EXPECT_EQ(qd::billTitle({}, day), "미수금 청구서  ( 일별: 2026.03.09 )");
    EXPECT_EQ(qd::billTitle({1, true, "  청구서  ", false}, period), "청구서  ( 기간별: 2026.03.01 ~ 2026.03.31 )");
    EXPECT_EQ(qd::statementTitle({DateRange::Month, "2026.03", ""}), "월별 거래내역 ( 2026.03 )");
}

}  // namespace
