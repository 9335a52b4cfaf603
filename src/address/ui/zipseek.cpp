#include "address/ui/zipseek.h"

#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qd::address::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kPlaceName = "ZipSeek2";

// The postcode table of a page: road-name or lot-number.
void openPage(store::Table& t, const ZipPlace& place, bool road) {
    if (road)
        openRoadPostcodes(t, place.programFolder);
    else
        openPostcodes(t, place.programFolder, place.dataFolder);
}

}  // namespace

ZipRowsModel::ZipRowsModel(bool roadName, QObject* parent) : QAbstractTableModel(parent), road_(roadName) {}

void ZipRowsModel::setRows(std::vector<ZipRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ZipRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ZipRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : road_ ? 11 : 8;
}

QVariant ZipRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole && (index.column() == 0 || index.column() == 3))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const ZipRow& r = rows_[static_cast<std::size_t>(index.row())];
    const std::string lot[] = {"", r.zipcode, r.etc, "", r.sido, r.gugun, r.dong, r.ddd};
    const std::string road[] = {"", r.zipcode, r.etc, "", r.sido, r.gugun, r.dong, r.dname, r.dr, r.bname, r.ddd};
    if (index.column() == 0) return QStringLiteral("%1").arg(index.row() + 1, 4);
    if (index.column() == 3) return r.recNo;
    return q(road_ ? road[index.column()] : lot[index.column()]);
}

QVariant ZipRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    static const char* lot[] = {"순번", "우편번호", "지번주소", "자료위치", "시도", "구군", "동", "DDD"};
    static const char* road[] = {"순번", "우편번호", "도로명주소", "자료위치", "시도", "구군",
                                 "동",   "도로명",   "대량배달처", "법정동",  "DDD"};
    return QString::fromUtf8(road_ ? road[section] : lot[section]);
}

TFormZipSeek::TFormZipSeek(ZipPlace place, bool roadName, const QString& searchText,
                           std::string callerLine2, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), line2_(std::move(callerLine2)) {
    setObjectName(QStringLiteral("FormZipSeek"));
    setWindowTitle(QStringLiteral(" 주소찾기"));
    setModal(true);
    if (place_.programFolder.empty()) place_.programFolder = programFolder();
    if (place_.dataFolder.empty()) place_.dataFolder = dataFolderOf(place_.programFolder);

    EditSeek = new QLineEdit(searchText.trimmed());
    EditSeek->setObjectName(QStringLiteral("EditSeek"));
    auto* find = qd::ui::namedButton(this, "BitBtnSeek", QStringLiteral(" ▷F5"));
    LabelCount = new QLabel;
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    lot_ = new ZipRowsModel(false, this);
    road_ = new ZipRowsModel(true, this);
    auto makeGrid = [this](ZipRowsModel* m, const char* name) {
        auto* g = new QTableView;
        g->setObjectName(QString::fromLatin1(name));
        g->setModel(m);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->verticalHeader()->hide();
        g->verticalHeader()->setDefaultSectionSize(20);
        g->setColumnWidth(0, 44);
        g->setColumnWidth(1, 70);
        g->setColumnWidth(2, 320);
        g->setColumnWidth(3, 64);
        connect(g, &QTableView::doubleClicked, this, [this] { choose(); });
        return g;
    };
    GridLot = makeGrid(lot_, "GridLot");
    GridRoad = makeGrid(road_, "GridRoad");
    Pages = new QTabWidget;
    Pages->setObjectName(QStringLiteral("PageControl"));
    Pages->addTab(GridLot, QStringLiteral(" 지번주소 "));
    Pages->addTab(GridRoad, QStringLiteral(" 도로명 "));
    Pages->setCurrentIndex(roadName ? 1 : 0);
    auto* ok = qd::ui::namedButton(this, "BitBtnOK", QStringLiteral(" 자료선택[F12]"));
    auto* cancel = qd::ui::namedButton(this, "BitBtnCancel", QStringLiteral("   취소[Esc]"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("주소 또는 우편번호")));
    top->addWidget(EditSeek, 1);
    top->addWidget(find);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelCount, 1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);
    resize(760, 460);

    connect(EditSeek, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(find, &QPushButton::clicked, this, [this] { search(); });
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Pages, &QTabWidget::currentChanged, this, [this] { LabelCount->setText(countText()); });
    qd::ui::restoreWindowPosition(this, programLog(place_.programFolder), kPlaceName, 130, 250, false);
    EditSeek->setFocus();
}

TFormZipSeek::~TFormZipSeek() = default;

