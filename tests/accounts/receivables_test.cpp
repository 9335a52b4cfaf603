#include "accounts/receivables.h"

#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/receivable.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "support/changelog_rows.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using qd::PaymentStatus;
using qd::TableId;
using qd::store::Table;

namespace {

TEST(ReceivableRule, OneRuleForEveryRecord) {
    struct Case {
        long long tsh09;
        const char* tsh11;
        long long owed;
    } cases[] = {
        {10000, "", 10000},            // no payment date
        {10000, "          ", 10000},  // blank as stored
        {10000, "0000.00.00", 10000},  // counted in the balance, so it must be payable too
        {10000, "2024.01.05", 0},      // paid
        {0, "", 0},                    // nothing owed, whatever the date
        {0, "0000.00.00", 0},
        {-500, "", 0},                 // a negative amount is no receivable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tsh09) + " / '" + c.tsh11 + "'");
        EXPECT_EQ(qd::receivableOf(c.tsh09, c.tsh11), c.owed);
        EXPECT_EQ(qd::isOutstanding(c.tsh09, c.tsh11), c.owed > 0);
    }
}

TEST(ReceivableRule, PaymentDates) {
    for (const char* good : {"2024.01.05", "2024.02.29", "2000.02.29", "1900.01.01", "2999.12.31"})
        EXPECT_TRUE(qd::isPaymentDate(good)) << good;
    for (const char* bad : {"", "          ", "0000.00.00", "2024.02.30", "2100.02.29", "2023.02.29",
                            "2024.13.01", "2024.00.10", "2024.01.00", "2024-01-05", "2024.1.5",
                            "24.01.05", "2024.01.05 ", "abcd.ef.gh", "1899.12.31"})
        EXPECT_FALSE(qd::isPaymentDate(bad)) << "'" << bad << "'";
}

class ReceivablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::Customer c;
        c.SLM05 = "77";
        c.SLM01 = "한빛상사";
        number_ = office_.addCustomer(c);
        qd::openTable(tsh_, TableId::OrderHistory, office_.data(), false);
        qd::openTable(tbm_, TableId::Customers, office_.data(), false);
        qd::openTable(log_, TableId::ChangeLog, office_.data(), false);
    }

    // A history record of the customer; its record number.
    int addHistory(Table& t, const std::string& orderNo, const std::string& date, long long owed,
                   const std::string& paid = "", const std::string& customer = "") {
        t.appendBlank();
        const int r = t.recNo();
        qd::writeLocked(t, r, [&] {
            qd::replaceCut(t, "TSH00", orderNo);
            qd::replaceCut(t, "TSH01", date);
            qd::replaceCut(t, "TSH02", "10:00");
            qd::replaceCut(t, "TSH03", customer.empty() ? number_ : qd::customerKey(customer));
            t.replaceInteger("TSH07", owed);
            t.replaceInteger("TSH09", owed);
            qd::replaceCut(t, "TSH11", paid);
        });
        return r;
    }
    int addHistory(const std::string& orderNo, const std::string& date, long long owed,
                   const std::string& paid = "") {
        return addHistory(tsh_, orderNo, date, owed, paid);
    }

    void setBalance(long long v) {
        ASSERT_TRUE(qd::findCustomer(tbm_, number_));
        const int r = tbm_.recNo();
        tbm_.lock(r);
        qd::writeLocked(tbm_, r, [&] { tbm_.replaceInteger("TBM10", v); });
    }
    long long balance() {
        Table t;
        qd::openTable(t, TableId::Customers, office_.data(), false);
        EXPECT_TRUE(qd::findCustomer(t, number_));
        return t.getInteger("TBM10");
    }
    std::string paidOn(int r) {
        Table t;
        qd::openTable(t, TableId::OrderHistory, office_.data(), false);
        t.go(r);
        return t.getTrimmed("TSH11");
    }

    qdtest::Office office_;
    std::string number_;
    Table tsh_, tbm_, log_;
};

