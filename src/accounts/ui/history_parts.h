// What the history and receivables windows share: the grids of history
// records, their rows, buttons bound to keys and rights.
#pragma once

#include "accounts/ui/history_windows.h"

#include "calendar/ui/calendar_window.h"
#include "customers/customer.h"
#include "customers/receivable.h"
#include "accounts/receivables.h"
#include "accounts/ui/misuin.h"
#include "lists/ui/picklist.h"
#include "accounts/ui/scope.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/text.h"
#include "store/ui/gridlayout.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qd::orders::ui {
namespace history_parts {
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }
inline QString money(long long v, const char* picture = "9,999,999") {
    return q(trim(formatPicture(std::to_string(v), picture)));
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

inline void key(QWidget* w, int k, QPushButton* b) {
    new QShortcut(QKeySequence(k), w, [b] {
        if (b->isEnabled()) b->click();
    });
}

inline bool allowed(const HistoryContext& ctx, Right r) {
    return hasRight(r, programLog(ctx.programFolder), dataLog(ctx.dataFolder));
}

// Greys a button whose work the program has not bound, saying why.
inline void needs(QPushButton* b, bool bound) {
    if (bound) return;
    b->setEnabled(false);
    b->setToolTip(QStringLiteral("인쇄 기능이 연결되어 있지 않습니다."));
}

inline QTableWidget* grid(QWidget* parent, const QStringList& titles) {
    auto* g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName("Grid");
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}

inline QTableWidgetItem* cell(const QString& text, bool right = false) {
    auto* i = new QTableWidgetItem(text);
    if (right) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// The history columns both lists show; the field of each.
inline const char* const kFields[] = {"TSH01", "TSH02", "TSH04", "TSH05", "TSH07", "TSH16",
                               "TSH17", "TSH09", "TSH11", "TSH08", "TSH00"};
inline QStringList historyTitles() {
    return {"접수일자", "시간", "배달일자", "배달자명", "배달운임", "출발지",
            "도착지",   "미수금", "입금일자", "지급일자", "접수번호"};
}

// The history grid: its columns known by their fields, so a saved layout
// finds them whatever the titles.
inline QTableWidget* historyGrid(QWidget* parent) {
    QTableWidget* g = grid(parent, historyTitles());
    for (int c = 0; c < int(std::size(kFields)); ++c)
        g->horizontalHeaderItem(c)->setData(qd::ui::FieldNameRole, QString::fromLatin1(kFields[c]));
    return g;
}

// One history row: the current record of tsh.
inline void fillRow(QTableWidget* g, int row, const store::Table& tsh) {
    for (int c = 0; c < int(std::size(kFields)); ++c) {
        const std::string f = kFields[c];
        QTableWidgetItem* item;
        if (f == "TSH07") item = cell(money(tsh.getInteger("TSH07")), true);
        else if (f == "TSH09") item = cell(money(tsh.getInteger("TSH09")), true);
        else item = cell(q(tsh.getTrimmed(f)));
        g->setItem(row, c, item);
    }
}
}  // namespace history_parts

using namespace history_parts;

}  // namespace qd::orders::ui
