// The daily window's list: loading a day, the live refresh, the current row
// and order, and the keys.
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

// ---- the list ----

void TFormTSDay::loadDate(const Date& day) {
    alarm_window_->detach();
    tables_.reset();
    try {
        if (alarmTable_.isOpen()) alarmTable_.close();
    } catch (const std::exception&) {
    }
    shown_ = day;
    try {
        // An earlier day is only looked at: its file is not made for that.
        const Date now = today();
        if (std::tie(day.year, day.month, day.day) < std::tie(now.year, now.month, now.day))
            model_->look(ctx_.dataFolder, day, fullCommit_);
        else
            model_->open(ctx_.dataFolder, day, fullCommit_);
        if (model_->isOpen()) {
            openDay(alarmTable_, ctx_.dataFolder, false, day);
            alarmTable_.setFilter(kAlarmFilter);
            alarmTable_.goTop();
            alarm_window_->attach(&alarmTable_, ctx_.programFolder, ctx_.dataFolder, day,
                                  fullCommit_);
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    goLast();
    showSum();
    showPanel();
    showClock();
}

void TFormTSDay::setListMode(ListMode mode) {
    const int recNo = currentOrder() ? currentOrder()->recNo : 0;
    try {
        model_->setMode(mode);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    restoreRecord(recNo, currentRow());
    showMode();
    showSum();
    showPanel();
}

void TFormTSDay::tick() {
    if (model_->isOpen() || model_->awaiting()) {
        const int recNo = currentOrder() ? currentOrder()->recNo : 0;
        const int row = currentRow();
        try {
            switch (model_->tick()) {
                case TSDayModel::Tick::Idle: break;
                case TSDayModel::Tick::Refreshed:
                    restoreRecord(recNo, row);
                    showSum();
                    showPanel();
                    break;
                case TSDayModel::Tick::NewOrders:
                    goLast();
                    showSum();
                    showPanel();
                    break;
            }
        } catch (const std::exception& e) {
            // The clock stops so that the message does not come every 3 seconds.
            live_ = false;
            updateTimer();
            showClock();
            qd::ui::inform(q(e.what()), this);
        }
    }
    showClock();
}

void TFormTSDay::refreshNow() {
    if (!model_->isOpen()) return;
    const int recNo = currentOrder() ? currentOrder()->recNo : 0;
    const int row = currentRow();
    try {
        model_->reload();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    restoreRecord(recNo, row);
    showSum();
    showPanel();
}

void TFormTSDay::holdRefresh(bool hold) {
    holds_ = std::max(0, holds_ + (hold ? 1 : -1));
    updateTimer();
}

bool TFormTSDay::refreshRunning() const { return timer_->isActive(); }

void TFormTSDay::updateTimer() {
    if (started_ && live_ && holds_ == 0) {
        if (!timer_->isActive()) timer_->start();
    } else {
        timer_->stop();
    }
}

void TFormTSDay::showClock() {
    ButtonClock->setText(q(dayCaption(shown_) + nowTimeText(true)));
    ButtonClock->setStyleSheet(live_ ? QString() : QStringLiteral("color: red;"));
}

void TFormTSDay::showSum() {
    if (sumOn_ && set_.TSS_SUMOK)
        ButtonSum->setText(q(" 총액 " + formatPicture(std::to_string(model_->sum()), "99,999,999") + " "));
    else
        ButtonSum->setText(QStringLiteral("거래총액"));
}

void TFormTSDay::showMode() {
    const ListMode m = model_->mode();
    ButtonMode->setText(QString::fromUtf8(listModeCaption(m)));
    ButtonMode->setStyleSheet(m == ListMode::All ? QString() : QStringLiteral("color: red;"));
}

int TFormTSDay::currentRow() const {
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFormTSDay::setCurrentRow(int row) {
    const int n = model_->rowCount();
    if (n == 0) {
        DBGrid1->setCurrentIndex({});
        showPanel();
        return;
    }
    row = std::clamp(row, 0, n - 1);
    const int column = std::max(0, DBGrid1->currentIndex().column());
    DBGrid1->setCurrentIndex(model_->index(row, column));
    DBGrid1->selectRow(row);
    DBGrid1->scrollTo(model_->index(row, column));
}

void TFormTSDay::goLast() { setCurrentRow(model_->rowCount() - 1); }

void TFormTSDay::restoreRecord(int recNo, int fallbackRow) {
    const int r = recNo > 0 ? model_->rowOfRecord(recNo) : -1;
    setCurrentRow(r >= 0 ? r : fallbackRow);
}

std::optional<DayOrderRef> TFormTSDay::currentOrder() const {
    const int r = currentRow();
    if (r < 0 || r >= model_->rowCount()) return std::nullopt;
    try {
        const DayRow* row = model_->row(r);
        if (!row) return std::nullopt;
        return DayOrderRef{shown_, row->order.TSD00, row->recNo, row->order.TSD05};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const OrderRecord* TFormTSDay::current(const char* emptyMessage) {
    const int r = currentRow();
    const DayRow* row = nullptr;
    try {
        if (r >= 0) row = model_->row(r);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return nullptr;
    }
    if (!row) {
        if (emptyMessage) qd::ui::inform(QString::fromUtf8(emptyMessage), this);
        return nullptr;
    }
    return &row->order;
}

OrderRef TFormTSDay::refOf(int row) const {
    const DayRow* r = model_->row(row);
    return r ? OrderRef{r->order.TSD00, r->recNo} : OrderRef{};
}

std::optional<std::string> TFormTSDay::seenDriverOf(const OrderRecord& o) const {
    return trim(o.TSD05);
}

std::optional<Customer> TFormTSDay::customerOf(const OrderRecord& o) {
    try {
        if (tbm_.isOpen() && findCustomer(tbm_, o.TSD01) && !tbm_.deleted())
            return loadCustomer(tbm_);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool TFormTSDay::finish(const ProgressResult& r) {
    if (!r.done()) {
        if (!r.message.empty()) qd::ui::inform(q(r.message), this);
    } else {
        for (Notice n : r.notices) {
            (void)n;
            qd::ui::databaseFailure(false, this);
        }
        if (r.undo && ctx_.hooks.changeMade) ctx_.hooks.changeMade(*r.undo);
    }
    refreshNow();
    return r.done();
}

// ---- keys ----

bool TFormTSDay::handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (BitBtnChange->isEnabled()) changeOrder();
        return true;
    }
    for (const auto& [b, k] : keys_) {
        if (k != key) continue;
        if (b->isEnabled()) b->click();
        return true;
    }
    return false;
}

void TFormTSDay::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    QWidget::keyPressEvent(event);
}

bool TFormTSDay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == MemoMessage && event->type() == QEvent::KeyRelease) showBytes();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qd::orders::ui