TEST_F(ReceivablesTest, PaymentLowersTheBalanceOnceAndLeavesTheList) {
    const int a = addHistory("A1", "2024.01.02", 12000);
    const int b = addHistory("A2", "2024.01.03", 3000, "0000.00.00");
    addHistory("A3", "2024.01.04", 5000, "2024.01.10");  // paid before
    addHistory("A4", "2024.01.04", 0);                   // nothing owed
    setBalance(15000);
    EXPECT_EQ(qd::outstandingRecords(tsh_, number_), (std::vector<int>{a, b}));
    EXPECT_EQ(qd::outstandingTotal(tsh_, number_), 15000);

    auto p = qd::enterPayment(tsh_, a, tbm_, number_, "2024.02.01");
    EXPECT_EQ(p.status, PaymentStatus::Paid);
    EXPECT_EQ(p.amount, 12000);
    EXPECT_EQ(p.balance, 3000);
    EXPECT_EQ(balance(), 3000);
    EXPECT_EQ(paidOn(a), "2024.02.01");
    EXPECT_EQ(qd::outstandingRecords(tsh_, number_), (std::vector<int>{b}));

    // The same record again (a second window still showing it): nothing moves.
    p = qd::enterPayment(tsh_, a, tbm_, number_, "2024.02.02");
    EXPECT_EQ(p.status, PaymentStatus::AlreadyPaid);
    EXPECT_FALSE(p.message.empty());
    EXPECT_EQ(balance(), 3000);
    EXPECT_EQ(paidOn(a), "2024.02.01");

    // "0000.00.00" is outstanding, so it can be settled.
    p = qd::enterPayment(tsh_, b, tbm_, number_, "2024.02.03");
    EXPECT_EQ(p.status, PaymentStatus::Paid);
    EXPECT_EQ(balance(), 0);
    EXPECT_TRUE(qd::outstandingRecords(tsh_, number_).empty());
}

