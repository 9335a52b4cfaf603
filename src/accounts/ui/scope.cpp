#include "accounts/ui/scope.h"

#include "store/dates.h"
#include "store/folders.h"
#include "store/ui/enter_button.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

constexpr const char* kPlace = "TSScope01";

QString q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* dateEdit(QWidget* parent, const char* name, const std::string& text, int length) {
    auto* e = new QLineEdit(q(text), parent);
    e->setObjectName(name);
    e->setMaxLength(length);
    e->setFixedWidth(100);
    return e;
}

}  // namespace

TFormTSScope::TFormTSScope(std::string programFolder, QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)) {
    setObjectName("TFormTSScope");
    setWindowTitle(QStringLiteral(" 범위설정"));
    setModal(true);

    const std::string today = todayText();
    RadioDay = new QRadioButton(QStringLiteral("일  별"), this);
    RadioMonth = new QRadioButton(QStringLiteral("월  별"), this);
    RadioPeriod = new QRadioButton(QStringLiteral("기간별"), this);
    RadioDay->setObjectName("RadioDay");
    RadioMonth->setObjectName("RadioMonth");
    RadioPeriod->setObjectName("RadioPeriod");
    EditDay = dateEdit(this, "EditDay", today, 10);
    EditMonth = dateEdit(this, "EditMonth", today.substr(0, 7), 7);
    EditFrom = dateEdit(this, "EditFrom", today.substr(0, 8) + "01", 10);
    EditTo = dateEdit(this, "EditTo", today, 10);
    BitBtnOK = new QPushButton(QStringLiteral("설정[F12]"), this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    BitBtnCancel->setObjectName("BitBtnCancel");
    BitBtnOK->setAutoDefault(false);  // Enter in an edit moves on, never sets the range
    BitBtnCancel->setAutoDefault(false);
    // Enter moves from the last edit to "설정[F12]"; Enter there sets the range.
    qd::ui::pressOnEnter(BitBtnOK);
    RadioDay->setChecked(true);

    auto* grid = new QGridLayout;
    grid->addWidget(RadioDay, 0, 0);
    grid->addWidget(EditDay, 0, 1);
    grid->addWidget(RadioMonth, 1, 0);
    grid->addWidget(EditMonth, 1, 1);
    grid->addWidget(RadioPeriod, 2, 0);
    auto* period = new QHBoxLayout;
    period->addWidget(EditFrom);
    period->addWidget(EditTo);
    grid->addLayout(period, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QRadioButton* r : {RadioDay, RadioMonth, RadioPeriod})
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) showKind(); });
    for (QLineEdit* e : {EditDay, EditMonth, EditFrom, EditTo})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { next(e); });
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormTSScope::confirm);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(Qt::Key_F12, this, [this] { confirm(); });
    showKind();
}

TFormTSScope::~TFormTSScope() = default;

DateRange TFormTSScope::range() const {
    DateRange r;
    if (RadioMonth->isChecked()) {
        r.kind = DateRange::Month;
        r.from = EditMonth->text().toStdString();
    } else if (RadioPeriod->isChecked()) {
        r.kind = DateRange::Period;
        r.from = EditFrom->text().toStdString();
        r.to = EditTo->text().toStdString();
    } else {
        r.from = EditDay->text().toStdString();
    }
    return r;
}

void TFormTSScope::confirm() {
    const std::string error = rangeError(range());
    if (!error.empty()) {
        qd::ui::inform(q(error), this);
        return;
    }
    accept();
}

void TFormTSScope::showKind() {
    EditDay->setVisible(RadioDay->isChecked());
    EditMonth->setVisible(RadioMonth->isChecked());
    EditFrom->setVisible(RadioPeriod->isChecked());
    EditTo->setVisible(RadioPeriod->isChecked());
    QLineEdit* first = RadioDay->isChecked() ? EditDay : RadioMonth->isChecked() ? EditMonth : EditFrom;
    first->setFocus();
    first->selectAll();
}

void TFormTSScope::next(QLineEdit* from) {
    if (from == EditFrom) {
        EditTo->setFocus();
        EditTo->selectAll();
    } else {
        BitBtnOK->setFocus();
    }
}

void TFormTSScope::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    qd::ui::restoreWindowPosition(this, programLog(programFolder_), kPlace, 330, 360, false);
}

void TFormTSScope::done(int result) {
    qd::ui::saveWindowPosition(this, programLog(programFolder_), kPlace);
    QDialog::done(result);
}

std::optional<DateRange> askRange(const std::string& programFolder, QWidget* parent) {
    TFormTSScope w(programFolder, parent);
    if (w.exec() != QDialog::Accepted) return std::nullopt;
    return w.range();
}

}  // namespace qd::orders::ui
