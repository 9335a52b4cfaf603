// The phrase pick window TFormSLTable (" 누구", " 테이블", ...) and its
// maintenance window TFormSLTableData (" 테이블 등록") over one column of
// SLWITH.DBF; pickPhrase() is what an edit field calls.
#pragma once

#include "phrases/phrases.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qd::store {
class Table;
}

namespace qd::phrases::ui {

struct PhrasePlace {
    std::string programFolder;  // empty: the program's own
    std::string dataFolder;     // empty: the program folder's data folder
};

// "SEQ" (the record number, 4 wide, yellow) and the column.
class PhraseModel : public QAbstractTableModel {
public:
    PhraseModel(QString column, QObject* parent);
    void setPhrases(const std::vector<Phrase>& phrases);
    const std::vector<std::string>& values() const { return values_; }
    // The record row was read from (0 for no row).
    int recno(int row) const;
    // The row read from record recno; -1 when none is.
    int rowOf(int recno) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QString column_;
    std::vector<std::string> values_;
    std::vector<int> recnos_;
};

class TFormSLTable : public QDialog {
public:
    TFormSLTable(PhrasePlace place, std::string column, QWidget* parent = nullptr);
    ~TFormSLTable() override;

    // Enter in the search edit (from the first row) or "▷" (on from the
    // next row): false when nothing was found (the position is then after
    // the last row, and choosing returns nothing).
    bool search(bool onFromNext);
    // "자료선택[Ent]": accepted with the current row's trimmed value; with no
    // current row (an empty list, or after a failed search) nothing is chosen.
    bool choose();
    // "자료관리[F5]": the maintenance window; the list is read again after.
    void manage();
    const std::string& chosen() const { return chosen_; }
    int currentRow() const { return row_; }
    void setCurrentRow(int row);

    QLineEdit* searchEdit() const { return EditSeek; }
    QCheckBox* noSeekBox() const { return CheckBoxNoSeek; }
    PhraseModel* model() const { return model_; }
    // The maintenance window (default: TFormSLTableData, modal).
    std::function<void()> openManage;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void reread();
    PhrasePlace place_;
    std::string column_;
    std::string chosen_;
    int row_ = -1;
    PhraseModel* model_;
    QLineEdit* EditSeek;
    QCheckBox* CheckBoxNoSeek;
    QTableView* Grid;
};

class TFormSLTableData : public QDialog {
public:
    enum class Mode { View, New, Edit };
    TFormSLTableData(PhrasePlace place, std::string column, QWidget* parent = nullptr);
    ~TFormSLTableData() override;

    void insertBlank();   // "빈칸추가[F2]"
    void startEdit();     // "내용변경[F3]"
    void save();          // "자료저장[F12]"
    void cancelEdit();    // "저장취소[Esc]"
    void deleteCurrent(); // "자료삭제[F4]"
    void exportSheet();   // "엑셀저장하기"
    void importSheet();   // "엑셀붙여넣기"

    Mode mode() const { return mode_; }
    int currentRecord() const;  // the record the current row was read from; 0 when none
    void setCurrentRow(int row);
    QLineEdit* entry() const { return EditEntry; }
    PhraseModel* model() const { return model_; }
    QPushButton* button(const char* name) const;
    // The sheet file to import (default: a file dialog); empty cancels.
    std::function<QString()> chooseImportFile;
    // Runs the import window on a file (default: modal TFormExcel2DBF).
    std::function<void(QDialog& importWindow)> runImport;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void reread(int keepRow);
    void rereadAt(int recno);  // the row of that record current (the last row when gone)
    std::string seen() const;  // the current row's text as shown
    void setMode(Mode m);
    void showCurrent();
    PhrasePlace place_;
    std::string column_;
    std::unique_ptr<store::Table> table_;
    Mode mode_ = Mode::View;
    PhraseModel* model_;
    QTableView* Grid;
    QGroupBox* GroupEntry;
    QLineEdit* EditEntry;
};

// Pick phrase: the pick window for the column; true with the chosen phrase
// (trimmed) in request.chosen on "자료선택[Ent]", else false.
bool pickPhrase(QWidget* parent, const PhrasePlace& place, TxTable& request, const std::string& column);

inline constexpr const char* kHintText = "[자료관리]를 사용하여 테이블의 내용을 변경할 수 있습니다";

}  // namespace qd::phrases::ui
