// The supervisor's window for operators: add, change and remove operators,
// set their passwords, and turn the use of passwords on or off.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qd::ui {

class TFormSLUsers : public QDialog {
    Q_OBJECT
public:
    TFormSLUsers(std::string programLog, std::string dataLog, QWidget* parent = nullptr);

    QTableWidget* gridUsers = nullptr;
    QLineEdit* editId = nullptr;
    QLineEdit* editName = nullptr;
    QCheckBox* checkAdd = nullptr;
    QCheckBox* checkRep = nullptr;
    QCheckBox* checkDel = nullptr;
    QCheckBox* checkPrt = nullptr;
    QCheckBox* checkSup = nullptr;
    QLineEdit* editPassword = nullptr;
    QLineEdit* editPassword2 = nullptr;
    QCheckBox* checkUsePass = nullptr;
    QLabel* labelMessage = nullptr;
    QPushButton* bitBtnNew = nullptr;
    QPushButton* bitBtnSave = nullptr;
    QPushButton* bitBtnDelete = nullptr;
    QPushButton* bitBtnClose = nullptr;

    // Asks before an operator is removed; a test may answer instead.
    std::function<bool(const QString&)> confirm;
    // Asks the operator to sign in once passwords have been turned on.
    std::function<void()> askSignIn;

    void newOperator();
    void saveCurrent();
    void removeCurrent();
    void switchPasswords(bool on);
    void reload();

private:
    void showRow(int row);
    void enableEditing();
    void say(const QString& text);
    std::string programLog_, dataLog_;
};

}  // namespace qd::ui
