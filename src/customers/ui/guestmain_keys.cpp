// The customer window's field aids (duplicate check, copy, date, class,
// address, road names) and its keys.
#include "customers/ui/guestmain.h"
#include "customers/ui/guestmain_parts.h"

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/guest_lists.h"
#include "customers/ui/extras.h"
#include "customers/ui/guest_grid.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace qd::customers::ui {

using namespace guestparts;

// ---- field aids ----

void TFormTSGuestMain::duplicateCheck(const std::string& field) {
    const std::string text = s(edit(field)->text());
    if (!duplicateCheckWanted(field, text)) return;
    int count = 0;
    {
        store::Table t;
        try {
            openTable(t, TableId::Customers, ctx_.dataFolder, false);
            count = static_cast<int>(duplicateCandidates(t, text).size());
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
            return;
        }
    }
    if (count == 0) return;
    TFormTSGuestDupe w(place(), text, this);
    if (w.exec() != QDialog::Accepted || w.chosenRecNo() <= 0) return;
    // The existing customer is shown and the new entry left.
    book_->cancel();
    book_->goRecord(w.chosenRecNo());
    setMode(GuestMode::View);
    display();
}

void TFormTSGuestMain::copyFrom(bool withName) {
    TFormTSGuestCopy w(place(), withName ? s(edit("SLM01")->text()) : std::string(), this);
    if (w.exec() != QDialog::Accepted) return;
    const Customer c = w.chosen();
    edit("SLM01")->setText(q(c.SLM01));
    edit("SLM02")->setText(q(c.SLM02));
    edit("SLM04")->setText(q(c.SLM04));
    edit("SLM31")->setText(q(c.SLM31));
    edit("SLM32")->setText(q(c.SLM32));
    edit("SLM33")->setText(q(c.SLM33));
    edit("TBM21")->setText(q(c.TBM21));
    edit("TBM22")->setText(q(c.TBM22));
    edit("TBM23")->setText(q(c.TBM23));
    edit("SLM24")->setFocus();
    edit("SLM24")->selectAll();
}

void TFormTSGuestMain::pickDate() {
    const std::optional<std::string> d = qd::ui::PickDate(this, s(edit("SLM07")->text()));
    if (d) edit("SLM07")->setText(q(*d));
}

void TFormTSGuestMain::pickClass() {
    if (!ctx_.hooks.pickClass) return;
    const std::optional<std::string> c = ctx_.hooks.pickClass(this);
    if (c) edit("SLM04")->setText(q(*c));
}

void TFormTSGuestMain::lookupAddress() {
    if (!ctx_.hooks.lookupAddress) return;
    GuestAddress a{s(edit("SLM31")->text()), s(edit("SLM32")->text()), s(edit("SLM33")->text()),
                   CheckBoxSLM80->isChecked()};
    if (!ctx_.hooks.lookupAddress(this, a)) return;
    edit("SLM31")->setText(q(a.postcode));
    edit("SLM32")->setText(q(a.line1));
    edit("SLM33")->setText(q(a.line2));
    CheckBoxSLM80->setChecked(a.road);
}

void TFormTSGuestMain::roadToggled(bool on) {
    if (!busy()) return;
    if (mode() == GuestMode::Edit && trim(shown_.SLM80) == "Y") {
        // The address kept at the last switch, or the stored one.
        edit("SLM31")->setText(q(on ? shown_.SLM31 : shown_.SLM81));
        edit("SLM32")->setText(q(on ? shown_.SLM32 : shown_.SLM82));
        edit("SLM33")->setText(q(on ? shown_.SLM33 : shown_.SLM83));
        return;
    }
    const std::string line1 = trim(s(edit("SLM32")->text()));
    if (on && !line1.empty() && ctx_.hooks.roadNameOf) {
        const auto road = ctx_.hooks.roadNameOf(line1 + " " + trim(s(edit("SLM33")->text())));
        if (road) {
            edit("SLM31")->setText(q(road->postcode));
            edit("SLM32")->setText(q(road->line1));
            edit("SLM33")->setText(q(road->line2));
            return;
        }
    }
    if (mode() == GuestMode::Edit) {
        edit("SLM31")->setText(q(shown_.SLM31));
        edit("SLM32")->setText(q(shown_.SLM32));
        edit("SLM33")->setText(q(shown_.SLM33));
    }
}

