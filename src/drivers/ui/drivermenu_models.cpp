// The board's lists: their columns, grids and models.
#include "drivers/ui/drivermenu_parts.h"

#include "drivers/board.h"
#include "store/ui/gridlayout.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

namespace qd::drivers::ui {

namespace {

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

const QColor kOrderKeyColour(218, 237, 250);

QVariant inkColour(Ink ink) {
    switch (ink) {
        case Ink::Default: return {};
        case Ink::Black: return QColor(Qt::black);
        case Ink::Red: return QColor(Qt::red);
        case Ink::Green: return QColor(0, 128, 0);
        case Ink::Blue: return QColor(Qt::blue);
    }
    return {};
}

}  // namespace

std::vector<BoardColumn> driverColumns(bool left) {
    std::vector<BoardColumn> c = {
        {"TBD01", QStringLiteral("배달자명"), 80, kLeft},
        {"TBD06", QStringLiteral("접 수"), 45, kCentre},
        {"TBD09", QStringLiteral("배 달"), 45, kCentre},
        {"TBD03", QStringLiteral("휴대폰번호"), 100, kLeft},
        {"TBD12", QStringLiteral("상태"), 40, kCentre},
        {"TBD13", QStringLiteral("횟수"), 40, kRight},
        {"TBD14", QStringLiteral("  운임총액"), 80, kRight},
        {"TBD11", QStringLiteral("도 착 지"), 120, kLeft},
        {"TBD10", QStringLiteral("출 발 지"), 120, kLeft},
        {"TBD05", QStringLiteral("접수일자"), 80, kLeft},
        {"TBD08", QStringLiteral("배달일자"), 80, kLeft},
        {"TBD04", QStringLiteral("관리"), 40, kCentre},
    };
    if (left) {
        c.push_back({"TBD20", QString(), 80, kLeft});
        c.push_back({"TBD21", QString(), 80, kLeft});
        c.push_back({"TBD22", QString(), 40, kCentre});
    }
    return c;
}

std::vector<BoardColumn> orderColumns() {
    struct D {
        const char* field;
        const char* title;
        int width;
        Qt::Alignment align;
    };
    static const D defs[] = {
        {"TSD00", "접수번호", 90, kLeft},      {"TSD02", "고객명(상호)", 120, kLeft},
        {"TSD03", "접 수", 45, kCentre},       {"TSD07", "배 달", 45, kCentre},
        {"TSD05", "배달자명", 70, kLeft},      {"TSD10", "배달운임", 70, kRight},
        {"TSD37", "추가요금", 60, kRight},     {"TSD11", "출 발 지", 120, kLeft},
        {"TSD21", "도 착 지", 120, kLeft},     {"TSD04", "배달내역", 120, kLeft},
        {"TSD44", "예 약", 45, kCentre},       {"TSD34", "픽 업", 45, kCentre},
        {"TSD06", "배달일자", 80, kLeft},      {"TSD08", "배달수당", 60, kRight},
        {"TSD09", "지급일자", 80, kLeft},      {"TSD36", "기본요금", 60, kRight},
        {"TSD38", "추가요금내역", 100, kLeft}, {"TSD41", "배달내역2", 100, kLeft},
        {"TSD42", "배달품목", 70, kLeft},      {"TSD12", "출 발 지(2)", 100, kLeft},
        {"TSD13", "전화번호", 90, kLeft},      {"TSD22", "도 착 지(2)", 100, kLeft},
        {"TSD23", "전화번호", 90, kLeft},      {"TSD43", "고객정보", 90, kLeft},
        {"TSD30", "공제", 40, kRight},         {"TSD31", "사은품", 80, kLeft},
        {"TSD32", "수량", 35, kRight},         {"TSD39", "당일미수금", 70, kRight},
        {"TSD45", "알 람", 45, kCentre},       {"TSD46", "배차메모", 120, kLeft},
        {"TSD47", "배차", 35, kCentre},        {"TSD01", "고객번호", 80, kRight},
        {"TSD35", "배달자휴대폰", 100, kLeft}, {"TSD40", "접수자", 70, kLeft},
        {"TSD48", "#", 25, kCentre},
    };
    std::vector<BoardColumn> c;
    for (const D& d : defs)
        c.push_back({QString::fromLatin1(d.field), QString::fromUtf8(d.title), d.width, d.align});
    return c;
}

QTableView* makeGrid(QWidget* parent, QAbstractItemModel* model, const char* name,
                     const std::vector<BoardColumn>& columns) {
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setVisible(false);
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setHighlightSections(false);
    v->setWordWrap(false);
    auto* align = new qd::ui::GridAlignDelegate(v);
    v->setItemDelegate(align);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        align->setColumnAlignment(c, columns[static_cast<std::size_t>(c)].align);
        v->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    }
    return v;
}

// ---- models ----

DriverListModel::DriverListModel(std::vector<BoardColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void DriverListModel::setRows(std::vector<DriverRecord> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int DriverListModel::rowOfRecord(int recNo) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].recNo == recNo) return static_cast<int>(i);
    return -1;
}

int DriverListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DriverListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DriverListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const DriverRecord& d = rows_[static_cast<std::size_t>(index.row())];
    const BoardColumn& col = columns_[static_cast<std::size_t>(index.column())];
    const std::string field = col.field.toStdString();
    switch (role) {
        case Qt::DisplayRole: return q(driverFieldText(d, field));
        case Qt::TextAlignmentRole: return static_cast<int>(col.align);
        case Qt::ForegroundRole:
            if (field == "TBD12") return inkColour(statusInk(d));
            if (field == "TBD10") return inkColour(originInk(d));
            return {};
        case Qt::BackgroundRole:
            if (index.column() == 0) return QColor(Qt::yellow);
            return {};
        default: return {};
    }
}

QVariant DriverListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const BoardColumn& c = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return c.title;
    if (role == qd::ui::FieldNameRole) return c.field;
    return {};
}

BoardOrderModel::BoardOrderModel(std::vector<BoardColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void BoardOrderModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int BoardOrderModel::rowOfRecord(int recNo) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].order.recNo == recNo) return static_cast<int>(i);
    return -1;
}

int BoardOrderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BoardOrderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant BoardOrderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return index.column() < r.cells.size() ? r.cells[index.column()] : QString();
        case Qt::TextAlignmentRole:
            return static_cast<int>(columns_[static_cast<std::size_t>(index.column())].align);
        case Qt::BackgroundRole:
            if (index.column() == 0) return kOrderKeyColour;
            return {};
        default: return {};
    }
}

QVariant BoardOrderModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const BoardColumn& c = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return c.title;
    if (role == qd::ui::FieldNameRole) return c.field;
    return {};
}

}  // namespace qd::drivers::ui
