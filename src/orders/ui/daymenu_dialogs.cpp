#include "orders/ui/daymenu_dialogs.h"

#include "controls/ui/txedit.h"
#include "orders/order_form.h"
#include "lists/ui/listedit.h"
#include "store/ui/buttons.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::orders::ui {

namespace {

// "확인[F12]" and "취소[Esc]" at the right of a row, each at least width wide.
QHBoxLayout* okCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel, int width) {
    ok = new QPushButton(QStringLiteral("확인[F12]"), dialog);
    ok->setObjectName("BitBtnOK");
    cancel = new QPushButton(QStringLiteral("취소[Esc]"), dialog);
    cancel->setObjectName("BitBtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(width);
        buttons->addWidget(b);
    }
    return buttons;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
QString amount(long long n) { return q(trim(formatPicture(std::to_string(n), "9,999,999"))); }

// The value of a time edit: "" when nothing is typed.
std::string timeOf(const controls::TxEdit* e) {
    const std::string t = trim(e->text().toStdString());
    return t == ":" ? std::string() : t;
}

}  // namespace

// ---- gifts ----

TFormTSPointSel::TFormTSPointSel(const PickPlace& place, long long customerPoints,
                                 long long quantity, QWidget* parent)
    : QDialog(parent), place_(place), customerPoints_(customerPoints) {
    setWindowTitle(QStringLiteral(" 사은품선택"));
    model_ = new PickListModel({{"NAME", QStringLiteral("사은품"), 220},
                                {"POINT", QStringLiteral("포인트"), 80,
                                 Qt::AlignRight | Qt::AlignVCenter}},
                               this);
    GridPoint = new QTableView(this);
    GridPoint->setObjectName("GridPoint");
    GridPoint->setModel(model_);
    GridPoint->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPoint->setSelectionMode(QAbstractItemView::SingleSelection);
    GridPoint->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPoint->verticalHeader()->setVisible(false);
    GridPoint->verticalHeader()->setDefaultSectionSize(20);
    GridPoint->horizontalHeader()->setStretchLastSection(true);
    GridPoint->setColumnWidth(0, 220);
    GridPoint->setFixedSize(330, 220);

    LabelCustomerPoints = new QLabel(amount(customerPoints_), this);
    LabelCustomerPoints->setObjectName("LabelCustomerPoints");
    SpinEditCount = new QSpinBox(this);
    SpinEditCount->setObjectName("SpinEditCount");
    SpinEditCount->setRange(1, 999);
    SpinEditCount->setValue(static_cast<int>(std::clamp<long long>(quantity, 1, 999)));
    LabelNeeded = new QLabel(this);
    LabelNeeded->setObjectName("LabelNeeded");
    LabelResult = new QLabel(this);
    LabelResult->setObjectName("LabelResult");
    LabelResult->setAlignment(Qt::AlignCenter);
    LabelResult->setMinimumWidth(120);

    auto* figures = new QGridLayout;
    figures->addWidget(new QLabel(QStringLiteral("고객 포인트"), this), 0, 0);
    figures->addWidget(LabelCustomerPoints, 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("수    량"), this), 1, 0);
    figures->addWidget(SpinEditCount, 1, 1);
    figures->addWidget(new QLabel(QStringLiteral("필요 포인트"), this), 2, 0);
    figures->addWidget(LabelNeeded, 2, 1);
    figures->addWidget(LabelResult, 3, 0, 1, 2);

    auto* buttons = okCancelRow(this, BitBtnOK, BitBtnCancel, 100);
    BitBtnEdit = qd::ui::namedButton(this, "BitBtnEdit", QStringLiteral("목록편집[F2]"));
    BitBtnEdit->setToolTip(QStringLiteral("사은품 목록에 자료를 추가하거나 고치거나 삭제합니다."));
    buttons->insertWidget(0, BitBtnEdit);
    connect(BitBtnEdit, &QPushButton::clicked, this, [this] { editGifts(); });
    auto* top = new QHBoxLayout;
    top->addWidget(GridPoint);
    top->addLayout(figures);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(GridPoint->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { refresh(); });
    connect(SpinEditCount, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        if (possible()) accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    loadGifts();
}

