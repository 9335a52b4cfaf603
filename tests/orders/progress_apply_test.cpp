// An order's progress on the shared tables of a data folder: every action
// reads again under its locks, two handles act like two PCs, and two
// processes work on the same orders at once.
#include "orders/daily.h"
#include "orders/dayfile.h"
#include "orders/driver_runs_apply.h"
#include "orders/progress_texts.h"
#include "orders/progress_apply.h"
#include "accounts/history_correct.h"
#include "accounts/receivables.h"

#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/text.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qd;
using store::Table;

namespace {

const Date kDay{2024, 1, 5};
const DateTime kNow{2024, 1, 5, 10, 30, 0, 0};

class ProgressOnDisk : public ::testing::Test {
protected:
    void SetUp() override { initDataFolder(data_); }

    std::string addCustomer(const std::string& number, long long count = 0, long long amount = 0) {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        Customer c;
        c.SLM05 = number;
        c.SLM01 = "고객" + number;
        const std::string key = qd::addCustomer(t, c, NewNumber::Keep, nullptr, "");
        EXPECT_TRUE(findCustomer(t, key));
        t.lock(t.recNo());
        t.replaceInteger("TBM04", count);
        t.replaceInteger("TBM05", amount);
        t.replaceInteger("TBM11", count);
        t.unlock(t.recNo());
        t.commit();
        return key;
    }
    void addDriver(const std::string& name, const std::string& day = "2024.01.05",
                   long long runs = 0, long long fares = 0) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        t.appendBlank();
        t.replace("TBD01", name);
        t.replace("TBD03", "010-1111-2222");
        t.replace("TBD05", day);
        t.replace("TBD09", "08:00");
        t.replace("TBD10", "사무실");
        t.replace("TBD11", "대기중");
        t.replace("TBD12", "대기");
        t.replaceInteger("TBD13", runs);
        t.replaceInteger("TBD14", fares);
        t.replace("TBD17", "1");
        t.replace("TBD77", "L");
        t.unlock(t.recNo());
        t.commit();
    }
    // An order taken at 09:mm with its history record, as a save leaves it.
    std::string addOrder(int n, const std::string& customer, long long fare,
                         const std::string& driver = "", const Date& day = kDay) {
        Table t;
        openDay(t, data_, false, day);
        OrderRecord o;
        o.TSD00 = orderNumber(day, n);
        o.TSD01 = customer;
        o.TSD02 = "고객";
        o.TSD03 = "09:" + std::string(n < 10 ? "0" : "") + std::to_string(n % 60);
        o.TSD05 = driver;
        o.TSD10 = fare;
        o.TSD11 = "출발" + std::to_string(n);
        o.TSD21 = "도착" + std::to_string(n);
        o.TSD88 = n;
        t.appendBlank();
        storeOrder(t, o);
        t.unlock(t.recNo());
        t.commit();
        Table h;
        openTable(h, TableId::OrderHistory, data_, false);
        HistoryRecord r;
        r.TSH00 = o.TSD00;
        r.TSH01 = dateText(day);
        historyFromOrder(r, o);
        h.appendBlank();
        storeHistory(h, r);
        h.unlock(h.recNo());
        h.commit();
        return o.TSD00;
    }

    std::vector<OrderRecord> orders(const Date& day = kDay) {
        Table t;
        openDay(t, data_, false, day);
        t.setOrder("TSD00");
        std::vector<OrderRecord> out;
        for (t.goTop(); !t.eof(); t.skip(1)) out.push_back(loadOrder(t));
        return out;
    }
    OrderRecord order(const std::string& number) {
        for (const OrderRecord& o : orders())
            if (o.TSD00 == number) return o;
        ADD_FAILURE() << number;
        return {};
    }
    DriverRecord driver(const std::string& name) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        EXPECT_TRUE(t.seekExact(name)) << name;
        return loadDriver(t);
    }
    Customer customer(const std::string& key) {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        EXPECT_TRUE(findCustomer(t, key));
        return loadCustomer(t);
    }
    std::optional<HistoryRecord> history(const std::string& number) {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        if (!(t.seek(number) && t.found())) return std::nullopt;
        return loadHistory(t);
    }
    int historyCount() {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        return t.count();
    }

    DispatchRequest dispatch(const std::string& number, const std::string& seen,
                             const std::string& to) {
        DispatchRequest q;
        q.order = {number};
        q.seenDriver = seen;
        q.mode = DispatchMode::Dialog;
        q.driver = to;
        q.mobile = "010-1111-2222";
        return q;
    }

    qdtest::TempDir dir_;
    std::string root_ = dir_.path(), data_ = root_ + "/data/";
};

TEST_F(ProgressOnDisk, TwoPcsWithOldListsApplyEachActionOnceAndNeverReviveACancelledOrder) {
    ScopedClock clock(kNow);
    const std::string kim = "김기사", lee = "이기사";
    addDriver(kim);
    addDriver(lee);
    const std::string c = addCustomer("7", 1, 12000);
    const std::string n = addOrder(1, c, 12000);
    ProgressTables pcA(data_, kDay), pcB(data_, kDay);
    Table listA;  // PC A's list handle, filtered like the daily window's
    openDay(listA, data_, true, kDay);
    listA.setOrder("TSD88");
    listA.setFilter(kLiveOrders);
    pcA.dayOrders = &listA;

    // Both saw the order without a driver; both dispatch it.
    ASSERT_TRUE(dispatchOrder(pcA, dispatch(n, "", kim)).done());
    const ProgressResult late = dispatchOrder(pcB, dispatch(n, "", lee));
    EXPECT_EQ(late.outcome, Outcome::DriverChanged);
    EXPECT_EQ(late.currentDriver, kim);
    EXPECT_EQ(order(n).TSD05, kim);
    EXPECT_EQ(driver(kim).TBD13, 1);
    EXPECT_EQ(driver(lee).TBD13, 0);
    EXPECT_EQ(listA.order(), listA.tagArea("TSD88")) << "the list keeps its order";

    // B cancels; A, still showing the order under 김기사, acts on it.
    ASSERT_TRUE(cancelOrder(pcB, {{n}, kim}).done());
    EXPECT_EQ(cancelOrder(pcA, {{n}, kim}).outcome, Outcome::Cancelled);
    EXPECT_EQ(dispatchOrder(pcA, dispatch(n, kim, lee)).outcome, Outcome::Cancelled);
    EXPECT_EQ(completeOrder(pcA, {{n}, kim, "10:40"}).outcome, Outcome::Cancelled);
    EXPECT_EQ(deliverOrder(pcA, {{n}, kim, true, "2024.01.05", "10:40", 5000}).outcome,
              Outcome::Cancelled);

    const OrderRecord o = order(n);
    EXPECT_EQ(o.TSD47, "D");
    EXPECT_EQ(o.TSD05, kim);
    EXPECT_EQ(o.TSD07, "");
    EXPECT_EQ(driver(kim).TBD13, 0);
    EXPECT_EQ(driver(kim).TBD14, 0);
    EXPECT_EQ(driver(lee).TBD13, 0);
    const Customer cu = customer(c);
    EXPECT_EQ(cu.TBM04, 0) << "cancelled once";
    EXPECT_EQ(cu.TBM05, 0);
    EXPECT_EQ(cu.TBM10, 0);
    EXPECT_FALSE(history(n));
}

