// The order window's field actions: what Enter, leaving and the captions do
// in each field, routes and fares, the pick lists and the customer's extras.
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
#include "orders/fare_lookup.h"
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

// ---- field actions ----

bool TFormTSDayMenu::enterIn(const std::string& field) {
    // The Enter after an empty list's notice moves on instead of asking the
    // list again.
    if (std::exchange(noticedField_, std::string()) == field && !field.empty()) return false;
    readForm();
    const std::string t = text(field);
    if ((field == "SLM01" || field == "SLM24" || field == "SLM34" || field == "SLM35" ||
         field == "SLM36" || field == "SLM12") &&
        wantsDuplicateCheck(form_, set_, field, t)) {
        duplicateCheck(t);
        return form_.newCustomer ? false : true;
    }
    if (field == "SLM07" && t.empty()) {
        pickDate();
        return true;
    }
    if (field == "SLM04" && isBlank(t)) {
        pickCategory();
        return true;
    }
    if (field == "SLM31" && isBlank(form_.customer.SLM32) && ctx_.hooks.lookupPostcode) {
        lookupPostcode();
        return true;
    }
    if (field == "SLM32" && edit("SLM31")->isVisible() && ctx_.hooks.lookupAddress) {
        lookupAddress();
        return true;
    }
    if (field == "TSD40" && isBlank(t)) {
        pickOperator();
        return true;
    }
    if (field == "TSD31" && isBlank(t) && caption("TSD31")->property("red").toBool()) {
        pickGift();
        return true;
    }
    if (field == "TSD11" && set_.routeFaresUsed()) {
        pickOrigin(true);
        return true;
    }
    if (field == "TSD21" && set_.routeFaresUsed()) {
        pickDestination(true);
        return true;
    }
    if (field == "TSD22" && set_.TSS_3ndSave) {
        pickFamous(t);
        return true;
    }
    if (field == "TSD38" && isBlank(t) && caption("TSD38")->hot()) {
        pickExtraFare();
        return true;
    }
    if (field == "TSD42" && isBlank(t)) {
        pickItem();
        return true;
    }
    if (field == "TSD05") {
        pickDriver(t);
        return true;
    }
    return false;
}

void TFormTSDayMenu::entered(const std::string& field) {
    TxEdit* e = edit(field);
    if (!e || !e->hasFocus()) return;
    if (field == "SLM12") {
        e->setSelection(2, 12);
    } else if (field == "SLM33" || field == "TBM22") {
        if (e->text().startsWith(QLatin1Char('('))) e->setSelection(0, 1);
    }
}

void TFormTSDayMenu::left(const std::string& field) {
    TxEdit* e = edit(field);
    if (!e) return;
    if (showsPhone(field)) {
        const std::string stored = text(field);
        if (q(displayPhone(stored)) != e->text()) setText(field, stored);
        else storedPhones_[field] = stored;
    } else if (field == "SLM05") {
        const std::string t = trim(s(e->text()));
        if (!t.empty()) e->setText(q(customerKey(t)));
    } else if (field == "TSD36" || field == "TSD37") {
        readForm();
        updateDeliveryFare(form_);
        setText("TSD10", std::to_string(form_.order.TSD10));
    }
}

void TFormTSDayMenu::captionClicked(const std::string& field) {
    readForm();
    if (field == "SLM01" || field == "SLM24") {
        copyCustomer(text(field));
    } else if (field == "SLM07") {
        pickDate();
    } else if (field == "SLM04") {
        pickCategory();
    } else if (field == "TSD40") {
        pickOperator();
    } else if (field == "TSD31") {
        pickGift();
    } else if (field == "TSD11") {
        if (set_.routeFaresUsed()) pickOrigin(false);
    } else if (field == "TSD21") {
        if (set_.TSS_2ndAddr && set_.TSS_2ndUse && !set_.TSS_3ndSave) {
            setText("TSD21", trim(form_.customer.SLM32));
            setText("TSD22", trim(form_.customer.SLM33));
        } else if (set_.routeFaresUsed()) {
            pickDestination(false);
        }
    } else if (field == "TSD38") {
        if (caption("TSD38")->hot()) pickExtraFare();
    } else if (field == "TSD42") {
        pickItem();
    } else if (field == "TSD05") {
        pickDriver({});
    } else if (field == "TSD44") {
        pickReservation();
    }
}

