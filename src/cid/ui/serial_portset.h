// The names of the lines 6 to 20 of the caller-ID units, for offices whose
// units or key telephone system have more lines than the five per port.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "cid/serial_lines.h"

class QPushButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::ui {

inline constexpr const char* kPortSetPositionName = "SLCallerPortSet";

class TFormSLCallerPortSet : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLCallerPortSet(std::string programLog, QWidget* parent = nullptr);

    // xEditCIDx06 ... xEditCIDx20
    std::array<controls::TxEdit*, kLastExtraLine - kFirstExtraLine + 1> xEditCIDx{};
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    // Writes the fifteen names and closes; a name the settings file cannot
    // hold is refused with a message and nothing is written.
    void save();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    std::string programLog_;
};

}  // namespace qd::ui