TEST_F(ProgressOnDisk, DeliveryWithAReceivableOfFiveThousandAndItsCancelBeforeAndAfterPayment) {
    ScopedClock clock(kNow);
    addDriver("김기사", "2024.01.05", 2, 20000);
    const std::string c = addCustomer("7", 1, 12000);
    const std::string n = addOrder(1, c, 12000);
    ProgressTables pc(data_, kDay);

    ASSERT_TRUE(dispatchOrder(pc, dispatch(n, "", "김기사")).done());
    ASSERT_TRUE(pickUpOrder(pc, {{n}, "김기사", "09:50"}).done());
    ProgressResult d = deliverOrder(pc, {{n}, "김기사", true, "2024.01.05", "10:20", 5000});
    ASSERT_TRUE(d.done()) << d.message;
    EXPECT_TRUE(d.notices.empty());

    OrderRecord o = order(n);
    EXPECT_EQ(o.TSD34, "09:50");
    EXPECT_EQ(o.TSD06, "2024.01.05");
    EXPECT_EQ(o.TSD07, "10:20");
    EXPECT_EQ(o.TSD39, 5000);
    auto h = history(n);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->TSH05, "김기사");
    EXPECT_EQ(h->TSH09, 5000);
    EXPECT_EQ(h->TSH18, "09:50");
    EXPECT_EQ(h->TSH19, "10:20");
    EXPECT_EQ(customer(c).TBM10, 5000);
    DriverRecord k = driver("김기사");
    EXPECT_EQ(k.TBD13, 3);
    EXPECT_EQ(k.TBD14, 32000);
    EXPECT_TRUE(sameWord(k.TBD12, " ← "));
    EXPECT_EQ(k.TBD07, "09:50");

    // Delivered twice: refused.
    EXPECT_EQ(deliverOrder(pc, {{n}, "김기사", true, "2024.01.05", "10:21", 5000}).outcome,
              Outcome::AlreadyDelivered);
    EXPECT_EQ(customer(c).TBM10, 5000);

    // Unpaid: the cancel takes the receivable back.
    ASSERT_TRUE(cancelDelivery(pc, {{n}, "김기사"}).done());
    EXPECT_EQ(customer(c).TBM10, 0);
    EXPECT_EQ(order(n).TSD07, "");
    EXPECT_TRUE(sameWord(driver("김기사").TBD12, " → "));

    // Delivered again, then paid as the receivables window pays it.
    ASSERT_TRUE(deliverOrder(pc, {{n}, "김기사", true, "2024.01.05", "10:25", 5000}).done());
    {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        ASSERT_TRUE(t.seek(n));
        t.lock(t.recNo());
        t.replace("TSH11", "2024.01.20");
        t.unlock(t.recNo());
        t.commit();
        Table m;
        openTable(m, TableId::Customers, data_, false);
        ASSERT_TRUE(findCustomer(m, c));
        m.lock(m.recNo());
        m.replaceInteger("TBM10", m.getInteger("TBM10") - 5000);
        m.unlock(m.recNo());
        m.commit();
    }
    ASSERT_TRUE(cancelDelivery(pc, {{n}, "김기사"}).done());
    EXPECT_EQ(customer(c).TBM10, 0) << "a paid receivable is not taken off twice";
    h = history(n);
    EXPECT_EQ(h->TSH09, 0);
    EXPECT_EQ(h->TSH11, "");
    EXPECT_EQ(driver("김기사").TBD13, 3) << "the order is still his run";
}

// " 거래내역-내용변경" on another PC enters a receivable before the order is
// delivered; whatever happens to the order afterwards, the balance equals
// what the history owes.
TEST_F(ProgressOnDisk, ReceivableEnteredInTheHistoryBeforeDeliveryIsCountedOnce) {
    ScopedClock clock(kNow);
    addDriver("김기사");
    const std::string c = addCustomer("7", 4, 48000);
    auto owedByHistory = [&] {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        return outstandingTotal(t, c);
    };
    // The history edit of another PC, through its own handle.
    auto enterInHistory = [&](const std::string& number, long long owed) {
        Table tsh;
        openTable(tsh, TableId::OrderHistory, data_, false);
        tsh.setOrder("TSH00");
        ASSERT_TRUE(tsh.seekExact(number));
        const HistoryEditView v = readHistoryEdit(tsh, tsh.recNo(), data_);
        HistoryRecord edited = v.record;
        edited.TSH09 = owed;
        CorrectionTables ct;
        ct.history = &tsh;
        ct.dataFolder = data_;
        const CorrectionOutcome out = correctHistory(ct, v.recNo, v.record, edited, v.day);
        ASSERT_EQ(out.status, CorrectionStatus::Done) << out.message;
    };
    struct Case {
        long long atDelivery;  // the completion dialog's receivable
        long long balance;     // TBM10 afterwards
    };
    int n = 0;
    for (const Case& k : {Case{4000, 4000}, Case{6000, 6000}, Case{0, 0}}) {
        SCOPED_TRACE(k.atDelivery);
        const std::string number = addOrder(++n, c, 12000, "김기사");
        enterInHistory(number, 4000);
        EXPECT_EQ(customer(c).TBM10, 4000);
        ProgressTables pc(data_, kDay);
        ASSERT_TRUE(deliverOrder(pc, {{number}, "김기사", true, "2024.01.05", "10:20", k.atDelivery})
                        .done());
        EXPECT_EQ(history(number)->TSH09, k.atDelivery);
        EXPECT_EQ(customer(c).TBM10, k.balance);
        EXPECT_EQ(customer(c).TBM10, owedByHistory());
        ASSERT_TRUE(cancelDelivery(pc, {{number}, "김기사"}).done());
        EXPECT_EQ(customer(c).TBM10, 0);
    }

    // Cancelled before delivery: the receivable leaves with its history
    // record, and comes back with the order received again.
    const std::string number = addOrder(++n, c, 9000, "김기사");
    enterInHistory(number, 3000);
    ProgressTables pc(data_, kDay);
    ASSERT_TRUE(cancelOrder(pc, {{number}, "김기사"}).done());
    EXPECT_FALSE(history(number));
    EXPECT_EQ(customer(c).TBM10, 0);
    ASSERT_TRUE(receiveAgain(pc, {{number}}).done());
    EXPECT_EQ(history(number)->TSH09, 3000);
    EXPECT_EQ(customer(c).TBM10, 3000);
    EXPECT_EQ(customer(c).TBM10, owedByHistory());
}

