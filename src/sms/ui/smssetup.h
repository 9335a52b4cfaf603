// " 문자서비스 설정" (TFormSLSmsSetup): this PC's SMS service, account,
// sender number, servers and picture upload. The rules and what is written
// where are sms/account.h; the window lays them out, asks about the
// warnings and runs the trial ("시험[F5]": login and balance with what the
// window shows, answered in the window, never blocking, with a time-out).
//
// Passwords are never shown: the box is empty with a placeholder saying
// whether one is stored; what is typed replaces it on saving.
#pragma once

#include "sms/account.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qd::sms::ui {

struct AccountPlace {
    std::string programFolder;
    store::SecretStore* secrets = nullptr;
    // A service for the trial with the settings and password shown (the
    // program's makes HTTP(S) with their time-out and CA file); empty: the
    // trial button is off.
    std::function<std::unique_ptr<SmsService>(const ServiceSettings&, std::string password)> trialService;
    // After the settings were saved (the program's sender reads them again).
    std::function<void()> saved;
    // Whether this operator may change them (a supervisor); empty: everyone.
    std::function<bool()> allowed;
};

class TFormSLSmsSetup : public QDialog {
    Q_OBJECT
public:
    TFormSLSmsSetup(AccountPlace place, QWidget* parent = nullptr);
    ~TFormSLSmsSetup() override;

    // The form as the window shows it now.
    AccountForm form();
    // Checks, asks about the warnings, writes; true when saved.
    bool save();
    // "시험": the trial of what is shown; the answer comes into LabelTrial.
    void tryNow();
    bool trying() const { return trial_ != nullptr; }

    QComboBox* ComboService = nullptr;
    QLineEdit* EditAccount = nullptr;
    QLineEdit* EditPassword = nullptr;
    QCheckBox* CheckRemovePassword = nullptr;  // "저장된 비밀번호 지우기"
    QCheckBox* CheckUseSender = nullptr;       // OKTele
    QLineEdit* EditSender = nullptr;           // UserTele
    QCheckBox* CheckConfirm = nullptr;         // ANSW
    QCheckBox* CheckDupe = nullptr;            // DUPE
    QLabel* LabelServer = nullptr;
    QLineEdit* EditServer = nullptr;           // MSoftURL / MunjaneURL of the chosen service
    QLineEdit* EditTimeOut = nullptr;          // seconds
    QLineEdit* EditCaFile = nullptr;
    QGroupBox* GroupFtp = nullptr;             // M-Soft's picture upload
    QLineEdit* EditFtpHost = nullptr;
    QLineEdit* EditFtpPort = nullptr;
    QLineEdit* EditFtpUser = nullptr;
    QLineEdit* EditFtpPassword = nullptr;
    QCheckBox* CheckRemoveFtpPassword = nullptr;
    QCheckBox* CheckFtpPlain = nullptr;        // FTPMode "FTP"
    QCheckBox* CheckFtpPassive = nullptr;
    QLabel* LabelState = nullptr;              // unsupported service, where passwords go
    QLabel* LabelTrial = nullptr;
    QPushButton* BitBtnTrial = nullptr;        // "시험[F5]"
    QPushButton* BitBtnSave = nullptr;         // "저장[F12]"
    QPushButton* BitBtnCancel = nullptr;       // "취소[Esc]"

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void showService();   // the chosen service's fields from form_
    void keepService();   // the shown service's fields into form_
    void showPasswordState(QLineEdit* edit, QCheckBox* remove, const PasswordEdit& p);
    void focusField(AccountField f);
    void trialDone(bool ok, const std::string& text);

    AccountPlace place_;
    AccountForm form_;
    ServiceId shown_ = ServiceId::Munjane;
    std::unique_ptr<SmsService> trial_;
    QTimer trialTimer_;
};

// The program's place for the window (set at start by the shell).
void installAccountPlace(AccountPlace place);
// Opens the window modal with the installed place (the SMS window's
// "문자서비스 설정" and the main menu's 설정 ▸ "문자서비스 설정"); true when
// the settings were saved.
bool openSmsSetup(QWidget* parent);
// Why the window cannot be opened now (no secrets store, not a supervisor);
// empty when it can. The buttons and menu items that open it are greyed with
// this as their tip.
QString smsSetupRefusal();

}  // namespace qd::sms::ui
