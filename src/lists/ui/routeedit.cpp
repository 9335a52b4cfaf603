#include "lists/ui/routeedit.h"

#include "export/ui/excel2dbf.h"
#include "lists/list_master.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QLineEdit* e) { return e->text().toStdString(); }
QString amount(long long n) { return q(trim(formatPicture(std::to_string(n), "9,999,999"))); }

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

std::vector<PickColumn> columns() {
    return {{"DRA12", QStringLiteral("출 발 지"), 150}, {"DRA22", QStringLiteral("도 착 지"), 150},
            {"DRA03", QStringLiteral("거리(Km)"), 64, kRight}, {"DRA04", QStringLiteral("시간(분)"), 64, kRight},
            {"DRA05", QStringLiteral("요금(원)"), 80, kRight}, {"DRA06", QStringLiteral("구분"), 44},
            {"DRA07", QStringLiteral("메모"), 160}};
}

}  // namespace

TFormDRRouteEdit::TFormDRRouteEdit(const PickPlace& place, QWidget* parent)
    : MasterWindow({QStringLiteral(" 구간요금 관리"), "DRRouteEdit", 100, 100, columns()}, place, parent) {
    setObjectName("TFormDRRouteEdit");

    // The search above the list: Enter in either box lists the routes.
    auto* find = new QHBoxLayout;
    EditFindFrom = new QLineEdit(this);
    EditFindFrom->setObjectName("EditFindFrom");
    EditFindTo = new QLineEdit(this);
    EditFindTo->setObjectName("EditFindTo");
    find->addWidget(new QLabel(QStringLiteral("출발지"), this));
    find->addWidget(EditFindFrom, 1);
    find->addWidget(new QLabel(QStringLiteral("도착지"), this));
    find->addWidget(EditFindTo, 1);
    listArea()->insertLayout(0, find);
    auto* hint = new QLabel(QStringLiteral("출발지나 도착지의 일부를 입력하고 [Enter]를 누르면 찾습니다."), this);
    listArea()->insertWidget(1, hint);
    for (QLineEdit* e : {EditFindFrom, EditFindTo}) e->installEventFilter(this);

    const auto edit = [this](const char* name, int maxLength, bool number) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        if (number) e->setAlignment(Qt::AlignRight);
        return e;
    };
    EditDRA12 = edit("EditDRA12", 32, false);
    EditDRA22 = edit("EditDRA22", 32, false);
    EditDRA03 = edit("EditDRA03", 6, true);
    EditDRA04 = edit("EditDRA04", 6, true);
    EditDRA05 = edit("EditDRA05", 10, true);
    EditDRA06 = edit("EditDRA06", 4, false);
    EditDRA07 = edit("EditDRA07", 120, false);
    form()->addRow(QStringLiteral("출 발 지"), EditDRA12);
    form()->addRow(QStringLiteral("도 착 지"), EditDRA22);
    form()->addRow(QStringLiteral("거리(Km)"), EditDRA03);
    form()->addRow(QStringLiteral("시간(분)"), EditDRA04);
    form()->addRow(QStringLiteral("요금(원)"), EditDRA05);
    form()->addRow(QStringLiteral("구    분"), EditDRA06);
    form()->addRow(QStringLiteral("메    모"), EditDRA07);
    CheckBothWays = new QCheckBox(QStringLiteral("반대방향도 함께 (도착지 → 출발지)"), this);
    CheckBothWays->setObjectName("CheckBothWays");
    CheckBothWays->setChecked(true);
    form()->addRow(QString(), CheckBothWays);

    BitBtnImport = qd::ui::namedButton(this, "BitBtnImport", QStringLiteral("엑셀자료 가져오기[F9]"));
    BitBtnImport->setToolTip(
        QStringLiteral("출발지, 도착지, 거리, 시간, 요금, 구분, 메모 순서의 엑셀 파일에서 구간을 가져옵니다."));
    connect(BitBtnImport, &QPushButton::clicked, this, [this] { importSheet(); });
    listArea()->addWidget(BitBtnImport, 0, Qt::AlignLeft);

    if (openTables()) reload();
    startNew();
}

TFormDRRouteEdit::~TFormDRRouteEdit() = default;

bool TFormDRRouteEdit::openTables() {
    try {
        openTable(dra_, TableId::RouteFares, place().dataFolder, true);
        openTable(log_, TableId::ChangeLog, place().dataFolder, true);
        return true;
    } catch (const std::exception& e) {
        tell(e);
        BitBtnImport->setEnabled(false);
        return false;
    }
}

void TFormDRRouteEdit::reload(int keepRecNo) {
    routes_.clear();
    if (dra_.isOpen()) {
        try {
            routes_ = listRoutes(dra_, s(EditFindFrom), s(EditFindTo));
        } catch (const std::exception& e) {
            tell(e);
        }
    }
    std::vector<QStringList> rows;
    std::vector<int> recNos;
    for (const RouteEntry& r : routes_) {
        rows.push_back({q(r.DRA12), q(r.DRA22), QString::number(r.DRA03), QString::number(r.DRA04),
                        amount(r.DRA05), q(r.DRA06), q(r.DRA07)});
        recNos.push_back(r.recNo);
    }
    setRows(std::move(rows), std::move(recNos), keepRecNo);
}

