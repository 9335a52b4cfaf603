// The order transitions as plans over records: each case gives the records
// as read under their locks and checks what is to be written.
#include "orders/progress.h"
#include "orders/dispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qd;

const ProgressContext kToday{"2024.01.05", "2024.01.05", "10:30"};
const ProgressContext kPastDay{"2024.01.04", "2024.01.05", "10:30"};

OrderRecord order(const std::string& driver = "", long long fare = 12000,
                  const std::string& delivered = "") {
    OrderRecord o;
    o.TSD00 = "240105-0007";
    o.TSD01 = "        42";
    o.TSD02 = "한빛상사";
    o.TSD03 = "09:10";
    o.TSD05 = driver;
    o.TSD07 = delivered;
    o.TSD10 = fare;
    o.TSD11 = "강남역";
    o.TSD21 = "시청";
    o.TSD30 = 0;
    o.TSD34 = "09:20";
    o.TSD88 = 7;
    return o;
}

DriverRecord driver(const std::string& name, long long runs = 3, long long fares = 30000,
                    const std::string& day = "2024.01.05") {
    DriverRecord d;
    d.recNo = 1;
    d.TBD01 = name;
    d.TBD03 = "010-1111-2222";
    d.TBD05 = day;
    d.TBD06 = "08:00";
    d.TBD09 = "08:40";
    d.TBD10 = "역삼동";
    d.TBD11 = "서초동";
    d.TBD12 = "대기";
    d.TBD13 = runs;
    d.TBD14 = fares;
    return d;
}

// The driver's run is the order's.
DriverRecord onRun(DriverRecord d, const OrderRecord& o, const std::string& state = " → ") {
    d.TBD06 = o.TSD03;
    d.TBD10 = o.TSD11;
    d.TBD11 = o.TSD21;
    d.TBD12 = state;
    return d;
}

HistoryRecord history(const OrderRecord& o) {
    HistoryRecord h;
    h.TSH00 = o.TSD00;
    h.TSH01 = "2024.01.05";
    historyFromOrder(h, o);
    return h;
}

Customer customer(long long count = 10, long long amount = 100000, long long balance = 0,
                  long long points = 10) {
    Customer c;
    c.SLM05 = "        42";
    c.SLM01 = "한빛상사";
    c.TBM04 = count;
    c.TBM05 = amount;
    c.TBM10 = balance;
    c.TBM11 = points;
    return c;
}

const DriverRecord* written(const ProgressResult& r, const std::string& name) {
    for (const DriverRecord& d : r.drivers)
        if (d.TBD01 == name) return &d;
    return nullptr;
}

// ---- dispatch ----

struct DispatchCase {
    const char* name;
    std::string had;          // the order's driver before
    bool hadThisRun;          // and his current run is this order
    std::string chosen;
    std::string delivered;    // TSD07
    DispatchMode mode;
    ProgressContext ctx;
    long long hadRuns, hadFares;        // expected for the driver who had it
    std::string hadState;               // expected TBD12 of the driver who had it
    long long newRuns, newFares;        // expected for the chosen one
    std::string newState;
};

