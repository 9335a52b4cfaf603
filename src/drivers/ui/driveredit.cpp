#include "drivers/ui/driveredit.h"

#include "orders/ui/picklist.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::drivers::ui {

namespace {

constexpr const char* kPlace = "TSDriverEdit";

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

std::vector<orders::ui::PickColumn> columns() {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    return {{"TBD01", QStringLiteral("배달자"), 75},  {"TBD02", QStringLiteral("전화번호"), 100},
            {"TBD03", QStringLiteral("휴대폰"), 100}, {"TBD04", QStringLiteral("관리"), 38},
            {"TBD16", QStringLiteral("출근지역"), 80}, {"TBD77", QStringLiteral("위치"), 34},
            {"TBD17", QStringLiteral("사용"), 34},    {"TBD12", QStringLiteral("상태"), 40},
            {"TBD13", QStringLiteral("건수"), 38, right}, {"TBD14", QStringLiteral("금액"), 70, right}};
}

}  // namespace

TFormTSDriverEdit::TFormTSDriverEdit(std::string programFolder, std::string dataFolder,
                                     QWidget* parent)
    : QDialog(parent), programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder)) {
    setObjectName("TFormTSDriverEdit");
    setWindowTitle(QStringLiteral(" 배달자 관리"));
    if (programFolder_.empty()) programFolder_ = qd::programFolder();
    if (dataFolder_.empty()) dataFolder_ = dataFolderOf(programFolder_);

    GridList = new QTableView(this);
    GridList->setObjectName("GridList");
    model_ = new orders::ui::PickListModel(columns(), this);
    GridList->setModel(model_);
    GridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridList->verticalHeader()->setDefaultSectionSize(22);
    GridList->verticalHeader()->hide();
    const auto cols = columns();
    for (int i = 0; i < int(cols.size()); ++i) GridList->setColumnWidth(i, cols[std::size_t(i)].width);
    connect(GridList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (now.isValid()) selectRow(now.row());
            });

    EditTBD01 = new QLineEdit(this);
    EditTBD01->setObjectName("EditTBD01");
    EditTBD01->setMaxLength(10);
    EditTBD02 = new QLineEdit(this);
    EditTBD02->setObjectName("EditTBD02");
    EditTBD02->setMaxLength(13);
    EditTBD03 = new QLineEdit(this);
    EditTBD03->setObjectName("EditTBD03");
    EditTBD03->setMaxLength(13);
    CheckTBD04 = new QCheckBox(QStringLiteral("관리 (새 배달자)"), this);
    CheckTBD04->setObjectName("CheckTBD04");
    EditTBD16 = new QLineEdit(this);
    EditTBD16->setObjectName("EditTBD16");
    ComboTBD77 = new QComboBox(this);
    ComboTBD77->setObjectName("ComboTBD77");
    ComboTBD77->addItem(QStringLiteral("왼쪽 목록"), QStringLiteral("L"));
    ComboTBD77->addItem(QStringLiteral("오른쪽 목록"), QStringLiteral("R"));
    CheckTBD17 = new QCheckBox(QStringLiteral("배차현황에 보임"), this);
    CheckTBD17->setObjectName("CheckTBD17");
    MemoSLM88 = new QPlainTextEdit(this);
    MemoSLM88->setObjectName("MemoSLM88");
    MemoSLM88->setFixedHeight(60);
    MemoSLM88->setTabChangesFocus(true);
    LabelRun = new QLabel(this);
    LabelRun->setObjectName("LabelRun");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("배달자 이름"), EditTBD01);
    form->addRow(QStringLiteral("전화번호"), EditTBD02);
    form->addRow(QStringLiteral("휴대폰"), EditTBD03);
    form->addRow(QString(), CheckTBD04);
    form->addRow(QStringLiteral("출근지역"), EditTBD16);
    form->addRow(QStringLiteral("배차현황 위치"), ComboTBD77);
    form->addRow(QString(), CheckTBD17);
    form->addRow(QStringLiteral("메모"), MemoSLM88);
    form->addRow(QStringLiteral("오늘"), LabelRun);

    BitBtnNew = new QPushButton(QStringLiteral("신규[F2]"), this);
    BitBtnNew->setObjectName("BitBtnNew");
    BitBtnSave = new QPushButton(QStringLiteral("저장[F12]"), this);
    BitBtnSave->setObjectName("BitBtnSave");
    BitBtnDelete = new QPushButton(QStringLiteral("삭제[F8]"), this);
    BitBtnDelete->setObjectName("BitBtnDelete");
    BitBtnClose = new QPushButton(QStringLiteral("닫기[Esc]"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    for (QPushButton* b : {BitBtnNew, BitBtnSave, BitBtnDelete, BitBtnClose}) b->setAutoDefault(false);
    connect(BitBtnNew, &QPushButton::clicked, this, &TFormTSDriverEdit::startNew);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormTSDriverEdit::saveCurrent);
    connect(BitBtnDelete, &QPushButton::clicked, this, &TFormTSDriverEdit::deleteCurrent);
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(Qt::Key_F2, this, [this] { if (BitBtnNew->isEnabled()) startNew(); });
    new QShortcut(Qt::Key_F12, this, [this] { if (BitBtnSave->isEnabled()) saveCurrent(); });
    new QShortcut(Qt::Key_F8, this, [this] { if (BitBtnDelete->isEnabled()) deleteCurrent(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnNew);
    buttons->addWidget(BitBtnSave);
    buttons->addWidget(BitBtnDelete);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnClose);

    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addStretch(1);
    side->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(GridList, 5);
    layout->addLayout(side, 2);
    resize(1000, 520);

    if (openTables()) reload();
    applyRights();
    startNew();
}

TFormTSDriverEdit::~TFormTSDriverEdit() = default;

bool TFormTSDriverEdit::openTables() {
    try {
        openTable(tbd_, TableId::Drivers, dataFolder_, false);
        openTable(log_, TableId::ChangeLog, dataFolder_, false);
        return true;
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        for (QPushButton* b : {BitBtnNew, BitBtnSave, BitBtnDelete}) b->setEnabled(false);
        return false;
    }
}

void TFormTSDriverEdit::applyRights() {
    if (!tbd_.isOpen()) return;
    const std::string plog = programLog(programFolder_), dlog = dataLog(dataFolder_);
    const bool add = hasRight(Right::Add, plog, dlog), rep = hasRight(Right::Rep, plog, dlog),
               del = hasRight(Right::Del, plog, dlog);
    BitBtnNew->setEnabled(add);
    BitBtnSave->setEnabled(add || rep);
    BitBtnDelete->setEnabled(del);
    const QString denied = QStringLiteral("이 PC의 사용자에게 권한이 없습니다.");
    BitBtnNew->setToolTip(add ? QString() : denied);
    BitBtnDelete->setToolTip(del ? QString() : denied);
}

void TFormTSDriverEdit::reload(int keepRecNo) {
    drivers_.clear();
    std::vector<QStringList> rows;
    if (tbd_.isOpen()) {
        try {
            drivers_ = listDrivers(tbd_);
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), this);
        }
    }
    int keepRow = -1;
    for (const DriverMaster& d : drivers_) {
        if (d.recNo == keepRecNo) keepRow = int(rows.size());
        rows.push_back({q(d.TBD01), q(displayPhone(d.TBD02)), q(displayPhone(d.TBD03)), q(d.TBD04), q(d.TBD16), q(d.TBD77),
                        d.TBD17 == "1" ? QStringLiteral("○") : QString(), q(trim(d.TBD12)),
                        QString::number(d.TBD13),
                        q(trim(formatPicture(std::to_string(d.TBD14), "99,999,999")))});
    }
    model_->setRows(std::move(rows));
    if (keepRow >= 0) {
        GridList->selectRow(keepRow);
        selectRow(keepRow);
    }
}

