#include "accounts/ui/misuin.h"

#include "calendar/ui/calendar_window.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/enter_button.h"
#include "store/ui/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString money(long long v) { return q(trim(formatPicture(std::to_string(v), "9,999,999"))); }

}  // namespace

TFormTSMisuIn::TFormTSMisuIn(store::Table& tsh, std::string customerNumber,
                             const std::string& programFolder, std::string dataFolder,
                             QWidget* parent)
    : QDialog(parent), tsh_(tsh), number_(std::move(customerNumber)),
      dataFolder_(std::move(dataFolder)) {
    setObjectName("TFormTSMisuIn");
    setWindowTitle(QStringLiteral(" 입금처리"));
    setModal(true);

    recno_ = tsh_.eof() ? 0 : tsh_.recNo();
    LabelTSH04 = new QLabel(this);
    LabelTSH05 = new QLabel(this);
    LabelTSH07 = new QLabel(this);
    LabelTSH09 = new QLabel(this);
    LabelTSH04->setObjectName("LabelTSH04");
    LabelTSH05->setObjectName("LabelTSH05");
    LabelTSH07->setObjectName("LabelTSH07");
    LabelTSH09->setObjectName("LabelTSH09");
    LabelTSH07->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelTSH09->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelTSH09->setStyleSheet(QStringLiteral("color: red;"));
    EditTSH11 = new QLineEdit(this);
    EditTSH11->setObjectName("EditTSH11");
    EditTSH11->setMaxLength(10);
    BitBtnDate = new QPushButton(QStringLiteral("*입금일자"), this);
    BitBtnDate->setObjectName("BitBtnDate");
    BitBtnSave = new QPushButton(QStringLiteral("저장[F12]"), this);
    BitBtnSave->setObjectName("BitBtnSave");
    BitBtnClose = new QPushButton(QStringLiteral("취소[Esc]"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    for (QPushButton* b : {BitBtnDate, BitBtnSave, BitBtnClose}) b->setAutoDefault(false);
    // Enter in the date moves to "저장[F12]"; Enter there saves.
    qd::ui::pressOnEnter(BitBtnSave);

    if (recno_ > 0) {
        LabelTSH04->setText(q(tsh_.getTrimmed("TSH04")));
        LabelTSH05->setText(q(tsh_.getTrimmed("TSH05")));
        LabelTSH07->setText(money(tsh_.getInteger("TSH07")));
        LabelTSH09->setText(money(tsh_.getInteger("TSH09")));
        const std::string paid = trim(tsh_.getString("TSH11"));
        EditTSH11->setText(q(paid.empty() ? todayText() : paid));
    } else {
        BitBtnSave->setEnabled(false);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("배달일자"), LabelTSH04);
    form->addRow(QStringLiteral("배달자명"), LabelTSH05);
    form->addRow(QStringLiteral("배달운임"), LabelTSH07);
    form->addRow(QStringLiteral("미수금"), LabelTSH09);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(EditTSH11, 1);
    dateRow->addWidget(BitBtnDate);
    form->addRow(QStringLiteral("입금일자"), dateRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BitBtnDate, &QPushButton::clicked, this, [this] {
        if (auto d = qd::ui::PickDate(this, EditTSH11->text().toStdString())) EditTSH11->setText(q(*d));
    });
    connect(EditTSH11, &QLineEdit::returnPressed, this, [this] {
        if (BitBtnSave->isEnabled()) BitBtnSave->setFocus();
    });
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormTSMisuIn::save);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(Qt::Key_F12, this, [this] { if (BitBtnSave->isEnabled()) save(); });

    try {
        openTable(tbm_, TableId::Customers, dataFolder_, fullCommitOf(programFolder));
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        BitBtnSave->setEnabled(false);
    }
    EditTSH11->setFocus();
    EditTSH11->selectAll();
}

TFormTSMisuIn::~TFormTSMisuIn() = default;

void TFormTSMisuIn::save() {
    if (recno_ <= 0 || !tbm_.isOpen()) return;
    try {
        outcome_ = enterPayment(tsh_, recno_, tbm_, number_, EditTSH11->text().toStdString());
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return;
    }
    if (!outcome_.message.empty()) qd::ui::inform(q(outcome_.message), this);
    // Nothing written: the operator may try again from here.
    if (outcome_.status == PaymentStatus::BadDate ||
        (outcome_.status == PaymentStatus::Failed && !outcome_.dateWritten)) {
        EditTSH11->setFocus();
        EditTSH11->selectAll();
        return;
    }
    accept();
}

}  // namespace qd::orders::ui
