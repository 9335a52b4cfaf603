// Carrying out an order's progress on the shared tables: lock the order,
// read it again, lock and read its history record, customer and drivers,
// let the plan of progress.h decide, write what it returns, commit, unlock:
// every change is in its file before any of the action's locks is given
// back, so whoever waited for one of them reads what the action wrote.
// The order's lock is held until every record of the action is written, so
// two PCs acting on one order at once apply one action after the other, the
// second against what the first wrote.
//
// Records are locked in one order everywhere (the order or the whole day
// file, its history record, the customer, the drivers by name), so two PCs
// never wait for each other in a circle. A lock that cannot be had within the
// engine's wait fails with the engine's message and nothing is written.
#pragma once

#include "drivers/driver_day.h"
#include "orders/progress.h"
#include "store/dates.h"
#include "store/keep_place.h"
#include "store/table.h"

#include <functional>
#include <memory>
#include <string>

namespace qd {

// The tables of the actions on one day's orders. A window lends its own
// handles (each keeps its order, record and filter); a table not lent is
// opened on first use and closed with this object.
class ProgressTables {
public:
    ProgressTables(std::string dataFolder, const Date& day, bool fullCommit = false);
    ~ProgressTables();
    ProgressTables(const ProgressTables&) = delete;
    ProgressTables& operator=(const ProgressTables&) = delete;

    store::Table* dayOrders = nullptr;  // DATA/T<YYMMDD>.DBF of day()
    store::Table* customers = nullptr;  // TBM.DBF
    store::Table* history = nullptr;    // TSH.DBF
    store::Table* drivers = nullptr;    // TBD.DBF
    // For tests: called once an action's writes are committed, before its
    // locks are given back.
    std::function<void()> beforeRelease;

    store::Table& dayTable();
    store::Table& customerTable();
    store::Table& historyTable();
    store::Table& driverTable();

    const Date& day() const { return day_; }
    const std::string& dataFolder() const { return dataFolder_; }
    bool fullCommit() const { return fullCommit_; }

private:
    std::string dataFolder_;
    Date day_;
    bool fullCommit_;
    store::Table ownDay_, ownCustomers_, ownHistory_, ownDrivers_;
};

// The actions. Each reads again under the locks and returns the plan's
// result as written (outcome other than Done: nothing written).
ProgressResult dispatchOrder(ProgressTables& t, const DispatchRequest& q);
ProgressResult pickUpOrder(ProgressTables& t, const PickupRequest& q);
ProgressResult deliverOrder(ProgressTables& t, const DeliveryRequest& q);
ProgressResult cancelDelivery(ProgressTables& t, const DeliveryCancelRequest& q);
ProgressResult completeOrder(ProgressTables& t, const CompletionRequest& q);
ProgressResult finishSendWork(ProgressTables& t, const SendWorkRequest& q);
ProgressResult clearAlarm(ProgressTables& t, const AlarmRequest& q);
// With q.renumber the day's live orders are numbered again afterwards.
ProgressResult cancelOrder(ProgressTables& t, const CancelRequest& q);
// Under the lock of the whole day file, so the sequence number it takes is
// the next one.
ProgressResult receiveAgain(ProgressTables& t, const ReceiveAgainRequest& q);
// The last change undone (the mark's order is sought in the mark's day file).
ProgressResult undoLastChange(ProgressTables& t, const UndoMark& mark);

}  // namespace qd
