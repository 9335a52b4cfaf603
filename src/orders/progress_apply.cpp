#include "orders/progress_apply.h"

#include "customers/customer_table.h"
#include "orders/daily.h"
#include "orders/dayfile.h"
#include "drivers/driver_day_apply.h"
#include "store/codec.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qd {

using store::Table;

ProgressTables::ProgressTables(std::string dataFolder, const Date& day, bool fullCommit)
    : dataFolder_(std::move(dataFolder)), day_(day), fullCommit_(fullCommit) {}

ProgressTables::~ProgressTables() = default;

Table& ProgressTables::dayTable() {
    if (dayOrders) return *dayOrders;
    if (!ownDay_.isOpen()) openDay(ownDay_, dataFolder_, fullCommit_, day_);
    return ownDay_;
}

Table& ProgressTables::customerTable() {
    if (customers) return *customers;
    if (!ownCustomers_.isOpen()) openTable(ownCustomers_, TableId::Customers, dataFolder_, fullCommit_);
    return ownCustomers_;
}

Table& ProgressTables::historyTable() {
    if (history) return *history;
    if (!ownHistory_.isOpen()) openTable(ownHistory_, TableId::OrderHistory, dataFolder_, fullCommit_);
    return ownHistory_;
}

Table& ProgressTables::driverTable() {
    if (drivers) return *drivers;
    if (!ownDrivers_.isOpen()) openTable(ownDrivers_, TableId::Drivers, dataFolder_, fullCommit_);
    return ownDrivers_;
}

namespace {

// Record and table locks of one action, given back in reverse order.
class Locks {
public:
    ~Locks() { release(); }
    void add(Table& t, int recno) { records_.emplace_back(&t, recno); }
    void addTable(Table& t) { tables_.push_back(&t); }
    void release() {
        for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
            try {
                it->first->unlock(it->second);
            } catch (...) {
            }
        }
        records_.clear();
        for (auto it = tables_.rbegin(); it != tables_.rend(); ++it) {
            try {
                (*it)->unlockTable();
            } catch (...) {
            }
        }
        tables_.clear();
    }

private:
    std::vector<std::pair<Table*, int>> records_;
    std::vector<Table*> tables_;
};

struct Needs {
    bool history = false;
    bool customer = false;
    bool orderDriver = false;  // the driver the order names
    bool wholeDay = false;     // the whole day file locked; lastSequence read
    std::vector<std::string> drivers;
};

// The record of the order: the list's record when it still holds that
// number, else the first record with the number (live ones first).
int findOrder(Table& day, const OrderRef& ref) {
    const std::string number = trim(ref.number);
    if (number.empty()) return 0;
    if (ref.recNo > 0 && ref.recNo <= day.recCount()) {
        day.go(ref.recNo);
        if (!day.eof() && !day.deleted() && trim(day.getTrimmed("TSD00")) == number)
            return ref.recNo;
    }
    day.setOrder("TSD00");
    if (day.seek(codec::padRight(number, day.fieldWidth("TSD00"))) && day.found() && !day.eof())
        return day.recNo();
    return 0;
}

long long lastLiveSequence(Table& day) {
    long long last = 0;
    day.setOrder(0);
    for (day.goTop(); !day.eof(); day.skip(1))
        if (trim(day.getTrimmed("TSD47")) != "D") last = std::max(last, day.getInteger("TSD88"));
    return last;
}

void refuseUnstorable(const std::vector<std::string>& bad) {
    if (bad.empty()) return;
    std::string text;
    for (const std::string& b : bad) text += (text.empty() ? "" : "\r") + b;
    throw store::EngineError(text);
}

