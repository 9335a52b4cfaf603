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

// At start: true when passwords are off, or when the operator signed in.
bool signInAtStart(const std::string& programLog, const std::string& dataLog,
                   QWidget* parent = nullptr);

}  // namespace qd::ui
