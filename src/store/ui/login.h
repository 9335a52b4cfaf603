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

// At start: true when passwords are off, when rights come from this PC's
// settings (after saying that operators can be set up, or that the operator
// file cannot be read and must be repaired), or when the operator signed in. Only a sign-in that is asked for and cancelled gives false.
bool signInAtStart(const std::string& programLog, const std::string& dataLog,
                   QWidget* parent = nullptr);

}  // namespace qd::ui
