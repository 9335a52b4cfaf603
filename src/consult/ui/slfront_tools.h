// The companions of the consultation log window: the quick search
// TFormSLFrontSeek (" 빠른검색"), the order choice TFormSLFrontSort
// (" 정렬순서"), the multi-condition selection TFormSLFrontScope, the
// period delete TFormSLFrontComp (" 일괄삭제") and the report setting
// TFormSLFrontSet (" 환경설정"). They lay out and wire; the rules are in
// consult/consult_tools.h.
#pragma once

#include "consult/consult_tools.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableView;

namespace qd::store {
class Table;
}

namespace qd::consult::ui {

class ConsultModel;

struct ToolPlace {
    std::string programFolder;
    std::string dataFolder;
};

class TFormSLFrontSeek : public QDialog {
public:
    // active: the selection of the consultation window (empty: none).
    TFormSLFrontSeek(ToolPlace place, Selection active, QWidget* parent = nullptr);
    ~TFormSLFrontSeek() override;

    // Enter in the edit or "▷".
    void search();
    // The chosen consultation's record number (0: none).
    int chosen() const { return chosen_; }

    QComboBox* ComboField;
    QLineEdit* EditSeek;
    QLabel* LabelResult;
    QTableView* Grid;
    ConsultModel* model() const { return model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void choose();
    void reload();
    bool pickField(QKeyEvent* e);
    ToolPlace place_;
    std::string openError_;  // why the table could not be opened
    Selection active_;
    std::unique_ptr<store::Table> table_;
    ConsultModel* model_;
    int chosen_ = 0;
};

class TFormSLFrontSort : public QDialog {
public:
    TFormSLFrontSort(ToolPlace place, store::Table& table, QWidget* parent = nullptr);
    QListWidget* ListSort;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    bool chooseByDigit(QKeyEvent* e);
    ToolPlace place_;
    store::Table& table_;
};

class TFormSLFrontScope : public QDialog {
public:
    explicit TFormSLFrontScope(ToolPlace place, QWidget* parent = nullptr);
    // "확인[F12]": the selection is built; a condition that cannot be used is
    // told and the window stays.
    void confirm();
    bool confirmed() const { return confirmed_; }
    const Selection& selection() const { return selection_; }

    std::array<QCheckBox*, kScopeCount> checks{};
    std::array<QLineEdit*, kScopeCount> values{};
    std::array<QLineEdit*, kScopeCount> tos{};  // date conditions only

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    ScopeConditions conditions() const;
    ToolPlace place_;
    Selection selection_;
    bool confirmed_ = false;
};

class TFormSLFrontComp : public QDialog {
public:
    TFormSLFrontComp(ToolPlace place, store::Table& table, QWidget* parent = nullptr);
    // "확인[F12]": checked, asked with the count, deleted, told.
    void confirm();
    QLineEdit* EditFrom;
    QLineEdit* EditTo;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    ToolPlace place_;
    store::Table& table_;
};

class TFormSLFrontSet : public QDialog {
public:
    explicit TFormSLFrontSet(ToolPlace place, QWidget* parent = nullptr);
    void save();  // "저장[F12]"
    QRadioButton* RadioForm1;
    QRadioButton* RadioForm2;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    ToolPlace place_;
};

// SLFRONT.INI of the program LOG.
std::string frontIni(const std::string& programFolder);

}  // namespace qd::consult::ui
