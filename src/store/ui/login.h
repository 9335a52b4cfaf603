// The sign-in window asked for at start when passwords are used.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qd::ui {

class TFormSLLogin : public QDialog {
    Q_OBJECT
public:
    TFormSLLogin(std::string programLog, std::string dataLog, QWidget* parent = nullptr);

    QLineEdit* editId = nullptr;
    QLineEdit* editPassword = nullptr;
    QLabel* labelMessage = nullptr;
    QPushButton* bitBtnOK = nullptr;
    QPushButton* bitBtnCancel = nullptr;

    // Checks what was typed; closes the window when the operator is signed in.
    void tryIn();

private:
    std::string programLog_, dataLog_;
};

// Said at start when passwords are on but no operator is set up yet.
QString operatorsNotSetUpText();
// Said at start when the operator file cannot be read.
QString operatorsUnreadableText();

// At start, once the program takes calls; asks nothing that waits. Passwords
// off: nothing. Rights from this PC's settings: a notice that operators can
// be set up, or that the operator file cannot be read and must be repaired,
// shown without waiting for it. Operators: the sign-in window, shown without
// blocking any other window, is returned (it is gone once closed; accepted
// means signed in).
TFormSLLogin* signInAtStart(const std::string& programLog, const std::string& dataLog,
                            QWidget* parent = nullptr);

}  // namespace qd::ui