template <class Plan>
ProgressResult runAction(ProgressTables& t, const OrderRef& ref, const Needs& n, Plan plan) {
    ProgressRecords rec;
    std::unique_ptr<KeepPlace> keepDay, keepHistory, keepCustomers, keepDrivers;
    Locks locks;

    int orderRec = 0;
    Table* day = nullptr;
    if (!trim(ref.number).empty() || n.wholeDay) {
        day = &t.dayTable();
        keepDay = std::make_unique<KeepPlace>(*day);
        if (n.wholeDay) {
            day->lockTable();
            locks.addTable(*day);
        }
        orderRec = findOrder(*day, ref);
        if (orderRec > 0) {
            day->go(orderRec);
            day->lock(orderRec);
            locks.add(*day, orderRec);
            if (!day->deleted() && trim(day->getTrimmed("TSD00")) == trim(ref.number)) {
                rec.order = loadOrder(*day);
                rec.orderRecNo = orderRec;
            }
        }
        if (n.wholeDay) rec.lastSequence = lastLiveSequence(*day);
    }

    Table* h = nullptr;
    int historyRec = 0;
    auto historyTable = [&]() -> Table& {
        if (!h) {
            h = &t.historyTable();
            keepHistory = std::make_unique<KeepPlace>(*h);
        }
        return *h;
    };
    if (rec.order && n.history) {
        Table& ht = historyTable();
        ht.setOrder("TSH00");
        const std::string number = trim(rec.order->TSD00);
        if (!number.empty() && ht.seek(codec::padRight(number, ht.fieldWidth("TSH00"))) &&
            ht.found() && !ht.eof()) {
            const int r = ht.recNo();
            ht.lock(r);
            locks.add(ht, r);
            if (!ht.deleted() && trim(ht.getTrimmed("TSH00")) == number) {
                rec.history = loadHistory(ht);
                historyRec = r;
            }
        }
    }

    Table* c = nullptr;
    int customerRec = 0;
    if (rec.order && n.customer && !trim(rec.order->TSD01).empty()) {
        c = &t.customerTable();
        keepCustomers = std::make_unique<KeepPlace>(*c);
        if (findCustomer(*c, rec.order->TSD01)) {
            const int r = c->recNo();
            c->lock(r);
            locks.add(*c, r);
            if (!c->deleted() && trim(c->getString("SLM05")) == trim(rec.order->TSD01)) {
                rec.customer = loadCustomer(*c);
                customerRec = r;
            }
        }
    }

    std::set<std::string> names;  // locked in name order
    for (const std::string& d : n.drivers)
        if (!trim(d).empty()) names.insert(trim(d));
    if (n.orderDriver && rec.order && !trim(rec.order->TSD05).empty())
        names.insert(trim(rec.order->TSD05));
    Table* v = nullptr;
    if (!names.empty()) {
        v = &t.driverTable();
        keepDrivers = std::make_unique<KeepPlace>(*v);
        v->setOrder("TBD01");
        for (const std::string& name : names) {
            if (!(v->seekExact(codec::padRight(name, v->fieldWidth("TBD01"))) && v->found() &&
                  !v->eof()))
                continue;
            const int r = v->recNo();
            v->lock(r);
            locks.add(*v, r);
            if (!v->deleted() && trim(v->getTrimmed("TBD01")) == name)
                rec.drivers.push_back(loadDriver(*v));
        }
    }

    ProgressResult out = plan(rec);
    if (!out.done()) return out;

    // Everything is checked before the first write.
    if (out.order) refuseUnstorable(unstorableOrderFields(*out.order));
    for (const DriverRecord& d : out.drivers) refuseUnstorable(unstorableDriverFields(*v, d));
    if (out.customer && c) {
        checkFits(*c, "TBM04", out.customer->TBM04);
        checkFits(*c, "TBM05", out.customer->TBM05);
        checkFits(*c, "TBM10", out.customer->TBM10);
        checkFits(*c, "TBM11", out.customer->TBM11);
    }
    if (out.history) {
        Table& ht = historyTable();
        for (auto [field, value] : {std::pair<const char*, long long>{"TSH06", out.history->TSH06},
                                    {"TSH07", out.history->TSH07},
                                    {"TSH09", out.history->TSH09},
                                    {"TSH13", out.history->TSH13},
                                    {"TSH15", out.history->TSH15},
                                    {"TSH36", out.history->TSH36},
                                    {"TSH37", out.history->TSH37}})
            checkFits(ht, field, value);
    }

    if (out.order && orderRec > 0) {
        day->go(orderRec);
        storeOrder(*day, *out.order, OrderFields::All);
    }
    if (out.deleteHistory && historyRec > 0) {
        h->go(historyRec);
        h->deleteRecord();
    } else if (out.appendHistory && out.history) {
        Table& ht = historyTable();
        ht.appendBlank();
        locks.add(ht, ht.recNo());
        storeHistory(ht, *out.history);
    } else if (out.history && historyRec > 0) {
        h->go(historyRec);
        storeHistory(*h, *out.history);
    }
    if (out.customer && customerRec > 0) {
        c->go(customerRec);
        c->replaceInteger("TBM04", out.customer->TBM04);
        c->replaceInteger("TBM05", out.customer->TBM05);
        c->replaceInteger("TBM10", out.customer->TBM10);
        c->replaceInteger("TBM11", out.customer->TBM11);
    }
    bool newDay = false;  // a driver was moved to today
    const std::string today = todayText();
    for (const DriverRecord& d : out.drivers) {
        if (d.recNo <= 0) continue;
        v->go(d.recNo);
        if (const DriverRecord* read = rec.driver(d.TBD01))
            newDay = newDay || (driverDayIsOver(*read, today) && !driverDayIsOver(d, today));
        storeDriverRun(*v, d);
    }

    // Every change reaches its file before the first lock is given back: a
    // recount that waits for the customer's lock must find the history as
    // the balance counts it.
    for (Table* x : {day, h, c, v})
        if (x) x->commit();
    if (t.beforeRelease) t.beforeRelease();
    locks.release();
    if (newDay) markDriversDay(*v, today);
    return out;
}