// A fare corrected in the history moves what counted the old fare: the
// customer's accumulated amount and the driver's day total; a later cancel
// then takes off exactly what is counted.
TEST_F(ProgressOnDisk, CorrectedFareMovesTheCustomersAmountAndTheDriversDayTotal) {
    ScopedClock clock(kNow);
    addDriver("김기사", "2024.01.05", 2, 20000);
    const std::string c = addCustomer("7", 1, 10000);
    const std::string n = addOrder(1, c, 10000);
    ProgressTables pc(data_, kDay);
    ASSERT_TRUE(dispatchOrder(pc, dispatch(n, "", "김기사")).done());
    EXPECT_EQ(driver("김기사").TBD14, 30000);

    for (const long long fare : {7000LL, 13000LL}) {
        Table tsh;  // the history edit of another PC
        openTable(tsh, TableId::OrderHistory, data_, false);
        tsh.setOrder("TSH00");
        ASSERT_TRUE(tsh.seekExact(n));
        const HistoryEditView v = readHistoryEdit(tsh, tsh.recNo(), data_);
        HistoryRecord edited = v.record;
        edited.TSH07 = fare;
        edited.TSH36 = fare;
        CorrectionTables ct;
        ct.history = &tsh;
        ct.dataFolder = data_;
        const CorrectionOutcome out = correctHistory(ct, v.recNo, v.record, edited, v.day);
        ASSERT_EQ(out.status, CorrectionStatus::Done) << out.message;
        EXPECT_EQ(customer(c).TBM05, fare);
        EXPECT_EQ(driver("김기사").TBD14, 20000 + fare);
        EXPECT_EQ(order(n).TSD10, fare);
    }
    ASSERT_TRUE(cancelOrder(pc, {{n}, "김기사"}).done());
    EXPECT_EQ(customer(c).TBM05, 0);
    EXPECT_EQ(driver("김기사").TBD14, 20000);
    EXPECT_EQ(driver("김기사").TBD13, 2);
}

// The moment an action gives its first lock back, another PC waiting for it
// (a recount waits for the customer's) reads every change the action made.
TEST_F(ProgressOnDisk, EveryChangeIsInItsFileBeforeTheActionGivesALockBack) {
    ScopedClock clock(kNow);
    addDriver("김기사");
    const std::string c = addCustomer("7", 1, 12000);
    const std::string n = addOrder(1, c, 12000, "김기사");
    ProgressTables pc(data_, kDay);
    int looked = 0;
    long long expectOwed = 0;
    pc.beforeRelease = [&] {
        ++looked;
        Table tsh, tbm, day;  // another PC's handles
        openTable(tsh, TableId::OrderHistory, data_, false);
        openTable(tbm, TableId::Customers, data_, false);
        openDay(day, data_, false, kDay);
        EXPECT_EQ(outstandingTotal(tsh, c), expectOwed);
        ASSERT_TRUE(findCustomer(tbm, c));
        EXPECT_EQ(tbm.getInteger("TBM10"), expectOwed);
        day.setOrder("TSD00");
        ASSERT_TRUE(day.seekExact(n));
        EXPECT_EQ(day.getInteger("TSD39"), expectOwed);
    };
    expectOwed = 5000;
    ASSERT_TRUE(deliverOrder(pc, {{n}, "김기사", true, "2024.01.05", "10:20", 5000}).done());
    expectOwed = 0;
    ASSERT_TRUE(cancelDelivery(pc, {{n}, "김기사"}).done());
    EXPECT_EQ(looked, 2);
}

TEST_F(ProgressOnDisk, EachDriverStartsANewDayOnceAndAnOvernightPcRollsToo) {
    addDriver("김기사", "2024.01.04", 9, 99000);
    addDriver("이기사", "2024.01.05", 4, 40000);
    addDriver("박기사", "", 0, 0);
    {
        ScopedClock clock(kNow);
        Table board;
        openTable(board, TableId::Drivers, data_, true);
        board.setFilter(boardSideFilter("L"));
        const int before = board.recNo();
        EXPECT_EQ(rollDriversToToday(board), 2);
        EXPECT_EQ(board.recNo(), before);
        Table other;  // a second PC refreshing its board right after
        openTable(other, TableId::Drivers, data_, false);
        EXPECT_EQ(rollDriversToToday(other), 0);
        EXPECT_EQ(driver("김기사").TBD13, 0);
        EXPECT_EQ(driver("김기사").TBD14, 0);
        EXPECT_EQ(driver("김기사").TBD05, "2024.01.05");
        EXPECT_EQ(driver("이기사").TBD13, 4) << "today's counters stay";
        EXPECT_EQ(driver("박기사").TBD05, "2024.01.05");
    }
    // The same program still running the next morning: the first action of
    // the day on a driver starts his day before counting.
    ScopedClock nextDay(DateTime{2024, 1, 6, 0, 5, 0, 0});
    const std::string c = addCustomer("7");
    const Date day6{2024, 1, 6};
    const std::string n = addOrder(1, c, 7000, "", day6);
    ProgressTables pc(data_, day6);
    ASSERT_TRUE(dispatchOrder(pc, dispatch(n, "", "이기사")).done());
    EXPECT_EQ(driver("이기사").TBD13, 1);
    EXPECT_EQ(driver("이기사").TBD14, 7000);
    EXPECT_EQ(driver("이기사").TBD05, "2024.01.06");
}