// The balance moves on the paid customer's record wherever the customer
// handle stood: fresh (on the first record), on the other customer or on
// the paid one; the other customer's balance stays as it was.
TEST_F(ReceivablesTest, PaymentMovesThePaidCustomersBalanceWhereverTheHandleStood) {
    qd::Customer second;
    second.SLM05 = "78";
    second.SLM01 = "두리물산";
    const std::string other = office_.addCustomer(second);
    auto balanceOf = [&](const std::string& number) {
        Table t;
        qd::openTable(t, TableId::Customers, office_.data(), false);
        EXPECT_TRUE(qd::findCustomer(t, number));
        return t.getInteger("TBM10");
    };
    setBalance(100000);
    ASSERT_TRUE(qd::findCustomer(tbm_, other));
    tbm_.lock(tbm_.recNo());
    qd::writeLocked(tbm_, tbm_.recNo(), [&] { tbm_.replaceInteger("TBM10", 200000); });

    struct Case {
        const char* what;
        bool payFirst;          // pay the first customer (record 1), else the second
        const char* standOn;    // "" fresh handle, else the customer the handle stands on
    } cases[] = {
        {"second, fresh handle", false, ""},
        {"second, handle on the first", false, "first"},
        {"second, handle on the second", false, "second"},
        {"first, fresh handle", true, ""},
        {"first, handle on the second", true, "second"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& paid = c.payFirst ? number_ : other;
        const std::string& kept = c.payFirst ? other : number_;
        const long long owed = 1000 + 100 * ++n;
        const int r = addHistory(tsh_, "M" + std::to_string(n), "2024.01.02", owed, "", paid);
        const long long paidBefore = balanceOf(paid), keptBefore = balanceOf(kept);

        Table tbm;
        qd::openTable(tbm, TableId::Customers, office_.data(), false);
        if (*c.standOn) {
            ASSERT_TRUE(qd::findCustomer(tbm, std::string(c.standOn) == "first" ? number_ : other));
        }
        const int stood = tbm.eof() ? 0 : tbm.recNo();

        const auto p = qd::enterPayment(tsh_, r, tbm, paid, "2024.02.01");
        EXPECT_EQ(p.status, PaymentStatus::Paid) << p.message;
        EXPECT_EQ(p.balance, paidBefore - owed);
        EXPECT_EQ(balanceOf(paid), paidBefore - owed);
        EXPECT_EQ(balanceOf(kept), keptBefore);
        EXPECT_EQ(paidOn(r), "2024.02.01");
        EXPECT_EQ(tbm.eof() ? 0 : tbm.recNo(), stood);  // the handle is given back where it stood
        EXPECT_FALSE(tbm.isLocked(1));
        EXPECT_FALSE(tbm.isLocked(2));
    }
}

TEST_F(ReceivablesTest, BadDatesAndForeignRecordsWriteNothing) {
    const int a = addHistory("A1", "2024.01.02", 12000);
    const int other = addHistory(tsh_, "B1", "2024.01.02", 4000, "", "78");
    setBalance(12000);
    for (const char* bad : {"", "   ", "2024.02.30", "0000.00.00", "2024/02/01"}) {
        const auto p = qd::enterPayment(tsh_, a, tbm_, number_, bad);
        EXPECT_EQ(p.status, PaymentStatus::BadDate) << bad;
        EXPECT_FALSE(p.message.empty());
    }
    EXPECT_EQ(paidOn(a), "");
    // A record of another customer is not this customer's to pay.
    EXPECT_EQ(qd::enterPayment(tsh_, other, tbm_, number_, "2024.02.01").status,
              PaymentStatus::Gone);
    EXPECT_EQ(paidOn(other), "");
    EXPECT_EQ(balance(), 12000);
    EXPECT_FALSE(tsh_.isLocked(a));
    EXPECT_FALSE(tsh_.isLocked(other));
}

TEST_F(ReceivablesTest, PaymentOfAMissingCustomerKeepsTheDateOnly) {
    const int r = addHistory(tsh_, "C1", "2024.01.02", 4000, "", "99");
    const auto p = qd::enterPayment(tsh_, r, tbm_, "99", "2024.02.01");
    EXPECT_EQ(p.status, PaymentStatus::CustomerMissing);
    EXPECT_EQ(p.amount, 4000);
    EXPECT_EQ(paidOn(r), "2024.02.01");
    EXPECT_EQ(balance(), 0);
}

TEST_F(ReceivablesTest, ABalanceThatWouldNotFitIsRefusedBeforeTheDate) {
    const int r = addHistory("A1", "2024.01.02", 5000);
    setBalance(-99999999998LL);  // the lowest the field holds, nearly
    EXPECT_THROW(qd::enterPayment(tsh_, r, tbm_, number_, "2024.02.01"), qd::store::EngineError);
    EXPECT_EQ(paidOn(r), "");
    EXPECT_FALSE(tsh_.isLocked(r));
    EXPECT_EQ(balance(), -99999999998LL);
}

// The balance cannot be written once the date is: the date is taken back,
// the operator is told that nothing changed, and a retry pays once.
TEST_F(ReceivablesTest, ABalanceWriteFailingTakesThePaymentDateBackSoARetryPays) {
    const int r = addHistory("A1", "2024.01.02", 7000);
    setBalance(7000);
    const auto failing = [](const std::string& table) {
        if (table == "customer") throw qd::store::EngineError("disk full");
    };
    auto p = qd::enterPayment(tsh_, r, tbm_, number_, "2024.02.01", failing);
    EXPECT_EQ(p.status, PaymentStatus::Failed);
    EXPECT_FALSE(p.dateWritten);
    EXPECT_NE(p.message.find("disk full"), std::string::npos) << p.message;
    EXPECT_NE(p.message.find("입금일자도 저장하지 않았습니다"), std::string::npos) << p.message;
    EXPECT_EQ(paidOn(r), "");
    EXPECT_EQ(balance(), 7000);
    EXPECT_FALSE(tsh_.isLocked(r));
    EXPECT_EQ(qd::outstandingTotal(tsh_, number_), 7000);

    p = qd::enterPayment(tsh_, r, tbm_, number_, "2024.02.01");
    EXPECT_EQ(p.status, PaymentStatus::Paid) << p.message;
    EXPECT_EQ(paidOn(r), "2024.02.01");
    EXPECT_EQ(balance(), 0);
}

TEST_F(ReceivablesTest, RecountWritesTheHistorysSumAndLogsOnlyACorrection) {
    addHistory("A1", "2024.01.02", 12000);
    addHistory("A2", "2024.01.03", 3000, "0000.00.00");
    addHistory("A3", "2024.01.04", 5000, "2024.01.10");
    setBalance(99000);
    auto r = qd::recountBalance(tsh_, tbm_, log_, number_);
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.corrected);
    EXPECT_EQ(r.before, 99000);
    EXPECT_EQ(r.after, 15000);
    EXPECT_EQ(balance(), 15000);
    EXPECT_EQ(qdtest::changeLogRows(log_),
              (std::vector<std::string>{"TBM|미수|" + number_ + "|15000"}));

    r = qd::recountBalance(tsh_, tbm_, log_, number_);
    EXPECT_FALSE(r.corrected);
    EXPECT_EQ(qdtest::changeLogRows(log_).size(), 1u);
    EXPECT_FALSE(qd::recountBalance(tsh_, tbm_, log_, "12345").found);
}

