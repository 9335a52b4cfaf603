#include "accounts/history_correct.h"

#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "orders/dayfile.h"
#include "store/codec.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using qd::CorrectionStatus;
using qd::HistoryRecord;
using qd::TableId;
using qd::store::Table;

namespace {

const qd::Date kDay{2026, 3, 9};
constexpr const char* kDate = "2026.03.09";

// One order of one customer in the day file, the history and the driver's run,
// with the customer's balance holding what the order owes.
class HistoryCorrectTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new office with empty tables.
    void fresh() {
        for (Table* t : {&tsh_, &tbm_, &tbd_, &day_}) t->close();
        office_.reset();
        office_ = std::make_unique<qdtest::Office>();
        qd::Customer c;
        c.SLM05 = "55";
        c.SLM01 = "다온상사";
        number_ = office_->addCustomer(c);
        qd::openTable(tsh_, TableId::OrderHistory, office_->data(), false);
        qd::openTable(tbm_, TableId::Customers, office_->data(), false);
        qd::openTable(tbd_, TableId::Drivers, office_->data(), false);
        qd::openDay(day_, office_->data(), false, kDay);
    }

    void setup(long long owed, const std::string& paid, const std::string& driverDay = kDate) {
        day_.appendBlank();
        dayRec_ = day_.recNo();
        qd::writeLocked(day_, dayRec_, [&] {
            qd::replaceCut(day_, "TSD00", "260309-0001");
            qd::replaceCut(day_, "TSD01", number_);
            qd::replaceCut(day_, "TSD03", "10:00");
            qd::replaceCut(day_, "TSD05", "김철수");
            qd::replaceCut(day_, "TSD11", "강남역");
            day_.replaceInteger("TSD10", 12000);
            day_.replaceInteger("TSD39", owed);
        });
        tsh_.appendBlank();
        rec_ = tsh_.recNo();
        qd::writeLocked(tsh_, rec_, [&] {
            qd::replaceCut(tsh_, "TSH00", "260309-0001");
            qd::replaceCut(tsh_, "TSH01", kDate);
            qd::replaceCut(tsh_, "TSH02", "10:00");
            qd::replaceCut(tsh_, "TSH03", number_);
            qd::replaceCut(tsh_, "TSH05", "김철수");
            tsh_.replaceInteger("TSH07", 12000);
            tsh_.replaceInteger("TSH09", owed);
            qd::replaceCut(tsh_, "TSH11", paid);
            qd::replaceCut(tsh_, "TSH16", "강남역");
            qd::replaceCut(tsh_, "TSH17", "시청");
        });
        // "김철" first: an inexact seek for "김철수" must never take it.
        for (const char* name : {"김철", "김철수"}) {
            tbd_.appendBlank();
            qd::writeLocked(tbd_, tbd_.recNo(), [&] {
                qd::replaceCut(tbd_, "TBD01", name);
                qd::replaceCut(tbd_, "TBD05", driverDay);
                qd::replaceCut(tbd_, "TBD06", "10:00");
                qd::replaceCut(tbd_, "TBD10", "강남역");
                qd::replaceCut(tbd_, "TBD11", "시청");
            });
        }
        setBalance(qd::receivableOf(owed, paid));
    }

    void setBalance(long long v) {
        ASSERT_TRUE(qd::findCustomer(tbm_, number_));
        const int r = tbm_.recNo();
        tbm_.lock(r);
        qd::writeLocked(tbm_, r, [&] { tbm_.replaceInteger("TBM10", v); });
    }
    long long balance() {
        EXPECT_TRUE(qd::findCustomer(tbm_, number_));
        return tbm_.getInteger("TBM10");
    }
    HistoryRecord history() {
        tsh_.go(rec_);
        return qd::loadHistory(tsh_);
    }
    std::string dayField(const char* f) {
        day_.go(dayRec_);
        return day_.getTrimmed(f);
    }
    long long dayNumber(const char* f) {
        day_.go(dayRec_);
        return day_.getInteger(f);
    }
    std::string driverField(const char* name, const char* f) {
        tbd_.setOrder("TBD01");
        EXPECT_TRUE(tbd_.seekExact(qd::codec::padRight(name, tbd_.fieldWidth("TBD01"))));
        return tbd_.getTrimmed(f);
    }

