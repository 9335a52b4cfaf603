#include "customers/ui/guest_grid.h"

#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"

#include <QHeaderView>
#include <QTableView>

#include <array>

namespace qd::customers::ui {

namespace {

struct Column {
    const char* field;
    const char* title;
    int width;
    bool number;
};

constexpr std::array<Column, 17> kColumns{{
    {"SLM05", "고객번호", 70, false},
    {"SLM01", "고객명(상호)", 140, false},
    {"SLM24", "부 서 명", 110, false},
    {"SLM02", "담당자명", 80, false},
    {"SLM04", "고객분류", 70, false},
    {"SLM34", "연락처#1", 100, false},
    {"SLM12", "휴대폰번호", 100, false},
    {"SLM32", "주소(시,구,동)", 180, false},
    {"SLM33", "주소(번지,호)", 140, false},
    {"SLM07", "등록일자", 80, false},
    {"SLM31", "우편번호", 60, false},
    {"TBM03", "최종방문일", 80, false},
    {"TBM04", "횟수", 45, true},
    {"TBM05", "누적금액", 85, true},
    {"TBM10", "미수금", 80, true},
    {"TBM06", "실적횟수", 55, true},
    {"TBM07", "실적금액", 85, true},
}};

constexpr std::array<const char*, 11> kSortFields{
    "SLM01", "SLM24", "SLM05", "SLM07", "SLM31", "SLM32", "TBM05", "TBM04", "TBM10", "TBM06", "TBM07"};

}  // namespace

QColor orderColumnColour() { return QColor(255, 255, 0); }
QColor lightBlue() { return QColor(218, 237, 250); }

std::string sortField(int order) {
    return order >= 1 && order <= 11 ? kSortFields[static_cast<std::size_t>(order - 1)] : "";
}

CustomerGridModel::CustomerGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void CustomerGridModel::load(store::Table& table) {
    std::vector<int> recnos;
    {
        KeepTable keep(table);
        for (table.goTop(); !table.eof(); table.skip(1)) recnos.push_back(table.recNo());
    }
    setRecords(table, std::move(recnos));
}

void CustomerGridModel::setRecords(store::Table& table, std::vector<int> recnos) {
    beginResetModel();
    table_ = &table;
    recnos_ = std::move(recnos);
    endResetModel();
}

int CustomerGridModel::recNoAt(int row) const {
    return row >= 0 && row < static_cast<int>(recnos_.size()) ? recnos_[static_cast<std::size_t>(row)]
                                                              : 0;
}

int CustomerGridModel::rowOf(int recno) const {
    for (std::size_t i = 0; i < recnos_.size(); ++i)
        if (recnos_[i] == recno) return static_cast<int>(i);
    return -1;
}

void CustomerGridModel::setHighlight(const std::string& field, bool secondBlue) {
    highlight_ = field;
    secondBlue_ = secondBlue;
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int CustomerGridModel::columnOf(const std::string& field) const {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (field == kColumns[i].field) return static_cast<int>(i);
    return -1;
}

int CustomerGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(recnos_.size());
}

int CustomerGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant CustomerGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_ || index.row() >= rowCount()) return {};
    const Column& col = kColumns[static_cast<std::size_t>(index.column())];
    if (role == Qt::BackgroundRole) {
        if (!highlight_.empty() && highlight_ == col.field) return orderColumnColour();
        if (secondBlue_ && index.column() == 1) return lightBlue();
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>((col.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    try {
        const int r = recNoAt(index.row());
        if (table_->recNo() != r) table_->go(r);
        if (col.number) {
            const long long v = table_->getInteger(col.field);
            const std::string f = col.field;
            if (f == "TBM04" || f == "TBM06") return QString::number(v);
            return QString::fromStdString(trim(formatPicture(std::to_string(v), "9,999,999")));
        }
        if (isPhoneField(col.field))
            return QString::fromStdString(displayPhone(table_->getString(col.field)));
        return QString::fromStdString(trim(table_->getString(col.field)));
    } catch (const std::exception&) {
        return {};
    }
}

QVariant CustomerGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const Column& col = kColumns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromUtf8(col.title);
    if (role == qd::ui::FieldNameRole) return QString::fromLatin1(col.field);
    return {};
}

QTableView* makeCustomerGrid(QWidget* parent, CustomerGridModel* model) {
    auto* grid = new QTableView(parent);
    grid->setObjectName("GridCustomers");
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < static_cast<int>(kColumns.size()); ++c)
        grid->setColumnWidth(c, kColumns[static_cast<std::size_t>(c)].width);
    return grid;
}

}  // namespace qd::customers::ui
