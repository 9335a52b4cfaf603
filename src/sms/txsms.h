// TxSMS: the request a window fills to send a text, and the sender that
// carries requests to the office's service.
//
// - TxSMS holds what the calling window knows (mode, name and phone or the
//   field names of a table, message, sender, AutoSend). The composition window
//   (OpenSmsWindow) takes requests made by hand; an automatic request
//   (AutoSend: dispatch texts, the away notification) goes to
//   SmsSender::sendAutomatic and never touches the window, so an operator's
//   text in progress is never cleared.
// - SmsSender reads this PC's settings (readServiceSettings), takes the
//   account's password from the secrets store only (an old INI password is
//   moved into the store first), sends through the service and writes every
//   recipient's outcome to the send log SLSMSLOG.DBF as each request's answer
//   comes (those never requested when the send ends).
// - An automatic send shows nothing while it works; when it fails (any
//   recipient), the failure is written to the log and the notice handler
//   (setFailureNotice; the program shows it once, without blocking) gets one
//   line that says what failed and to whom. Without a handler it is only
//   logged.
#pragma once

#include "sms/send_log.h"
#include "sms/sms_service.h"
#include "store/secrets.h"

#include <functional>
#include <memory>
#include <string>

namespace qd::store {
class Table;
}

namespace qd::sms {

struct TxSMS {
    // "N" empty window, "P" one person, "A" all records of dataSet.
    std::string mode = "N";
    store::Table* dataSet = nullptr;
    std::string flagField;    // "A": a record is taken when this field is not "0"
    std::string keyField;     // "A": kept with each entry
    std::string name;         // "P": the name; "A": the name field
    std::string phone;        // "P": the phone; "A": the phone field
    std::string phone2Field;  // "A": used when the first phone is shorter than 10
    std::string message;
    std::string sender;       // empty: the office's number (OKTele/UserTele)
    bool autoSend = false;
};

// Why an automatic text fails on a PC without an SMS account.
inline constexpr const char* kNoAccountText =
    "이 PC에는 문자서비스 계정이 없습니다. [설정 - 문자서비스 설정]에서 아이디와 비밀번호를 넣으십시오";

// A failure of an automatic send, for the operator.
struct FailureNotice {
    std::string text;  // e.g. "문자 전송 실패: 010-1234-5678 홍길동 — ..."
    int failed = 0;
    int total = 0;
};

class SmsSender {
public:
    // programFolder: this PC's settings; dataFolder: where the send log lives;
    // transports: HTTP/FTP for the settings read (platform/sms_transport.h
    // makeSmsSender gives the program's).
    SmsSender(std::string programFolder, std::string dataFolder, store::SecretStore& secrets,
              std::function<Services(const ServiceSettings&)> transports, std::string operatorId);
    ~SmsSender();

    // The service these settings choose, made on first use (and again after
    // reloadSettings()). Its password comes from the secrets store.
    SmsService& service();
    // The settings (and the password) are read again on next use; a send that
    // runs ends with the service it began with.
    void reloadSettings();
    const ServiceSettings& settings() const;

    // The office's default sender: SLUSER.INI [SMS] UserTele when OKTele is "Y".
    std::string defaultSender() const;

    // Sends and logs each recipient; done gets the report. Sends go one after
    // the other in the order given (send everything through here, not the
    // service directly, so an automatic text never meets a busy service).
    // A password the
    // secrets store could not give fails every recipient with the store's reason.
    // progress (optional): the service's, after each of its requests.
    // Answers the send's ticket, for cancel().
    using Ticket = unsigned long long;
    Ticket send(const Message& message, std::function<void(SendReport)> done, bool automatic = false,
                std::function<void(int done, int total, int failed)> progress = {});
    // Stops that send only: while it runs, before its next request (the rest
    // fail with kCancelled); while it waits its turn, it never starts (every
    // recipient fails with kCancelled, logged). Another send is never touched.
    void cancel(Ticket ticket);
    // An AutoSend request of one person ("P"): no window, no question. An
    // invalid recipient, a blank text or sender sends nothing and is logged as
    // failed (and noticed). The text is made as the window makes it (sendText);
    // one beyond 90 bytes goes as an LMS titled from its first line.
    void sendAutomatic(const TxSMS& request, std::function<void(SendReport)> done = {});

    // Where the send log could not be written (empty when it was): the last send's.
    const std::string& logError() const;

    static void setFailureNotice(std::function<void(const FailureNotice&)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qd::sms