// ---- routes and fares ----

void TFormTSDayMenu::lookupFare() {
    readForm();
    const FareLookup f = qd::lookupFare(dra_, set_, form_.order.TSD11, form_.order.TSD21,
                                        form_.order.TSD36, form_.order.TSD37);
    if (!f.looked) return;
    form_.order.TSD36 = f.baseFare;
    form_.order.TSD10 = f.delivery;
    setText("TSD36", std::to_string(f.baseFare));
    setText("TSD10", std::to_string(f.delivery));
    LabelResult->setText(q(f.caption));
}

void TFormTSDayMenu::pickOrigin(bool filtered) {
    readForm();
    TFormDRDayAutoFrom w(place(), filtered ? trim(form_.order.TSD11) : std::string(), this);
    if (w.tableEmpty()) {
        noticeEmptyList(QStringLiteral("구간요금"), "TSD11");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD11", w.chosen());
    try {
        if (!set_.TSS_BaseOk) lookupFare();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    focusField("TSD21");
}

void TFormTSDayMenu::pickDestination(bool filtered) {
    readForm();
    TFormDRDayAutoTo w(place(), trim(form_.order.TSD11),
                       filtered ? trim(form_.order.TSD21) : std::string(), this);
    if (w.tableEmpty()) {
        noticeEmptyList(QStringLiteral("구간요금"), "TSD21");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD21", w.chosen());
    try {
        if (!set_.TSS_BaseOk) lookupFare();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    focusField(edit("TSD22")->focusPolicy() == Qt::NoFocus ? "TSD36" : "TSD22");
}

void TFormTSDayMenu::pickFamous(const std::string& text) {
    TFormTSFamous w(place(), text, this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("유명한곳"), "TSD22");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 4) return;
    const auto& v = w.chosen();
    readForm();
    form_.order.TSD22 = v[0];
    form_.order.TSD21 = v[1];
    form_.order.TSD38 = v[2];
    form_.order.TSD37 = numberFromText(v[3]);
    try {
        const FareLookup f =
            qd::lookupFare(dra_, set_, form_.order.TSD11, form_.order.TSD21, form_.order.TSD36,
                           form_.order.TSD37, RouteWays::ForwardOnly);
        if (f.looked) {
            form_.order.TSD36 = f.baseFare;
            if (f.route.found) LabelResult->setText(q(f.caption));
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    updateDeliveryFare(form_);
    for (const char* f : {"TSD21", "TSD22", "TSD38"})
        for (const auto& [field, member] : orderTexts())
            if (std::string(field) == f) setText(f, form_.order.*member);
    setText("TSD37", std::to_string(form_.order.TSD37));
    setText("TSD36", std::to_string(form_.order.TSD36));
    setText("TSD10", std::to_string(form_.order.TSD10));
}

void TFormTSDayMenu::takeHistoryRow(int row) {
    const HistoryRow* r = history_->row(row);
    if (!r || r->recNo <= 0) return;
    readForm();
    try {
        tsh_.go(r->recNo);
        takeEarlierOrder(form_, tsh_, set_, ctx_.dataFolder);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    for (const char* f : {"TSD11", "TSD12", "TSD13", "TSD21", "TSD22", "TSD23", "TSD38"})
        for (const auto& [field, member] : orderTexts())
            if (std::string(field) == f) setText(f, form_.order.*member);
    for (const char* f : {"TSD36", "TSD37", "TSD10"})
        for (const auto& [field, member] : orderNumbers())
            if (std::string(field) == f) setText(f, std::to_string(form_.order.*member));
    focusField("TSD36", true);
}

// ---- pick lists ----

void TFormTSDayMenu::noticeEmptyList(const QString& list, const std::string& field) {
    qd::ui::inform(emptyListText(list), this);
    noticedField_ = field;
}

void TFormTSDayMenu::pickCategory() {
    TFormTSItem6 w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("고객분류"), "SLM04");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().empty()) return;
    setText("SLM04", w.chosen()[0]);
    focusField("SLM01");
}

void TFormTSDayMenu::pickItem() {
    TFormTSItem7 w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("배달품목"), "TSD42");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().empty()) return;
    setText("TSD42", w.chosen()[0]);
    focusField("TSD04");
}

void TFormTSDayMenu::pickExtraFare() {
    TFormTSACostSel w(place(), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("추가요금내역"), "TSD38");
        return;
    }
    if (w.exec() != QDialog::Accepted || w.chosen().size() < 2) return;
    readForm();
    form_.order.TSD38 = w.chosen()[0];
    form_.order.TSD37 = numberFromText(w.chosen()[1]);
    updateDeliveryFare(form_);
    setText("TSD38", form_.order.TSD38);
    setText("TSD37", std::to_string(form_.order.TSD37));
    setText("TSD10", std::to_string(form_.order.TSD10));
    focusField("TSD37");
}

void TFormTSDayMenu::pickDriver(const std::string& text) {
    std::optional<std::pair<std::string, std::string>> chosen;
    if (ctx_.hooks.pickDriver) {
        chosen = ctx_.hooks.pickDriver(this, text);
    } else {
        DriverListWindow w(place(), text, this);
        if (w.tableEmpty()) {
            noticeEmptyList(QStringLiteral("배달자"), "TSD05");
            return;
        }
        if (w.exec() == QDialog::Accepted && w.chosen().size() >= 2)
            chosen = std::make_pair(w.chosen()[0], w.chosen()[1]);
    }
    if (!chosen) return;
    setText("TSD05", trim(chosen->first));
    setText("TSD35", chosen->second);
    focusField("TSD35");
}

void TFormTSDayMenu::pickOperator() {
    // The office's operators: column ASM19 of the phrase table. An empty
    // list opens too: its "자료관리[F5]" is where the names are entered.
    bool usable = false;
    try {
        Table t;
        openTable(t, TableId::Phrases, ctx_.dataFolder, false);
        usable = t.fieldIndex("ASM19") >= 0;
    } catch (const std::exception&) {
        // told as a missing list
    }
    if (!usable) {
        noticeEmptyList(QStringLiteral("접수자"), "TSD40");
        return;
    }
    phrases::TxTable request;
    if (!phrases::ui::pickPhrase(this, {ctx_.programFolder, ctx_.dataFolder}, request, "ASM19")) return;
    setText("TSD40", request.chosen);
    focusField("TSD03");
}

void TFormTSDayMenu::pickGift() {
    readForm();
    TFormTSPointSel w(place(), form_.points, std::max<long long>(form_.order.TSD32, 1), this);
    if (w.tableMissing()) {
        noticeEmptyList(QStringLiteral("사은품"), "TSD31");
        return;
    }
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD31", w.giftName());
    setText("TSD32", std::to_string(w.quantity()));
    setText("TSD30", std::to_string(w.points()));
    focusField("TSD11");
}

void TFormTSDayMenu::pickReservation() {
    readForm();
    TFormTSDayMenuAlarm w(form_.order.TSD03, form_.order.TSD44, form_.order.TSD45, this);
    if (w.exec() != QDialog::Accepted) return;
    setText("TSD44", w.reservation());
    setText("TSD45", w.alarm());
}

void TFormTSDayMenu::pickDate() {
    const auto d = qd::ui::PickDate(this, text("SLM07"));
    if (!d) return;
    setText("SLM07", *d);
    focusField("SLM04");
}

void TFormTSDayMenu::copyCustomer(const std::string& text) {
    customers::ui::TFormTSGuestCopy w({ctx_.programFolder, ctx_.dataFolder}, text, this);
    if (w.exec() != QDialog::Accepted) return;
    const Customer v = w.chosen();
    setText("SLM24", v.SLM24);
    setText("SLM02", v.SLM02);
    setText("SLM04", v.SLM04);
    setText("SLM32", v.SLM32);
    setText("SLM33", v.SLM33);
    setText("TBM21", v.TBM21);
    setText("TBM22", v.TBM22);
    setText("TBM23", v.TBM23);
    if (set_.TSS_AutoAddr) setText("TSD11", v.SLM32);
}

void TFormTSDayMenu::duplicateCheck(const std::string& text) {
    customers::ui::TFormTSGuestDupe w({ctx_.programFolder, ctx_.dataFolder}, text, this);
    if (w.count() == 0) return;
    if (w.exec() != QDialog::Accepted || w.chosenNumber().empty()) return;
    form_.newOrder = true;
    form_.newCustomer = false;
    form_.customerNumber = w.chosenNumber();
    progress_ = {};
    plan_.reset();
    try {
        load(w.addCallerNumber());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

// ---- customer extras ----

void TFormTSDayMenu::roadNameToggled() {
    readForm();
    const bool ticked = CheckBoxSLM80->isChecked();
    Customer stored;
    if (!form_.newCustomer && findCustomer(tbm_, form_.customerNumber)) stored = loadCustomer(tbm_);
    switch (roadNameToggle(form_.newCustomer, form_.storedSLM80, ticked, form_.customer.SLM32)) {
        case RoadNameShow::Keep: break;
        case RoadNameShow::Convert:
            if (ctx_.hooks.roadNameOf) {
                if (auto a = ctx_.hooks.roadNameOf(trim(form_.customer.SLM32) + " " +
                                                   trim(form_.customer.SLM33))) {
                    setText("SLM31", a->postcode);
                    setText("SLM32", a->address);
                    setText("SLM33", a->second);
                }
            }
            break;
        case RoadNameShow::StoredCurrent:
            if (!form_.newCustomer) {
                setText("SLM31", stored.SLM31);
                setText("SLM32", stored.SLM32);
                setText("SLM33", stored.SLM33);
            }
            break;
        case RoadNameShow::StoredOther:
            setText("SLM31", stored.SLM81);
            setText("SLM32", stored.SLM82);
            setText("SLM33", stored.SLM83);
            break;
    }
    focusField("TSD40");
}

void TFormTSDayMenu::lookupPostcode() {
    readForm();
    AddressFields a{CheckBoxSLM80->isChecked(), form_.customer.SLM31, form_.customer.SLM32,
                    form_.customer.SLM33};
    if (!ctx_.hooks.lookupPostcode(this, a)) return;
    CheckBoxSLM80->setChecked(a.roadName);
    setText("SLM31", a.postcode);
    setText("SLM32", a.address);
    setText("SLM33", a.second);
    edit("SLM32")->setFocus();
    edit("SLM32")->end(false);
}

void TFormTSDayMenu::lookupAddress() {
    readForm();
    AddressFields a{CheckBoxSLM80->isChecked(), form_.customer.SLM31, form_.customer.SLM32,
                    form_.customer.SLM33};
    if (!ctx_.hooks.lookupAddress(this, a)) return;
    CheckBoxSLM80->setChecked(a.roadName);
    setText("SLM31", a.postcode);
    setText("SLM32", a.address);
    setText("SLM33", a.second);
    edit("SLM33")->setFocus();
    edit("SLM33")->setSelection(0, 1);
}

void TFormTSDayMenu::goToMemo() {
    Memo1->setFocus();
    QTextCursor c(Memo1->document());
    if (set_.TSS_GoMemo) {
        const QString first = Memo1->document()->firstBlock().text();
        if (!first.trimmed().isEmpty()) {
            c.movePosition(QTextCursor::Start);
            c.insertBlock();
        }
        c.movePosition(QTextCursor::Start);
    } else {
        const QString last = Memo1->document()->lastBlock().text();
        c.movePosition(QTextCursor::End);
        if (!last.trimmed().isEmpty()) c.insertBlock();
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfBlock);
    }
    Memo1->setTextCursor(c);
}

void TFormTSDayMenu::editMemo() {
    readForm();
    if (isBlank(form_.customerNumber)) return;
    try {
        const std::string path = memoPath(ctx_.dataFolder, form_.customerNumber);
        if (ctx_.hooks.editMemo) {
            ctx_.hooks.editMemo(this, path, Memo1->width(), Memo1->font().pointSize());
        } else {
            MemoEditWindow w(q(loadMemo(ctx_.dataFolder, form_.customerNumber)), 420, this);
            if (w.exec() != QDialog::Accepted) return;
            saveMemo(ctx_.dataFolder, form_.customerNumber, s(w.edit->toPlainText()));
        }
        // The file as it now stands is what this window loaded.
        form_.loadedMemo = loadMemo(ctx_.dataFolder, form_.customerNumber);
        Memo1->setPlainText(q(form_.loadedMemo));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
}

}  // namespace qd::orders::ui
