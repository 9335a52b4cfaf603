// The send log window " 문자 전송기록" (TFormSLSmsLog: SLSMSLOG.DBF filtered
// by date, result and recipient; a failed text can be sent again) and the
// notice of failed automatic sends (shown once each, never blocking: one
// notice window collects them while it is open).
#pragma once

#include "sms/send_log.h"
#include "sms/txsms.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qd::sms::ui {

class SendPort;

class TFormSLSmsLog : public QDialog {
    Q_OBJECT
public:
    // port may be null: then nothing can be sent again.
    TFormSLSmsLog(SendPort* port, QWidget* parent = nullptr);
    bool opened() const { return table_.isOpen(); }
    const std::vector<SendLogEntry>& entries() const { return entries_; }

    QLineEdit* EditFrom = nullptr;     // "YYYY.MM.DD"
    QLineEdit* EditTo = nullptr;
    QComboBox* ComboResult = nullptr;  // "전체", "성공", "실패"
    QLineEdit* EditRecipient = nullptr;  // digits of the number, or a name
    QCheckBox* CheckAuto = nullptr;      // "자동발송만"
    QPushButton* BitBtnSearch = nullptr; // "조회[F5]"
    QTableWidget* GridLog = nullptr;
    QPlainTextEdit* MemoText = nullptr;  // the selected entry's text
    QLabel* LabelCount = nullptr;
    QPushButton* BitBtnResend = nullptr; // "다시 보내기"
    QPushButton* BitBtnClose = nullptr;  // "닫기[Esc]"

    void search();
    // Sends the selected failed entry again (after the question).
    void resend();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showCurrent();
    SendPort* port_;
    store::Table table_;
    std::vector<SendLogEntry> entries_;
};

// Opens the send log window (modal).
void openSendLog(SendPort* port, QWidget* parent, bool failedOnly = false);

// The notice of failed automatic sends: a window that does not block, made
// once and given the next lines while it is open.
class TFormSLSmsNotice : public QDialog {
    Q_OBJECT
public:
    explicit TFormSLSmsNotice(QWidget* parent = nullptr);
    void add(const FailureNotice& notice);
    QPlainTextEdit* MemoFailures = nullptr;
    QPushButton* BitBtnLog = nullptr;    // "전송기록 보기"
    QPushButton* BitBtnClose = nullptr;  // "     확인[Esc]"
};
// Shows a failure notice (the sender's handler in the program).
void showFailureNotice(const FailureNotice& notice);
// The notice window while it is open, else nullptr.
TFormSLSmsNotice* failureNoticeWindow();

}  // namespace qd::sms::ui