// A supervisor's credit (the customer window's logged correction, made on
// another handle) is an adjustment the recount keeps; a recount replaces
// only the balance the operator was shown.
TEST_F(ReceivablesTest, RecountKeepsTheSupervisorsLoggedCreditAndReplacesOnlyTheBalanceShown) {
    addHistory("A1", "2024.01.02", 10000);
    setBalance(10000);
    {
        Table tbm, log;  // the supervisor's PC
        qd::openTable(tbm, TableId::Customers, office_.data(), false);
        qd::openTable(log, TableId::ChangeLog, office_.data(), false);
        qd::correctCounters(tbm, number_, {0, 0, -3000, 0}, &log);
        qd::correctCounters(tbm, number_, {0, 500, 0, 0}, &log);  // not the balance
    }
    EXPECT_EQ(balance(), 7000);
    EXPECT_EQ(qd::balanceAdjustments(log_, number_), -3000);
    EXPECT_EQ(qd::balanceAdjustments(log_, "78"), 0);

    auto r = qd::recountBalance(tsh_, tbm_, log_, number_);
    EXPECT_FALSE(r.corrected) << "the credit is not erased";
    EXPECT_EQ(r.owed, 10000);
    EXPECT_EQ(r.adjusted, -3000);
    EXPECT_EQ(balance(), 7000);

    // A balance gone wrong: the question shows both figures; the answer
    // applies only to the balance it was given for.
    setBalance(99000);
    const qd::BalanceRecount seen = qd::previewRecount(tsh_, tbm_, log_, number_);
    EXPECT_EQ(seen.before, 99000);
    EXPECT_EQ(seen.after, 7000);
    EXPECT_EQ(balance(), 99000) << "a preview writes nothing";
    const std::string question = qd::recountQuestion(seen);
    for (const char* part : {"고객정보의 미수금: 99,000", "거래내역의 미수총액: 10,000",
                             "관리자 보정: -3,000", "7,000 (으)로 바꾸겠습니까"})
        EXPECT_NE(question.find(part), std::string::npos) << part << "\n" << question;
    setBalance(98000);  // another PC moved it meanwhile
    r = qd::recountBalance(tsh_, tbm_, log_, number_, seen.before);
    EXPECT_TRUE(r.stale);
    EXPECT_FALSE(r.corrected);
    EXPECT_EQ(balance(), 98000);
    r = qd::recountBalance(tsh_, tbm_, log_, number_, 98000);
    EXPECT_TRUE(r.corrected);
    EXPECT_EQ(balance(), 7000);
}

TEST_F(ReceivablesTest, RangeConditionsBindTheirDates) {
    addHistory("A1", "2024.01.31", 1000);
    addHistory("A2", "2024.02.01", 1000);
    addHistory("A3", "2024.02.29", 1000);
    addHistory("A4", "2024.03.01", 1000);
    addHistory(tsh_, "B1", "2024.02.10", 1000, "", "78");
    struct Case {
        qd::DateRange range;
        int count;
    } cases[] = {
        {{qd::DateRange::Day, "2024.02.01", ""}, 1},
        {{qd::DateRange::Month, "2024.02", ""}, 2},
        {{qd::DateRange::Period, "2024.01.31", "2024.02.29"}, 3},
        {{qd::DateRange::Period, "2024.03.01", "2024.03.01"}, 1},
    };
    for (const Case& c : cases) {
        const auto cond = qd::historyRangeCondition(c.range, number_);
        EXPECT_EQ(tsh_.setFilter(cond.expr, cond.params), c.count) << c.range.from;
        EXPECT_EQ(cond.expr.find("2024"), std::string::npos) << cond.expr;
    }
    tsh_.clearFilter();

    const qd::DateRange bad[] = {
        {qd::DateRange::Day, "", ""},
        {qd::DateRange::Day, "2024.02.01\" .or. .T. .or. \"", ""},
        {qd::DateRange::Month, "2024.13", ""},
        {qd::DateRange::Period, "2024.02.01", ""},
        {qd::DateRange::Period, "2024.03.01", "2024.02.01"},
    };
    for (const auto& r : bad) {
        EXPECT_FALSE(qd::rangeError(r).empty()) << r.from << " ~ " << r.to;
        EXPECT_THROW(qd::historyRangeCondition(r, number_), std::invalid_argument);
    }
}