bool TFormTSGuestMain::eventFilter(QObject* watched, QEvent* event) {
    std::string field;
    for (const auto& [f, ed] : edits_)
        if (ed == watched) field = f;
    if (field.empty() || !busy()) return QWidget::eventFilter(watched, event);
    auto* ed = edit(field);
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (field == "TBM14" && passwordMasked_ && !ed->isReadOnly()) {
            const bool erase = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete;
            const bool typed = !k->text().isEmpty() && k->text().at(0).isPrint() &&
                               !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (erase || typed) {
                passwordMasked_ = false;  // the mask goes whole; a typed key lands in the empty box
                ed->clear();
                if (erase) return true;
            }
        }
        if (k->key() == Qt::Key_Minus && (k->modifiers() & Qt::AltModifier) && isLocation(field)) {
            ed->setText(q(trimRight(s(ed->text())) + "→"));
            return true;
        }
        if (enter) {
            if (mode() == GuestMode::New && (field == "SLM01" || field == "SLM34" ||
                                             field == "SLM35" || field == "SLM36" || field == "SLM12")) {
                if (isPhone(field)) ed->setText(q(displayPhone(s(ed->text()))));
                duplicateCheck(field);
                if (!busy()) return true;
            }
            if (field == "SLM07" && digitsOnly(s(ed->text())).empty()) {
                pickDate();
                return true;
            }
            if (field == "SLM04" && trim(s(ed->text())).empty() && ctx_.hooks.pickClass) {
                pickClass();
                return true;
            }
            if ((field == "SLM31" && trim(s(edit("SLM32")->text())).empty()) ||
                (field == "SLM32" && edit("SLM31")->isVisible() && ctx_.hooks.lookupAddress)) {
                if (ctx_.hooks.lookupAddress) {
                    lookupAddress();
                    return true;
                }
            }
        }
    } else if (event->type() == QEvent::FocusIn && field == "SLM12") {
        ed->setSelection(2, 12);
    } else if (event->type() == QEvent::FocusOut) {
        if (isPhone(field)) ed->setText(q(displayPhone(s(ed->text()))));
        if (field == "SLM05" && !ed->isReadOnly() && !trim(s(ed->text())).empty())
            ed->setText(q(customerKey(s(ed->text()))));
        if (field == "TBM13" || field == "TBM14") {
            const std::string text = s(ed->text());
            const std::string problem =
                field == "TBM13" ? webIdProblem(text) : webPasswordProblem(text);
            auto* why = static_cast<QFocusEvent*>(event);
            if (!problem.empty() && why->reason() != Qt::PopupFocusReason &&
                why->reason() != Qt::ActiveWindowFocusReason) {
                qd::ui::inform(q(problem), this);
                ed->setFocus();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTSGuestMain::keyPressEvent(QKeyEvent* event) {
    const bool entry = busy();
    if (entry) {
        if (event->key() == Qt::Key_F12) {
            save();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            cancelEntry();
            return;
        }
        if (event->key() == Qt::Key_M && (event->modifiers() & Qt::AltModifier)) {
            Memo->setFocus();
            QTextCursor c = Memo->textCursor();
            c.movePosition(settings_.memoAtTop ? QTextCursor::Start : QTextCursor::End);
            Memo->setTextCursor(c);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    auto press = [](QPushButton* b) {
        if (b->isEnabled()) b->click();
    };
    switch (event->key()) {
        case Qt::Key_F2: return press(BitBtnNew);
        case Qt::Key_F3: return press(BitBtnEdit);
        case Qt::Key_F4: return press(BitBtnDelete);
        case Qt::Key_F5: return press(BitBtnSeek);
        case Qt::Key_F6: return press(BitBtnSort);
        case Qt::Key_F7: return press(BitBtnAll);
        case Qt::Key_PageUp: return press(BitBtnPrior);
        case Qt::Key_PageDown: return press(BitBtnNext);
        case Qt::Key_Escape: close(); return;
        default: QWidget::keyPressEvent(event);
    }
}

void TFormTSGuestMain::closeEvent(QCloseEvent* event) {
    if (!leaveEntry()) {
        event->ignore();
        return;
    }
    stopped();
    QWidget::closeEvent(event);
}

}  // namespace qd::customers::ui
