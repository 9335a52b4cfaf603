// Grid column layouts on a QTableView: the columns shown, in which order, how
// wide, how aligned, and the grid's font. A window applies its layout when it
// is shown and saves it when it closes; the grid's pop-up menu offers the font
// choice and the reset of the column order.
//
// A column is known by its field name: the model's horizontal header data of
// FieldNameRole, or the header text when the model gives none.
#pragma once

#include "store/winsettings.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QString>

#include <string>
#include <utility>

class QTableView;
class QAction;

namespace qd::ui {

inline constexpr int FieldNameRole = Qt::UserRole + 100;

inline constexpr const char* kFontMenuText =
    "&1. 폰트지정 - 화면에 보이는  목록의 글씨체와 크기를 변경합니다";
inline constexpr const char* kResetMenuText =
    "셀순서 초기화 - 이 버튼을 누르고 다시 실행하면 설정한 셀순서가 무시됩니다";

// Draws each column with the alignment its layout gives. Windows that draw
// their own cells derive their delegate from this one.
class GridAlignDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setColumnAlignment(int logicalColumn, Qt::Alignment a);
    // Whether a column has an alignment of its own.
    bool hasColumnAlignment(int logicalColumn) const;
    Qt::Alignment columnAlignment(int logicalColumn) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QHash<int, Qt::Alignment> align_;
};

QString columnField(const QTableView* view, int logicalColumn);
// The layout as shown: columns in visual order, with the grid's font.
GridLayout currentLayout(const QTableView* view);
// Shows the columns in the layout's order, widths and alignments, and sets the
// grid and title font. Fields the model does not have are passed over.
void setLayout(QTableView* view, const GridLayout& layout);

// At show: the saved layout over the designed one.
void applyGridLayout(QTableView* view, const std::string& programLog,
                     const std::string& layoutName);
// At close. False when the layout file could not be written.
bool saveGridLayout(const QTableView* view, const std::string& programLog,
                    const std::string& layoutName);
bool resetGridLayout(const std::string& programLog, const std::string& layoutName);

// Adds the font choice and the column-order reset to the grid's pop-up menu.
// Returns the two actions (font, reset).
std::pair<QAction*, QAction*> addGridMenu(QTableView* view, const std::string& programLog,
                                          const std::string& layoutName);

}  // namespace qd::ui