TEST(Dispatch, MovesTheRunAndFareByDeltasBetweenDrivers) {
    const DispatchCase cases[] = {
        {"new driver, pick list", "", false, "김기사", "", DispatchMode::PickList, kToday,
         0, 0, "", 4, 42000, ""},
        {"new driver, dialog", "", false, "김기사", "", DispatchMode::Dialog, kToday,
         0, 0, "", 4, 42000, " → "},
        {"new driver, board", "", false, "김기사", "", DispatchMode::Board, kToday,
         0, 0, "", 4, 42000, " → "},
        {"previous driver on this run is freed", "이기사", true, "김기사", "",
         DispatchMode::Board, kToday, 2, 18000, "대기", 4, 42000, " → "},
        {"previous driver gone on to another run keeps it", "이기사", false, "김기사", "",
         DispatchMode::Board, kToday, 2, 18000, "왕복", 4, 42000, " → "},
        {"same driver again", "김기사", true, "김기사", "", DispatchMode::Dialog, kToday,
         3, 30000, " → ", 3, 30000, " → "},
        {"delivered order to a new driver", "", false, "김기사", "11:00", DispatchMode::PickList,
         kToday, 0, 0, "", 4, 42000, "대기"},
        {"an order of another day moves no counter", "이기사", true, "김기사", "",
         DispatchMode::Board, kPastDay, 3, 30000, "대기", 3, 30000, " → "},
    };
    for (const DispatchCase& k : cases) {
        SCOPED_TRACE(k.name);
        const OrderRecord o = order(k.had, 12000, k.delivered);
        ProgressRecords r;
        r.order = o;
        r.history = history(o);
        r.drivers.push_back(driver("김기사", 3, 30000));
        if (!k.had.empty() && k.had != "김기사") {
            DriverRecord d = driver(k.had, 3, 30000);
            d.TBD12 = "왕복";
            r.drivers.push_back(k.hadThisRun ? onRun(d, o) : d);
        } else if (k.hadThisRun) {
            r.drivers[0] = onRun(r.drivers[0], o);
        }
        DispatchRequest q;
        q.order = {o.TSD00, 5};
        q.seenDriver = k.had;
        q.mode = k.mode;
        q.driver = k.chosen;
        q.mobile = "010-9999-8888";
        q.allowance = 2400;
        q.payDate = "2024.01.31";
        q.memo = "빠른배송";
        q.sendMode = "2";

        const ProgressResult res = planDispatch(r, q, k.ctx);
        ASSERT_TRUE(res.done()) << res.message;
        ASSERT_TRUE(res.order);
        EXPECT_EQ(res.order->TSD05, k.chosen);
        EXPECT_EQ(res.order->TSD35, k.mode == DispatchMode::PickList ? "010-1111-2222"
                                                                     : "010-9999-8888");
        EXPECT_EQ(res.order->TSD08, k.mode == DispatchMode::PickList ? 0 : 2400);
        EXPECT_EQ(res.order->TSD47, k.mode == DispatchMode::Board ? "2" : "");
        EXPECT_EQ(res.order->TSD46, k.mode == DispatchMode::Board ? "빠른배송" : "");
        ASSERT_TRUE(res.history);
        EXPECT_EQ(res.history->TSH05, k.chosen);
        EXPECT_EQ(res.history->TSH06, k.mode == DispatchMode::PickList ? 0 : 2400);

        const DriverRecord* now = written(res, "김기사");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->TBD13, k.newRuns);
        EXPECT_EQ(now->TBD14, k.newFares);
        EXPECT_EQ(now->TBD12, k.newState);
        EXPECT_EQ(now->TBD10, "강남역");
        EXPECT_EQ(now->TBD11, "시청");
        EXPECT_EQ(now->TBD09, k.delivered);
        EXPECT_EQ(now->TBD05, "2024.01.05") << "the counters' day is not the order's";
        if (!k.had.empty() && k.had != "김기사") {
            const DriverRecord* had = written(res, k.had);
            ASSERT_NE(had, nullptr);
            EXPECT_EQ(had->TBD13, k.hadRuns);
            EXPECT_EQ(had->TBD14, k.hadFares);
            EXPECT_EQ(had->TBD12, k.hadState);
        }
        ASSERT_TRUE(res.undo);
        EXPECT_EQ(res.undo->driver, "김기사");
        EXPECT_TRUE(res.undo->orderNumber.empty()) << "undoing a dispatch leaves the order alone";
    }
}

TEST(Dispatch, StopsWhenTheOrderChangedSinceTheListWasRead) {
    DispatchRequest q;
    q.order = {"240105-0007"};
    q.seenDriver = "";
    q.driver = "김기사";
    ProgressRecords r;
    EXPECT_EQ(planDispatch(r, q, kToday).outcome, Outcome::Missing);

    OrderRecord o = order();
    o.TSD47 = "D";
    r.order = o;
    EXPECT_EQ(planDispatch(r, q, kToday).outcome, Outcome::Cancelled);

    r.order = order("박기사");
    const ProgressResult res = planDispatch(r, q, kToday);
    EXPECT_EQ(res.outcome, Outcome::DriverChanged);
    EXPECT_EQ(res.currentDriver, "박기사");
    EXPECT_NE(res.message.find("박기사"), std::string::npos);
    EXPECT_FALSE(res.order);
    EXPECT_TRUE(res.drivers.empty());
}

