// The composition window TFormSLSms (one for the whole program, whatever the
// service: its caption names the service) and OpenSmsWindow, through which
// every window hands over a TxSMS.
//
// - A request with AutoSend (dispatch texts, the away notification) never
//   touches the window: it goes to the sender directly, so a text the
//   operator is composing (its message and its group list) stays as it is,
//   and a send in progress is never changed. Its failures reach the operator
//   through the sender's notice (once, without blocking).
// - A request by hand fills the window: "N" empty, "P" one person, "A" the
//   group built from the request's table. While a send runs the window is
//   only brought forward; over a composition in progress the operator is
//   asked first.
// - The rules (counter, checks, group list, texts per recipient) are in
//   sms/compose.h; the window lays them out and carries out their answers.
#pragma once

#include "sms/compose.h"
#include "sms/sms_service.h"
#include "sms/txsms.h"
#include "store/ui/progress.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qd::sms::ui {

// What the window sends through. The program gives its SmsSender
// (SenderPort, sms/ui/sender_port.h); tests give their own.
class SendPort {
public:
    virtual ~SendPort() = default;
    virtual SmsService& service() = 0;
    virtual std::string defaultSender() const = 0;
    virtual std::string account() const = 0;  // the account id shown in the window
    // What the operator should know about the settings (plain FTP, an
    // address that is not https); shown when the window opens.
    virtual std::vector<std::string> warnings() const { return {}; }
    // Sends and writes the send log; done gets the report.
    virtual void send(const Message& message, std::function<void(SendReport)> done, bool automatic) = 0;
    // A group from the window, with its progress after each request (done,
    // total, failed); a port that cannot tell it sends as send() does.
    virtual void sendGroup(const Message& message, std::function<void(SendReport)> done,
                           std::function<void(int, int, int)> progress) {
        (void)progress;
        send(message, std::move(done), false);
    }
    virtual void sendAutomatic(const TxSMS& request, std::function<void(SendReport)> done) = 0;
    // Stops the window's own send (the last one given through send() or
    // sendGroup() that is not automatic), never another that runs meanwhile.
    virtual void cancelSend() = 0;
};

// The group list as the list view shows it.
class RecipientModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RecipientModel(RecipientList& list, QObject* parent = nullptr)
        : QAbstractListModel(parent), list_(list) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reset();
    void changed(int row);

private:
    RecipientList& list_;
};

class TFormSLSms : public QWidget {
    Q_OBJECT
public:
    explicit TFormSLSms(SendPort& port, QWidget* parent = nullptr);
    ~TFormSLSms() override;

    // Fills the window from a request by hand (see above); false when the
    // operator kept the composition in progress.
    bool take(const TxSMS& request);
    bool sending() const { return sending_; }
    bool composing() const;
    RecipientList& recipients() { return list_; }

    // The operator's actions, reachable without their file dialogs.
    void attachPicture(const QString& path);  // empty: none
    void loadRecipients(const QString& sheetPath);
    void sendNow();   // "전송[F12]"
    void refreshBalance();
    // This PC's settings were changed: caption, options and login anew.
    void settingsChanged();
    // The progress window of a group send while it goes out, else nullptr.
    qd::ui::ProgressWindow* groupProgress() const { return progress_; }

    QPlainTextEdit* MemoMessage = nullptr;
    QLabel* LabelBytes = nullptr;       // "n / 90 Byte", red beyond 90
    QLineEdit* EditTitle = nullptr;
    QRadioButton* RadioSms = nullptr;   // "SMS전송"
    QRadioButton* RadioMms = nullptr;   // "MMS전송"
    QPushButton* BitBtnPicture = nullptr;  // "사진첨부" / "사진첨부(1)"
    QLabel* LabelPicture = nullptr;
    QPushButton* BitBtnLoadText = nullptr;  // "문장가져오기"
    QPushButton* BitBtnSaveText = nullptr;  // "문장저장하기"
    QPushButton* BitBtnClear = nullptr;     // "취소"
    QLineEdit* EditSender = nullptr;
    QLineEdit* EditRecipient = nullptr;
    QRadioButton* RadioNow = nullptr;      // "즉시전송"
    QRadioButton* RadioReserve = nullptr;  // "예약전송"
    QLineEdit* EditDate = nullptr;         // "YYYY.MM.DD"
    QLineEdit* EditTime = nullptr;         // "HH:MM"
    QListView* ListRecipients = nullptr;
    QLabel* LabelCounts = nullptr;
    QPushButton* BitBtnSheet = nullptr;    // "엑셀불러오기"
    QGroupBox* GroupAccount = nullptr;     // " 전송정보 / " + account
    QLabel* LabelBalance = nullptr;
    QLabel* LabelStatus = nullptr;
    QPushButton* BitBtnBalance = nullptr;       // "잔액조회"
    QPushButton* BitBtnCharge = nullptr;        // "잔액충전"
    QPushButton* BitBtnResults = nullptr;       // "전송결과조회"
    QPushButton* BitBtnReservations = nullptr;  // "예약취소 및 관리메뉴"
    QPushButton* BitBtnLog = nullptr;           // "전송기록"
    QPushButton* BitBtnSetup = nullptr;         // "문자서비스 설정"
    QCheckBox* CheckKeep = nullptr;   // UserSave
    QCheckBox* CheckClose = nullptr;  // UserDown
    QPushButton* BitBtnSend = nullptr;  // "전송[F12]"
    QPushButton* BitBtnStop = nullptr;  // "전송중단"
    QPushButton* BitBtnClose = nullptr; // "닫기[Esc]"

signals:
    // A send finished (the report as the sender gave it).
    void sent(const qd::sms::SendReport& report);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void countBytes();
    void clearAll();
    void setGroupBox();
    void toggleExcluded();
    void chooseLibrary();
    void openPage(AccountPage page);
    void readSettings();
    void keepSettings();
    void beginSend(const SendPlan& plan);
    void dispatch(const Message& m, bool group);
    void finished(const SendReport& report, bool group);
    void setSending(bool on);
    SendForm form() const;
    void showRefusal(const CheckResult& r);
    void logIn();

    SendPort& port_;
    RecipientList list_;
    RecipientModel* model_ = nullptr;
    std::string name_;  // the one person's name ("P")
    std::string picture_;
    bool sending_ = false;
    bool loggedIn_ = false;
    std::string section_;  // SLSTRING.INI section of the service
    QPointer<qd::ui::ProgressWindow> progress_;
};

// The program's sender port; set at start (nullptr: texts cannot be sent).
void installSendPort(SendPort* port);
SendPort* installedSendPort();
// The program's one composition window (made on first use; nullptr without a port).
TFormSLSms* smsWindow();

// The dispatcher: see above. Returns true, or false when texts cannot be sent
// at all (no sender port; an automatic request is then dropped with a warning).
bool OpenSmsWindow(const TxSMS& request, QWidget* parent = nullptr);

}  // namespace qd::sms::ui
