// Sending texts through the office's SMS service.
//
// Contract (what every caller may rely on):
// - One SmsService per configured service, made by makeService() from the
//   per-PC settings (readServiceSettings) and the account's password (taken
//   from the secrets store by the caller, never from a settings file).
//   The program gets a ready one from platform/sms_transport.h
//   (openConfiguredService), which also supplies HTTP(S) and FTP(S).
// - Every operation is asynchronous: it returns at once and answers exactly
//   once through its callback, from the event loop, never blocking it.
//   One send at a time per service: a send while another runs answers at once
//   with every recipient failed (code kBusy).
// - Nothing here asks the operator or shows anything: results carry the
//   service's own code and the Part's message text; the caller decides what
//   to show (nothing at all for an automatic send — it writes the send log and
//   tells the operator once, see sms/txsms.h).
// - A recipient counts as sent only when the service answered one of its
//   documented success codes for that recipient's request (or batch); a
//   failed batch fails each of its recipients with the batch's code.
// - The services that exist only as Windows components (Surem, Namoo) get an
//   adapter that sends nothing and answers every call with
//   kUnsupportedText ("이 문자서비스는 지원되지 않습니다").
// - The password never appears in a URL, a result text or an error.
// - Texts are UTF-8 with "\n" line breaks; on the wire a line break is CR LF
//   and the text CP949. The messages for the operator break lines with "\n".
#pragma once

#include "sms/transport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qd::ini {
class IniFile;
}

namespace qd::sms {

// SLUSER.INI [SMS] "SMS": which service the office uses.
enum class ServiceId { Surem = 1, Surem2 = 2, Namoo = 3, MSoft = 4, Munjane = 5 };

enum class Kind { Sms, Lms, Mms };
const char* kindName(Kind k);  // "SMS", "LMS", "MMS"

// The longest SMS text in CP949 bytes (line breaks count as two: CR LF).
constexpr int kSmsBytes = 90;

struct Recipient {
    std::string phone;  // as typed or stored; the service gets its digits
    std::string name;   // optional, only for the send log and results
    // This recipient's own text (".NAME"/".DATE" already replaced); empty: the
    // message's text. Recipients of one text go in one batch where the
    // service batches.
    std::string text;
};

// A reserved moment, local time. Validity (not in the past) is the
// composition's check; the services send what they get.
struct Reservation {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

struct Message {
    std::vector<Recipient> recipients;
    std::string text;                         // UTF-8
    Kind kind = Kind::Sms;                    // as chosen; see kindFor()
    std::optional<Reservation> reservation;   // none: send at once
    std::string picturePath;                  // MMS: a JPEG file
    std::string sender;                       // callback number shown to the recipient
    std::string subject;                      // LMS/MMS title
    // A group send (the window's "단체발송"): the service's group request and
    // the group summary; otherwise each recipient gets a single send.
    bool group = false;
    int duplicatesSkipped = 0;  // for the group summary only
};

// The text a recipient gets and the kind it goes as: MMS stays MMS; a text
// longer than kSmsBytes goes as LMS even when SMS was chosen (the check is
// made on each recipient's own text, after ".NAME"/".DATE" were replaced).
const std::string& textFor(const Message& m, const Recipient& r);
Kind kindFor(const Message& m, const Recipient& r);

// Codes of our own (the services' codes are passed through as they come).
constexpr int kBusy = -9001;         // another send of this service is running
constexpr int kUnsupported = -9002;  // the service cannot work on this system
constexpr int kCancelled = -9003;    // cancel() before this recipient's request
constexpr int kNoAccount = -9004;    // blank id or password: no request made
constexpr int kBadInput = -9005;     // a value the service cannot carry (no CP949 form, ...)
constexpr int kNoServer = -9006;     // no address of the service's server in the settings
constexpr int kNoAnswer = -9007;     // an earlier request of the send got no answer in time: not sent
inline constexpr const char* kUnsupportedText = "이 문자서비스는 지원되지 않습니다";

struct RecipientResult {
    Recipient recipient;
    Kind kind = Kind::Sms;
    bool sent = false;
    int code = 0;       // the service's result code (or one of ours above)
    std::string text;   // the service's text / the Part's message for that code
};

struct BatchResult {
    int first = 0;      // index of its first recipient in SendReport::results
    int count = 0;      // recipients in the request
    bool ok = false;    // a documented success code
    int code = 0;
    int sentCount = 0;  // what the service says it took (Munjane: second field)
    std::string text;
};

struct SendReport {
    std::vector<RecipientResult> results;  // one per recipient, in the message's order
    std::vector<BatchResult> batches;      // one per request made
    // The Part's message for the whole send: a single send's result message,
    // a group's "단체발송을 완료하였습니다 ( n )" summary, or a failure.
    std::string message;
    int sent() const;
    int failed() const;
    bool allSent() const { return failed() == 0 && !results.empty(); }
};

struct LoginResult {
    bool ok = false;
    int code = 0;
    std::string message;  // the Part's login message (success or failure)
};

struct Balance {
    bool ok = false;        // false: the reading failed; prices are unknown
    long long cash = 0;     // won
    double smsPrice = 0, lmsPrice = 0, mmsPrice = 0;
    long long freeCount = 0;  // Munjane only
    std::string message;    // the Part's failure message when !ok
    // How many texts of a kind the balance pays for; nullopt when the price is
    // unknown or 0 (a failed reading never divides by 0).
    std::optional<long long> affordable(Kind k) const;
};

// A report that fails every recipient of m with code and text (no request made).
SendReport failedReport(const Message& m, int code, const std::string& text);

// The group balance check: nullopt when count texts of kind k can be paid,
// else the Part's refusal ("단체발송 n건을 보내기에 잔액이 부족합니다" with the
// affordable counts), or, when the prices could not be read, a refusal that
// says so.
std::optional<std::string> balanceRefusal(const Balance& b, Kind k, long long count);

enum class AccountPage { Charge, Results, Reservations };

class SmsService {
public:
    virtual ~SmsService() = default;
    virtual ServiceId id() const = 0;
    virtual std::string name() const = 0;  // "M-Soft", "문자네", ...
    virtual bool supported() const = 0;

