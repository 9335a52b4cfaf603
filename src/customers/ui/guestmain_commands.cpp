// The customer window's commands: browsing, new, change, save, cancel,
// delete, search, sort, the counters' correction and the password. The rules
// are customers/guest_book.h; these call it and show the outcome.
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

// ---- commands ----

void TFormTSGuestMain::next() {
    if (!book_ || busy()) return;
    book_->next();
    display();
}

void TFormTSGuestMain::prior() {
    if (!book_ || busy()) return;
    book_->prior();
    display();
}

void TFormTSGuestMain::newCustomer() {
    if (!book_ || busy() || !BitBtnNew->isEnabled()) return;
    GuestBook::NewEntry e;
    try {
        e = book_->beginNew(CheckBoxSLM39->isChecked());
    } catch (const std::exception& ex) {
        qd::ui::inform(q(ex.what()), this);
        return;
    }
    fill(e.customer);
    shown_.SLM05.clear();
    edit("TBM03")->setText(q(todayText()));
    Memo->clear();
    GridTSH->setRowCount(0);
    LabelSort->setText(QStringLiteral("LastNo") + q(e.lastNumber));
    setMode(GuestMode::New);
    edit("SLM05")->setFocus();
}

void TFormTSGuestMain::editCustomer() {
    if (!book_ || busy() || !BitBtnEdit->isEnabled()) return;
    try {
        if (!book_->beginEdit()) return;
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    // The entry starts from the record and memo as they are now: a save
    // writes only what is changed against them.
    fill(book_->editBase());
    Memo->setPlainText(q(book_->memoBase()));
    setMode(GuestMode::Edit);
    edit("SLM01")->setFocus();
}

bool TFormTSGuestMain::save() {
    if (!book_ || !busy()) return false;
    for (const char* f : {"TBM13", "TBM14"}) {
        const std::string text = s(edit(f)->text());
        const std::string problem =
            std::string(f) == "TBM13" ? webIdProblem(text) : webPasswordProblem(text);
        if (!problem.empty()) {
            qd::ui::inform(q(problem), this);
            edit(f)->setFocus();
            return false;
        }
    }
    Customer c = edited();
    try {
        GuestSaveOutcome out = book_->save(c, s(Memo->toPlainText()));
        if (out.result == GuestSaveResult::NumberTaken) {
            if (!qd::ui::ask(QStringLiteral("고객번호는\r중복되어서는 안됩니다.!\r\r새로운 고객번호를 "
                                            "자동으로 부여한 후\r저장하겠습니까 ?"),
                             this))
                return false;  // the window stays in 입력
            out = book_->save(c, s(Memo->toPlainText()), true);
        }
        // Another PC changed a field changed here too: the operator decides
        // which value stays, and the rest of the edit is saved.
        while (out.result == GuestSaveResult::Clash) {
            book_->settleClashes(qd::ui::ask(q(clashQuestion(out.clashes)), this));
            out = book_->save(c, s(Memo->toPlainText()));
        }
        if (!out.problems.empty()) {
            std::string text = "고객자료는 저장되었지만 다음을 처리하지 못했습니다.";
            for (const std::string& p : out.problems) text += "\r" + p;
            qd::ui::inform(q(text), this);
        }
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    setMode(GuestMode::View);
    display();
    return true;
}

void TFormTSGuestMain::cancelEntry(bool ask) {
    if (!book_ || !busy()) return;
    if (ask && !qd::ui::ask(QStringLiteral("확실히 저장을 취소하시겠습니까 ?\r\r\"예\"를 선택하면 "
                                           "저장이 취소됩니다"),
                            this))
        return;
    book_->cancel();
    setMode(GuestMode::View);
    display();
}

void TFormTSGuestMain::deleteCustomer() {
    if (!book_ || busy() || !BitBtnDelete->isEnabled()) return;
    if (!qd::ui::ask(QStringLiteral("확실히 삭제하겠습니까 ?\r\r삭제를 할 경우 고객신상과\r과거의 "
                                    "거래내역도 같이 삭제됩니다.\r"),
                     this))
        return;
    // A customer who still owes is kept unless a supervisor says otherwise.
    long long owed = 0;
    try {
        owed = book_->outstandingOfCurrent();
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (owed > 0) {
        if (!right(Right::Sup)) {
            qd::ui::inform(q(owingRefusal(owed)), this);
            return;
        }
        if (!qd::ui::ask(q(owingQuestion(owed)), this)) return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const DeleteReport report = book_->deleteCurrent(owed > 0);
        QApplication::restoreOverrideCursor();
        if (!report.complete()) qd::ui::inform(q(deleteReportText(report)), this);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        qd::ui::inform(q(e.what()), this);
    }
    display();
}

void TFormTSGuestMain::seek() {
    if (!book_ || busy()) return;
    TFormTSGuestSeek w(book_->customers(), programLog(ctx_.programFolder), this);
    if (w.exec() == QDialog::Accepted && w.chosenRecNo() > 0) book_->goRecord(w.chosenRecNo());
    display();
}

void TFormTSGuestMain::sort() {
    if (!book_ || busy()) return;
    const int keep = book_->recNo();
    TFormTSGuestSort w(book_->customers(), programLog(ctx_.programFolder), this);
    w.exec();
    book_->setSortOrder(w.order());
    if (keep > 0) book_->goRecord(keep);
    display();
}

void TFormTSGuestMain::allCustomers() {
    if (!book_ || busy()) return;
    GuestAllHooks hooks;
    hooks.showHistory = ctx_.hooks.showHistory;
    hooks.printCards = ctx_.hooks.printCards;
    TFormTSGuestAll w(*book_, place(), hooks, this);
    w.exec();
    display();
}

void TFormTSGuestMain::correctCounters() {
    if (!book_ || busy() || !BitBtnCorrect->isEnabled()) return;
    const Customer seen = shown_;
    QDialog d(this);
    d.setObjectName("TFormTSGuestCorrect");
    d.setWindowTitle(QStringLiteral(" 사용내역 보정"));
    auto* form = new QFormLayout(&d);
    form->addRow(new QLabel(QStringLiteral("고칠 값을 입력하면 그 차이만큼 보정됩니다.\n다른 PC에서 "
                                           "그 사이에 바뀐 값은 그대로 남습니다."),
                            &d));
    std::array<controls::TxEdit*, 4> eds{};
    const std::array<std::pair<const char*, long long>, 4> values{
        {{"TBM04", seen.TBM04}, {"TBM05", seen.TBM05}, {"TBM10", seen.TBM10}, {"TBM11", seen.TBM11}}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        eds[i] = new controls::TxEdit(&d);
        eds[i]->setObjectName(QStringLiteral("xEditNew%1").arg(QLatin1String(values[i].first)));
        eds[i]->setText(QString::number(values[i].second));
        const char* title = kCounters[i + 1].second;
        form->addRow(QString::fromUtf8(title), eds[i]);
    }
    auto* box = new QDialogButtonBox(&d);
    auto* ok = qd::ui::namedButton(&d, "BitBtnOK", QStringLiteral("보정[F12]"));
    auto* no = qd::ui::namedButton(&d, "BitBtnCancel", QStringLiteral("취소[Esc]"));
    box->addButton(ok, QDialogButtonBox::AcceptRole);
    box->addButton(no, QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    connect(no, &QPushButton::clicked, &d, &QDialog::reject);
    form->addRow(box);
    if (d.exec() != QDialog::Accepted) return;
    Customer typed = seen;
    auto number = [&](int i) {
        return numberFromText(digitsOnly(s(eds[static_cast<std::size_t>(i)]->text()), true));
    };
    typed.TBM04 = number(0);
    typed.TBM05 = number(1);
    typed.TBM10 = number(2);
    typed.TBM11 = number(3);
    try {
        std::string logMissing;
        book_->correct(counterDelta(seen, typed), &logMissing);
        if (!logMissing.empty()) qd::ui::inform(q(logMissing), this);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
    }
    display();
}

void TFormTSGuestMain::showPassword() {
    if (!right(Right::Sup)) return;
    passwordShown_ = !passwordShown_;
    auto* ed = edit("TBM14");
    if (passwordShown_ && passwordMasked_) {
        ed->setText(q(trim(shown_.TBM14)));
        passwordMasked_ = false;
    } else if (!passwordShown_ && !isBlank(shown_.TBM14) && s(ed->text()) == trim(shown_.TBM14)) {
        ed->setText(q(maskedPassword(shown_.TBM14)));  // untouched: masked again
        passwordMasked_ = true;
    }
    ed->setPasswordChar(passwordShown_ ? QChar() : QLatin1Char('*'));
    BitBtnShowPass->setText(passwordShown_ ? QStringLiteral("숨김") : QStringLiteral("보기"));
}

bool TFormTSGuestMain::leaveEntry() {
    if (!busy()) return true;
    int answer = 2;
    if (askLeaveEntry) {
        answer = askLeaveEntry(this);
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral(" 고객자료처리"),
                        QStringLiteral("입력(수정) 중인 고객자료가 있습니다.\n\n저장하고 "
                                       "이동하시겠습니까 ?"),
                        QMessageBox::NoButton, this);
        auto* saveB = box.addButton(QStringLiteral("저장 후 이동( &S )"), QMessageBox::AcceptRole);
        auto* dropB = box.addButton(QStringLiteral("저장 안함( &D )"), QMessageBox::DestructiveRole);
        auto* stayB = box.addButton(QStringLiteral("계속 입력( &C )"), QMessageBox::RejectRole);
        box.setDefaultButton(stayB);
        box.setEscapeButton(stayB);
        box.exec();
        answer = box.clickedButton() == saveB ? 0 : box.clickedButton() == dropB ? 1 : 2;
    }
    if (answer == 0) return save();
    if (answer == 1) {
        cancelEntry(false);
        return true;
    }
    return false;
}

bool TFormTSGuestMain::showCustomer(const std::string& customerNumber, QWidget* caller) {
    if (!start()) return false;
    if (!leaveEntry()) return false;
    caller_ = caller;
    if (!customerNumber.empty()) book_->goNumber(customerNumber);
    display();
    return true;
}

}  // namespace qd::customers::ui
