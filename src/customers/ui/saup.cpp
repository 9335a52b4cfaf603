/*
 * Edits one customer's business registration and cash-receipt details in a dialog. start() checks
 * the customer, opens the registration table and fills the fields. They come from the stored
 * record, or from a new one built from the customer's name, addresses and contacts, and the group
 * title says which. save() writes what entered() gathers from the fields under the customer's
 * number, and closes the dialog only when that write succeeds. Leaving either number field
 * refreshes its red warning, and leaving the mobile field reformats it. done() stores the window
 * position and closes the table for accept and reject alike.
 */
#include "customers/ui/saup.h"

#include "controls/ui/txedit.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::customers::ui {
namespace {

// q converts as is, while s passes the text through trim, so every value entered() hands to save()
// has its surrounding blanks removed.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return trim(q.toStdString()); }

}  // namespace

// place_ is initialised before the body runs, so programLog_ can be derived from its program
// folder; start() and done() both use that log for the window colour and position.
TFormSLSaup::TFormSLSaup(const ExtrasPlace& place, const CustomerBrief& customer, QWidget* parent)
    : QDialog(parent), place_(resolvedPlace(place)), customer_(customer) {
    programLog_ = programLog(place_.programFolder);
    setWindowTitle(QStringLiteral(" 사업자등록증"));
    setObjectName(QStringLiteral("TFormSLSaup"));
    auto* lay = new QVBoxLayout(this);
    GroupBoxData = new QGroupBox(this);
    GroupBoxData->setObjectName(QStringLiteral("GroupBoxData"));
    auto* g = new QGridLayout(GroupBoxData);
    int row = 0;
    // bytes > 0 limits the length; 0 gives the field the 999-99-99999 pattern instead, which only
    // the two number fields ask for. Each call fills the next grid row, with an optional widget in
    // the third column.
    auto edit = [&](const char* name, const QString& caption, int bytes, QWidget* beside = nullptr) {
        auto* e = new controls::TxEdit(GroupBoxData);
        e->setObjectName(QString::fromLatin1(name));
        if (bytes > 0) e->setMaxLength(bytes);
        else e->setTextFormat(QStringLiteral("999-99-99999"));
        g->addWidget(new QLabel(caption, GroupBoxData), row, 0);
        g->addWidget(e, row, 1);
        if (beside) g->addWidget(beside, row, 2);
        ++row;
        return e;
    };
    // Both warnings start hidden; only checkNumber shows them, and only with these fixed captions,
    // never the warning text itself.
    LabelError12 = new QLabel(QStringLiteral("사업자번호 오류"), GroupBoxData);
    LabelError34 = new QLabel(QStringLiteral("종사업장번호 오류"), GroupBoxData);
    for (auto* l : {LabelError12, LabelError34}) {
        l->setStyleSheet(QStringLiteral("color: red;"));
        l->hide();
    }
    LabelError12->setObjectName(QStringLiteral("LabelError12"));
    LabelError34->setObjectName(QStringLiteral("LabelError34"));
    xEditASDOC12 = edit("xEditASDOC12", QStringLiteral("등록번호"), 0, LabelError12);
    xEditASDOC34 = edit("xEditASDOC34", QStringLiteral("종사업장번호"), 0, LabelError34);
    xEditASDOC03 = edit("xEditASDOC03", QStringLiteral("상    호"), 32);
    xEditASDOC04 = edit("xEditASDOC04", QStringLiteral("대표자명"), 16);
    xEditASDOC05 = edit("xEditASDOC05", QStringLiteral("주    소"), 50);
    // This field has no caption, so it sits in the row under 주소 with an empty label.
    xEditASDOC06 = edit("xEditASDOC06", QString(), 50);
    xEditASDOC07 = edit("xEditASDOC07", QStringLiteral("업    태"), 32);
    xEditASDOC09 = edit("xEditASDOC09", QStringLiteral("종    목"), 32);
    xEditASDOC24 = edit("xEditASDOC24", QStringLiteral("담당자명"), 30);
    xEditASDOC25 = edit("xEditASDOC25", QStringLiteral("휴 대 폰"), 20);
    xEditASDOC26 = edit("xEditASDOC26", QStringLiteral("이 메 일"), 40);
    g->setColumnStretch(1, 1);
    lay->addWidget(GroupBoxData);

    GroupBoxCash = new QGroupBox(QStringLiteral(" 현금영수증 "), this);
    GroupBoxCash->setObjectName(QStringLiteral("GroupBoxCash"));
    auto* c = new QGridLayout(GroupBoxCash);
    ComboBoxASDOC31 = new QComboBox(GroupBoxCash);
    ComboBoxASDOC31->setObjectName(QStringLiteral("ComboBoxASDOC31"));
    ComboBoxASDOC31->addItems({QStringLiteral("개인"), QStringLiteral("사업")});
    // The filter lets Enter in this combo move focus to xEditASDOC32 (see eventFilter).
    ComboBoxASDOC31->installEventFilter(this);
    xEditASDOC32 = new controls::TxEdit(GroupBoxCash);
    xEditASDOC32->setObjectName(QStringLiteral("xEditASDOC32"));
    xEditASDOC32->setMaxLength(20);
    c->addWidget(new QLabel(QStringLiteral("발행구분"), GroupBoxCash), 0, 0);
    c->addWidget(ComboBoxASDOC31, 0, 1);
    c->addWidget(new QLabel(QStringLiteral("신분확인"), GroupBoxCash), 1, 0);
    c->addWidget(xEditASDOC32, 1, 1);
    c->setColumnStretch(1, 1);
    lay->addWidget(GroupBoxCash);
    lay->addStretch(1);

    addSaveCancelRow(this, lay, BitBtnSave, BitBtnCancel);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormSLSaup::save);
    // These three fields get the focus-out handling in eventFilter.
    for (auto* e : {xEditASDOC12, xEditASDOC34, xEditASDOC25}) e->installEventFilter(this);
    resize(460, 460);
}

