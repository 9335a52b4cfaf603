// The editor of one small list (" 추가요금내역 관리", " 배달품목 관리",
// " 고객분류 관리", " 사은품 관리", " 유명한곳 관리"): the list, and the fields
// of the entry under the cursor as the list's description names them. Adds,
// changes and deletions go through lists/list_master.h (keys unique and
// whole, record locks, change log); a refusal is told and the list read
// again when another PC changed it.
#pragma once

#include "lists/list_master.h"
#include "lists/ui/master_window.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace qd::orders::ui {

class TFormTSListEdit : public MasterWindow {
    Q_OBJECT
public:
    TFormTSListEdit(ListKind kind, const PickPlace& place, QWidget* parent = nullptr);
    ~TFormTSListEdit() override;

    const std::vector<ListEntry>& listed() const { return entries_; }
    void reload(int keepRecNo = 0) override;
    void selectRow(int row) override;
    void startNew() override;
    bool saveCurrent() override;
    bool deleteCurrent() override;

    // The edit of field i of the list's description (a QLineEdit or, for a
    // memo, a QPlainTextEdit).
    QWidget* fieldEdit(int i) const { return edits_.at(std::size_t(i)); }
    void setFieldText(int i, const QString& text);
    // Whether the list changed while the window was open (a caller lists again).
    bool changed() const { return changed_; }

private:
    ListEntry fromFields() const;
    bool openTables();

    const ListSpec& spec_;
    store::Table table_, log_;
    std::vector<QWidget*> edits_;
    std::vector<ListEntry> entries_;
    ListEntry current_;  // as read; recNo 0 while a new entry is typed
    bool changed_ = false;
};

// Opens the editor of a list modally; true when the list changed. keepRecNo:
// the entry to show first (0: a new one).
bool editList(ListKind kind, const PickPlace& place, QWidget* parent, int keepRecNo = 0);

}  // namespace qd::orders::ui
