// The daily window's commands: the order window, cancel, dispatch, delivery,
// pickup, sending, texts, labels, the customer, the cancelled orders and the
// day's repairs. The rules are orders/progress_apply.h and its neighbours;
// these call them and show the outcome.
#include "orders/ui/tsday.h"
#include "orders/ui/tsday_parts.h"

#include "calendar/ui/calendar_window.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/driver_runs_apply.h"
#include "orders/progress_apply.h"
#include "orders/ui/alarm.h"
#include "orders/ui/costscan.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/notsent.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/partners_window.h"
#include "lists/ui/picklist.h"
#include "orders/ui/tsday_dialogs.h"
#include "orders/ui/tsday_model.h"
#include "store/catalog.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"
#include <tuple>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

namespace qd::orders::ui {

using store::Table;
using namespace tsdayparts;

// ---- actions ----

void TFormTSDay::openOrderWindow(TFormTSDayMenu* w) {
    // With a host, every order window's save reaches this window through the
    // host's hook; the window's own signal would handle it a second time.
    if (orderWindowContext().hooks.orderSaved) return;
    // An open window brought forward again is connected once.
    if (!w || w->property("qdDailyWindow").toBool()) return;
    w->setProperty("qdDailyWindow", true);
    connect(w, &TFormTSDayMenu::orderSaved, this,
            [this](const QString& number, bool newOrder, bool label) {
                orderSaved(number.toStdString(), newOrder, label);
            });
}

void TFormTSDay::newOrder() {
    if (!tbm_.isOpen()) return;
    TFormTSDayScan::Result result;
    std::string number, text;
    {
        Pause p(*this);
        TFormTSDayScan w(tbm_, programLog_, this);
        w.exec();
        result = w.result();
        number = w.customerNumber();
        text = w.searchText();
    }
    if (result == TFormTSDayScan::Result::Found)
        openOrderWindow(openForNewOrder(shown_, number, {}, nullptr));
    else if (result == TFormTSDayScan::Result::New)
        openOrderWindow(openForNewOrder(shown_, "", text, nullptr));
}

void TFormTSDay::changeOrder() {
    const OrderRecord* o = current(kNothingToChange);
    if (!o) return;
    openOrderWindow(openForOrder(shown_, o->TSD00, true, nullptr));
}

void TFormTSDay::orderSaved(const std::string& orderNumber, bool newOrder, bool label) {
    refreshNow();
    // A new order taken here becomes the current row, as one from another PC does.
    if (newOrder)
        if (const int row = model_->rowOfNumber(orderNumber); row >= 0) setCurrentRow(row);
    if (label) printLabelOf(orderNumber);
}

// An action refused or failed: the operator is told and the list shows what
// the tables hold now.
void TFormTSDay::actionFailed(const std::exception& e) {
    qd::ui::inform(q(e.what()), this);
    refreshNow();
}

void TFormTSDay::cancelCurrentOrder() {
    const OrderRecord* o = current(kNothingToCancel);
    if (!o) return;
    if (isDelivered(*o)) {
        qd::ui::inform(QString::fromUtf8(kCancelDeliveredMessage), this);
        return;
    }
    const int row = currentRow();
    const OrderRef ref = refOf(row);
    const auto seen = seenDriverOf(*o);
    {
        Pause p(*this);
        if (!qd::ui::ask(QString::fromUtf8(kOrderCancelQuestion), this)) return;
    }
    try {
        const ProgressResult r = cancelOrder(tables(), {ref, seen, set_.TSS_SEQNO});
        finish(r);
        // The next order takes the cancelled one's place; the last when there is none.
        if (r.done()) setCurrentRow(std::min(row, model_->rowCount() - 1));
    } catch (const std::exception& e) {
        actionFailed(e);
    }
}

void TFormTSDay::dispatch() {
    const DispatchMode mode = dispatchMode(set_);
    if (mode == DispatchMode::Board) {
        if (!ctx_.hooks.showBoard) return;  // 배차 is greyed without the board
        const auto c = currentOrder();
        ctx_.hooks.showBoard(this, shown_, c ? c->number : std::string());
        return;
    }
    const OrderRecord* o =
        current(mode == DispatchMode::PickList ? kNothingToPick : kNothingToDispatch);
    if (!o) return;
    const OrderRecord order = *o;
    DispatchRequest req;
    req.order = refOf(currentRow());
    req.seenDriver = seenDriverOf(order);
    req.mode = mode;
    {
        Pause p(*this);
        const PickPlace place{ctx_.dataFolder, programLog_};
        if (mode == DispatchMode::PickList) {
            const auto chosen = pickDriver(ctx_.hooks.pickDriver, place, this, {});
            if (!chosen) return;
            req.driver = trim(chosen->first);
            req.mobile = chosen->second;
        } else {
            TFormTSDayBD w(order, ctx_.programFolder, place, ctx_.hooks.pickDriver, this);
            if (w.exec() != QDialog::Accepted) return;
            req.driver = w.driver();
            req.mobile = w.mobile();
            req.allowance = w.allowance();
            req.payDate = w.payDate();
        }
    }
    try {
        const ProgressResult r = dispatchOrder(tables(), req);
        if (finish(r) && set_.TSS_SMS2Gisa && r.order) composeDriverText(*r.order, false);
    } catch (const std::exception& e) {
        actionFailed(e);
    }
}

void TFormTSDay::delivery() {
    const OrderRecord* o = current(kNothingToDeliver);
    if (!o) return;
    const OrderRecord order = *o;
    const OrderRef ref = refOf(currentRow());
    const auto seen = seenDriverOf(order);
    try {
        if (isDelivered(order)) {
            {
                Pause p(*this);
                if (!qd::ui::ask(QString::fromUtf8(kDeliveryCancelQuestion), this)) return;
            }
            finish(cancelDelivery(tables(), {ref, seen}));
            return;
        }
        DeliveryRequest req;
        req.order = ref;
        req.seenDriver = seen;
        bool textAfter = false;
        {
            Pause p(*this);
            if (set_.TSS_BAEDAL) {
                TFormTSDayBDEnd w(order, todayText(), nowTimeText(), ctx_.programFolder, this);
                if (w.exec() != QDialog::Accepted) return;
                req.dialog = true;
                req.date = w.date();
                req.time = w.time();
                req.receivable = w.receivable();
                textAfter = w.textWanted();
            } else if (!qd::ui::ask(q(deliveryQuestion(order)), this)) {
                return;
            }
        }
        const ProgressResult r = deliverOrder(tables(), req);
        if (finish(r) && textAfter) textCustomer();
    } catch (const std::exception& e) {
        actionFailed(e);
    }
}

void TFormTSDay::pickup() {
    const OrderRecord* o = current(kNothingToPickUp);
    if (!o) return;
    const OrderRecord order = *o;
    PickupRequest req{refOf(currentRow()), seenDriverOf(order), {}};
    {
        Pause p(*this);
        TFormTSDayPic w(order, nowTimeText(), this);
        if (w.exec() != QDialog::Accepted) return;
        req.time = w.time();
    }
    try {
        finish(pickUpOrder(tables(), req));
    } catch (const std::exception& e) {
        actionFailed(e);
    }
}

void TFormTSDay::sendWork() {
    const OrderRecord* o = current(kNothingToSend);
    if (!o) return;
    const OrderRecord order = *o;
    const SendWorkRequest req{refOf(currentRow()), seenDriverOf(order)};
    std::string choice;
    {
        Pause p(*this);
        TFormTSDaySend w(order, this);
        if (w.exec() != QDialog::Accepted) return;
        choice = w.choice();
    }
    // A label that was not printed leaves the work pending.
    if (choice == "3" && !printLabelFor(order)) return;
    try {
        const ProgressResult r = finishSendWork(tables(), req);
        if (!finish(r)) return;
        const OrderRecord done = r.order ? *r.order : order;
        if (choice == "2") composeDriverText(done, false);
    } catch (const std::exception& e) {
        actionFailed(e);
    }
}

void TFormTSDay::textDriver() {
    const OrderRecord* o = current(kNothingToText);
    if (!o) return;
    composeDriverText(*o, set_.TSS_AllOK);
}

void TFormTSDay::textCustomer() {
    const OrderRecord* o = current(kEmptyDay);
    if (!o) return;
    const OrderRecord order = *o;
    const TextRequest t = customerText(set_, order, customerOf(order));
    if (!t.draft) {
        qd::ui::inform(q(t.refusal), this);
        return;
    }
    deliverText(*t.draft);
}

void TFormTSDay::textAfterBoardDispatch(QWidget* parent, const Date& day,
                                        const std::string& orderNumber) {
    if (!set_.TSS_SMS2Gisa) return;
    try {
        Table t;
        openDay(t, ctx_.dataFolder, false, day);
        t.setOrder("TSD00");
        if (!(t.seek(codec::padRight(trim(orderNumber), t.fieldWidth("TSD00"))) && t.found() &&
              !t.eof()))
            return;
        const OrderRecord o = loadOrder(t);
        t.close();
        if (!isLive(o)) return;
        (void)parent;
        composeDriverText(o, set_.TSS_AllOK);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), parent ? parent : this);
    }
}