TFormSLSaup::~TFormSLSaup() = default;

bool TFormSLSaup::start() {
    // The customer is checked first, so a failed check opens no table and fills no field.
    if (!customerReady(this, customer_)) return false;
    std::optional<BusinessReg> r;
    try {
        openBusinessRegs(asdoc_, place_.dataFolder, true, false);
        r = loadBusinessReg(asdoc_, customer_.number);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    GroupBoxData->setTitle(r ? QStringLiteral(" 사업자정보 ( 수정 ) ")
                             : QStringLiteral(" 사업자정보 ( 신규 ) "));
    // With no stored record, the fields are filled from newBusinessReg; nothing reaches the table
    // until save().
    showReg(r ? *r
           : newBusinessReg(customer_.name, customer_.address1, customer_.address2,
                            customer_.contact, customer_.mobile, customer_.email));
    qd::ui::applyWindowColour(this, programLog_);
    // Restores from the same "SLSaup" key that done() saves under.
    qd::ui::restoreWindowPosition(this, programLog_, "SLSaup", 260, 300, false);
    return true;
}

void TFormSLSaup::showReg(const BusinessReg& r) {
    xEditASDOC12->setText(q(r.ASDOC12));
    xEditASDOC34->setText(q(r.ASDOC34));
    xEditASDOC03->setText(q(r.ASDOC03));
    xEditASDOC04->setText(q(r.ASDOC04));
    xEditASDOC05->setText(q(r.ASDOC05));
    xEditASDOC06->setText(q(r.ASDOC06));
    xEditASDOC07->setText(q(r.ASDOC07));
    xEditASDOC09->setText(q(r.ASDOC09));
    xEditASDOC24->setText(q(r.ASDOC24));
    xEditASDOC25->setText(q(r.ASDOC25));
    xEditASDOC26->setText(q(r.ASDOC26));
    xEditASDOC32->setText(q(r.ASDOC32));
    // Only the exact text "사업" selects the second item; any other stored value, blank included,
    // shows 개인, which entered() would then save as 개인.
    ComboBoxASDOC31->setCurrentIndex(r.ASDOC31 == "사업" ? 1 : 0);
    // Both warnings are refreshed from the loaded numbers, so no label keeps a state from earlier
    // input.
    checkNumber(false);
    checkNumber(true);
}

BusinessReg TFormSLSaup::entered() const {
    BusinessReg r;
    r.ASDOC12 = s(xEditASDOC12->text());
    r.ASDOC34 = s(xEditASDOC34->text());
    r.ASDOC03 = s(xEditASDOC03->text());
    r.ASDOC04 = s(xEditASDOC04->text());
    r.ASDOC05 = s(xEditASDOC05->text());
    r.ASDOC06 = s(xEditASDOC06->text());
    r.ASDOC07 = s(xEditASDOC07->text());
    r.ASDOC09 = s(xEditASDOC09->text());
    r.ASDOC24 = s(xEditASDOC24->text());
    r.ASDOC25 = s(xEditASDOC25->text());
    r.ASDOC26 = s(xEditASDOC26->text());
    r.ASDOC31 = s(ComboBoxASDOC31->currentText());
    r.ASDOC32 = s(xEditASDOC32->text());
    return r;
}

void TFormSLSaup::checkNumber(bool branch) {
    auto* e = branch ? xEditASDOC34 : xEditASDOC12;
    auto* l = branch ? LabelError34 : LabelError12;
    // The label is shown whenever businessNumberWarning returns non-empty text. The field text is
    // passed untrimmed, unlike in entered().
    l->setVisible(!businessNumberWarning(e->text().toStdString(), branch).empty());
}

void TFormSLSaup::save() {
    try {
        // On an exception the dialog stays open with what was typed; only a successful write
        // reaches accept().
        saveBusinessReg(asdoc_, customer_.number, entered());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    accept();
}

bool TFormSLSaup::eventFilter(QObject* watched, QEvent* event) {
    // Focus-out is handled for every watched object and then still passed on to
    // QDialog::eventFilter.
    if (event->type() == QEvent::FocusOut) {
        if (watched == xEditASDOC12) checkNumber(false);
        if (watched == xEditASDOC34) checkNumber(true);
        // The typed number is trimmed, run through formatPhone and written back into the field.
        if (watched == xEditASDOC25) xEditASDOC25->setText(q(formatPhone(s(xEditASDOC25->text()))));
    }
    // Enter in the combo is consumed here (returns true), so it only moves focus.
    if (watched == ComboBoxASDOC31 && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            xEditASDOC32->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSLSaup::keyPressEvent(QKeyEvent* event) {
    // F12 saves. Return and Enter are dropped before QDialog's handling, so they never press a
    // default button. Escape still reaches QDialog and rejects.
    if (event->key() == Qt::Key_F12) return save();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

void TFormSLSaup::done(int r) {
    // The position is saved before the table is closed and the base class finishes, on every way
    // the dialog ends.
    qd::ui::saveWindowPosition(this, programLog_, "SLSaup");
    asdoc_.close();
    QDialog::done(r);
}

}  // namespace qd::customers::ui
