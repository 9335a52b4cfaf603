// The grid of customers the customer windows share (all customers, the
// search, the duplicate and copy lists): the rows are records of an open
// TBM.DBF read when they are painted, so a list of every customer costs one
// walk through the order and no copy of the table.
#pragma once

#include "store/table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <string>
#include <vector>

class QTableView;

namespace qd::customers::ui {

// The colours the lists paint: the column of the current order yellow, the
// second column of some lists light blue (218, 237, 250).
QColor orderColumnColour();
QColor lightBlue();

class CustomerGridModel : public QAbstractTableModel {
public:
    explicit CustomerGridModel(QObject* parent = nullptr);

    // The rows: the records of the table's current set in its current order
    // (the table's place is kept). The table must stay open while shown.
    void load(store::Table& table);
    // Rows given as record numbers of the table.
    void setRecords(store::Table& table, std::vector<int> recnos);
    int recNoAt(int row) const;
    int rowOf(int recno) const;  // -1 when not listed
    // The column painted yellow (a field of the columns, empty for none) and
    // whether the second column is light blue.
    void setHighlight(const std::string& field, bool secondBlue = false);
    // The column of a field (-1 when not shown).
    int columnOf(const std::string& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    store::Table* table_ = nullptr;
    std::vector<int> recnos_;
    std::string highlight_;
    bool secondBlue_ = false;
};

// The field a sort order (1 to 11) sorts on.
std::string sortField(int order);

// A list grid: whole rows, read only, no row header, 20-pixel rows.
QTableView* makeCustomerGrid(QWidget* parent, CustomerGridModel* model);

}  // namespace qd::customers::ui
