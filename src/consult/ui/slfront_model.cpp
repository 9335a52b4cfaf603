// The consultation list: its grid and the model ConsultModel that shows the
// table's records (declared in slfront.h).

#include "consult/ui/slfront.h"

#include "calendar/ui/calendar_window.h"
#include "phrases/ui/sltable.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/rights.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include "consult/ui/slfront_parts.h"

namespace qd::consult::ui {

// ---- the list ----------------------------------------------------------------

QTableView* makeConsultGrid(ConsultModel* model, const QString& objectName) {
    auto* grid = new QTableView;
    grid->setObjectName(objectName);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    return grid;
}

ConsultModel::ConsultModel(QObject* parent) : QAbstractTableModel(parent) {}

const std::vector<std::string>& ConsultModel::columnFields() {
    static const std::vector<std::string> f = {
        "SLFRONT01", "SLFRONT02", "SLFRONT03", "SLFRONT04", "SLFRONT10", "SLFRONT05",
        "SLFRONT12", "SLFRONT06", "SLFRONT77", "SLFRONT07", "SLFRONT09", "SLFRONT08",
        "SLFRONT11", "SLFRONT13", "SLFRONT14", "SLFRONT15", "SLFRONT16"};
    return f;
}

void ConsultModel::load(store::Table* table, std::vector<int> recnos) {
    beginResetModel();
    table_ = table;
    recnos_ = std::move(recnos);
    cache_.clear();
    endResetModel();
}

int ConsultModel::recNoAt(int row) const {
    return row >= 0 && row < int(recnos_.size()) ? recnos_[std::size_t(row)] : 0;
}

int ConsultModel::rowOf(int recno) const {
    const auto it = std::find(recnos_.begin(), recnos_.end(), recno);
    return it == recnos_.end() ? -1 : int(it - recnos_.begin());
}

void ConsultModel::setHighlight(const std::string& field) {
    highlight_ = field;
    if (!recnos_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ConsultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(recnos_.size());
}
int ConsultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnFields().size());
}

const Consultation& ConsultModel::row(int r) const {
    const int rec = recNoAt(r);
    auto it = cache_.find(rec);
    if (it == cache_.end()) {
        if (cache_.size() > 2000) cache_.clear();
        Consultation c;
        try {
            if (table_ && table_->isOpen()) c = readConsultation(*table_, rec);
        } catch (const std::exception&) {
            // shown empty; the next refresh reads it again
        }
        it = cache_.emplace(rec, std::move(c)).first;
    }
    return it->second;
}

QVariant ConsultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const std::string& field = columnFields()[std::size_t(index.column())];
    if (role == Qt::BackgroundRole) return QColor(field == highlight_ ? Qt::yellow : Qt::white);
    if (role != Qt::DisplayRole) return {};
    const Consultation& c = row(index.row());
    if (field == "SLFRONT77") return c.finished ? QString::fromUtf8(kFinishedMark) : QString();
    const int i = fieldIndex(field);
    const std::string v = trim(c.fields[std::size_t(i)]);
    return q(isPhone(i) ? displayPhone(v) : v);
}

QVariant ConsultModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const std::string& field = columnFields()[std::size_t(section)];
    if (role == qd::ui::FieldNameRole) return q(field);
    if (role != Qt::DisplayRole) return {};
    return field == "SLFRONT77" ? QStringLiteral("구분") : q(fieldLabel(fieldIndex(field)));
}

}  // namespace qd::consult::ui