void TFormDRRouteEdit::selectRow(int row) {
    if (row < 0 || row >= int(routes_.size())) return;
    current_ = routes_[std::size_t(row)];
    EditDRA12->setText(q(current_.DRA12));
    EditDRA22->setText(q(current_.DRA22));
    EditDRA03->setText(QString::number(current_.DRA03));
    EditDRA04->setText(QString::number(current_.DRA04));
    EditDRA05->setText(amount(current_.DRA05));
    EditDRA06->setText(q(current_.DRA06));
    EditDRA07->setText(q(current_.DRA07));
    showMode(dra_.isOpen());
}

void TFormDRRouteEdit::startNew() {
    current_ = RouteEntry{};
    GridList->clearSelection();
    GridList->setCurrentIndex({});
    for (QLineEdit* e : {EditDRA12, EditDRA22, EditDRA06, EditDRA07}) e->clear();
    for (QLineEdit* e : {EditDRA03, EditDRA04, EditDRA05}) e->setText(QStringLiteral("0"));
    showMode(false);
    if (!dra_.isOpen())
        for (QPushButton* b : {BitBtnNew, BitBtnSave, BitBtnDelete}) b->setEnabled(false);
    BitBtnImport->setEnabled(dra_.isOpen() && may(int(Right::Add)));
    EditDRA12->setFocus();
}

bool TFormDRRouteEdit::fromFields(RouteEntry& r) {
    r.recNo = current_.recNo;
    r.DRA12 = s(EditDRA12);
    r.DRA22 = s(EditDRA22);
    r.DRA06 = s(EditDRA06);
    r.DRA07 = s(EditDRA07);
    for (auto [edit, value] : {std::pair{EditDRA03, &r.DRA03}, {EditDRA04, &r.DRA04}, {EditDRA05, &r.DRA05}}) {
        if (!readWholeNumber(s(edit), *value)) {
            tell(routeWriteText(RouteWrite::BadNumber));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
    }
    return true;
}

bool TFormDRRouteEdit::saveCurrent() {
    if (!dra_.isOpen()) return false;
    RouteEntry r;
    if (!fromFields(r)) return false;
    const bool both = CheckBothWays->isChecked();
    RouteOutcome o;
    try {
        o = current_.recNo == 0 ? addRouteEntry(dra_, &log_, r, both)
                                : changeRouteEntry(dra_, &log_, current_, r, both);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    if (!o.done()) {
        tell(routeWriteText(o.result));
        if (o.result == RouteWrite::Changed || o.result == RouteWrite::Gone) {
            reload(o.result == RouteWrite::Changed ? current_.recNo : 0);
            if (o.result == RouteWrite::Gone) startNew();
        } else {
            EditDRA12->setFocus();
        }
        return false;
    }
    reload(current_.recNo == 0 ? r.recNo : current_.recNo);
    if (const std::string said = routeOtherText(o.other); !said.empty()) tell(said);
    return true;
}

bool TFormDRRouteEdit::deleteCurrent() {
    if (!dra_.isOpen() || current_.recNo == 0) return false;
    const bool both = CheckBothWays->isChecked();
    QString question = q(current_.DRA12) + QStringLiteral(" → ") + q(current_.DRA22);
    if (both) question += QStringLiteral("\r(반대방향 구간도 함께)");
    if (!qd::ui::ask(question + QStringLiteral("\r\r확실히 삭제하겠습니까?"), this)) return false;
    RouteOutcome o;
    try {
        o = deleteRouteEntry(dra_, &log_, current_, both);
    } catch (const std::exception& e) {
        tell(e);
        return false;
    }
    if (!o.done()) {
        // Read again: the route as another PC left it stays under the cursor.
        tell(routeWriteText(o.result));
        reload(o.result == RouteWrite::Changed ? current_.recNo : 0);
        if (o.result != RouteWrite::Changed) startNew();
        return false;
    }
    reload();
    startNew();
    if (const std::string said = routeOtherText(o.other); !said.empty()) tell(said);
    return true;
}

void TFormDRRouteEdit::importSheet() {
    if (!dra_.isOpen() || !may(int(Right::Add))) return;
    RouteImporter importer(dra_, &log_);
    sheet::ui::TFormExcel2DBF w({" 엑셀포맷을 지원합니다.", &importer, ""}, this);
    w.setWindowTitle(QStringLiteral(" XLS 관리 - 구간요금"));
    if (runImport)
        runImport(w);
    else
        w.exec();
    reload(current_.recNo);
}

void TFormDRRouteEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F9) {
        if (BitBtnImport->isEnabled()) importSheet();
        return;
    }
    MasterWindow::keyPressEvent(event);
}

bool TFormDRRouteEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == EditFindFrom || watched == EditFindTo)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            reload();
            startNew();
            if (!routes_.empty()) {
                GridList->setFocus();
                GridList->selectRow(0);
                selectRow(0);
            }
            return true;
        }
    }
    return MasterWindow::eventFilter(watched, event);
}

void openRouteFares(const PickPlace& place, QWidget* parent) {
    TFormDRRouteEdit w(place, parent);
    w.exec();
}

}  // namespace qd::orders::ui
