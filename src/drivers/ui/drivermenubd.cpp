#include "drivers/ui/drivermenubd.h"

#include "calendar/ui/calendar_window.h"
#include "controls/ui/txedit.h"
#include "orders/dispatch.h"
#include "orders/settings.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qd::drivers::ui {

namespace {

// A date box holds a date only once a digit was typed; else it is its mask.
bool hasDigit(const std::string& text) {
    for (char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

using controls::TxEdit;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

QColor tColor(long long bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

TxEdit* makeEdit(QWidget* parent, const char* name, const QString& format, int bytes,
                 bool readOnly) {
    auto* e = new TxEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (!format.isEmpty()) e->setTextFormat(format);
    if (bytes > 0) e->setMaxLength(bytes);
    e->setReadOnly(readOnly);
    if (readOnly) e->setColor(tColor(kUnusedBoxColour));
    return e;
}

QLabel* shown(QWidget* parent, const std::string& text) {
    auto* l = new QLabel(q(text), parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(220);
    return l;
}

}  // namespace

// ---- dispatch window ----

TFormTSDriverMenuBD::TFormTSDriverMenuBD(BoardDispatchForm form, std::string programFolder,
                                         QWidget* parent)
    : QDialog(parent), form_(std::move(form)), programFolder_(std::move(programFolder)) {
    setObjectName("TFormTSDriverMenuBD");
    setWindowTitle(QString::fromUtf8(kBoardDispatchCaption));
    programLog_ = qd::programLog(programFolder_);
    settings_ = readBoardDispatchSettings(programFolder_);

    auto* main = new QVBoxLayout(this);
    auto* order = new QGroupBox(this);
    auto* og = new QGridLayout(order);
    og->addWidget(new QLabel(QStringLiteral("고객명(상호)"), order), 0, 0);
    og->addWidget(shown(order, form_.customer), 0, 1);
    og->addWidget(new QLabel(QStringLiteral("부 서 명"), order), 1, 0);
    og->addWidget(shown(order, form_.department), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("출 발 지"), order), 2, 0);
    og->addWidget(shown(order, form_.origin), 2, 1);
    og->addWidget(shown(order, form_.origin2), 3, 1);
    og->addWidget(new QLabel(QStringLiteral("도 착 지"), order), 4, 0);
    og->addWidget(shown(order, form_.destination), 4, 1);
    og->addWidget(shown(order, form_.destination2), 5, 1);
    og->setColumnStretch(1, 1);
    main->addWidget(order);

    auto* boxes = new QGroupBox(this);
    auto* bg = new QGridLayout(boxes);
    EditTBD01 = makeEdit(boxes, "EditTBD01", {}, 10, true);
    EditTBD03 = makeEdit(boxes, "EditTBD03", QStringLiteral("###-##########"), 0, true);
    EditTSD08 = makeEdit(boxes, "EditTSD08", QStringLiteral("999,999"), 0, false);
    EditTSD09 = makeEdit(boxes, "EditTSD09", QStringLiteral("9999.99.99"), 10, false);
    EditTSD10 = makeEdit(boxes, "EditTSD10", QStringLiteral("99,999,999"), 0, true);
    EditTSD46 = makeEdit(boxes, "EditTSD46", {}, 34, false);
    EditTSD46->setImeMode(TxEdit::ImeMode::Hangul);
    EditTBD01->setMinimumWidth(100);
    EditTBD03->setMinimumWidth(140);
    EditTSD08->setMinimumWidth(100);
    EditTSD09->setMinimumWidth(100);
    EditTSD10->setMinimumWidth(100);
    SpeedButtonDate = new QPushButton(QStringLiteral(" *지급일자"), boxes);
    SpeedButtonDate->setObjectName("SpeedButtonDate");
    SpeedButtonDate->setFlat(true);
    SpeedButtonDate->setCursor(Qt::PointingHandCursor);
    SpeedButtonDate->setAutoDefault(false);
    SpeedButtonDate->setFocusPolicy(Qt::NoFocus);
    bg->addWidget(new QLabel(QStringLiteral("배달자명"), boxes), 0, 0);
    bg->addWidget(EditTBD01, 0, 1);
    bg->addWidget(new QLabel(QStringLiteral("휴대폰"), boxes), 0, 2);
    bg->addWidget(EditTBD03, 0, 3);
    bg->addWidget(new QLabel(QStringLiteral("  배달수당"), boxes), 1, 0);
    bg->addWidget(EditTSD08, 1, 1);
    bg->addWidget(SpeedButtonDate, 1, 2);
    bg->addWidget(EditTSD09, 1, 3);
    bg->addWidget(new QLabel(QStringLiteral(" 배달운임"), boxes), 2, 0);
    bg->addWidget(EditTSD10, 2, 1);
    bg->addWidget(new QLabel(QStringLiteral("배차메모"), boxes), 3, 0);
    bg->addWidget(EditTSD46, 3, 1, 1, 3);
    main->addWidget(boxes);

    auto* send = new QGroupBox(QStringLiteral("전송처리"), this);
    auto* sl = new QHBoxLayout(send);
    RadioConfirm = new QRadioButton(QStringLiteral("확인배차"), send);
    RadioText = new QRadioButton(QStringLiteral("문자전송"), send);
    RadioLabel = new QRadioButton(QStringLiteral("라벨전송"), send);
    for (QRadioButton* r : {RadioConfirm, RadioText, RadioLabel}) sl->addWidget(r);
    main->addWidget(send);

    auto* buttons = new QHBoxLayout;
    BitBtnSet = new QPushButton(QStringLiteral("환경설정"), this);
    BitBtnSave = new QPushButton(QStringLiteral("저장[F12]"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    buttons->addWidget(BitBtnSet);
    buttons->addStretch();
    for (QPushButton* b : {BitBtnSet, BitBtnSave, BitBtnCancel}) {
        b->setAutoDefault(false);
        if (b != BitBtnSet) buttons->addWidget(b);
    }
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    EditTBD01->setText(q(form_.driver));
    EditTBD03->setText(q(displayPhone(form_.mobile)));
    EditTSD08->setText(QString::number(form_.allowance));
    EditTSD09->setText(q(form_.payDate));
    EditTSD10->setText(QString::number(form_.fare));
    EditTSD46->setText(q(form_.memo));
    (form_.sendMode == "2" ? RadioText : form_.sendMode == "3" ? RadioLabel : RadioConfirm)
        ->setChecked(true);
    applySettings();

    EditTSD09->installEventFilter(this);
    connect(SpeedButtonDate, &QPushButton::clicked, this, [this] { pickPayDate(); });
    connect(BitBtnSet, &QPushButton::clicked, this, [this] { editSettings(); });
    connect(BitBtnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormTSDriverMenuBD::~TFormTSDriverMenuBD() = default;

void TFormTSDriverMenuBD::applySettings() {
    const bool locked = settings_.noAllowance;
    for (TxEdit* e : {EditTSD08, EditTSD09}) {
        e->setReadOnly(locked);
        e->setColor(locked ? tColor(kUnusedBoxColour) : QColor(Qt::white));
    }
    SpeedButtonDate->setEnabled(!locked);
}

BoardDispatchForm TFormTSDriverMenuBD::form() const {
    BoardDispatchForm f = form_;
    f.allowance = numberFromText(s(EditTSD08->text()));
    const std::string date = trim(s(EditTSD09->text()));
    f.payDate = hasDigit(date) ? date : std::string();  // the bare mask is no date
    f.mobile = trim(form_.mobile);
    f.memo = trim(s(EditTSD46->text()));
    f.sendMode = std::string(1, RadioText->isChecked() ? '2' : RadioLabel->isChecked() ? '3' : '1');
    return f;
}

void TFormTSDriverMenuBD::editSettings() {
    TFormTSDriverMenuBDSet set(programFolder_, this);
    if (set.exec() != QDialog::Accepted) return;
    settings_ = readBoardDispatchSettings(programFolder_);
    applySettings();
    BoardDispatchForm f = form();
    applyAllowanceDefaults(f, settings_, readLastAllowance(programLog_));
    EditTSD08->setText(QString::number(f.allowance));
}

void TFormTSDriverMenuBD::pickPayDate() {
    if (EditTSD09->isReadOnly()) return;
    if (auto d = qd::ui::PickDate(this, s(EditTSD09->text()))) EditTSD09->setText(q(*d));
}

void TFormTSDriverMenuBD::accept() {
    // Checked where it is typed: a date no correction of the order would take.
    if (!EditTSD09->isReadOnly() && !isAllowancePayDate(form().payDate)) {
        qd::ui::inform(QString::fromUtf8(kBadPayDateMessage), this);
        EditTSD09->setFocus();
        EditTSD09->selectAll();
        return;
    }
    QDialog::accept();
}

void TFormTSDriverMenuBD::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F12: accept(); return;
        case Qt::Key_Escape: reject(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: return;  // the edits move on by themselves
        default: QDialog::keyPressEvent(event);
    }
}

bool TFormTSDriverMenuBD::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditTSD09 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !hasDigit(s(EditTSD09->text())) && !EditTSD09->isReadOnly()) {
            pickPayDate();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSDriverMenuBD::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, kBoardDispatchPlace, 330, 310, false);
    TxEdit* first = settings_.noAllowance ? EditTSD46 : EditTSD08;
    first->setFocus();
    first->selectAll();
}

void TFormTSDriverMenuBD::done(int result) {
    try {
        writeLastAllowance(programLog_, trim(s(EditTSD08->text())));
    } catch (const std::exception&) {
        // The remembered allowance is a convenience; the dispatch goes on.
    }
    qd::ui::saveWindowPosition(this, programLog_, kBoardDispatchPlace);
    QDialog::done(result);
}

// ---- settings window ----

TFormTSDriverMenuBDSet::TFormTSDriverMenuBDSet(std::string programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)) {
    setObjectName("TFormTSDriverMenuBDSet");
    setWindowTitle(QString::fromUtf8(kBoardDispatchSetCaption));
    programLog_ = qd::programLog(programFolder_);
    const BoardDispatchSettings s = readBoardDispatchSettings(programFolder_);
    const std::string percent = [&] {
        try {
            return trim(ini::readValue(ttsSetPath(programFolder_), kBoardDispatchSection,
                                       "VAL10", "0"));
        } catch (const std::exception&) {
            return std::string("0");
        }
    }();

    auto* main = new QVBoxLayout(this);
    CheckBoxNoAllowance =
        new QCheckBox(QStringLiteral("1. 배달수당, 지급일자 항목을 사용하지 않습니다."), this);
    CheckBoxLast = new QCheckBox(
        QStringLiteral("2. 마지막에 입력한 배달수당이 다음 처리화면에서도 나타나게 합니다."), this);
    CheckBoxPercent = new QCheckBox(QStringLiteral("3. 배달수당을 배달운임의"), this);
    EditPercent = new TxEdit(this);
    EditPercent->setObjectName("EditPercent");
    EditPercent->setMaxLength(3);
    EditPercent->setFixedWidth(50);
    EditPercent->setText(q(percent));
    CheckBoxNoAllowance->setChecked(s.noAllowance);
    CheckBoxLast->setChecked(s.lastAllowance);
    CheckBoxPercent->setChecked(s.percentOfFare);
    main->addWidget(CheckBoxNoAllowance);
    main->addWidget(CheckBoxLast);
    auto* row = new QHBoxLayout;
    row->addWidget(CheckBoxPercent);
    row->addWidget(EditPercent);
    row->addWidget(
        new QLabel(QStringLiteral("%로 지정합니다.  이 옵션을 선택하면 2번은 무시됩니다"), this));
    row->addStretch();
    main->addLayout(row);

    auto* buttons = new QHBoxLayout;
    BitBtnSave = new QPushButton(QStringLiteral("저장[F12]"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    buttons->addStretch();
    for (QPushButton* b : {BitBtnSave, BitBtnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTSDriverMenuBDSet::save() {
    BoardDispatchSettings s;
    s.noAllowance = CheckBoxNoAllowance->isChecked();
    s.lastAllowance = CheckBoxLast->isChecked();
    s.percentOfFare = CheckBoxPercent->isChecked();
    try {
        writeBoardDispatchSettings(programFolder_, s, trim(EditPercent->text().toStdString()));
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), this);
        return;
    }
    accept();
}

void TFormTSDriverMenuBDSet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F12: save(); return;
        case Qt::Key_Escape: reject(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter: return;
        default: QDialog::keyPressEvent(event);
    }
}

void TFormTSDriverMenuBDSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    qd::ui::applyWindowColour(this, programLog_);
    qd::ui::restoreWindowPosition(this, programLog_, kBoardDispatchSetPlace, 140, 300, false);
}

void TFormTSDriverMenuBDSet::done(int result) {
    qd::ui::saveWindowPosition(this, programLog_, kBoardDispatchSetPlace);
    QDialog::done(result);
}

}  // namespace qd::drivers::ui