void TFormTSDriverEdit::selectRow(int row) {
    if (row < 0 || row >= int(drivers_.size())) return;
    const DriverMaster& d = drivers_[std::size_t(row)];
    currentRec_ = d.recNo;
    EditTBD01->setText(q(d.TBD01));
    // Orders and attendance find a driver by his name: renaming him would
    // split his runs, so the name of an entered driver stays as it is.
    EditTBD01->setReadOnly(true);
    EditTBD01->setToolTip(QStringLiteral(
        "입력된 배달자의 이름은 바꿀 수 없습니다. (접수와 출근 기록이 이름으로 이어집니다.)"));
    EditTBD02->setText(q(displayPhone(d.TBD02)));
    EditTBD03->setText(q(displayPhone(d.TBD03)));
    CheckTBD04->setChecked(trim(d.TBD04) == "관리");
    EditTBD16->setText(q(d.TBD16));
    ComboTBD77->setCurrentIndex(trim(d.TBD77) == "R" ? 1 : 0);
    CheckTBD17->setChecked(d.TBD17 == "1");
    MemoSLM88->setPlainText(q(d.SLM88));
    LabelRun->setText(QStringLiteral("%1  %2건  %3원")
                          .arg(q(trim(d.TBD12)).isEmpty() ? QStringLiteral("-") : q(trim(d.TBD12)))
                          .arg(d.TBD13)
                          .arg(q(trim(formatPicture(std::to_string(d.TBD14), "99,999,999")))));
    const bool rep = hasRight(Right::Rep, programLog(programFolder_), dataLog(dataFolder_));
    BitBtnSave->setEnabled(tbd_.isOpen() && rep);
    BitBtnDelete->setEnabled(tbd_.isOpen() &&
                             hasRight(Right::Del, programLog(programFolder_), dataLog(dataFolder_)));
}

