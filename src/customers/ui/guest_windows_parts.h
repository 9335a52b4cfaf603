// What the customer's small windows share: grid selection by record
// number, saved places and layouts, the list grid.
#pragma once

#include "customers/ui/guest_windows.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/ui/guest_grid.h"
#include "export/ui/dbf2excel.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/buttons.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace qd::customers::ui {
namespace guest_windows_parts {
inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline bool isEnter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

inline void selectRecNo(QTableView* grid, const CustomerGridModel* model, int recno) {
    const int row = model->rowOf(recno);
    if (row >= 0) {
        grid->selectRow(row);
        grid->scrollTo(model->index(row, 0));
    } else if (model->rowCount() > 0) {
        grid->selectRow(0);
    }
}

inline int currentRecNo(const QTableView* grid, const CustomerGridModel* model) {
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? model->recNoAt(i.row()) : 0;
}

inline void placeAt(QWidget* w, const std::string& programLog, const char* name, int top, int left) {
    qd::ui::restoreWindowPosition(w, programLog, name, top, left, false);
}

inline void keepPlace(QWidget* w, const std::string& programLog, const char* name) {
    qd::ui::saveWindowPosition(w, programLog, name);
}

// The grid layout and the place of a list window, at close.
inline void keepGridAndPlace(QWidget* w, QTableView* grid, const std::string& programLog,
                      const char* name) {
    qd::ui::saveGridLayout(grid, programLog, name);
    keepPlace(w, programLog, name);
}

// A list window's grid of customers; Enter and a double click choose.
inline QTableView* listGrid(QDialog* w, CustomerGridModel*& model, int width, int height,
                     const std::function<void()>& choose) {
    model = new CustomerGridModel(w);
    QTableView* grid = makeCustomerGrid(w, model);
    grid->setMinimumSize(width, height);
    grid->installEventFilter(w);
    QObject::connect(grid, &QTableView::doubleClicked, w, [choose] { choose(); });
    return grid;
}
}  // namespace guest_windows_parts

using namespace guest_windows_parts;

}  // namespace qd::customers::ui
