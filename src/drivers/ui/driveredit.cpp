#include "drivers/ui/driveredit.h"

#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace qd::drivers::ui {

namespace {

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

orders::ui::PickPlace placeOf(std::string programFolder, const std::string& dataFolder) {
    if (programFolder.empty()) programFolder = qd::programFolder();
    return {dataFolder.empty() ? dataFolderOf(programFolder) : dataFolder, programLog(programFolder)};
}

QString amount(long long v) { return q(trim(formatPicture(std::to_string(v), "99,999,999"))); }

}  // namespace

TFormTSDriverEdit::TFormTSDriverEdit(std::string programFolder, std::string dataFolder,
                                     QWidget* parent)
    : MasterWindow({QStringLiteral(" 배달자 관리"), "TSDriverEdit", 80, 120, columns()},
                   placeOf(std::move(programFolder), dataFolder), parent) {
    setObjectName("TFormTSDriverEdit");
    setDeleteKey(Qt::Key_F8, QStringLiteral("삭제[F8]"));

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

    form()->addRow(QStringLiteral("배달자 이름"), EditTBD01);
    form()->addRow(QStringLiteral("전화번호"), EditTBD02);
    form()->addRow(QStringLiteral("휴대폰"), EditTBD03);
    form()->addRow(QString(), CheckTBD04);
    form()->addRow(QStringLiteral("출근지역"), EditTBD16);
    form()->addRow(QStringLiteral("배차현황 위치"), ComboTBD77);
    form()->addRow(QString(), CheckTBD17);
    form()->addRow(QStringLiteral("메모"), MemoSLM88);
    form()->addRow(QStringLiteral("오늘"), LabelRun);

    if (openTables()) reload();
    startNew();
}

TFormTSDriverEdit::~TFormTSDriverEdit() = default;

bool TFormTSDriverEdit::openTables() {
    try {
        openTable(tbd_, TableId::Drivers, place().dataFolder, false);
        openTable(log_, TableId::ChangeLog, place().dataFolder, false);
        return true;
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
}

void TFormTSDriverEdit::reload(int keepRecNo) {
    drivers_.clear();
    if (tbd_.isOpen()) {
        try {
            drivers_ = listDrivers(tbd_);
        } catch (const std::exception& e) {
            tell(e);
        }
    }
    std::vector<QStringList> rows;
    std::vector<int> recNos;
    for (const DriverMaster& d : drivers_) {
        rows.push_back({q(d.TBD01), q(displayPhone(d.TBD02)), q(displayPhone(d.TBD03)), q(d.TBD04), q(d.TBD16), q(d.TBD77),
                        d.TBD17 == "1" ? QStringLiteral("○") : QString(), q(trim(d.TBD12)),
                        QString::number(d.TBD13), amount(d.TBD14)});
        recNos.push_back(d.recNo);
    }
    setRows(std::move(rows), std::move(recNos), keepRecNo);
}

void TFormTSDriverEdit::selectRow(int row) {
    if (row < 0 || row >= int(drivers_.size())) return;
    current_ = drivers_[std::size_t(row)];
    const DriverMaster& d = current_;
    EditTBD01->setText(q(d.TBD01));
    // The rule refuses a change of an entered driver's name; the field says why.
    EditTBD01->setReadOnly(true);
    EditTBD01->setToolTip(q(driverWriteText(DriverWrite::NameFixed)));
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
                          .arg(amount(d.TBD14)));
    showMode(tbd_.isOpen());
    if (!tbd_.isOpen()) BitBtnSave->setEnabled(false);
}

void TFormTSDriverEdit::startNew() {
    current_ = DriverMaster{};
    GridList->clearSelection();
    GridList->setCurrentIndex({});
    for (QLineEdit* e : {EditTBD01, EditTBD02, EditTBD03, EditTBD16}) e->clear();
    EditTBD01->setReadOnly(false);
    EditTBD01->setToolTip(QString());
    CheckTBD04->setChecked(true);  // a new driver is under management
    ComboTBD77->setCurrentIndex(0);
    CheckTBD17->setChecked(true);
    MemoSLM88->clear();
    LabelRun->setText(QStringLiteral("새 배달자"));
    showMode(false);
    if (!tbd_.isOpen())
        for (QPushButton* b : {BitBtnNew, BitBtnSave, BitBtnDelete}) b->setEnabled(false);
    EditTBD01->setFocus();
}

DriverMaster TFormTSDriverEdit::fromFields() const {
    DriverMaster d;
    d.TBD01 = s(EditTBD01->text());
    d.TBD02 = trim(s(EditTBD02->text()));
    d.TBD03 = trim(s(EditTBD03->text()));
    d.TBD04 = CheckTBD04->isChecked() ? "관리" : "";
    d.TBD16 = s(EditTBD16->text());
    d.TBD77 = s(ComboTBD77->currentData().toString());
    d.TBD17 = CheckTBD17->isChecked() ? "1" : "";
    d.SLM88 = s(MemoSLM88->toPlainText());
    return current_.recNo == 0 ? d : editedDriver(current_, d);
}

bool TFormTSDriverEdit::saveCurrent() {
    if (!tbd_.isOpen()) return false;
    DriverMaster d = fromFields();
    DriverWrite outcome;
    try {
        outcome = current_.recNo == 0 ? addDriver(tbd_, &log_, d) : changeDriver(tbd_, &log_, d);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    if (outcome != DriverWrite::Done) {
        tell(driverWriteText(outcome));
        if (outcome == DriverWrite::Gone) reload();
        EditTBD01->setFocus();
        return false;
    }
    reload(d.recNo);
    return true;
}

bool TFormTSDriverEdit::deleteCurrent() {
    if (!tbd_.isOpen() || current_.recNo == 0) return false;
    if (!qd::ui::ask(QStringLiteral("배달자 [ %1 ] 을(를) 삭제하시겠습니까?").arg(EditTBD01->text().trimmed()),
                     this))
        return false;
    DriverWrite outcome;
    try {
        outcome = deleteDriver(tbd_, &log_, current_.recNo);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    if (outcome != DriverWrite::Done) tell(driverWriteText(outcome));
    reload();
    startNew();
    return outcome == DriverWrite::Done;
}

}  // namespace qd::drivers::ui