void TFormTSDriverEdit::startNew() {
    currentRec_ = 0;
    GridList->clearSelection();
    for (QLineEdit* e : {EditTBD01, EditTBD02, EditTBD03, EditTBD16}) e->clear();
    EditTBD01->setReadOnly(false);
    EditTBD01->setToolTip(QString());
    CheckTBD04->setChecked(true);  // a new driver is under management
    ComboTBD77->setCurrentIndex(0);
    CheckTBD17->setChecked(true);
    MemoSLM88->clear();
    LabelRun->setText(QStringLiteral("새 배달자"));
    BitBtnDelete->setEnabled(false);
    BitBtnSave->setEnabled(tbd_.isOpen() &&
                           hasRight(Right::Add, programLog(programFolder_), dataLog(dataFolder_)));
    EditTBD01->setFocus();
}

DriverMaster TFormTSDriverEdit::fromFields() const {
    DriverMaster d;
    d.recNo = currentRec_;
    d.TBD01 = s(EditTBD01->text());
    // A phone left as shown keeps the form it was stored in; a changed one
    // is stored as typed (the fields are too narrow for the padded form).
    const DriverMaster* loaded = nullptr;
    for (const DriverMaster& m : drivers_)
        if (currentRec_ != 0 && m.recNo == currentRec_) loaded = &m;
    const auto phone = [](const QLineEdit* e, const std::string* stored) {
        const std::string typed = trim(s(e->text()));
        return stored && typed == displayPhone(*stored) ? *stored : typed;
    };
    if (loaded) d.TBD01 = loaded->TBD01;  // an entered driver keeps his name
    d.TBD02 = phone(EditTBD02, loaded ? &loaded->TBD02 : nullptr);
    d.TBD03 = phone(EditTBD03, loaded ? &loaded->TBD03 : nullptr);
    d.TBD04 = CheckTBD04->isChecked() ? "관리" : "";
    d.TBD16 = s(EditTBD16->text());
    d.TBD77 = s(ComboTBD77->currentData().toString());
    d.TBD17 = CheckTBD17->isChecked() ? "1" : "";
    d.SLM88 = s(MemoSLM88->toPlainText());
    return d;
}

bool TFormTSDriverEdit::saveCurrent() {
    if (!tbd_.isOpen()) return false;
    DriverMaster d = fromFields();
    DriverWrite outcome;
    try {
        outcome = currentRec_ == 0 ? addDriver(tbd_, &log_, d) : changeDriver(tbd_, &log_, d);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    if (outcome != DriverWrite::Done) {
        qd::ui::inform(q(driverWriteText(outcome)), this);
        if (outcome == DriverWrite::Gone) reload();
        EditTBD01->setFocus();
        return false;
    }
    reload(d.recNo);
    return true;
}

bool TFormTSDriverEdit::deleteCurrent() {
    if (!tbd_.isOpen() || currentRec_ == 0) return false;
    if (!qd::ui::ask(QStringLiteral("배달자 [ %1 ] 을(를) 삭제하시겠습니까?").arg(EditTBD01->text().trimmed()),
                     this))
        return false;
    DriverWrite outcome;
    try {
        outcome = deleteDriver(tbd_, &log_, currentRec_);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    if (outcome != DriverWrite::Done) qd::ui::inform(q(driverWriteText(outcome)), this);
    reload();
    startNew();
    return outcome == DriverWrite::Done;
}

void TFormTSDriverEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    qd::ui::restoreWindowPosition(this, programLog(programFolder_), kPlace, 80, 120, false);
}

void TFormTSDriverEdit::done(int result) {
    qd::ui::saveWindowPosition(this, programLog(programFolder_), kPlace);
    QDialog::done(result);
}

}  // namespace qd::drivers::ui