Needs orderAndDrivers(std::vector<std::string> drivers = {}) {
    Needs n;
    n.history = true;
    n.orderDriver = true;
    n.drivers = std::move(drivers);
    return n;
}

ProgressContext contextOf(const ProgressTables& t) { return progressContext(t.day()); }

}  // namespace

ProgressResult dispatchOrder(ProgressTables& t, const DispatchRequest& q) {
    const ProgressContext c = contextOf(t);
    return runAction(t, q.order, orderAndDrivers({q.driver}),
                     [&](const ProgressRecords& r) { return planDispatch(r, q, c); });
}

ProgressResult pickUpOrder(ProgressTables& t, const PickupRequest& q) {
    const ProgressContext c = contextOf(t);
    return runAction(t, q.order, orderAndDrivers(),
                     [&](const ProgressRecords& r) { return planPickup(r, q, c); });
}

ProgressResult deliverOrder(ProgressTables& t, const DeliveryRequest& q) {
    const ProgressContext c = contextOf(t);
    Needs n = orderAndDrivers();
    // The dialog's receivable replaces what the record owed (also one entered
    // in the history before the delivery), so the balance may move either way.
    n.customer = q.dialog;
    return runAction(t, q.order, n,
                     [&](const ProgressRecords& r) { return planDelivery(r, q, c); });
}

ProgressResult cancelDelivery(ProgressTables& t, const DeliveryCancelRequest& q) {
    const ProgressContext c = contextOf(t);
    Needs n = orderAndDrivers();
    n.customer = true;
    return runAction(t, q.order, n,
                     [&](const ProgressRecords& r) { return planDeliveryCancel(r, q, c); });
}

ProgressResult completeOrder(ProgressTables& t, const CompletionRequest& q) {
    const ProgressContext c = contextOf(t);
    return runAction(t, q.order, orderAndDrivers(),
                     [&](const ProgressRecords& r) { return planCompletion(r, q, c); });
}

ProgressResult finishSendWork(ProgressTables& t, const SendWorkRequest& q) {
    const ProgressContext c = contextOf(t);
    return runAction(t, q.order, Needs{},
                     [&](const ProgressRecords& r) { return planSendWork(r, q, c); });
}

ProgressResult clearAlarm(ProgressTables& t, const AlarmRequest& q) {
    const ProgressContext c = contextOf(t);
    return runAction(t, q.order, Needs{},
                     [&](const ProgressRecords& r) { return planClearAlarm(r, q, c); });
}

ProgressResult cancelOrder(ProgressTables& t, const CancelRequest& q) {
    const ProgressContext c = contextOf(t);
    Needs n = orderAndDrivers();
    n.customer = true;
    ProgressResult out =
        runAction(t, q.order, n, [&](const ProgressRecords& r) { return planCancel(r, q, c); });
    if (out.done() && q.renumber) renumberSequences(t.dayTable(), SequenceWalk::BySequence);
    return out;
}

ProgressResult receiveAgain(ProgressTables& t, const ReceiveAgainRequest& q) {
    const ProgressContext c = contextOf(t);
    Needs n;
    n.customer = true;
    n.orderDriver = true;
    n.wholeDay = true;
    return runAction(t, q.order, n,
                     [&](const ProgressRecords& r) { return planReceiveAgain(r, q, c); });
}

ProgressResult undoLastChange(ProgressTables& t, const UndoMark& mark) {
    Needs n;
    n.history = mark.history;
    n.drivers = {mark.driver};
    const OrderRef ref{mark.orderNumber, mark.orderRecNo};
    if (mark.orderNumber.empty() || mark.day == t.day()) {
        const ProgressContext c = contextOf(t);
        return runAction(t, ref, n,
                         [&](const ProgressRecords& r) { return planUndo(r, mark, c); });
    }
    ProgressTables other(t.dataFolder(), mark.day, t.fullCommit());
    other.customers = &t.customerTable();
    other.history = &t.historyTable();
    other.drivers = &t.driverTable();
    const ProgressContext c = contextOf(other);
    return runAction(other, ref, n,
                     [&](const ProgressRecords& r) { return planUndo(r, mark, c); });
}

}  // namespace qd