// A payment date that is no real day would make every later correction of
// the order's history refuse it: refused at the dispatch, nothing written.
TEST(Dispatch, AnAllowancePaymentDateMustBeARealDay) {
    struct Case {
        const char* payDate;
        bool done;
    };
    for (const Case k : {Case{"2024.02.30", false}, Case{"2024.13.01", false}, Case{"20240201", false},
                         Case{"2024.02.29", true}, Case{"", true}, Case{"   ", true}}) {
        SCOPED_TRACE(k.payDate);
        ProgressRecords r;
        r.order = order();
        DispatchRequest q;
        q.order = {r.order->TSD00};
        q.seenDriver = "";
        q.mode = DispatchMode::Dialog;
        q.driver = "김기사";
        q.payDate = k.payDate;
        const ProgressResult res = planDispatch(r, q, kToday);
        EXPECT_EQ(res.done(), k.done);
        if (!k.done) {
            EXPECT_EQ(res.message, kBadPayDateMessage);
            EXPECT_FALSE(res.order);
        }
    }
    // A bad date the order already held is not this dispatch's to refuse.
    ProgressRecords r;
    r.order = order();
    r.order->TSD09 = "2024.02.30";
    DispatchRequest q;
    q.order = {r.order->TSD00};
    q.seenDriver = "";
    q.mode = DispatchMode::Board;
    q.driver = "김기사";
    q.payDate = "2024.02.30";
    EXPECT_TRUE(planDispatch(r, q, kToday).done());
}

TEST(Dispatch, ADriverOfAnEarlierDayStartsTodayBeforeHisCountersMove) {
    const OrderRecord o = order("이기사");
    ProgressRecords r;
    r.order = o;
    DriverRecord old = onRun(driver("이기사", 9, 90000, "2024.01.04"), o);
    old.TBD20 = "어제";
    r.drivers = {old, driver("김기사", 0, 0, "")};
    DispatchRequest q;
    q.order = {o.TSD00};
    q.driver = "김기사";
    const ProgressResult res = planDispatch(r, q, kToday);
    ASSERT_TRUE(res.done());
    const DriverRecord* had = written(res, "이기사");
    ASSERT_NE(had, nullptr);
    EXPECT_EQ(had->TBD05, "2024.01.05");
    EXPECT_EQ(had->TBD13, 0) << "never below 0";
    EXPECT_EQ(had->TBD14, 0);
    EXPECT_EQ(had->TBD20, "");
    const DriverRecord* got = written(res, "김기사");
    EXPECT_EQ(got->TBD13, 1);
    EXPECT_EQ(got->TBD14, 12000);
    EXPECT_EQ(res.notices, std::vector<Notice>{Notice::HistoryMissing});
}

// ---- delivery ----

TEST(Delivery, ReceivableRaisesTheBalanceAndANegativeOneIsRefused) {
    struct Case {
        const char* name;
        std::string driver;
        long long receivable;
        Outcome outcome;
        long long balance;       // expected TBM10 (-1: customer not written)
        std::string orderDriver;
    };
    const Case cases[] = {
        {"no receivable", "김기사", 0, Outcome::Done, -1, "김기사"},
        {"receivable 5000", "김기사", 5000, Outcome::Done, 15000, "김기사"},
        {"negative receivable", "김기사", -1, Outcome::Refused, -1, "김기사"},
        {"without driver", "", 5000, Outcome::Done, 15000, "배달완료"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const OrderRecord o = order(k.driver);
        ProgressRecords r;
        r.order = o;
        r.history = history(o);
        r.customer = customer(10, 100000, 10000);
        r.drivers = {onRun(driver("김기사"), o)};
        DeliveryRequest q{{o.TSD00}, k.driver, true, "2024.01.05", "10:25", k.receivable};
        const ProgressResult res = planDelivery(r, q, kToday);
        ASSERT_EQ(res.outcome, k.outcome);
        if (!res.done()) {
            EXPECT_EQ(res.message, kNegativeReceivableMessage);
            EXPECT_FALSE(res.order);
            continue;
        }
        EXPECT_EQ(res.order->TSD06, "2024.01.05");
        EXPECT_EQ(res.order->TSD07, "10:25");
        EXPECT_EQ(res.order->TSD39, k.receivable);
        EXPECT_EQ(res.order->TSD05, k.orderDriver);
        EXPECT_EQ(res.history->TSH09, k.receivable);
        EXPECT_EQ(res.history->TSH04, "2024.01.05");
        EXPECT_EQ(res.history->TSH19, "10:25");
        EXPECT_EQ(res.customer.has_value(), k.balance >= 0);
        if (res.customer) {
            EXPECT_EQ(res.customer->TBM10, k.balance);
        }
        if (!k.driver.empty()) {
            const DriverRecord* d = written(res, "김기사");
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->TBD12, " ← ");
            EXPECT_EQ(d->TBD22, " → ");
            EXPECT_EQ(d->TBD09, "10:25");
            EXPECT_EQ(d->TBD13, 3) << "a delivery is no new run";
        }
    }
}