void TFormTSPointSel::loadGifts() {
    gifts_.clear();
    try {
        store::Table t;
        openTable(t, TableId::Gifts, place_.dataFolder, false);
        t.setOrder("POINT");
        for (t.goTop(); !t.eof(); t.skip(1))
            gifts_.push_back({trim(t.getTrimmed("NAME")), t.getInteger("POINT")});
        missing_ = false;
    } catch (const std::exception&) {
        gifts_.clear();
        missing_ = true;
    }
    std::vector<QStringList> rows;
    for (const auto& g : gifts_) rows.push_back({q(g.name), amount(g.point)});
    model_->setRows(std::move(rows));
    BitBtnEdit->setEnabled(!missing_);
    if (!gifts_.empty()) GridPoint->selectRow(0);
    refresh();
    if (gifts_.empty() && !missing_)
        LabelResult->setText(QStringLiteral("등록된 사은품이 없습니다.\r\n목록편집[F2]으로 입력하십시오."));
}

void TFormTSPointSel::editGifts() {
    editList(ListKind::Gifts, place_, this);
    loadGifts();
}

int TFormTSPointSel::currentGift() const {
    const QModelIndex i = GridPoint->currentIndex();
    if (!i.isValid() || i.row() >= static_cast<int>(gifts_.size())) return -1;
    return i.row();
}

long long TFormTSPointSel::pointsNeeded() const {
    const int g = currentGift();
    return g < 0 ? 0 : gifts_[static_cast<std::size_t>(g)].point * SpinEditCount->value();
}

bool TFormTSPointSel::possible() const {
    return currentGift() >= 0 && customerPoints_ >= pointsNeeded();
}

std::string TFormTSPointSel::giftName() const {
    const int g = currentGift();
    return g < 0 ? std::string() : gifts_[static_cast<std::size_t>(g)].name;
}

long long TFormTSPointSel::quantity() const { return SpinEditCount->value(); }

void TFormTSPointSel::refresh() {
    LabelNeeded->setText(amount(pointsNeeded()));
    if (possible()) {
        LabelResult->setText(QStringLiteral("신청가능"));
        LabelResult->setStyleSheet(QStringLiteral("background: #0000ff; color: #ffff00;"));
    } else {
        LabelResult->setText(QStringLiteral("신청불가능"));
        LabelResult->setStyleSheet(QStringLiteral("color: #ff0000;"));
    }
    BitBtnOK->setEnabled(possible());
}

