// The call list's model: one row per call, drawn on demand.
#include "cid/ui/callermain.h"

#include "cid/ui/callermain_parts.h"

#include <QColor>

namespace qd::cid::ui {

using parts::kMemoColumn;
using parts::kRecnoColumn;
using parts::shown;


int CallListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : size();
}

int CallListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kCallListColumns;
}

QString CallListModel::cellText(int row, int column) const {
    return QString::fromStdString(callListCell(rows_.at(static_cast<std::size_t>(row)), column,
                                               row + 1));
}

QVariant CallListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size()) return {};
    const CallRow& r = rows_[static_cast<std::size_t>(index.row())];
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            QString t = cellText(index.row(), col);
            // A summary has several lines; the cell shows them on one.
            if (col == kMemoColumn)
                t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
            return t;
        }
        case Qt::ToolTipRole:
            if (col == kMemoColumn && !r.memo.empty()) return shown(r.memo);
            return {};
        case Qt::TextAlignmentRole:
            if (col == 0 || col == kRecnoColumn)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            switch (callListColour(r, col)) {
                case CellColour::Yellow: return QColor(Qt::yellow);
                case CellColour::Lime: return QColor(0, 255, 0);
                case CellColour::None: break;
            }
            if (col == 0) return QColor(0xE4, 0xE4, 0xE4);  // the fixed column
            return {};
        default:
            return {};
    }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kCallListColumns) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(callListHeaders()[static_cast<std::size_t>(section)]);
    return {};
}

void CallListModel::setRows(std::vector<CallRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CallListModel::appendRow(const CallRow& row) {
    const int i = size();
    beginInsertRows({}, i, i);
    rows_.push_back(row);
    endInsertRows();
    return i;
}

int CallListModel::findRecord(int recno, int last) const {
    for (int i = size() - 1, n = 0; i >= 0 && n < last; --i, ++n)
        if (rows_[static_cast<std::size_t>(i)].recno == recno) return i;
    return -1;
}

void CallListModel::setBuffered(int i, const std::string& flag) {
    rows_.at(static_cast<std::size_t>(i)).buff = flag;
    emit dataChanged(index(i, 0), index(i, kCallListColumns - 1));
}

void CallListModel::refreshRow(int i, const CallRow& from) {
    CallRow& r = rows_.at(static_cast<std::size_t>(i));
    r.name = from.name;
    r.address = from.address;
    r.custNo = from.custNo;
    r.mode = from.mode;
    r.memo = from.memo;
    r.buff = from.buff;
    emit dataChanged(index(i, 0), index(i, kCallListColumns - 1));
}

}  // namespace qd::cid::ui
