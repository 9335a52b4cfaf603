// " 자료 폴더 설정": shown at start when this PC has no data folder with
// tables. The operator picks a folder and either uses it as it is (it must
// hold the office's tables) or makes a new data folder there.
#pragma once

#include "shell/dataplace.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qd::shell::ui {

class TFormSLDataFolder : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLDataFolder(std::string programFolder, QWidget* parent = nullptr);

    // The data folder set (after Accepted).
    const std::string& chosenFolder() const { return chosen_; }
    // "확인[F12]": uses or makes the folder; false when refused (the
    // operator was told why and the window stays open).
    bool apply();

    QLabel* LabelInfo = nullptr;
    QLineEdit* EditFolder = nullptr;
    QPushButton* BitBtnBrowse = nullptr;
    QRadioButton* RadioUse = nullptr;
    QRadioButton* RadioMake = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

private:
    std::string programFolder_;
    std::string chosen_;
};

// Offers the window when the data folder of the program folder holds no
// tables; true when a data folder with tables is set afterwards.
bool offerDataFolder(const std::string& programFolder, QWidget* parent = nullptr);

}  // namespace qd::shell::ui
