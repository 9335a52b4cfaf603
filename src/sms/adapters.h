// The service adapters behind makeService(), and what they share: the
// asynchronous request plumbing, reply parsing and the Part's messages.
#pragma once

#include "sms/form.h"
#include "sms/sms_service.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::sms::detail {

std::unique_ptr<SmsService> makeMSoft(const ServiceSettings& s, std::string password, Services sv);
std::unique_ptr<SmsService> makeMunjane(const ServiceSettings& s, std::string password, Services sv);
std::unique_ptr<SmsService> makeUnsupported(ServiceId id, Services sv);

// A whole integer reply (blanks and line ends around it allowed), else nullopt:
// "1 " -> 1, "-3" -> -3, "", "1x", "<html>" -> nullopt.
std::optional<long long> wholeNumber(std::string_view text);
// A reply's bytes as UTF-8 text, trimmed, cut to at most 80 columns for a message.
std::string replyText(std::string_view bytes);
// The reply's fields split at "|".
std::vector<std::string> fields(std::string_view text);

// The base for the HTTP services: settings, password, transports, the busy
// flag and a token that keeps answers from reaching a destroyed service.
class HttpService : public SmsService {
public:
    HttpService(ServiceId id, const ServiceSettings& s, std::string password, Services sv);
    ServiceId id() const override { return id_; }
    bool supported() const override { return true; }
    void cancel() override { cancelled_ = true; }
    void setAnswered(Answered answered) override { answered_ = std::move(answered); }
    // Logs in when needed, uploads the picture of an MMS, then sends
    // request by request through sendNext().
    void send(const Message& m, std::function<void(SendReport)> done,
              std::function<void(int, int, int)> progress) override;

protected:
    // Posts a form to base address + path; done gets the reply (a value that
    // cannot be encoded answers, deferred, as not answered with error "encoding").
    void postForm(const std::string& path, const std::vector<FormField>& fields,
                  std::function<void(HttpReply)> done);
    void postRaw(const std::string& path, const std::string& contentType, std::string body,
                 std::function<void(HttpReply)> done);
    void later(std::function<void()> f);
    bool accountBlank() const;
    bool serverBlank() const { return s_.baseUrl.empty(); }
    // Why no request can be made at all (blank account or password, no
    // server address), with its code; nullopt when requests can be made.
    struct SetupProblem {
        int code;
        std::string text;
    };
    std::optional<SetupProblem> setupProblem() const;

    // Starts a send: false (and done answered, deferred) when busy; else the
    // report's results are set up and busy_ is on.
    struct Job {
        Message message;
        SendReport report;
        std::function<void(SendReport)> done;
        std::function<void(int, int, int)> progress;
        std::string pictureName;  // the stored name of the uploaded picture
        std::size_t next = 0;     // next recipient to send
    };
    std::shared_ptr<Job> startJob(const Message& m, std::function<void(SendReport)> done,
                                  std::function<void(int, int, int)> progress);
    // Fails every recipient not yet answered with code and text, then finishes.
    void failRest(const std::shared_ptr<Job>& job, int code, const std::string& text);
    // Sets the report's message (when not set), clears busy_ and answers.
    void finish(const std::shared_ptr<Job>& job);
    // Records one request of count recipients from first: ok (a success
    // code) marks sentCount of them sent (the rest fail as a shortfall, and
    // the batch is not ok); progress is told.
    void record(const std::shared_ptr<Job>& job, std::size_t first, std::size_t count, bool ok,
                int code, int sentCount, const std::string& text);
    // A request the transport could not complete for a reason the operator
    // can act on (time-out, untrusted certificate, an answer too large), in
    // the services' result form "******** 전송실패: ... ****"; empty for
    // any other reply.
    std::string requestFailureText(const HttpReply& reply) const;
    // The login message for such a failure (no hint at the id or password:
    // they were never checked); empty for any other reply.
    std::string loginFailureText(const HttpReply& reply) const;
    // After a request was recorded: the next request, or, when this one got
    // no answer in time, the rest fail with kNoAnswer without more requests,
    // so a service that does not answer holds the texts behind this send
    // for one request's time only.
    void afterRequest(const std::shared_ptr<Job>& job, const HttpReply& reply);
    // The service's own steps: the picture upload (then sendNext) and the next
    // request (or finish); the settings key of its address.
    virtual void upload(const std::shared_ptr<Job>& job) = 0;
    virtual void sendNext(const std::shared_ptr<Job>& job) = 0;
    virtual const char* addressKey() const = 0;

    ServiceId id_;
    ServiceSettings s_;
    std::string password_;
    Services sv_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    bool busy_ = false;
    bool cancelled_ = false;
    bool loggedIn_ = false;
    Answered answered_;
};

// The group summary: "단체발송을 완료하였습니다 ( n )" and the lines after it.
std::string groupSummary(const SendReport& r, int duplicatesSkipped, const std::string& failureText);

// "오류 : 아이디/패스워드가 공백이면 안됩니다..." (no request is made).
std::string blankAccountText();
std::string noServerText(const std::string& key);
// The two lines after every login failure.
std::string loginFailureTrailer();
std::string completedText(Kind k);  // "SMS 전송을 완료하였습니다"
// A success for fewer numbers than the request carried.
std::string shortfallText(int count, int taken);
// A picture's file bytes; nullopt when unreadable.
std::optional<std::string> readFileBytes(const std::string& path);
// The extension of a file name from its last "." (".jpg"), lower-cased ASCII;
// ".jpg" when the name has none or a strange one.
std::string pictureExtension(const std::string& path);
std::string randomDigits(const Services& sv, int n);

}  // namespace qd::sms::detail
