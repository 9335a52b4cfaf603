// The drivers window " 배달자 관리": every driver of TBD.DBF with the master
// data below the list. New, save and delete go through drivers/driver_master.h
// (record locks, change log); the run state and the day's counters are shown
// but not editable here.
#pragma once

#include "drivers/driver_master.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace qd::orders::ui {
class PickListModel;
}

namespace qd::drivers::ui {

class TFormTSDriverEdit : public QDialog {
    Q_OBJECT
public:
    TFormTSDriverEdit(std::string programFolder, std::string dataFolder, QWidget* parent = nullptr);
    ~TFormTSDriverEdit() override;

    // The drivers listed now.
    const std::vector<DriverMaster>& listed() const { return drivers_; }
    // Reads the list again and keeps the driver of that record current.
    void reload(int keepRecNo = 0);
    // Selects a listed driver (by row) into the fields.
    void selectRow(int row);
    // Clears the fields for a new driver ("신규[F2]").
    void startNew();
    // "저장[F12]": adds or changes; false when refused (the operator was told).
    bool saveCurrent();
    // "삭제[F8]": after the question; false when nothing was deleted.
    bool deleteCurrent();

    QTableView* GridList = nullptr;
    QLineEdit* EditTBD01 = nullptr;  // name
    QLineEdit* EditTBD02 = nullptr;  // telephone
    QLineEdit* EditTBD03 = nullptr;  // mobile
    QCheckBox* CheckTBD04 = nullptr;  // "관리"
    QLineEdit* EditTBD16 = nullptr;  // work area
    QComboBox* ComboTBD77 = nullptr;  // board side
    QCheckBox* CheckTBD17 = nullptr;  // active
    QPlainTextEdit* MemoSLM88 = nullptr;
    QLabel* LabelRun = nullptr;  // status and counters, read-only
    QPushButton* BitBtnNew = nullptr;
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnDelete = nullptr;
    QPushButton* BitBtnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    DriverMaster fromFields() const;
    bool openTables();
    void applyRights();

    std::string programFolder_, dataFolder_;
    store::Table tbd_, log_;
    orders::ui::PickListModel* model_ = nullptr;
    std::vector<DriverMaster> drivers_;
    int currentRec_ = 0;  // 0: a new driver is being typed
    bool placed_ = false;
};

}  // namespace qd::drivers::ui