TEST(Delivery, ADriverWithALaterStateChangeKeepsItsTimeAndADeliveredOrderIsNotDeliveredTwice) {
    const OrderRecord o = order("김기사");
    ProgressRecords r;
    r.order = o;
    DriverRecord d = onRun(driver("김기사"), o);
    d.TBD08 = "2024.01.05";
    d.TBD09 = "11:00:05";
    r.drivers = {d};
    const ProgressResult res =
        planDelivery(r, {{o.TSD00}, std::nullopt, true, "2024.01.05", "10:25", 0}, kToday);
    ASSERT_TRUE(res.done());
    EXPECT_EQ(res.drivers[0].TBD09, "11:00:05");
    EXPECT_EQ(res.notices, std::vector<Notice>{Notice::HistoryMissing});

    r.order = order("김기사", 12000, "10:25");
    EXPECT_EQ(planDelivery(r, {{o.TSD00}, std::nullopt, false, "", "", 0}, kToday).outcome,
              Outcome::AlreadyDelivered);
}

TEST(DeliveryCancel, TakesBackOnlyTheReceivableStillOpen) {
    struct Case {
        const char* name;
        long long receivable;
        std::string paid;     // TSH11
        bool withHistory;
        long long balance;    // expected TBM10 (-1: not written)
    };
    const Case cases[] = {
        {"receivable 0", 0, "", true, -1},
        {"receivable 5000 open", 5000, "", true, 10000},
        {"receivable 5000 paid", 5000, "2024.01.20", true, -1},
        {"history missing: the order's receivable", 5000, "", false, 10000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OrderRecord o = order("김기사", 12000, "10:25");
        o.TSD06 = "2024.01.05";
        o.TSD39 = k.receivable;
        ProgressRecords r;
        r.order = o;
        if (k.withHistory) {
            HistoryRecord h = history(o);
            h.TSH11 = k.paid;
            r.history = h;
        }
        r.customer = customer(10, 100000, 15000);
        DriverRecord d = onRun(driver("김기사"), o, " ← ");
        d.TBD22 = " → ";
        r.drivers = {d};
        const ProgressResult res = planDeliveryCancel(r, {{o.TSD00}, "김기사"}, kToday);
        ASSERT_TRUE(res.done());
        EXPECT_EQ(res.order->TSD06, "");
        EXPECT_EQ(res.order->TSD07, "");
        EXPECT_EQ(res.order->TSD39, 0);
        EXPECT_EQ(res.customer.has_value(), k.balance >= 0);
        if (res.customer) {
            EXPECT_EQ(res.customer->TBM10, k.balance);
        }
        if (res.history) {
            EXPECT_EQ(res.history->TSH09, 0);
            EXPECT_EQ(res.history->TSH11, "");
            EXPECT_EQ(res.history->TSH04, "");
        }
        ASSERT_EQ(res.drivers.size(), 1u);
        EXPECT_EQ(res.drivers[0].TBD12, " → ") << "back on the run";
        EXPECT_EQ(res.drivers[0].TBD11, "시청");
        EXPECT_EQ(res.drivers[0].TBD13, 3) << "the order is still his run";
    }
    ProgressRecords r;
    r.order = order("김기사");
    EXPECT_EQ(planDeliveryCancel(r, {{"240105-0007"}, "김기사"}, kToday).outcome,
              Outcome::NotDelivered);
}

// ---- completion and undo ----

TEST(Completion, ActsOnTheOrdersOwnDriverAndCanBeUndoneOnce) {
    const OrderRecord o = order("김기사");
    ProgressRecords r;
    r.order = o;
    r.orderRecNo = 5;
    r.history = history(o);
    r.drivers = {onRun(driver("김기사"), o)};

    // The board showed the order under another driver: it moved meanwhile.
    EXPECT_EQ(planCompletion(r, {{o.TSD00}, "이기사", "10:40"}, kToday).outcome,
              Outcome::DriverChanged);

    const ProgressResult done = planCompletion(r, {{o.TSD00}, "김기사", "10:40"}, kToday);
    ASSERT_TRUE(done.done());
    EXPECT_EQ(done.order->TSD07, "10:40");
    EXPECT_EQ(done.history->TSH04, "2024.01.05");
    EXPECT_EQ(done.history->TSH19, "10:40");
    const DriverRecord after = done.drivers.at(0);
    EXPECT_EQ(after.TBD12, " ← ");
    EXPECT_EQ(after.TBD22, " → ");
    EXPECT_EQ(after.TBD09, "10:40");
    ASSERT_TRUE(done.undo);
    EXPECT_EQ(done.undo->orderNumber, o.TSD00);
    EXPECT_EQ(done.undo->orderRecNo, 5);

    // Undo against the records as written.
    ProgressRecords now;
    now.order = *done.order;
    now.history = *done.history;
    now.drivers = {after};
    const ProgressResult undone = planUndo(now, *done.undo, kToday);
    ASSERT_TRUE(undone.done()) << undone.message;
    EXPECT_EQ(undone.order->TSD07, "");
    EXPECT_EQ(undone.history->TSH04, "");
    EXPECT_EQ(undone.history->TSH19, "");
    EXPECT_EQ(undone.drivers.at(0).TBD12, " → ");
    EXPECT_EQ(undone.drivers.at(0).TBD09, "08:40");
    EXPECT_EQ(undone.drivers.at(0).TBD13, 3);
    ASSERT_TRUE(undone.undo);
    EXPECT_TRUE(undone.undo->driver.empty()) << "one level only";

    // The driver changed since: nothing is given back.
    DriverRecord moved = after;
    moved.TBD12 = "왕복";
    now.drivers = {moved};
    EXPECT_EQ(planUndo(now, *done.undo, kToday).outcome, Outcome::Changed);
    // The order was given another delivery time meanwhile.
    now.drivers = {after};
    now.order->TSD07 = "10:55";
    EXPECT_EQ(planUndo(now, *done.undo, kToday).outcome, Outcome::Changed);

    r.order = order("김기사", 12000, "10:40");
    EXPECT_EQ(planCompletion(r, {{o.TSD00}, "김기사", "10:50"}, kToday).outcome,
              Outcome::AlreadyDelivered);
}

TEST(Delivery, EveryPathWritesTheDeliveryDateAndStopsTheAlarm) {
    OrderRecord o = order("김기사");
    o.TSD45 = "11:00";  // an alarm set for the order
    ProgressRecords r;
    r.order = o;
    r.orderRecNo = 5;
    r.history = history(o);
    r.drivers = {onRun(driver("김기사"), o)};
    struct Case {
        const char* path;
        ProgressResult result;
        const char* date;
    } cases[] = {
        {"completion dialog",
         planDelivery(r, {{o.TSD00}, "김기사", true, "2024.01.04", "23:50", 0}, kToday),
         "2024.01.04"},
        {"without the dialog", planDelivery(r, {{o.TSD00}, "김기사", false, "", "10:25", 0}, kToday),
         "2024.01.05"},
        {"the board's 5완료", planCompletion(r, {{o.TSD00}, "김기사", "10:40"}, kToday),
         "2024.01.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(c.result.done()) << c.result.message;
        EXPECT_EQ(c.result.order->TSD06, c.date);
        EXPECT_EQ(c.result.order->TSD45, "") << "a delivered order rings no more";
        if (!c.result.undo || c.result.undo->orderNumber.empty()) continue;
        // Its undo makes the order undelivered again, alarm and all.
        ProgressRecords now;
        now.order = *c.result.order;
        now.history = *c.result.history;
        now.drivers = c.result.drivers;
        const ProgressResult back = planUndo(now, *c.result.undo, kToday);
        ASSERT_TRUE(back.done()) << back.message;
        EXPECT_EQ(back.order->TSD06, "");
        EXPECT_EQ(back.order->TSD07, "");
        EXPECT_EQ(back.order->TSD45, "11:00");
    }
}

TEST(Undo, AfterADispatchTheDriverGetsBackHisRunAndTheOrderStaysDispatched) {
    const OrderRecord o = order();
    ProgressRecords r;
    r.order = o;
    r.drivers = {driver("김기사")};
    DispatchRequest q;
    q.order = {o.TSD00};
    q.seenDriver = "";
    q.driver = "김기사";
    const ProgressResult d = planDispatch(r, q, kToday);
    ASSERT_TRUE(d.done() && d.undo);

    ProgressRecords now;
    now.drivers = {d.drivers.at(0)};
    const ProgressResult u = planUndo(now, *d.undo, kToday);
    ASSERT_TRUE(u.done()) << u.message;
    EXPECT_FALSE(u.order) << "the order is not marked delivered with an old time";
    const DriverRecord& back = u.drivers.at(0);
    EXPECT_EQ(back.TBD10, "역삼동");
    EXPECT_EQ(back.TBD11, "서초동");
    EXPECT_EQ(back.TBD12, "대기");
    EXPECT_EQ(back.TBD09, "08:40");
    EXPECT_EQ(back.TBD13, 4) << "the run stays counted: the order is still his";

    // Nothing to undo.
    EXPECT_EQ(planUndo(now, UndoMark{}, kToday).outcome, Outcome::Refused);
}

// ---- cancel and receive again ----

TEST(Cancel, TakesTheOrderOffCustomerAndDriverByDeltas) {
    struct Case {
        const char* name;
        std::string driver;
        bool driverOnThisRun;
        ProgressContext ctx;
        long long runs, fares;
        std::string state;
    };
    const Case cases[] = {
        {"no driver", "", false, kToday, 3, 30000, "대기"},
        {"driver on this run", "김기사", true, kToday, 2, 18000, "대기"},
        {"driver on a later run", "김기사", false, kToday, 2, 18000, "왕복"},
        {"order of another day", "김기사", true, kPastDay, 3, 30000, "대기"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OrderRecord o = order(k.driver);
        o.TSD30 = 20;
        ProgressRecords r;
        r.order = o;
        r.history = history(o);
        r.customer = customer(10, 100000, 0, 50);
        DriverRecord d = driver("김기사");
        d.TBD12 = "왕복";
        r.drivers = {k.driverOnThisRun ? onRun(d, o) : d};
        const ProgressResult res = planCancel(r, {{o.TSD00}, k.driver}, k.ctx);
        ASSERT_TRUE(res.done());
        EXPECT_EQ(res.order->TSD47, "D");
        EXPECT_TRUE(res.deleteHistory);
        EXPECT_EQ(res.customer->TBM04, 9);
        EXPECT_EQ(res.customer->TBM05, 88000);
        EXPECT_EQ(res.customer->TBM11, 69) << "one point taken back, 20 given back";
        if (k.driver.empty()) {
            EXPECT_TRUE(res.drivers.empty());
            continue;
        }
        ASSERT_EQ(res.drivers.size(), 1u);
        EXPECT_EQ(res.drivers[0].TBD13, k.runs);
        EXPECT_EQ(res.drivers[0].TBD14, k.fares);
        EXPECT_EQ(res.drivers[0].TBD12, k.state);
    }
}

TEST(Cancel, TheCustomersFiguresNeverGoBelowZero) {
    struct Case {
        const char* name;
        long long count, amount, points, deducted;  // before; TSD30 of the order
        long long wantCount, wantAmount, wantPoints;
    } cases[] = {
        {"figures that hold the order", 3, 50000, 5, 0, 2, 38000, 4},
        {"figures smaller than the order", 0, 5000, 0, 0, 0, 0, 0},
        {"points given back", 0, 0, 0, 20, 0, 0, 19},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OrderRecord o = order();
        o.TSD30 = k.deducted;
        ProgressRecords r;
        r.order = o;
        r.customer = customer(k.count, k.amount, 0, k.points);
        const ProgressResult res = planCancel(r, {{o.TSD00}, std::string()}, kToday);
        ASSERT_TRUE(res.done());
        EXPECT_EQ(res.customer->TBM04, k.wantCount);
        EXPECT_EQ(res.customer->TBM05, k.wantAmount);
        EXPECT_EQ(res.customer->TBM11, k.wantPoints);
    }
}

TEST(Cancel, ADeliveredOrCancelledOrderIsNotCancelled) {
    ProgressRecords r;
    r.order = order("김기사", 12000, "10:00");
    const ProgressResult res = planCancel(r, {{"240105-0007"}, std::nullopt}, kToday);
    EXPECT_EQ(res.outcome, Outcome::Refused);
    EXPECT_EQ(res.message, kCancelDeliveredMessage);
    r.order = order();
    r.order->TSD47 = "D";
    EXPECT_EQ(planCancel(r, {{"240105-0007"}, std::nullopt}, kToday).outcome, Outcome::Cancelled);
}

TEST(ReceiveAgain, GivesTheOrderBackWithTheNextSequenceAndANewHistory) {
    OrderRecord o = order("김기사");
    o.TSD47 = "D";
    o.TSD30 = 20;
    ProgressRecords r;
    r.order = o;
    r.customer = customer(9, 88000, 0, 69);
    r.drivers = {driver("김기사", 2, 18000)};
    r.lastSequence = 11;
    const ProgressResult res = planReceiveAgain(r, {{o.TSD00}}, kToday);
    ASSERT_TRUE(res.done());
    EXPECT_EQ(res.order->TSD47, "");
    EXPECT_EQ(res.order->TSD88, 12);
    EXPECT_EQ(res.order->TSD03, "10:30");
    EXPECT_EQ(res.order->TSD00, o.TSD00);
    ASSERT_TRUE(res.appendHistory && res.history);
    EXPECT_EQ(res.history->TSH00, o.TSD00);
    EXPECT_EQ(res.history->TSH01, "2024.01.05");
    EXPECT_EQ(res.history->TSH02, "10:30");
    EXPECT_EQ(res.customer->TBM04, 10);
    EXPECT_EQ(res.customer->TBM05, 100000);
    EXPECT_EQ(res.customer->TBM11, 50);
    EXPECT_EQ(res.drivers.at(0).TBD13, 3) << "the live order is his run again";
    EXPECT_EQ(res.drivers.at(0).TBD14, 30000);

    r.order->TSD47 = "";
    EXPECT_EQ(planReceiveAgain(r, {{o.TSD00}}, kToday).outcome, Outcome::NotCancelled);
}

// ---- pickup, send work, alarm ----

TEST(SmallSteps, PickupSendWorkAndAlarmWriteTheirFieldOnlyWhileTheyStillApply) {
    const OrderRecord o = order("김기사");
    ProgressRecords r;
    r.order = o;
    r.drivers = {onRun(driver("김기사"), o)};
    ProgressResult p = planPickup(r, {{o.TSD00}, "김기사", "09:45"}, kToday);
    ASSERT_TRUE(p.done());
    EXPECT_EQ(p.order->TSD34, "09:45");
    EXPECT_EQ(p.drivers.at(0).TBD07, "09:45");
    EXPECT_EQ(p.notices, std::vector<Notice>{Notice::HistoryMissing});
    EXPECT_EQ(pickupStartTime(o, "10:30"), "09:20");
    OrderRecord blank = o;
    blank.TSD34.clear();
    EXPECT_EQ(pickupStartTime(blank, "10:30"), "10:30");

    OrderRecord marked = o;
    marked.TSD47 = "3";
    r.order = marked;
    EXPECT_EQ(sendWorkChoice(marked), "3");
    EXPECT_EQ(planSendWork(r, {{o.TSD00}, "김기사"}, kToday).order->TSD47, "0");

    OrderRecord alarm = o;
    alarm.TSD45 = "10:20";
    r.order = alarm;
    EXPECT_EQ(planClearAlarm(r, {{o.TSD00}, "10:20"}, kToday).order->TSD45, "");
    EXPECT_EQ(planClearAlarm(r, {{o.TSD00}, "10:10"}, kToday).outcome, Outcome::Changed);
    r.order->TSD47 = "D";
    EXPECT_EQ(planClearAlarm(r, {{o.TSD00}, "10:20"}, kToday).outcome, Outcome::Cancelled);
}

}  // namespace
