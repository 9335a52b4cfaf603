#include "accounts/ageing.h"

#include "customers/customer_table.h"
#include "accounts/receivables.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using qd::TableId;
using qd::store::Table;

namespace {

TEST(Ageing, AgeInDaysAndItsBucket) {
    struct Case {
        const char* order;
        const char* today;
        int bucket;
    } cases[] = {
        {"2026.03.31", "2026.03.31", 0},  // today
        {"2026.03.01", "2026.03.31", 0},  // 30 days
        {"2026.02.28", "2026.03.31", 1},  // 31 (2026 is no leap year)
        {"2024.03.01", "2024.03.31", 0},  // 30 days
        {"2026.01.30", "2026.03.31", 1},  // 60
        {"2026.01.29", "2026.03.31", 2},  // 61
        {"2025.12.31", "2026.03.31", 2},  // 90
        {"2025.12.30", "2026.03.31", 3},  // 91
        {"2100.02.28", "2100.03.01", 0},  // 2100 is no leap year: one day
        {"2026.04.02", "2026.03.31", 0},  // a date after today
        {"", "2026.03.31", 3},            // no order date: the oldest
        {"2026.02.30", "2026.03.31", 3},  // no such day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qd::ageBucket(c.order, c.today), c.bucket) << c.order;
    }
    EXPECT_EQ(qd::daysBetween("2024.02.28", "2024.03.01"), 2);
    EXPECT_EQ(qd::daysBetween("2100.02.28", "2100.03.01"), 1);
    EXPECT_EQ(qd::daysBetween("1999.12.31", "2000.12.31"), 366);
    EXPECT_FALSE(qd::daysBetween("2026.13.01", "2026.03.31"));
}

class AgeingOffice : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto [number, name] : {std::pair{"1", "가나상사"}, {"2", "다라상회"}}) {
            qd::Customer c;
            c.SLM05 = number;
            c.SLM01 = name;
            office_.addCustomer(c);
        }
        qd::openTable(tsh_, TableId::OrderHistory, office_.data(), false);
        qd::openTable(tbm_, TableId::Customers, office_.data(), false);
        qd::openTable(log_, TableId::ChangeLog, office_.data(), false);
    }
    void history(const char* customer, const char* date, long long owed, const char* paid = "",
                 bool deleted = false) {
        tsh_.appendBlank();
        const int r = tsh_.recNo();
        qd::writeLocked(tsh_, r, [&] {
            qd::replaceCut(tsh_, "TSH00", "260301-" + std::to_string(r));
            qd::replaceCut(tsh_, "TSH01", date);
            qd::replaceCut(tsh_, "TSH03", qd::customerKey(customer));
            tsh_.replaceInteger("TSH09", owed);
            qd::replaceCut(tsh_, "TSH11", paid);
            if (deleted) tsh_.deleteRecord();
        });
    }
    qdtest::Office office_;
    Table tsh_, tbm_, log_;
};

TEST_F(AgeingOffice, CountsExactlyWhatTheReceivablesListCountsAndAddsUp) {
    history("1", "2026.03.20", 1000);
    history("1", "2026.02.15", 2000, "0000.00.00");  // 44 days, unpaid
    history("1", "2026.01.10", 4000, "2026.03.01");  // paid: never counted
    history("1", "2025.12.01", 8000);                // 120 days
    history("1", "2025.12.01", 0);                   // owes nothing
    history("1", "2026.03.30", 16000, "", true);     // deleted
    history("2", "2026.01.15", 32000);               // 75 days
    history("2", "", 64000);                         // no date: over 90
    history("9", "2026.03.31", 128000);              // no such customer
    for (const char* n : {"1", "2"}) ASSERT_TRUE(qd::recountBalance(tsh_, tbm_, log_, n).found);

    const qd::AgeingView v = qd::officeAgeing(tsh_, tbm_, "2026.03.31");
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(v.rows[0].name, "가나상사");
    EXPECT_EQ(v.rows[0].owed, (std::array<long long, 4>{1000, 2000, 0, 8000}));
    EXPECT_EQ(v.rows[0].orders, 3);
    EXPECT_EQ(v.rows[1].owed, (std::array<long long, 4>{0, 0, 32000, 64000}));
    EXPECT_EQ(v.rows[2].name, "");
    EXPECT_EQ(v.rows[2].owed, (std::array<long long, 4>{128000, 0, 0, 0}));

    // Each customer's total is his receivables list's total and his balance;
    // the office's total is their sum.
    long long listed = 0;
    for (const qd::AgeRow& r : v.rows) {
        EXPECT_EQ(r.total, qd::outstandingTotal(tsh_, r.number)) << r.number;
        if (!r.name.empty()) EXPECT_EQ(r.total, r.balance) << r.number;
        listed += qd::outstandingTotal(tsh_, r.number);
    }
    EXPECT_EQ(v.office.total, listed);
    EXPECT_EQ(v.office.total, 1000 + 2000 + 8000 + 32000 + 64000 + 128000);
    EXPECT_EQ(v.office.owed, (std::array<long long, 4>{129000, 2000, 32000, 72000}));

    const qd::AgeingView one = qd::customerAgeing(tsh_, tbm_, "2", "2026.03.31");
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.office.total, 96000);

    const auto table = qd::ageingTable(v);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0][2], "0~30일");
    EXPECT_EQ(table[3][1], "(고객자료 없음)");
    EXPECT_EQ(table[4][1], "합계");
    EXPECT_EQ(table[4][6], "235,000");
}

}  // namespace