// One PC paying every record of a list in its own order, through its own
// handles; what it paid goes to a file. Lock waits that run out are tried
// again, as an operator would.
int payingPc(const std::string& data, const std::string& number, std::vector<int> records,
             const std::string& out) {
    try {
        Table tsh, tbm;
        qd::openTable(tsh, TableId::OrderHistory, data, false);
        qd::openTable(tbm, TableId::Customers, data, false);
        long long paid = 0;
        int count = 0;
        for (int r : records) {
            for (int attempt = 0;; ++attempt) {
                try {
                    const auto p = qd::enterPayment(tsh, r, tbm, number, "2024.03.02");
                    if (p.status == PaymentStatus::Paid) {
                        paid += p.amount;
                        ++count;
                    } else if (p.status != PaymentStatus::AlreadyPaid) {
                        return 3;
                    }
                    break;
                } catch (const qd::store::EngineError&) {
                    if (attempt > 20) return 4;
                }
            }
        }
        std::ofstream(out) << paid << ' ' << count << '\n';
        return 0;
    } catch (...) {
        return 2;
    }
}

int recountingPc(const std::string& data, const std::string& number, int rounds) {
    try {
        Table tsh, tbm, log;
        qd::openTable(tsh, TableId::OrderHistory, data, false);
        qd::openTable(tbm, TableId::Customers, data, false);
        qd::openTable(log, TableId::ChangeLog, data, false);
        for (int i = 0; i < rounds; ++i) {
            try {
                qd::recountBalance(tsh, tbm, log, number);
            } catch (const qd::store::EngineError&) {
            }
        }
        return 0;
    } catch (...) {
        return 2;
    }
}

// Runs each PC in a process of its own at once and expects every one to end well.
void runPcs(const std::vector<std::function<int()>>& pcs) {
    std::vector<pid_t> kids;
    for (const auto& pc : pcs) {
        const pid_t kid = fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) _exit(pc());
        kids.push_back(kid);
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(ReceivablesTest, ThreePcsPayingTheSameRecordsPayEachOnce) {
    std::vector<int> records;
    long long total = 0;
    for (int i = 0; i < 30; ++i) {
        const long long owed = 1000 + 37 * i;
        records.push_back(addHistory("P" + std::to_string(i), "2024.02.01", owed));
        total += owed;
    }
    addHistory("Q1", "2024.01.01", 777, "2024.01.05");  // paid long ago
    const long long start = total + 50000;              // a balance with more than the history
    setBalance(start);

    const std::string root = office_.root();
    std::vector<int> forward = records, backward(records.rbegin(), records.rend()),
                     shuffled = records;
    std::rotate(shuffled.begin(), shuffled.begin() + 13, shuffled.end());
    const std::vector<std::vector<int>> orders = {forward, backward, shuffled};
    std::vector<std::function<int()>> pcs;
    for (std::size_t pc = 0; pc < orders.size(); ++pc)
        pcs.push_back([&, pc] {
            return payingPc(office_.data(), number_, orders[pc], root + "/paid" + std::to_string(pc));
        });
    runPcs(pcs);
    long long paid = 0;
    int count = 0;
    for (std::size_t pc = 0; pc < orders.size(); ++pc) {
        long long p = 0;
        int n = 0;
        std::ifstream(root + "/paid" + std::to_string(pc)) >> p >> n;
        paid += p;
        count += n;
    }
    EXPECT_EQ(count, 30);  // each record paid by exactly one PC
    EXPECT_EQ(paid, total);
    EXPECT_EQ(balance(), start - total);
    for (int r : records) EXPECT_EQ(paidOn(r), "2024.03.02");
}

TEST_F(ReceivablesTest, PaymentsBesideARecountLeaveTheHistorysSum) {
    std::vector<int> records;
    long long total = 0;
    for (int i = 0; i < 24; ++i) {
        const long long owed = 2000 + 11 * i;
        records.push_back(addHistory("R" + std::to_string(i), "2024.02.01", owed));
        total += owed;
    }
    setBalance(total);
    const std::string root = office_.root();
    std::vector<int> half1(records.begin(), records.begin() + 12),
        half2(records.begin() + 12, records.end());
    runPcs({[&] { return payingPc(office_.data(), number_, half1, root + "/half0"); },
            [&] { return payingPc(office_.data(), number_, half2, root + "/half1"); },
            [&] { return recountingPc(office_.data(), number_, 40); }});
    // Every payment moved the balance once and no recount undid or doubled it:
    // nothing is left and a last recount finds nothing to correct.
    EXPECT_EQ(balance(), 0);
    const auto r = qd::recountBalance(tsh_, tbm_, log_, number_);
    EXPECT_FALSE(r.corrected);
    for (const auto& row : qdtest::changeLogRows(log_)) ADD_FAILURE() << "corrected: " << row;
}

}  // namespace