    qd::CorrectionOutcome correct(const HistoryRecord& asRead, const HistoryRecord& edited,
                                  std::function<void(const std::string&)> fault = {}) {
        qd::CorrectionTables t;
        t.history = &tsh_;
        t.dataFolder = office_->data();
        t.beforeWrite = std::move(fault);
        return qd::correctHistory(t, rec_, asRead, edited, {"010-1234-5678", "둘째줄", "서류"});
    }

    // The four tables tell one story: the history, its order in the day
    // file, the balance and the driver's run.
    void expectAgree(long long owedNow, const std::string& origin) {
        const HistoryRecord h = history();
        EXPECT_EQ(h.TSH16, origin);
        EXPECT_EQ(dayField("TSD11"), origin);
        EXPECT_EQ(driverField("김철수", "TBD10"), origin);
        EXPECT_EQ(h.TSH09, dayNumber("TSD39"));
        EXPECT_EQ(balance(), qd::receivableOf(h.TSH09, h.TSH11));
        EXPECT_EQ(balance(), owedNow);
    }

    std::unique_ptr<qdtest::Office> office_;
    std::string number_;
    Table tsh_, tbm_, tbd_, day_;
    int rec_ = 0, dayRec_ = 0;
};

TEST_F(HistoryCorrectTest, BalanceMovesByWhatTheRecordOwesBeforeAndAfter) {
    struct Case {
        const char* what;
        long long owed;
        const char* paid;
        long long newOwed;
        const char* newPaid;
        long long balanceAfter;
    } cases[] = {
        {"unpaid amount lowered", 10000, "", 7000, "", 7000},
        {"payment date cleared", 5000, "2026.03.10", 5000, "", 5000},
        {"payment date entered", 10000, "", 10000, "2026.03.11", 0},
        {"\"0000.00.00\" is unpaid", 10000, "0000.00.00", 4000, "0000.00.00", 4000},
        {"nothing owed, paid or not", 0, "2026.03.10", 0, "", 0},
        {"paid stays paid", 8000, "2026.03.10", 3000, "2026.03.10", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qdtest::Office office;  // a fresh office per case
        HistoryCorrectTest* self = this;
        (void)self;
        fresh();
        setup(c.owed, c.paid);
        const HistoryRecord before = history();
        HistoryRecord edited = before;
        edited.TSH09 = c.newOwed;
        edited.TSH11 = c.newPaid;
        edited.TSH16 = "역삼동";
        const qd::CorrectionOutcome out = correct(before, edited);
        EXPECT_EQ(out.status, CorrectionStatus::Done) << out.message;
        EXPECT_TRUE(out.message.empty()) << out.message;
        EXPECT_TRUE(out.history && out.day && out.driver);
        EXPECT_EQ(out.customer, c.balanceAfter != qd::receivableOf(c.owed, c.paid));
        expectAgree(c.balanceAfter, "역삼동");
    }
}

TEST_F(HistoryCorrectTest, EveryTableGetsTheCorrection) {
    setup(10000, "");
    const HistoryRecord before = history();
    HistoryRecord e = before;
    e.TSH16 = "역삼동";
    e.TSH17 = "마포구청";
    e.TSH36 = 9000;
    e.TSH37 = 2000;
    e.TSH38 = "우천";
    e.TSH07 = 11000;
    e.TSH06 = 8000;
    e.TSH08 = "2026.03.31";
    e.TSH04 = "2026.03.09";
    e.TSH18 = "10:20";
    e.TSH19 = "11:05";
    e.TSH10 = "서류 봉투";
    const auto out = correct(before, e);
    ASSERT_EQ(out.status, CorrectionStatus::Done) << out.message;
    const HistoryRecord h = history();
    EXPECT_EQ(h.TSH17, "마포구청");
    EXPECT_EQ(h.TSH07, 11000);
    EXPECT_EQ(h.TSH10, "서류 봉투");
    EXPECT_EQ(dayField("TSD21"), "마포구청");
    EXPECT_EQ(dayNumber("TSD10"), 11000);
    EXPECT_EQ(dayNumber("TSD36"), 9000);
    EXPECT_EQ(dayNumber("TSD37"), 2000);
    EXPECT_EQ(dayNumber("TSD08"), 8000);
    EXPECT_EQ(dayField("TSD09"), "2026.03.31");
    EXPECT_EQ(dayField("TSD04"), "서류 봉투");
    EXPECT_EQ(dayField("TSD35"), "010-1234-5678");
    EXPECT_EQ(dayField("TSD41"), "둘째줄");
    EXPECT_EQ(dayField("TSD42"), "서류");
    EXPECT_EQ(dayField("TSD07"), "11:05");
    EXPECT_EQ(driverField("김철수", "TBD11"), "마포구청");
    EXPECT_EQ(driverField("김철수", "TBD09"), "11:05");
    // The driver whose name only starts the same is never touched.
    EXPECT_EQ(driverField("김철", "TBD11"), "시청");
    expectAgree(10000, "역삼동");
}

TEST_F(HistoryCorrectTest, ARecordAnotherPcChangedIsRefusedWithNothingWritten) {
    setup(10000, "");
    const HistoryRecord asRead = history();
    {
        Table other;
        qd::openTable(other, TableId::OrderHistory, office_->data(), false);
        other.lock(rec_);
        qd::writeLocked(other, rec_, [&] { qd::replaceCut(other, "TSH11", "2026.03.10"); });
    }
    setBalance(0);  // the other PC's payment moved the balance
    HistoryRecord e = asRead;
    e.TSH09 = 7000;
    e.TSH16 = "역삼동";
    const auto out = correct(asRead, e);
    EXPECT_EQ(out.status, CorrectionStatus::Changed);
    EXPECT_EQ(history().TSH09, 10000);
    EXPECT_EQ(history().TSH16, "강남역");
    EXPECT_EQ(dayField("TSD11"), "강남역");
    EXPECT_EQ(balance(), 0);
}

// A driver name typed over the stored one names a driver of the table,
// whole; "김" is no driver even though "김철" and "김철수" begin with it.
// A stored name of a driver since removed may stay.
TEST_F(HistoryCorrectTest, ATypedDriverNameOutsideTheTableIsRefused) {
    struct Case {
        const char* stored;
        const char* typed;
        CorrectionStatus status;
    } cases[] = {
        {"김철수", "김철", CorrectionStatus::Done},
        {"김철수", "", CorrectionStatus::Done},
        {"김철수", "김", CorrectionStatus::Invalid},
        {"김철수", "김철수씨", CorrectionStatus::Invalid},
        {"김철수", "이영희", CorrectionStatus::Invalid},
        {"퇴사자", "퇴사자", CorrectionStatus::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " -> '" + c.typed + "'");
        fresh();
        setup(10000, "");
        tsh_.lock(rec_);
        qd::writeLocked(tsh_, rec_, [&] { qd::replaceCut(tsh_, "TSH05", c.stored); });
        const HistoryRecord asRead = history();
        HistoryRecord e = asRead;
        e.TSH05 = c.typed;
        e.TSH16 = "역삼동";
        const auto out = correct(asRead, e);
        EXPECT_EQ(out.status, c.status) << out.message;
        if (c.status == CorrectionStatus::Invalid) {
            EXPECT_NE(out.message.find(c.typed), std::string::npos) << out.message;
            EXPECT_EQ(history().TSH05, c.stored);
            EXPECT_EQ(history().TSH16, "강남역");
            EXPECT_EQ(dayField("TSD11"), "강남역");
            EXPECT_FALSE(tsh_.isLocked(rec_));
        } else {
            EXPECT_EQ(history().TSH05, c.typed);
        }
    }
}

TEST_F(HistoryCorrectTest, ALockHeldElsewhereFailsBeforeAnyWrite) {
    setup(10000, "");
    Table other;
    qd::openTable(other, TableId::Customers, office_->data(), false);
    ASSERT_TRUE(qd::findCustomer(other, number_));
    other.lock(other.recNo());
    const int waited = Table::lockTimeoutMs();
    Table::setLockTimeoutMs(50);
    const HistoryRecord before = history();
    HistoryRecord e = before;
    e.TSH09 = 3000;
    e.TSH16 = "역삼동";
    const auto out = correct(before, e);
    Table::setLockTimeoutMs(waited);
    EXPECT_EQ(out.status, CorrectionStatus::Failed);
    EXPECT_FALSE(out.history || out.day || out.driver || out.customer);
    EXPECT_NE(out.message.find("아무것도 바뀌지 않았습니다"), std::string::npos) << out.message;
    other.unlock(other.recNo());
    expectAgree(10000, "강남역");
}

TEST_F(HistoryCorrectTest, AWriteFailingPartWayTakesBackWhatWentBefore) {
    for (const char* failing : {"day", "customer", "driver"}) {
        SCOPED_TRACE(failing);
        fresh();
        setup(10000, "");
        const HistoryRecord before = history();
        HistoryRecord e = before;
        e.TSH09 = 4000;
        e.TSH16 = "역삼동";
        const auto out = correct(before, e, [&](const std::string& table) {
            if (table == failing) throw qd::store::EngineError("디스크가 가득 찼습니다");
        });
        EXPECT_EQ(out.status, CorrectionStatus::Failed);
        EXPECT_FALSE(out.history || out.day || out.driver || out.customer);
        EXPECT_NE(out.message.find("디스크가 가득 찼습니다"), std::string::npos);
        EXPECT_NE(out.message.find("아무것도 바뀌지 않았습니다"), std::string::npos);
        expectAgree(10000, "강남역");
        EXPECT_EQ(history().TSH09, 10000);
        // Nothing is left locked: the next correction goes through.
        const auto again = correct(before, e);
        EXPECT_EQ(again.status, CorrectionStatus::Done) << again.message;
        expectAgree(4000, "역삼동");
    }
}

TEST_F(HistoryCorrectTest, ADriverIsNeverMovedToAnotherDay) {
    setup(0, "", "2026.03.10");  // his counters belong to the next day
    const HistoryRecord before = history();
    HistoryRecord e = before;
    e.TSH16 = "역삼동";
    const auto out = correct(before, e);
    EXPECT_EQ(out.status, CorrectionStatus::Done) << out.message;
    EXPECT_FALSE(out.driver);
    EXPECT_EQ(driverField("김철수", "TBD10"), "강남역");
    EXPECT_EQ(driverField("김철수", "TBD05"), "2026.03.10");
    EXPECT_EQ(dayField("TSD11"), "역삼동");
}

TEST_F(HistoryCorrectTest, AMissingCustomerOrDayRecordIsTold) {
    setup(10000, "");
    ASSERT_TRUE(qd::findCustomer(tbm_, number_));
    const int r = tbm_.recNo();
    tbm_.lock(r);
    qd::writeLocked(tbm_, r, [&] { tbm_.deleteRecord(); });
    day_.lock(dayRec_);
    qd::writeLocked(day_, dayRec_, [&] { qd::replaceCut(day_, "TSD00", "260309-0999"); });
    const HistoryRecord before = history();
    HistoryRecord e = before;
    e.TSH09 = 0;
    const auto out = correct(before, e);
    EXPECT_EQ(out.status, CorrectionStatus::Done);
    EXPECT_TRUE(out.history);
    EXPECT_FALSE(out.day);
    EXPECT_FALSE(out.customer);
    EXPECT_NE(out.message.find("고객자료가 없어서"), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("일별접수 자료"), std::string::npos) << out.message;
    EXPECT_EQ(history().TSH09, 0);
}

TEST(HistoryEditCheck, RefusesWhatCannotBeStored) {
    struct Case {
        const char* what;
        std::function<void(HistoryRecord&)> change;
        bool ok;
    } cases[] = {
        {"all blank", [](HistoryRecord&) {}, true},
        {"unpaid marker", [](HistoryRecord& h) { h.TSH11 = "0000.00.00"; }, true},
        {"payment date", [](HistoryRecord& h) { h.TSH11 = "2024.02.29"; }, true},
        {"no such payment day", [](HistoryRecord& h) { h.TSH11 = "2100.02.29"; }, false},
        {"delivery date text", [](HistoryRecord& h) { h.TSH04 = "어제"; }, false},
        {"allowance day", [](HistoryRecord& h) { h.TSH08 = "2026.13.01"; }, false},
        {"pickup time", [](HistoryRecord& h) { h.TSH18 = "24:00"; }, false},
        {"arrival time", [](HistoryRecord& h) { h.TSH19 = "9:5"; }, false},
        {"times", [](HistoryRecord& h) { h.TSH18 = "09:05", h.TSH19 = "23:59"; }, true},
        {"negative receivable", [](HistoryRecord& h) { h.TSH09 = -1; }, false},
        {"negative fare", [](HistoryRecord& h) { h.TSH07 = -1; }, false},
    };
    for (const Case& c : cases) {
        HistoryRecord h;
        c.change(h);
        EXPECT_EQ(qd::historyEditError(h).empty(), c.ok) << c.what << ": " << qd::historyEditError(h);
    }
}

}  // namespace