void TFormTSPointSel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2) {
        if (BitBtnEdit->isEnabled()) editGifts();
        return;
    }
    if (event->key() == Qt::Key_F12) {
        if (possible()) accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- reservation ----

TFormTSDayMenuAlarm::TFormTSDayMenuAlarm(const std::string& receptionTime,
                                         const std::string& reservation, const std::string& alarm,
                                         QWidget* parent)
    : QDialog(parent), receptionTime_(receptionTime) {
    setWindowTitle(QStringLiteral("  예약기능"));
    const auto timeEdit = [this](const char* name, const std::string& value) {
        auto* e = new controls::TxEdit(this);
        e->setObjectName(name);
        e->setTextFormat(QStringLiteral("99:99"));
        e->setImeMode(controls::TxEdit::ImeMode::Alpha);
        e->setText(q(value));
        e->setFixedWidth(70);
        return e;
    };
    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(44);
        return b;
    };
    xEditTSD44 = timeEdit("xEditTSD44", reservation);
    xEditTSD45 = timeEdit("xEditTSD45", alarm);
    SpeedButtonClear44 = button(QStringLiteral("CL"), "SpeedButtonClear44");
    SpeedButtonUp44 = button(QStringLiteral("△"), "SpeedButtonUp44");
    SpeedButtonDown44 = button(QStringLiteral("▽"), "SpeedButtonDown44");
    SpeedButtonClear45 = button(QStringLiteral("CL"), "SpeedButtonClear45");
    SpeedButtonUp45 = button(QStringLiteral("△"), "SpeedButtonUp45");
    SpeedButtonDown45 = button(QStringLiteral("▽"), "SpeedButtonDown45");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("예약시간"), this), 0, 0);
    grid->addWidget(xEditTSD44, 0, 1);
    grid->addWidget(SpeedButtonClear44, 0, 2);
    grid->addWidget(SpeedButtonUp44, 0, 3);
    grid->addWidget(SpeedButtonDown44, 0, 4);
    const auto hours = reservationHours(receptionTime_);
    for (int i = 0; i < 4; ++i) {
        auto* b = button(q(hours[static_cast<std::size_t>(i)]),
                         ("SpeedButtonHour" + std::to_string(i + 1)).c_str());
        SpeedButtonHours[static_cast<std::size_t>(i)] = b;
        grid->addWidget(b, 1, 1 + i);
        connect(b, &QPushButton::clicked, this,
                [this, h = hours[static_cast<std::size_t>(i)]] {
                    xEditTSD44->setText(q(h + ":00"));
                });
    }
    grid->addWidget(new QLabel(QStringLiteral("알람시간"), this), 2, 0);
    grid->addWidget(xEditTSD45, 2, 1);
    grid->addWidget(SpeedButtonClear45, 2, 2);
    grid->addWidget(SpeedButtonUp45, 2, 3);
    grid->addWidget(SpeedButtonDown45, 2, 4);
    const std::array<std::pair<const char*, int>, 4> alarms{
        {{"30", 30}, {"40", 40}, {"50", 50}, {"1H", 60}}};
    for (int i = 0; i < 4; ++i) {
        const auto& [text, minutes] = alarms[static_cast<std::size_t>(i)];
        auto* b = button(QString::fromLatin1(text),
                         ("SpeedButtonAlarm" + std::string(text)).c_str());
        SpeedButtonAlarms[static_cast<std::size_t>(i)] = b;
        grid->addWidget(b, 3, 1 + i);
        connect(b, &QPushButton::clicked, this, [this, m = minutes] { stepAlarm(m); });
    }

    connect(SpeedButtonClear44, &QPushButton::clicked, this, [this] { xEditTSD44->clear(); });
    connect(SpeedButtonClear45, &QPushButton::clicked, this, [this] { xEditTSD45->clear(); });
    connect(SpeedButtonUp44, &QPushButton::clicked, this, [this] { stepReservation(10); });
    connect(SpeedButtonDown44, &QPushButton::clicked, this, [this] { stepReservation(-10); });
    connect(SpeedButtonUp45, &QPushButton::clicked, this, [this] { stepAlarm(10); });
    connect(SpeedButtonDown45, &QPushButton::clicked, this, [this] { stepAlarm(-10); });

    auto* buttons = okCancelRow(this, BitBtnOK, BitBtnCancel, 90);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    xEditTSD44->setFocus();
}

std::string TFormTSDayMenuAlarm::reservation() const { return timeOf(xEditTSD44); }
std::string TFormTSDayMenuAlarm::alarm() const { return timeOf(xEditTSD45); }

void TFormTSDayMenuAlarm::stepReservation(int minutes) {
    const std::string t = stepTime(xEditTSD44->text().toStdString(), receptionTime_, minutes);
    if (!t.empty()) xEditTSD44->setText(q(t));
}

void TFormTSDayMenuAlarm::stepAlarm(int minutes) {
    const std::string t =
        stepTime(xEditTSD45->text().toStdString(), xEditTSD44->text().toStdString(), minutes);
    if (!t.empty()) xEditTSD45->setText(q(t));
}

void TFormTSDayMenuAlarm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qd::orders::ui