    virtual void login(std::function<void(LoginResult)> done) = 0;
    virtual void balance(std::function<void(Balance)> done) = 0;
    // Logs in first when not yet logged in. progress (optional) is called
    // after each request with the recipients answered so far, their total and
    // how many of those failed.
    virtual void send(const Message& message, std::function<void(SendReport)> done,
                      std::function<void(int done, int total, int failed)> progress = {}) = 0;
    // Stops a running send before its next request; the recipients not sent
    // fail with kCancelled.
    virtual void cancel() = 0;
    // Told after each request of a send, before the next one goes, with the
    // report so far and the recipients that request carried (from first,
    // count of them), whose outcome is then final: the sender writes them to
    // the send log at once, so a program closed in the middle of a group
    // still knows who got the text. Holds for the sends after the call; a
    // service that makes no requests never calls it.
    using Answered = std::function<void(const SendReport& soFar, int first, int count)>;
    virtual void setAnswered(Answered answered) { (void)answered; }
    // The service's page for the operator's browser, without credentials (the
    // service asks for its own login); empty when there is none.
    virtual std::string accountPageUrl(AccountPage page) const = 0;
};

struct FtpSettings {
    std::string host;          // no built-in host: blank means no picture upload
    int port = 21;
    bool plain = false;        // true: plain FTP (explicit opt-in, warned); else FTPS
    bool passive = true;
    std::string user;          // the password is a secret ("sms/FTPPass")
    int timeoutMs = 50000;
    std::string caFile;        // CA bundle for FTPS; empty: the system's
};

// The per-PC settings, from the program LOG's SLUSER.INI [SMS]:
//   SMS (service number, default "5"), the account id of that service
//   (User4ID, User5ID, ...), MSoftURL / MunjaneURL (base addresses, https by
//   default), TimeOut (ms, default 30000), CAFile, and for the M-Soft picture
//   upload FTPHost, FTPPort, FTPMode ("FTPS" default, "FTP" plain), FTPPassive
//   ("Y" default), FTPUser.
struct ServiceSettings {
    ServiceId service = ServiceId::Munjane;
    std::string account;     // trimmed; "_" or blank: no account
    std::string baseUrl;     // "https://..." without a trailing "/"
    int timeoutMs = 30000;
    std::string caFile;
    FtpSettings ftp;
    std::string passwordKey;  // the secrets-store key of the account's password
    std::string iniPasswordKey;  // its old SLUSER.INI key ("User5Pass", ...)
};

ServiceSettings readServiceSettings(const std::string& programFolder);
// The same from the file's contents (the settings window tries what it shows).
ServiceSettings serviceSettingsOf(const ini::IniFile& file);
// What the operator should be told about the settings once (the window shows
// them when it opens): plain FTP chosen for the picture upload, an address
// that is not https.
std::vector<std::string> settingsWarnings(const ServiceSettings& settings);
// Secrets-store keys.
inline constexpr const char* kFtpPasswordKey = "sms/FTPPass";

struct Services {
    HttpClient* http = nullptr;
    FtpClient* ftp = nullptr;  // may be null: MMS through M-Soft then fails with -6
    // Runs f from the event loop soon after the caller returns (answers that
    // need no request); null: f runs at once.
    std::function<void(std::function<void()>)> defer;
    // Random digits for upload names; null: std::random_device. Times come
    // from qd::now() (store/dates.h).
    std::function<std::string(int digits)> randomDigits;
};

// The adapter for settings.service. The password is kept in memory only.
std::unique_ptr<SmsService> makeService(const ServiceSettings& settings, std::string password,
                                        Services services);

}  // namespace qd::sms