void TFormTSDay::printLabel() {
    const OrderRecord* o = current(nullptr);
    if (!o) return;
    printLabelFor(*o);
}

void TFormTSDay::printLabelOf(const std::string& orderNumber) {
    if (!model_->isOpen()) return;
    try {
        Table t;
        openDay(t, ctx_.dataFolder, false, shown_);
        t.setOrder("TSD00");
        if (!(t.seek(codec::padRight(trim(orderNumber), t.fieldWidth("TSD00"))) && t.found() &&
              !t.eof()))
            return;
        const OrderRecord o = loadOrder(t);
        t.close();
        printLabelFor(o);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

void TFormTSDay::showCustomer() {
    const OrderRecord* o = current(kEmptyDay);
    if (!o) return;
    if (!ctx_.hooks.showCustomer) return;  // greyed without the customer window
    const std::string number = o->TSD01;
    bool shown = false;
    {
        Pause p(*this);
        shown = ctx_.hooks.showCustomer(this, number);
    }
    if (!shown) qd::ui::inform(QString::fromUtf8(kCustomerWindowBusy), this);
}

void TFormTSDay::findInOrders() {
    Pause p(*this);
    TFormTSDayFound w(
        *model_, [this] { return currentRow(); }, [this](int r) { setCurrentRow(r); }, this);
    w.exec();
}

void TFormTSDay::showCancelled() {
    if (!model_->isOpen()) return;
    Pause p(*this);
    TFormTSDayDelList w(ctx_.programFolder, ctx_.dataFolder, shown_, fullCommit_, this);
    if (ctx_.hooks.printReport)
        w.printReport = [this](QWidget* parent) {
            ctx_.hooks.printReport(parent, DayReport::Cancelled, shown_);
        };
    connect(&w, &TFormTSDayDelList::received, this, [this] { refreshNow(); });
    w.exec();
}

// A menu work on the day file: asked first, the list read again after it.
void TFormTSDay::confirmedDayWork(const char* question, const std::function<void()>& work) {
    if (!model_->isOpen()) return;
    Pause p(*this);
    if (!qd::ui::ask(QString::fromUtf8(question), this)) return;
    try {
        work();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    refreshNow();
}

void TFormTSDay::recoverHistory() {
    confirmedDayWork(kRecoverQuestion, [this] {
        const int made = qd::recoverHistory(tables().dayTable(), tsh_, shown_);
        qd::ui::inform(q(recoveredMessage(made)), this);
    });
}

void TFormTSDay::renumber() {
    confirmedDayWork(kRenumberQuestion, [this] {
        renumberSequences(tables().dayTable(), SequenceWalk::Physical);
    });
}

void TFormTSDay::renumberOrderNumbers() {
    confirmedDayWork(kOrderNumbersQuestion,
                     [this] { qd::renumberOrderNumbers(tables().dayTable(), tsh_, shown_); });
}

void TFormTSDay::showAlarm() {
    if (!alarmTable_.isOpen()) return;
    alarm_window_->attach(&alarmTable_, ctx_.programFolder, ctx_.dataFolder, shown_, fullCommit_);
    alarm_window_->show();
    alarm_window_->raise();
}

}  // namespace qd::orders::ui
