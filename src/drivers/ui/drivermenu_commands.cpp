// The board's commands: status keys, completion, undo, recount, dispatch,
// texts, attendance, the drivers window, the order window and the stops of
// a driver's pop-up menu. The rules are drivers/board*.h and
// orders/progress_apply.h; these only call them and show the outcome.
#include "drivers/ui/drivermenu_parts.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "drivers/board.h"
#include "orders/board_dispatch.h"
#include "drivers/ui/driveredit.h"
#include "drivers/ui/drivermenubd.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/driver_runs_apply.h"
#include "orders/progress_texts.h"
#include "orders/settings.h"
#include "orders/ui/order_windows.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/ui/buttons.h"
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qd::drivers::ui {

using store::Table;

// ---- messages ----

void TFormTSDriverMenu::inform(const std::string& text) {
    Pause p(*this);
    qd::ui::inform(q(text), this);
}

bool TFormTSDriverMenu::ask(const std::string& text) {
    Pause p(*this);
    return qd::ui::ask(q(text), this);
}

void TFormTSDriverMenu::finishAction(const ProgressResult& r, bool refreshDaily) {
    if (!r.done() && !r.message.empty()) inform(r.message);
    if (r.done()) {
        if (!r.notices.empty()) {
            Pause p(*this);
            qd::ui::databaseFailure(false, this);
        }
        if (r.undo) undo_ = *r.undo;
    }
    try {
        for (Side s : {Side::Left, Side::Right}) {
            const std::optional<DriverRecord> d = currentDriver(s);
            readDrivers(s, d ? std::optional<int>(d->recNo) : std::nullopt);
        }
        readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
    if (refreshDaily && ctx_.host.refreshDaily) ctx_.host.refreshDaily();
}

// ---- status, completion, undo ----

void TFormTSDriverMenu::changeStatus(Side side, StatusChange change) {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d) return;  // an empty list: nothing is written
    ProgressResult r;
    try {
        r = changeDriverStatus(all_, d->TBD01, change, dateText(boardDate_));
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, false);
}

void TFormTSDriverMenu::complete() {
    if (!open_) return;
    const std::optional<NumberedOrder> o = currentOrder();
    if (!o) return;  // no order: nothing is written
    if (isDelivered(o->order)) {
        inform(kAlreadyDeliveredMessage);
    } else if (ask(completionQuestion(o->order))) {
        ProgressResult r;
        try {
            r = completeOrder(*tables_,
                              {{o->order.TSD00, o->recNo}, o->order.TSD05, nowTimeText()});
        } catch (const std::exception& e) {
            inform(e.what());
            return;
        }
        finishAction(r, true);
        return;
    }
    if (ctx_.host.refreshDaily) ctx_.host.refreshDaily();
}

void TFormTSDriverMenu::undo() {
    if (!open_) return;
    ProgressResult r;
    try {
        if (trim(undo_.driver).empty()) {
            // Nothing remembered here: the state the driver's record keeps.
            const std::optional<DriverRecord> d = currentDriver(side_);
            if (!d) {
                inform(kNothingToUndo);
                return;
            }
            r = undoFromKeptState(all_, d->TBD01);
        } else {
            r = undoLastChange(*tables_, undo_);
        }
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, true);
}

// ---- recount ----

void TFormTSDriverMenu::recount() {
    if (!open_) return;
    // The counters are today's: another day is refused before the question.
    if (dateText(boardDate_) != todayText()) {
        inform(recountNotTodayText(dateText(boardDate_), todayText()));
        return;
    }
    if (!ask(kRecountQuestion)) return;
    Pause p(*this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressResult r;
    try {
        r = recountDay(*tables_);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        inform(e.what());
        return;
    }
    QApplication::restoreOverrideCursor();
    if (!r.done()) {
        inform(r.message);
        return;
    }
    undo_ = r.undo ? *r.undo : UndoMark{};
    spec_[0] = {"TBD01", {}};  // the left list shows every driver
    try {
        readDrivers(Side::Left, std::nullopt);
        const std::optional<DriverRecord> d = currentDriver(Side::Right);
        readDrivers(Side::Right, d ? std::optional<int>(d->recNo) : std::nullopt);
        readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

// ---- dispatch ----

void TFormTSDriverMenu::dispatch(Side side) {
    if (!open_) return;
    const std::optional<DailyOrder> daily =
        ctx_.host.currentOrder ? ctx_.host.currentOrder() : std::nullopt;
    if (!daily || trim(daily->number).empty()) {
        inform(kNothingToDispatch);
        return;
    }
    const std::optional<DriverRecord> shown = currentDriver(side);
    if (!shown) {
        inform(kNoDriverChosen);
        return;
    }
    Pause pause(*this);
    ProgressTables* t = tables_.get();
    std::unique_ptr<ProgressTables> other;
    BoardDispatchForm form;
    try {
        if (!(daily->day == boardDate_)) {
            other = std::make_unique<ProgressTables>(ctx_.dataFolder, daily->day,
                                                     fullCommitOf(ctx_.programFolder));
            other->drivers = &all_;
            t = other.get();
        }
        const BoardDispatchStart start = startBoardDispatch(
            t->dayTable(), all_, daily->number, daily->driver, shown->TBD01,
            readBoardDispatchSettings(ctx_.programFolder), readLastAllowance(programLog_));
        if (!start.form) {
            inform(start.message);
            if (start.refreshDaily && ctx_.host.refreshDaily) ctx_.host.refreshDaily();
            return;
        }
        form = *start.form;
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }

    if (ctx_.host.holdDailyRefresh) ctx_.host.holdDailyRefresh(true);
    TFormTSDriverMenuBD window(form, ctx_.programFolder, this);
    const int answer = window.exec();
    if (ctx_.host.holdDailyRefresh) ctx_.host.holdDailyRefresh(false);
    if (answer != QDialog::Accepted) return;

    ProgressResult r;
    try {
        r = dispatchOrder(*t, boardDispatchRequest(window.form()));
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, true);
    if (!r.done()) return;
    if (ctx_.host.textAfterDispatch) {
        ctx_.host.textAfterDispatch(this, *daily);
        return;
    }
    try {
        composeDispatchText(*t, daily->number);
    } catch (const std::exception& e) {
        inform(e.what());
    }
}

void TFormTSDriverMenu::composeDispatchText(ProgressTables& t, const std::string& number) {
    const TTSSet set = readTTSSet(ctx_.programFolder);
    if (!set.TSS_SMS2Gisa) return;
    const std::optional<OrderRecord> order = readBoardOrder(t.dayTable(), number);
    if (!order) return;
    std::optional<Customer> customer;
    {
        Table& tbm = t.customerTable();
        KeepPlace keep(tbm);
        if (findCustomer(tbm, order->TSD01) && !tbm.eof() && !tbm.deleted())
            customer = loadCustomer(tbm);
    }
    const TextRequest text = driverText(set, *order, customer, driverMessage(set, *order, customer),
                                        set.TSS_AllOK, false, false);
    Pause p(*this);
    if (text.draft)
        presentText(ctx_, this, *text.draft);
    else
        qd::ui::inform(q(text.refusal), this);
}

// ---- texts, attendance, order window ----

void TFormTSDriverMenu::textDriver() {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side_);
    if (!d) return;
    if (!isMobileNumber(d->TBD03)) {
        inform(kBadDriverPhoneMessage);
        return;
    }
    SmsDraft draft;
    draft.mode = "P";
    draft.name = trim(d->TBD01);
    draft.phone = trim(d->TBD03);
    Pause p(*this);
    presentText(ctx_, this, draft);
}

void TFormTSDriverMenu::attendance() {
    if (!open_ || !ctx_.host.showAttendance) return;
    Pause p(*this);
    ctx_.host.showAttendance(this);
    try {
        applyAttendanceMarks(all_, ctx_.dataFolder, true, boardDate_);
    } catch (const std::exception& e) {
        inform(e.what());
    }
    spec_[0] = {"TBD01", {}};
    try {
        readDrivers(Side::Left, std::nullopt);
        const std::optional<DriverRecord> d = currentDriver(Side::Right);
        readDrivers(Side::Right, d ? std::optional<int>(d->recNo) : std::nullopt);
    } catch (const std::exception& e) {
        reportEngine(e);
    }
}

void TFormTSDriverMenu::editDrivers() {
    if (!open_) return;
    {
        Pause p(*this);
        TFormTSDriverEdit editor(ctx_.programFolder, ctx_.dataFolder, this);
        editor.exec();
    }
    // Drivers added, renamed, moved to the other side or taken off the board.
    refresh();
}

void TFormTSDriverMenu::openCurrentOrder() {
    const std::optional<NumberedOrder> o = currentOrder();
    if (!o) return;
    Pause p(*this);
    if (ctx_.host.openOrder)
        ctx_.host.openOrder(boardDate_, o->order.TSD00);
    else
        orders::ui::openForOrder(boardDate_, o->order.TSD00, false, nullptr);
}

// ---- stops ----

std::vector<Stop> TFormTSDriverMenu::stops(Side side) {
    lastStops_.clear();
    lastStopsDriver_.clear();
    if (!open_) return {};
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d || trim(d->TBD01).empty()) return {};
    try {
        if (trim(d->TBD01) != followed_)
            follow(side, false);
        else
            readOrders(false);
    } catch (const std::exception& e) {
        reportEngine(e);
        return {};
    }
    std::vector<NumberedOrder> orders;
    for (const BoardOrderModel::Row& r : orderModel_->rows()) orders.push_back(r.order);
    lastStops_ = listStops(orders);
    lastStopsDriver_ = trim(d->TBD01);
    return lastStops_;
}

void TFormTSDriverMenu::chooseStop(Side side, int n) {
    if (!open_) return;
    const std::optional<DriverRecord> d = currentDriver(side);
    if (!d) return;
    if (trim(d->TBD01) != lastStopsDriver_) stops(side);
    if (n < 1 || n > static_cast<int>(lastStops_.size())) return;  // an item without a stop
    ProgressResult r;
    try {
        r = chooseDriverStop(*tables_, d->TBD01, lastStops_, n);
    } catch (const std::exception& e) {
        inform(e.what());
        return;
    }
    finishAction(r, false);
}

void TFormTSDriverMenu::showDriverMenu(Side side, const QPoint& at) {
    QTableView* v = view(side);
    const QModelIndex i = v->indexAt(at);
    if (i.isValid())
        v->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const std::vector<std::string> captions = stopCaptions(stops(side));
    QMenu menu(this);
    menu.addAction(QString());
    for (int n = 1; n <= kMaxStops; ++n) {
        QAction* a = menu.addAction(q(captions[static_cast<std::size_t>(n - 1)]));
        connect(a, &QAction::triggered, this, [this, side, n] { chooseStop(side, n); });
    }
    menu.addSeparator();
    for (QAction* a : v->actions()) menu.addAction(a);
    Pause p(*this);
    menu.exec(v->viewport()->mapToGlobal(at));
}

void TFormTSDriverMenu::showOrderMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* open = menu.addAction(QString::fromUtf8(kBoardOpenOrderItem));
    connect(open, &QAction::triggered, this, [this] { openCurrentOrder(); });
    menu.addSeparator();
    for (QAction* a : OrderList->actions()) menu.addAction(a);
    Pause p(*this);
    menu.exec(OrderList->viewport()->mapToGlobal(at));
}

}  // namespace qd::drivers::ui