TEST_F(ProgressOnDisk, MovingDriversToANewDayIsMarkedForEveryPcSharingTheFolder) {
    const std::string marker = data_ + "LOG/SLSTRING.INI";
    const auto first = [&] { return ini::readValue(marker, "TSDAY5", "First", "YYYYMMDD"); };
    ScopedClock clock(kNow);
    const std::string c = addCustomer("7");
    const std::string n = addOrder(1, c, 7000);
    addDriver("김기사", "20240105");  // today, in the order save's form
    const auto refresh = [&](int moved) {
        Table t;
        openTable(t, TableId::Drivers, data_, false);
        EXPECT_EQ(rollDriversToToday(t), moved);
    };
    struct Path {
        const char* what;
        const char* yesterdays;  // a driver of yesterday added first (nullptr: none)
        std::function<void()> act;
    } paths[] = {
        {"a board refresh with every driver on today", nullptr, [&] { refresh(0); }},
        {"a board refresh", "박기사", [&] { refresh(1); }},
        {"a dispatch", "최기사",
         [&] {
             ProgressTables pc(data_, kDay);
             ASSERT_TRUE(dispatchOrder(pc, dispatch(n, "", "최기사")).done());
         }},
        {"a status button", "정기사",
         [&] {
             Table t;
             openTable(t, TableId::Drivers, data_, false);
             ASSERT_TRUE(changeDriverStatus(t, "정기사", StatusChange::Waiting, "2024.01.05").done());
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        if (p.yesterdays) addDriver(p.yesterdays, "20240104", 5, 50000);
        fs::remove(marker);
        p.act();
        EXPECT_EQ(first(), p.yesterdays ? "20240105" : "YYYYMMDD");
        if (p.yesterdays) EXPECT_EQ(driver(p.yesterdays).TBD05, "2024.01.05");
    }
    EXPECT_EQ(driver("김기사").TBD05, "20240105") << "today in the other form: not moved";
    EXPECT_EQ(driver("최기사").TBD13, 1) << "moved to today, then the dispatch counted";
}

TEST_F(ProgressOnDisk, UndoWithNothingRememberedGivesBackTheKeptStateAndTouchesNoOrder) {
    ScopedClock clock(kNow);
    addDriver("김기사");
    const std::string c = addCustomer("7");
    const std::string n = addOrder(1, c, 7000, "김기사");
    {
        // Another PC completed the order: this PC remembers nothing of it.
        ProgressTables other(data_, kDay);
        ASSERT_TRUE(completeOrder(other, {{n}, "김기사", "10:40"}).done());
    }
    Table t;
    openTable(t, TableId::Drivers, data_, false);
    const ProgressResult r = undoFromKeptState(t, "김기사");
    ASSERT_TRUE(r.done()) << r.message;
    const DriverRecord d = driver("김기사");
    EXPECT_EQ(d.TBD10, "사무실");
    EXPECT_EQ(d.TBD11, "대기중");
    EXPECT_EQ(trim(d.TBD12), "대기");
    EXPECT_EQ(d.TBD09, "08:00");
    EXPECT_EQ(order(n).TSD07, "10:40") << "no order is touched";

    Table fresh;
    addDriver("이기사");  // keeps nothing yet
    openTable(fresh, TableId::Drivers, data_, false);
    EXPECT_EQ(undoFromKeptState(fresh, "이기사").outcome, Outcome::Refused);
    EXPECT_EQ(undoFromKeptState(fresh, "없는기사").outcome, Outcome::Missing);
}

TEST_F(ProgressOnDisk, CancelRenumbersTheDayAndReceivingAgainTakesTheNextNumberAndANewHistory) {
    ScopedClock clock(kNow);
    addDriver("김기사", "2024.01.05", 1, 2000);
    const std::string c = addCustomer("7", 5, 15000);
    std::vector<std::string> n;
    for (int i = 1; i <= 5; ++i) n.push_back(addOrder(i, c, i * 1000, i == 2 ? "김기사" : ""));
    ProgressTables pc(data_, kDay);

    ASSERT_TRUE(cancelOrder(pc, {{n[1]}, "김기사", true}).done());
    std::map<std::string, long long> seq;
    for (const OrderRecord& o : orders())
        if (o.TSD47 != "D") seq[o.TSD00] = o.TSD88;
    EXPECT_EQ(seq, (std::map<std::string, long long>{{n[0], 1}, {n[2], 2}, {n[3], 3}, {n[4], 4}}));
    EXPECT_EQ(driver("김기사").TBD13, 0);
    EXPECT_EQ(customer(c).TBM05, 13000);
    EXPECT_EQ(historyCount(), 4);

    ASSERT_TRUE(receiveAgain(pc, {{n[1]}}).done());
    EXPECT_EQ(receiveAgain(pc, {{n[1]}}).outcome, Outcome::NotCancelled) << "once";
    const OrderRecord back = order(n[1]);
    EXPECT_EQ(back.TSD47, "");
    EXPECT_EQ(back.TSD88, 5);
    EXPECT_EQ(back.TSD03, "10:30");
    const auto h = history(n[1]);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->TSH01, "2024.01.05");
    EXPECT_EQ(h->TSH02, "10:30");
    EXPECT_EQ(historyCount(), 5);
    EXPECT_EQ(customer(c).TBM04, 5);
    EXPECT_EQ(customer(c).TBM05, 15000);
    EXPECT_EQ(driver("김기사").TBD13, 1);
    EXPECT_EQ(driver("김기사").TBD14, 2000);

    // A delivered order is not cancelled.
    ASSERT_TRUE(deliverOrder(pc, {{n[0]}, "", false, "", "10:31", 0}).done());
    EXPECT_EQ(cancelOrder(pc, {{n[0]}, std::nullopt, false}).message, kCancelDeliveredMessage);
}

TEST_F(ProgressOnDisk, DailyToolsKeepOrderNumbersUniqueAndRecoverMissingHistory) {
    ScopedClock clock(kNow);
    const std::string c = addCustomer("7", 3, 6000);
    const std::string a = addOrder(3, c, 1000);
    const std::string b = addOrder(5, c, 2000);
    const std::string d = addOrder(9, c, 3000);
    ProgressTables pc(data_, kDay);
    ASSERT_TRUE(cancelOrder(pc, {{b}, std::nullopt, false}).done());

    Table day, tsh;
    openDay(day, data_, false, kDay);
    openTable(tsh, TableId::OrderHistory, data_, false);
    EXPECT_EQ(renumberOrderNumbers(day, tsh, kDay), 3);
    std::set<std::string> numbers;
    for (const OrderRecord& o : orders()) numbers.insert(o.TSD00);
    EXPECT_EQ(numbers, (std::set<std::string>{"240105-0001", "240105-0002", "240105-0003"}))
        << "the cancelled order keeps a number of its own";
    EXPECT_EQ(order("240105-0001").TSD10, 1000);
    EXPECT_EQ(order("240105-0002").TSD47, "D");
    ASSERT_TRUE(history("240105-0003"));
    EXPECT_EQ(history("240105-0003")->TSH07, 3000);
    EXPECT_FALSE(history(d)) << "old number gone";

    // A history record lost: recovered from the order.
    {
        Table t;
        openTable(t, TableId::OrderHistory, data_, false);
        ASSERT_TRUE(t.seek("240105-0001"));
        t.lock(t.recNo());
        t.deleteRecord();
        t.unlock(t.recNo());
        t.commit();
    }
    EXPECT_EQ(recoverHistory(day, tsh, kDay), 1);
    EXPECT_EQ(recoveredMessage(1), "1건의 자료가 복구되었습니다..................................");
    ASSERT_TRUE(history("240105-0001"));
    EXPECT_EQ(history("240105-0001")->TSH07, 1000);
    EXPECT_EQ(historyCount(), 2);
    EXPECT_EQ(recoverHistory(day, tsh, kDay), 0);
    (void)a;
}

TEST_F(ProgressOnDisk, RecountCountsLiveOrdersOfTodayAndUndoGivesBackTheLastCompletion) {
    ScopedClock clock(kNow);
    addDriver("김기사", "2024.01.05", 40, 1);
    addDriver("이기사", "2024.01.05", 3, 3);
    const std::string c = addCustomer("7");
    const std::string n1 = addOrder(1, c, 1000, "김기사");
    const std::string n2 = addOrder(2, c, 2000, "김기사");
    const std::string n3 = addOrder(3, c, 4000, "김기사");
    ProgressTables pc(data_, kDay);
    {
        ProgressTables other(data_, kDay);
        ASSERT_TRUE(cancelOrder(other, {{n2}, std::nullopt, false}).done());
    }
    const ProgressResult r = recountDay(pc);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(driver("김기사").TBD13, 2);
    EXPECT_EQ(driver("김기사").TBD14, 5000);
    EXPECT_EQ(driver("김기사").TBD10, "출발3");
    EXPECT_EQ(driver("이기사").TBD13, 0);
    EXPECT_EQ(driver("이기사").TBD14, 0);

    ProgressTables yesterday(data_, Date{2024, 1, 4});
    const ProgressResult refused = recountDay(yesterday);
    EXPECT_EQ(refused.outcome, Outcome::Refused);
    EXPECT_NE(refused.message.find("2024.01.04"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find(todayText()), std::string::npos) << refused.message;
    EXPECT_EQ(driver("김기사").TBD13, 2);

    // Completion of n1 on the board, then a change of 이기사 on another PC,
    // then undo: only 김기사 and n1 come back.
    const ProgressResult done = completeOrder(pc, {{n1}, "김기사", "10:40"});
    ASSERT_TRUE(done.done() && done.undo);
    EXPECT_TRUE(sameWord(driver("김기사").TBD12, " ← "));
    Table board;
    openTable(board, TableId::Drivers, data_, false);
    EXPECT_TRUE(changeDriverStatus(board, "이기사", StatusChange::Key2, "2024.01.05").done());
    const ProgressResult undone = undoLastChange(pc, *done.undo);
    ASSERT_TRUE(undone.done()) << undone.message;
    EXPECT_EQ(order(n1).TSD07, "");
    EXPECT_EQ(history(n1)->TSH19, "");
    EXPECT_EQ(order(n3).TSD07, "") << "not the order that happens to be current";
    EXPECT_TRUE(sameWord(driver("김기사").TBD10, "출발3"));
    EXPECT_TRUE(sameWord(driver("이기사").TBD12, "왕복"));
    EXPECT_EQ(undoLastChange(pc, *undone.undo).outcome, Outcome::Refused);

    // A board button, undone after another PC changed the driver: refused.
    const ProgressResult wait = changeDriverStatus(board, "김기사", StatusChange::Waiting, "2024.01.05");
    ASSERT_TRUE(wait.undo && !wait.undo->driver.empty());
    EXPECT_TRUE(changeDriverStatus(board, "김기사", StatusChange::Key4, "2024.01.05").done());
    EXPECT_EQ(undoLastChange(pc, *wait.undo).outcome, Outcome::Changed);
    EXPECT_EQ(changeDriverStatus(board, "없는기사", StatusChange::Key1, "2024.01.05").outcome,
              Outcome::Missing);
}

TEST_F(ProgressOnDisk, ChoosingAStopMarksOnlyTheDriversOpenOrders) {
    ScopedClock clock(kNow);
    addDriver("김기사");
    const std::string c = addCustomer("7");
    std::vector<NumberedOrder> mine;
    for (int i = 1; i <= 3; ++i) addOrder(i, c, 1000, "김기사");
    {
        Table t;
        openDay(t, data_, false, kDay);
        t.setOrder("TSD00");
        for (t.goTop(); !t.eof(); t.skip(1)) mine.push_back({t.recNo(), loadOrder(t)});
    }
    const std::vector<Stop> stops = listStops(mine);
    ASSERT_EQ(stops.size(), 3u);
    ProgressTables pc(data_, kDay);
    // Another PC gave the third order to someone else meanwhile.
    ASSERT_TRUE(dispatchOrder(pc, dispatch(stops[2].orderNumber, "김기사", "이기사")).done());
    ASSERT_TRUE(chooseDriverStop(pc, "김기사", stops, 2).done());
    EXPECT_EQ(order(stops[0].orderNumber).TSD48, "1");
    EXPECT_EQ(order(stops[1].orderNumber).TSD48, "0");
    EXPECT_EQ(order(stops[2].orderNumber).TSD48, "");
    EXPECT_EQ(driver("김기사").TBD11, "도착2");
    EXPECT_EQ(chooseDriverStop(pc, "김기사", {}, 1).outcome, Outcome::Refused);
}

TEST_F(ProgressOnDisk, ListFiltersSelectWhatTheirListsShow) {
    ScopedClock clock(kNow);
    addDriver("김기사");
    addDriver("이기사");
    const std::string c = addCustomer("7");
    const std::string open = addOrder(1, c, 1000);
    const std::string going = addOrder(2, c, 1000);
    const std::string done = addOrder(3, c, 1000);
    const std::string gone = addOrder(4, c, 1000);
    ProgressTables pc(data_, kDay);
    ASSERT_TRUE(dispatchOrder(pc, dispatch(going, "", "김기사")).done());
    ASSERT_TRUE(dispatchOrder(pc, dispatch(done, "", "이기사")).done());
    ASSERT_TRUE(completeOrder(pc, {{done}, "이기사", "10:20"}).done());
    ASSERT_TRUE(cancelOrder(pc, {{gone}, "", false}).done());
    {
        Table t;
        openDay(t, data_, false, kDay);
        ASSERT_TRUE(t.seek(open));
        t.lock(t.recNo());
        t.replace("TSD45", "10:00");
        t.unlock(t.recNo());
        t.commit();
    }

    Table day;
    openDay(day, data_, false, kDay);
    auto numbers = [&day](const std::string& filter) {
        std::set<std::string> out;
        day.setFilter(filter);
        for (day.goTop(); !day.eof(); day.skip(1)) out.insert(day.getTrimmed("TSD00"));
        return out;
    };
    using S = std::set<std::string>;
    EXPECT_EQ(numbers(listModeFilter(ListMode::All)), (S{open, going, done}));
    EXPECT_EQ(numbers(listModeFilter(ListMode::NotDispatched)), (S{open}));
    EXPECT_EQ(numbers(listModeFilter(ListMode::InProgress)), (S{going}));
    EXPECT_EQ(numbers(listModeFilter(ListMode::Delivered)), (S{done}));
    EXPECT_EQ(numbers(kAlarmFilter), (S{open}));
    EXPECT_EQ(clearAlarm(pc, {{open}, "09:50"}).outcome, Outcome::Changed);
    ASSERT_TRUE(clearAlarm(pc, {{open}, "10:00"}).done());
    EXPECT_EQ(numbers(kAlarmFilter), S{});

    Table board;
    openTable(board, TableId::Drivers, data_, false);
    auto names = [&board](const BoardLists& l) {
        std::set<std::string> out;
        board.setOrder(l.rightOrder);
        board.setFilter(l.rightFilter);
        for (board.goTop(); !board.eof(); board.skip(1)) out.insert(board.getTrimmed("TBD01"));
        return out;
    };
    EXPECT_EQ(names(boardLists(BoardFilter::Going)), (S{"김기사"}));
    EXPECT_EQ(names(boardLists(BoardFilter::Returning)), (S{"이기사"}));
    EXPECT_EQ(names(boardLists(BoardFilter::All)), S{});  // nobody on the right side
    const BoundFilter search = driverSearchFilter("기사");
    board.setFilter(search.expression, search.params);
    EXPECT_EQ(board.count(), 2);
}

// ---- two processes ----

// One PC's work: actions on random orders from a list read every few
// actions. Cancelled orders it cancelled are written to its log.
int workingPc(const std::string& data, int pc, int actions, const std::string& log) {
    try {
        ScopedClock clock(kNow);
        std::mt19937 rnd(static_cast<unsigned>(pc * 7919));
        const std::vector<std::string> drivers = {"김기사", "이기사", "박기사"};
        ProgressTables t(data, kDay);
        std::ofstream cancelled(log);
        std::vector<OrderRecord> list;
        for (int i = 0; i < actions; ++i) {
            if (i % 5 == 0) {  // the list refreshes now and then
                list.clear();
                Table& day = t.dayTable();
                day.setOrder("TSD00");
                for (day.goTop(); !day.eof(); day.skip(1)) list.push_back(loadOrder(day));
            }
            const OrderRecord& o = list[rnd() % list.size()];
            const OrderRef ref{o.TSD00};
            const std::string seen = trim(o.TSD05);
            try {
                switch (rnd() % 10) {
                    case 0: case 1: case 2: {
                        DispatchRequest q;
                        q.order = ref;
                        q.seenDriver = seen;
                        q.mode = static_cast<DispatchMode>(rnd() % 3);
                        q.driver = drivers[rnd() % drivers.size()];
                        dispatchOrder(t, q);
                        break;
                    }
                    case 3:
                        if (!seen.empty()) completeOrder(t, {ref, seen, "10:40"});
                        break;
                    case 4:
                        deliverOrder(t, {ref, seen, true, "2024.01.05", "10:41",
                                         (rnd() % 2) ? 5000 : 0});
                        break;
                    case 5: cancelDelivery(t, {ref, seen}); break;
                    case 6:
                        if (cancelOrder(t, {ref, seen, rnd() % 2 == 0}).done())
                            cancelled << o.TSD00 << "\n" << std::flush;
                        break;
                    case 7: pickUpOrder(t, {ref, seen, "10:10"}); break;
                    default: {
                        Table& v = t.driverTable();
                        changeDriverStatus(v, drivers[rnd() % drivers.size()],
                                           static_cast<StatusChange>(rnd() % 8), "2024.01.05");
                        rollDriversToToday(v);
                    }
                }
            } catch (const store::EngineError&) {
                // A lock not had in time: nothing written; the operator tries again.
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PC %d: %s\n", pc, e.what());
        return 2;
    }
    return 0;
}

TEST_F(ProgressOnDisk, TwoProcessesDispatchingCompletingAndCancellingTheSameOrders) {
    const std::vector<std::string> drivers = {"김기사", "이기사", "박기사"};
    for (const std::string& d : drivers) addDriver(d);
    std::vector<std::string> customers;
    for (int i = 1; i <= 4; ++i) customers.push_back(addCustomer(std::to_string(i)));
    constexpr int kOrders = 24;
    std::map<std::string, std::pair<long long, long long>> figures;  // customer: count, amount
    for (int i = 1; i <= kOrders; ++i) {
        const std::string& c = customers[static_cast<std::size_t>(i % 4)];
        addOrder(i, c, 1000 * i);
        figures[c].first += 1;
        figures[c].second += 1000 * i;
    }
    for (const auto& [c, f] : figures) {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        ASSERT_TRUE(findCustomer(t, c));
        t.lock(t.recNo());
        t.replaceInteger("TBM04", f.first);
        t.replaceInteger("TBM05", f.second);
        t.unlock(t.recNo());
        t.commit();
    }

    const std::string logs[2] = {root_ + "/cancelled1", root_ + "/cancelled2"};
    pid_t kids[2];
    for (int pc = 0; pc < 2; ++pc) {
        kids[pc] = fork();
        ASSERT_GE(kids[pc], 0);
        if (kids[pc] == 0) _exit(workingPc(data_, pc + 1, 400, logs[pc]));
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const std::vector<OrderRecord> all = orders();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kOrders));
    std::map<std::string, std::pair<long long, long long>> perDriver;
    std::map<std::string, long long> count, amount, receivable;
    int live = 0;
    for (const OrderRecord& o : all) {
        if (o.TSD47 == "D") continue;
        ++live;
        perDriver[trim(o.TSD05)].first += 1;
        perDriver[trim(o.TSD05)].second += o.TSD10;
        count[o.TSD01] += 1;
        amount[o.TSD01] += o.TSD10;
        receivable[o.TSD01] += o.TSD39;
        if (o.TSD39 > 0) {
            EXPECT_FALSE(o.TSD07.empty()) << "a receivable without delivery";
        }
    }
    EXPECT_GT(live, 0);
    EXPECT_LT(live, kOrders) << "some orders were cancelled";
    for (const std::string& d : drivers) {
        SCOPED_TRACE(d);
        const DriverRecord r = driver(d);
        EXPECT_GE(r.TBD13, 0);
        EXPECT_GE(r.TBD14, 0);
        EXPECT_EQ(r.TBD13, perDriver[d].first);
        EXPECT_EQ(r.TBD14, perDriver[d].second);
    }
    for (const std::string& c : customers) {
        SCOPED_TRACE(c);
        const Customer cu = customer(c);
        EXPECT_EQ(cu.TBM04, count[c]);
        EXPECT_EQ(cu.TBM05, amount[c]);
        EXPECT_EQ(cu.TBM10, receivable[c]);
    }
    // Every order a PC cancelled stays cancelled, with no history record.
    std::set<std::string> cancelled;
    for (const std::string& log : logs) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) cancelled.insert(line);
    }
    EXPECT_FALSE(cancelled.empty());
    for (const OrderRecord& o : all) {
        if (cancelled.count(o.TSD00)) {
            EXPECT_EQ(o.TSD47, "D") << o.TSD00;
            EXPECT_FALSE(history(o.TSD00)) << o.TSD00;
        }
    }
    EXPECT_EQ(historyCount(), live);
    // No two live orders share a sequence number.
    std::set<long long> seq;
    for (const OrderRecord& o : all)
        if (o.TSD47 != "D") {
            EXPECT_TRUE(seq.insert(o.TSD88).second) << o.TSD00;
        }
}


// ---- money under several PCs ----

namespace money {

// Lists what a window would show: the day's orders.
std::vector<OrderRecord> dayOrders(ProgressTables& t) {
    std::vector<OrderRecord> list;
    Table& day = t.dayTable();
    day.setOrder("TSD00");
    for (day.goTop(); !day.eof(); day.skip(1)) list.push_back(loadOrder(day));
    return list;
}

// The daily window of one PC: deliveries with and without a receivable,
// their cancelling, cancelled and received-again orders, dispatches.
int dailyPc(const std::string& data, int pc, int actions) {
    try {
        ScopedClock clock(kNow);
        std::mt19937 rnd(static_cast<unsigned>(pc * 104729));
        const std::vector<std::string> drivers = {"김기사", "이기사"};
        ProgressTables t(data, kDay);
        std::vector<OrderRecord> list;
        for (int i = 0; i < actions; ++i) {
            if (i % 4 == 0) list = dayOrders(t);
            const OrderRecord& o = list[rnd() % list.size()];
            const OrderRef ref{o.TSD00};
            const std::string seen = trim(o.TSD05);
            try {
                switch (rnd() % 8) {
                    case 0: case 1: {
                        const long long owed[] = {0, 3000, 5000};
                        deliverOrder(t, {ref, seen, true, "2024.01.05", "10:41", owed[rnd() % 3]});
                        break;
                    }
                    case 2: cancelDelivery(t, {ref, seen}); break;
                    case 3: cancelOrder(t, {ref, seen}); break;
                    case 4: receiveAgain(t, {ref}); break;
                    default: {
                        DispatchRequest q;
                        q.order = ref;
                        q.seenDriver = seen;
                        q.mode = DispatchMode::Dialog;
                        q.driver = drivers[rnd() % drivers.size()];
                        dispatchOrder(t, q);
                    }
                }
            } catch (const store::EngineError&) {
                // A lock not had in time: nothing written; the operator tries again.
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "daily PC %d: %s\n", pc, e.what());
        return 2;
    }
    return 0;
}

// The receivables and history windows of one PC: payments of outstanding
// orders and corrections of receivables, payment dates and fares.
int moneyPc(const std::string& data, int pc, const std::vector<std::string>& customers,
            int actions, const std::string& report) {
    int paid = 0, corrected = 0;
    try {
        ScopedClock clock(kNow);
        std::mt19937 rnd(static_cast<unsigned>(pc * 7561));
        Table tsh, tbm;
        openTable(tsh, TableId::OrderHistory, data, false);
        openTable(tbm, TableId::Customers, data, false);
        for (int i = 0; i < actions; ++i) {
            const std::string& c = customers[rnd() % customers.size()];
            try {
                if (rnd() % 3 == 0) {
                    const std::vector<int> open = outstandingRecords(tsh, c);
                    if (open.empty()) continue;
                    const PaymentOutcome p =
                        enterPayment(tsh, open[rnd() % open.size()], tbm, c, "2024.01.20");
                    if (p.status == PaymentStatus::Failed) return 3;
                    paid += p.status == PaymentStatus::Paid;
                    continue;
                }
                // A history record of the customer, as the history window reads it.
                std::vector<int> records;
                tsh.setOrder("TSH03");
                tsh.setScope(c, c);
                for (tsh.goTop(); !tsh.eof(); tsh.skip(1)) records.push_back(tsh.recNo());
                tsh.clearScope();
                if (records.empty()) continue;
                const HistoryEditView v = readHistoryEdit(tsh, records[rnd() % records.size()], data);
                if (v.recNo == 0) continue;
                HistoryRecord edited = v.record;
                switch (rnd() % 3) {
                    case 0: edited.TSH09 = 1000 * static_cast<long long>(rnd() % 6); break;
                    case 1: edited.TSH11 = hasPaymentDate(edited.TSH11) ? "" : "2024.01.21"; break;
                    default: edited.TSH07 = edited.TSH36 = 1000 * static_cast<long long>(5 + rnd() % 10);
                }
                CorrectionTables ct;
                ct.history = &tsh;
                ct.dataFolder = data;
                const CorrectionOutcome out = correctHistory(ct, v.recNo, v.record, edited, v.day);
                // A lock not had leaves nothing written; anything half-written is a fault.
                if (out.status == CorrectionStatus::Failed &&
                    (out.history || out.day || out.driver || out.customer))
                    return 4;
                if (out.status == CorrectionStatus::Invalid) return 5;
                corrected += out.status == CorrectionStatus::Done;
            } catch (const store::EngineError&) {
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "money PC %d: %s\n", pc, e.what());
        return 2;
    }
    std::ofstream(report) << paid << ' ' << corrected << '\n';
    return 0;
}

// "미수총액" pressed again and again on one PC.
int recountPc(const std::string& data, const std::vector<std::string>& customers, int rounds) {
    try {
        Table tsh, tbm, log;
        openTable(tsh, TableId::OrderHistory, data, false);
        openTable(tbm, TableId::Customers, data, false);
        openTable(log, TableId::ChangeLog, data, false);
        for (int i = 0; i < rounds; ++i) {
            try {
                recountBalance(tsh, tbm, log, customers[static_cast<std::size_t>(i) % customers.size()]);
            } catch (const store::EngineError&) {
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recount PC: %s\n", e.what());
        return 2;
    }
    return 0;
}

}  // namespace money

// Several PCs pay, correct, deliver, cancel and recount the same customers
// at once; afterwards every balance is what the history owes, every
// accumulated amount the sum of the live orders' fares, and no recount ever
// found a balance to correct.
TEST_F(ProgressOnDisk, SeveralPcsPayingCorrectingDeliveringAndRecountingKeepTheMoneyInStep) {
    for (const char* d : {"김기사", "이기사"}) addDriver(d);
    std::vector<std::string> customers;
    for (int i = 1; i <= 3; ++i) customers.push_back(addCustomer(std::to_string(i)));
    constexpr int kOrders = 18;
    std::map<std::string, std::pair<long long, long long>> figures;  // customer: count, amount
    for (int i = 1; i <= kOrders; ++i) {
        const std::string& c = customers[static_cast<std::size_t>(i % 3)];
        addOrder(i, c, 1000 * (5 + i % 7));
        figures[c].first += 1;
        figures[c].second += 1000 * (5 + i % 7);
    }
    for (const auto& [c, f] : figures) {
        Table t;
        openTable(t, TableId::Customers, data_, false);
        ASSERT_TRUE(findCustomer(t, c));
        t.lock(t.recNo());
        t.replaceInteger("TBM04", f.first);
        t.replaceInteger("TBM05", f.second);
        t.unlock(t.recNo());
        t.commit();
    }

    const std::vector<std::function<int()>> pcs = {
        [&] { return money::dailyPc(data_, 1, 150); },
        [&] { return money::dailyPc(data_, 2, 150); },
        [&] { return money::moneyPc(data_, 3, customers, 120, root_ + "/money3"); },
        [&] { return money::moneyPc(data_, 4, customers, 120, root_ + "/money4"); },
        [&] { return money::recountPc(data_, customers, 150); },
    };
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

    std::map<std::string, long long> count, amount;
    for (const OrderRecord& o : orders()) {
        if (o.TSD47 == "D") continue;
        count[o.TSD01] += 1;
        amount[o.TSD01] += o.TSD10;
    }
    Table tsh, log;
    openTable(tsh, TableId::OrderHistory, data_, false);
    openTable(log, TableId::ChangeLog, data_, false);
    for (const std::string& c : customers) {
        SCOPED_TRACE(c);
        const Customer cu = customer(c);
        EXPECT_EQ(cu.TBM10, outstandingTotal(tsh, c));
        EXPECT_EQ(cu.TBM05, amount[c]);
        EXPECT_EQ(cu.TBM04, count[c]);
    }
    // The run did pay and correct (the money moved, not only stood still).
    int paid = 0, corrected = 0;
    for (const char* f : {"/money3", "/money4"}) {
        int p = 0, k = 0;
        std::ifstream(root_ + f) >> p >> k;
        paid += p;
        corrected += k;
    }
    EXPECT_GT(paid, 0);
    EXPECT_GT(corrected, 0);
    // No recount found a balance out of step at any moment.
    log.setOrder(0);
    for (log.goTop(); !log.eof(); log.skip(1))
        EXPECT_NE(log.getTrimmed("SLEVENT04"), std::string(kLogBalanceRecounted))
            << log.getTrimmed("SLEVENT05") << " -> " << log.getTrimmed("SLEVENT06");
}

}  // namespace