bool TFormZipSeek::roadPage() const { return Pages->currentIndex() == 1; }
void TFormZipSeek::setRoadPage(bool road) { Pages->setCurrentIndex(road ? 1 : 0); }

QString TFormZipSeek::countText() const {
    const int n = model(roadPage())->rowCount();
    return n >= kMaxRows ? QStringLiteral("%1건 (처음 %1건만 보입니다. 더 자세히 입력하세요)").arg(n)
                         : QStringLiteral("%1건").arg(n);
}

bool TFormZipSeek::search() {
    const bool road = roadPage();
    const std::string text = EditSeek->text().trimmed().toStdString();
    if (text.empty()) {
        qd::ui::inform(QString::fromUtf8(kBlankSearchText), this);
        EditSeek->setFocus();
        return false;
    }
    const std::string missing = missingTablesText(place_.programFolder, place_.dataFolder, road);
    if (!missing.empty()) {
        qd::ui::inform(q(missing), this);
        return false;
    }
    SearchResult found;
    try {
        store::Table t;
        openPage(t, place_, road);
        found = searchPostcodes(t, road, text);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), this);
        return false;
    }
    model(road)->setRows(std::move(found.rows));
    LabelCount->setText(found.more ? QStringLiteral("%1건 이상 (처음 %1건만 보입니다. 더 자세히 입력하세요)").arg(kMaxRows)
                                   : countText());
    QTableView* g = grid(road);
    if (model(road)->rowCount() > 0) {
        g->selectRow(0);
        g->setFocus();
    }
    return true;
}

void TFormZipSeek::choose() {
    const bool road = roadPage();
    const QModelIndex at = grid(road)->currentIndex();
    const auto& rows = model(road)->rows();
    if (!at.isValid() || at.row() >= static_cast<int>(rows.size())) return;
    const ZipRow& row = rows[static_cast<std::size_t>(at.row())];
    chosen_ = road ? chooseRoad(row) : chooseLot(row, line2_);
    accept();
}

void TFormZipSeek::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F5: search(); return;
        case Qt::Key_F8:
            EditSeek->setFocus();
            EditSeek->selectAll();
            return;
        case Qt::Key_F12: choose(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (grid(roadPage())->hasFocus()) choose();
            return;
        default: break;
    }
    QDialog::keyPressEvent(event);
}

void TFormZipSeek::done(int result) {
    qd::ui::saveWindowPosition(this, programLog(place_.programFolder), kPlaceName);
    QDialog::done(result);
}

namespace {

bool tablesThere(QWidget* parent, const ZipPlace& place, bool roadName) {
    const std::string missing = missingTablesText(place.programFolder, place.dataFolder, roadName);
    if (missing.empty()) return true;
    qd::ui::inform(q(missing), parent);
    return false;
}

ZipPlace filled(ZipPlace place) {
    if (place.programFolder.empty()) place.programFolder = programFolder();
    if (place.dataFolder.empty()) place.dataFolder = dataFolderOf(place.programFolder);
    return place;
}

std::optional<TxZipCode> runWindow(QWidget* parent, const ZipPlace& place, bool roadName,
                                   const std::string& text, const std::string& line2) {
    TFormZipSeek w(place, roadName, q(trim(text)), line2, parent);
    if (!trim(text).empty()) w.search();
    if (w.exec() != QDialog::Accepted) return std::nullopt;
    return w.chosen();
}

}  // namespace

std::optional<TxZipCode> lookupByAddress(QWidget* parent, const ZipPlace& where,
                                         const std::string& address, const std::string& line2,
                                         bool roadName) {
    const ZipPlace place = filled(where);
    if (!tablesThere(parent, place, roadName)) return std::nullopt;
    return runWindow(parent, place, roadName, address, line2);
}

std::optional<TxZipCode> lookupByPostcode(QWidget* parent, const ZipPlace& where,
                                          const std::string& postcode, bool roadName,
                                          const std::string& line2) {
    const ZipPlace place = filled(where);
    if (!tablesThere(parent, place, roadName)) return std::nullopt;
    const std::string code = trim(postcode);
    if (code.empty() || code == "-") return runWindow(parent, place, roadName, "", line2);
    if (isWholePostcode(code)) {
        try {
            store::Table t;
            openPage(t, place, roadName);
            if (auto z = postcodeDirect(t, roadName, code, line2)) return z;
        } catch (const std::exception& e) {
            qd::ui::inform(q(e.what()), parent);
            return std::nullopt;
        }
    }
    return runWindow(parent, place, roadName, code, line2);
}

}  // namespace qd::address::ui
