// The order window's form: starting, drafts, showing the order and the
// customer, reading the edits back, and saving through SaveOrder.
#include "orders/ui/daymenu.h"
#include "orders/ui/daymenu_parts.h"

#include "controls/picture.h"
#include <utility>
#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/ui/guest_windows.h"
#include "orders/dayfile.h"
#include "lists/routes.h"
#include "orders/ui/daymenu_dialogs.h"
#include "orders/ui/memo_window.h"
#include "phrases/ui/sltable.h"
#include "store/catalog.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace qd::orders::ui {

using controls::TxEdit;
using store::Table;
using namespace dayparts;

// ---- showing ----

bool TFormTSDayMenu::start() {
    try {
        set_ = readTTSSet(ctx_.programFolder);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    try {
        openTables();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    const std::string log = dataLog(ctx_.dataFolder);
    operatorName_ = passwordsOff(log) ? std::string() : operatorName(programLog_, log);
    windowColour_ = qd::ui::windowColourOf(programLog_);

    // What the settings fix for the whole life of the window.
    const bool hot = set_.routeFaresUsed();
    caption("TSD11")->setText(hot ? QStringLiteral("*출 발 지") : QStringLiteral("출 발 지"));
    caption("TSD11")->setHot(hot);
    caption("TSD21")->setText(hot ? QStringLiteral("*도 착 지") : QStringLiteral("도 착 지"));
    caption("TSD21")->setHot(hot);

    try {
        load();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    if (!form_.newOrder) opened_ = findLiveOrder(day_, form_.orderNumber);
    qd::ui::restoreWindowPosition(this, programLog_, kOrderWindowPlace, 210, 160, false);
    started_ = true;
    return true;
}

OrderDraft TFormTSDayMenu::draft() {
    readForm();
    OrderDraft d;
    d.form = form_;
    if (!form_.newOrder) d.opened = opened_;
    return d;
}

void TFormTSDayMenu::fillFromDraft(const OrderDraft& draft) {
    const OrderForm loaded = form_;
    form_ = draft.form;
    // What the load found now stands: a change whose order is gone is a new
    // order, a new customer has the number free now, the figures, the road
    // name box's stored state and the driver are today's.
    form_.newOrder = loaded.newOrder;
    form_.orderNumber = loaded.orderNumber;
    form_.newCustomer = loaded.newCustomer;
    if (form_.newCustomer) form_.customerNumber = loaded.customerNumber;
    form_.storedSLM80 = loaded.storedSLM80;
    form_.lastVisit = loaded.lastVisit;
    form_.count = loaded.count;
    form_.amount = loaded.amount;
    form_.points = loaded.points;
    form_.loadedDriver = loaded.loadedDriver;
    // The memo: the typed one only when it was changed in the window, else
    // the memo file as it is now.
    form_.memo = draft.form.memo != draft.form.loadedMemo ? draft.form.memo : loaded.memo;
    form_.loadedMemo = loaded.loadedMemo;
    if (!form_.newOrder && draft.opened) opened_ = draft.opened;
    showForm();
    showLook();
    showHistory();
}

void TFormTSDayMenu::closeWithoutQuestion() {
    closing_ = true;
    close();
}

void TFormTSDayMenu::openTables() {
    const std::string& data = ctx_.dataFolder;
    openTable(tbm_, TableId::Customers, data, false);
    tbm_.setOrder("SLM05");
    tbm_.goBottom();
    openTable(tsh_, TableId::OrderHistory, data, false);
    openTable(dra_, TableId::RouteFares, data, false);
    openTable(tbd_, TableId::Drivers, data, false);
    openTable(gifts_, TableId::Gifts, data, false);
    openDay(day_, data, false, form_.orderDate);
}

void TFormTSDayMenu::load(bool addCaller) {
    const OrderFormLoad r =
        loadOrderForm(form_, tbm_, day_, set_, ctx_.dataFolder, operatorName_);
    markedCaller_.clear();
    addedCaller_.clear();
    if (addCaller) addedCaller_ = addCallerNumber(form_.customer, form_.searchText);
    showForm();
    showLook();
    showHistory();
    if (r.customerMissing) qd::ui::databaseFailure(false, this);
    if (r.orderMissing) qd::ui::inform(QString::fromUtf8(kOrderMissingNotice), this);
    const OrderFormLook look = orderFormLook(form_, set_);
    focusField(look.focus, true);
}

void TFormTSDayMenu::showForm() {
    setText("SLM05", form_.customerNumber);
    for (const auto& [field, member] : customerTexts()) setText(field, form_.customer.*member);
    CheckBoxSLM80->setChecked(form_.roadName);
    setText("TBM03", form_.lastVisit);
    setText("TBM04", std::to_string(form_.count));
    setText("TBM05", std::to_string(form_.amount));
    setText("TBM11", std::to_string(form_.points));
    Memo1->setPlainText(q(form_.memo));
    for (const auto& [field, member] : orderTexts()) setText(field, form_.order.*member);
    for (const auto& [field, member] : orderNumbers())
        setText(field, std::to_string(form_.order.*member));
}

void TFormTSDayMenu::showLook() {
    const OrderFormLook look = orderFormLook(form_, set_);
    GroupBoxCustomer->setTitle(q(look.customerCaption));
    GroupBoxOrder->setTitle(q(look.orderCaption));
    qd::ui::paintWindowColour(
        this, look.newCustomerColour ? fromColourNumber(kNewCustomerColour) : windowColour_);

    TxEdit* number = edit("SLM05");
    number->setReadOnly(!look.customerNumberEditable);
    number->setFocusPolicy(look.customerNumberEditable ? Qt::StrongFocus : Qt::NoFocus);
    number->setColor(look.customerNumberEditable ? QColor(Qt::white) : kReadOnlyColour);

    for (QPushButton* b : {SpeedButtonImag, SpeedButtonMisu, SpeedButtonHist, SpeedButtonMemo})
        b->setEnabled(look.customerButtons);
    if (!ctx_.hooks.showPicture) SpeedButtonImag->setEnabled(false);
    if (!ctx_.hooks.showReceivables) SpeedButtonMisu->setEnabled(false);
    if (!ctx_.hooks.showHistory) SpeedButtonHist->setEnabled(false);
    SpeedButtonImag->setText(q(pictureCaption(ctx_.dataFolder, form_.customerNumber)));

    const QColor red(Qt::red), black(Qt::black);
    for (const char* f : {"SLM01", "SLM24", "SLM34", "SLM12"}) {
        QPalette p = caption(f)->palette();
        p.setColor(QPalette::WindowText, look.duplicateCaptionsRed ? red : black);
        caption(f)->setPalette(p);
    }

    caption("TSD38")->setText(q(look.extraFareCaption));
    caption("TSD38")->setHot(look.extraFareHot);

    for (const char* f : {"SLM31"}) {
        edit(f)->setVisible(look.postcodeVisible);
        caption(f)->setVisible(look.postcodeVisible);
    }

    const auto editable = [](TxEdit* e, bool on) {
        e->setReadOnly(!on);
        e->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
        e->setColor(on ? QColor(Qt::white) : kReadOnlyColour);
    };
    editable(edit("TSD12"), look.secondLinesEditable);
    editable(edit("TSD22"), look.secondLinesEditable);
    editable(edit("TSD13"), look.telephonesEditable);
    editable(edit("TSD23"), look.telephonesEditable);

    bool giftRed = false;
    try {
        giftRed = giftCaptionRed(gifts_, form_.points);
    } catch (const std::exception&) {
        giftRed = false;
    }
    {
        QPalette p = caption("TSD31")->palette();
        p.setColor(QPalette::WindowText, giftRed ? red : black);
        caption("TSD31")->setPalette(p);
        caption("TSD31")->setProperty("red", giftRed);
    }

    // The caller's number, and a number just added to the customer.
    for (const char* f : {"SLM34", "SLM35", "SLM36", "SLM27", "SLM28", "SLM37", "SLM12"}) {
        edit(f)->setColor(Qt::white);
        QPalette p = edit(f)->palette();
        p.setColor(QPalette::Text, Qt::black);
        edit(f)->setPalette(p);
    }
    markedCaller_ = look.callerMark;
    if (!markedCaller_.empty()) edit(markedCaller_)->setColor(fromColourNumber(kCallerMarkColour));
    if (!addedCaller_.empty()) {
        TxEdit* e = edit(addedCaller_);
        e->setColor(Qt::red);
        QPalette p = e->palette();
        p.setColor(QPalette::Text, Qt::white);
        e->setPalette(p);
    }
    LabelResult->setText(QString::fromUtf8(kRouteHint));
}

void TFormTSDayMenu::showHistory() {
    std::vector<HistoryRow> rows;
    if (!form_.newCustomer) rows = historyRows(tsh_, form_.customerNumber, set_.TSS_HisOn);
    history_->setRows(std::move(rows));
    if (history_->rowCount() > 0) ListBoxTSH->selectRow(0);
}

void TFormTSDayMenu::setText(const std::string& field, const std::string& value) {
    TxEdit* e = edit(field);
    if (!e) return;
    if (showsPhone(field)) {
        // The edit shows the phone as every window does; the form keeps the
        // field's own form as long as the operator leaves it as shown.
        storedPhones_[field] = value;
        e->setText(q(displayPhone(value)));
        return;
    }
    e->setText(q(value));
}

std::string TFormTSDayMenu::text(const std::string& field) const {
    const TxEdit* e = edit(field);
    if (!e) return {};
    const std::string t = s(e->text());
    if (showsPhone(field)) {
        auto it = storedPhones_.find(field);
        return phoneToStore(t, it == storedPhones_.end() ? std::string() : it->second);
    }
    if (e->pictureKind() == controls::PictureKind::Input) return controls::pictureValue(t);
    if (e->pictureKind() == controls::PictureKind::Numeric) return trim(t);
    return trimRight(t);
}

long long TFormTSDayMenu::number(const std::string& field) const {
    return numberFromText(text(field));
}

void TFormTSDayMenu::readForm() {
    form_.customerNumber = text("SLM05");
    for (const auto& [field, member] : customerTexts()) form_.customer.*member = text(field);
    form_.roadName = CheckBoxSLM80->isChecked();
    form_.memo = s(Memo1->toPlainText());
    for (const auto& [field, member] : orderTexts()) form_.order.*member = text(field);
    for (const auto& [field, member] : orderNumbers()) form_.order.*member = number(field);
}

const OrderForm& TFormTSDayMenu::form() {
    readForm();
    return form_;
}

void TFormTSDayMenu::focusField(const std::string& field, bool selectAll) {
    TxEdit* e = edit(field);
    if (!e) return;
    e->setFocus(Qt::OtherFocusReason);
    if (selectAll) e->selectAll();
}


// ---- saving ----

void TFormTSDayMenu::save() {
    readForm();
    // A save that already wrote a part goes on without asking again.
    if (!progress_.started() && looksUnfinished(form_.order) &&
        !qd::ui::ask(QString::fromUtf8(kUnfinishedQuestion), this))
        return;
    if (!plan_ || !progress_.started()) {
        plan_ = planSaveOrder(form_, set_);
        progress_ = {};
    }
    SaveTables tables;
    tables.dataFolder = ctx_.dataFolder;
    tables.customers = &tbm_;
    tables.history = &tsh_;
    tables.drivers = &tbd_;
    tables.routes = &dra_;
    SaveAnswers answers;
    SaveOutcome out;
    for (;;) {
        out = SaveOrder(*plan_, set_, tables, progress_, answers);
        if (out.status != SaveStatus::DriverChanged) break;
        if (!qd::ui::ask(q(out.message), this)) return;
        answers.acceptedDriver = out.storedDriver;
    }
    for (const std::string& n : out.notices) qd::ui::inform(q(n), this);

    switch (out.status) {
        case SaveStatus::Saved: {
            saved_ = true;
            const bool wasNew = plan_->newOrder;
            const QString number = q(progress_.orderNumber);
            emit orderSaved(number, wasNew, out.printLabel);
            if (ctx_.hooks.orderSaved)
                ctx_.hooks.orderSaved(progress_.orderNumber, wasNew, out.printLabel);
            close();
            return;
        }
        case SaveStatus::CallHasOrder:
            qd::ui::inform(q(out.message), this);
            form_.newOrder = false;
            form_.newCustomer = false;
            form_.orderNumber = out.existingOrder;
            form_.customerNumber = out.existingCustomer;
            progress_ = {};
            plan_.reset();
            try {
                load();
            } catch (const std::exception& e) {
                qd::ui::inform(q(e.what()), this);
            }
            return;
        default:
            qd::ui::inform(q(out.message), this);
            if (!progress_.started()) plan_.reset();
            return;
    }
}

}  // namespace qd::orders::ui
