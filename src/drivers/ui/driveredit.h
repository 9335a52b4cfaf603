// The drivers window " 배달자 관리": every driver of TBD.DBF with the master
// data beside the list, in the frame of the upkeep windows
// (lists/ui/master_window.h; "삭제" is F8 here). New, save and delete go
// through drivers/driver_master.h (record locks, change log, an entered
// driver's name fixed); the run state and the day's counters are shown but
// not editable here.
#pragma once

#include "drivers/driver_master.h"
#include "lists/ui/master_window.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qd::drivers::ui {

class TFormTSDriverEdit : public orders::ui::MasterWindow {
    Q_OBJECT
public:
    TFormTSDriverEdit(std::string programFolder, std::string dataFolder, QWidget* parent = nullptr);
    ~TFormTSDriverEdit() override;

    // The drivers listed now.
    const std::vector<DriverMaster>& listed() const { return drivers_; }
    void reload(int keepRecNo = 0) override;
    void selectRow(int row) override;
    void startNew() override;
    bool saveCurrent() override;
    bool deleteCurrent() override;

    QLineEdit* EditTBD01 = nullptr;  // name
    QLineEdit* EditTBD02 = nullptr;  // telephone
    QLineEdit* EditTBD03 = nullptr;  // mobile
    QCheckBox* CheckTBD04 = nullptr;  // "관리"
    QLineEdit* EditTBD16 = nullptr;  // work area
    QComboBox* ComboTBD77 = nullptr;  // board side
    QCheckBox* CheckTBD17 = nullptr;  // active
    QPlainTextEdit* MemoSLM88 = nullptr;
    QLabel* LabelRun = nullptr;  // status and counters, read-only

private:
    DriverMaster fromFields() const;
    bool openTables();

    store::Table tbd_, log_;
    std::vector<DriverMaster> drivers_;
    DriverMaster current_;  // as read; recNo 0 while a new driver is typed
};

}  // namespace qd::drivers::ui
