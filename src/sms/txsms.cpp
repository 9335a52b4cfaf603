#include "sms/txsms.h"

#include "sms/compose.h"
#include "sms/form.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/text.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <vector>

namespace qd::sms {
namespace {

std::function<void(const FailureNotice&)>& noticeHandler() {
    static std::function<void(const FailureNotice&)> h;
    return h;
}

std::string userIni(const std::string& programFolder) {
    return findPath(programLog(programFolder), "SLUSER.INI");
}

}  // namespace

struct SmsSender::Impl {
    std::string programFolder, dataFolder;
    store::SecretStore& secrets;
    std::function<Services(const ServiceSettings&)> transports;
    std::string operatorId;
    bool loaded = false;
    ServiceSettings settings;
    std::string secretError;
    std::unique_ptr<SmsService> service;
    // The service before the settings were read again: kept until the next
    // reading, so a send it still answers ends as it began.
    std::unique_ptr<SmsService> retired;
    bool reloadPending = false;
    std::string logError;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    Services services;
    // Sends wait their turn: an automatic text that comes during a group send
    // goes after it instead of failing as busy.
    struct Pending {
        Message message;
        std::function<void(SendReport)> done;
        bool automatic = false;
        std::function<void(int, int, int)> progress;
        Ticket ticket = 0;
        bool cancelled = false;
    };
    std::deque<Pending> queue;
    bool running = false;
    Ticket runningTicket = 0, lastTicket = 0;

    Impl(std::string pf, std::string df, store::SecretStore& s, std::function<Services(const ServiceSettings&)> t,
         std::string op)
        : programFolder(std::move(pf)), dataFolder(std::move(df)), secrets(s), transports(std::move(t)),
          operatorId(std::move(op)) {}

    // The settings and the password are read on first use. Asking the store
    // for the password may wait (the keyring runs a nested event loop): a
    // send or an automatic text arriving meanwhile waits in afterLoad and
    // goes once the service exists. False while that reading is under way.
    bool loading = false;
    std::vector<std::function<void()>> afterLoad;
    std::unique_ptr<SmsService> placeholder;

    bool load() {
        if (loaded) return true;
        if (loading) return false;
        loading = true;
        settings = readServiceSettings(programFolder);
        std::string error, password;
        if (!settings.iniPasswordKey.empty()) {
            // An old password in SLUSER.INI goes into the store on first use.
            const auto r = store::moveIniSecret(secrets, settings.passwordKey, userIni(programFolder), "SMS",
                                                settings.iniPasswordKey, true);
            if (r.ok())
                password = r.value;
            else if (r.status != store::SecretResult::Status::NotFound)
                error = "문자서비스의 비밀번호를 읽을 수 없습니다: " + r.error;
        }
        secretError = std::move(error);
        services = transports ? transports(settings) : Services{};
        service = makeService(settings, std::move(password), services);
        loaded = true;
        loading = false;
        if (reloadPending && !running) {
            // Saved again while the password was read: read once more.
            reloadPending = false;
            loaded = false;
            retired = std::move(service);
            return load();
        }
        auto waiting = std::move(afterLoad);
        afterLoad.clear();
        for (auto& f : waiting) f();
        return true;
    }

    // The settings are read again on next use; while a send runs, once it ended.
    void reload() {
        if (running || loading) {
            reloadPending = true;
            return;
        }
        reloadPending = false;
        loaded = false;
        if (service) retired = std::move(service);
    }

    void later(std::function<void()> f) {
        if (services.defer)
            services.defer(std::move(f));
        else
            f();
    }

    void pump() {
        if (running || queue.empty()) return;
        // The settings may have been read again since the last send; while
        // they are read, the queue waits and goes when the reading ends.
        if (!load()) {
            afterLoad.push_back([this] { pump(); });
            return;
        }
        if (running || queue.empty()) return;  // a send that waited went meanwhile
        running = true;
        Pending p = std::move(queue.front());
        queue.pop_front();
        runningTicket = p.ticket;
        std::weak_ptr<int> w = alive;
        logError.clear();
        // Each request's recipients are logged as its answer comes; the rest
        // (never requested: cancelled, failed before a request) at the end.
        auto logged = std::make_shared<std::vector<bool>>(p.message.recipients.size(), false);
        auto finish = [this, w, message = p.message, done = p.done, automatic = p.automatic,
                       name = service->name(), logged](SendReport r) {
            if (w.expired()) return;
            logSome(message, r, 0, static_cast<int>(r.results.size()), automatic, name, *logged);
            if (!logError.empty() && !automatic) r.message += "\n(" + logError + ")";
            if (automatic) notice(r);
            running = false;
            runningTicket = 0;
            if (reloadPending) reload();
            if (done) done(std::move(r));
            if (!w.expired()) pump();
        };
        if (p.cancelled) {
            SendReport r = failedReport(p.message, kCancelled, "전송을 중단하여 보내지 않았습니다");
            later([finish, r] { finish(r); });
            return;
        }
        const std::string account = trim(settings.account);
        if (p.automatic && service->supported() && (account.empty() || account == "_")) {
            SendReport r = failedReport(p.message, kNoAccount, kNoAccountText);
            later([finish, r] { finish(r); });
            return;
        }
        if (!secretError.empty()) {
            SendReport r = failedReport(p.message, kNoAccount, secretError);
            later([finish, r] { finish(r); });
            return;
        }
        service->setAnswered([this, w, message = p.message, automatic = p.automatic, name = service->name(),
                              logged](const SendReport& r, int first, int count) {
            if (!w.expired()) logSome(message, r, first, count, automatic, name, *logged);
        });
        service->send(p.message, finish, p.progress);
    }

    // Logs the recipients from first (count of them) not logged yet.
    void logSome(const Message& m, const SendReport& report, int first, int count, bool automatic,
                 const std::string& serviceName, std::vector<bool>& logged) {
        logged.resize(report.results.size(), false);
        SendReport part;
        for (std::size_t i = static_cast<std::size_t>(std::max(first, 0));
             i < static_cast<std::size_t>(std::max(first + count, 0)) && i < report.results.size(); ++i)
            if (!logged[i]) {
                logged[i] = true;
                part.results.push_back(report.results[i]);
            }
        write(logEntriesOf(m, part, serviceName, operatorId, automatic, std::time(nullptr)));
    }

    void log(const Message& m, const SendReport& report, bool automatic, const std::string& serviceName) {
        logError.clear();
        write(logEntriesOf(m, report, serviceName, operatorId, automatic, std::time(nullptr)));
    }

    // Appends to the send log; a failure is kept in logError (the first of a send).
    void write(const std::vector<SendLogEntry>& entries) {
        if (entries.empty()) return;
        try {
            store::Table t;
            openSmsLog(t, dataFolder, false);
            appendSendLog(t, entries);
            t.close();
        } catch (const std::exception& e) {
            if (logError.empty())
                logError = std::string("전송 기록(SLSMSLOG.DBF)을 남기지 못했습니다: ") + e.what();
        }
    }

    void notice(const SendReport& r) {
        const auto& h = noticeHandler();
        if (!h || r.failed() == 0) return;
        FailureNotice n;
        n.failed = r.failed();
        n.total = static_cast<int>(r.results.size());
        const RecipientResult* first = nullptr;
        for (const auto& x : r.results)
            if (!x.sent) {
                first = &x;
                break;
            }
        n.text = "자동 문자 전송 실패: " + first->recipient.phone;
        if (!trim(first->recipient.name).empty()) n.text += " " + trim(first->recipient.name);
        if (n.failed > 1) n.text += " 외 " + std::to_string(n.failed - 1) + "건";
        std::string why = first->text;
        for (char& c : why)
            if (c == '\n' || c == '\r') c = ' ';
        n.text += " — " + trim(why);
        if (!logError.empty()) n.text += " (" + logError + ")";
        h(n);
    }
};

SmsSender::SmsSender(std::string programFolder, std::string dataFolder, store::SecretStore& secrets,
                     std::function<Services(const ServiceSettings&)> transports, std::string operatorId)
    : d_(std::make_unique<Impl>(std::move(programFolder), std::move(dataFolder), secrets, std::move(transports),
                                std::move(operatorId))) {}

SmsSender::~SmsSender() = default;

SmsService& SmsSender::service() {
    if (!d_->load() && !d_->service) {
        // Asked while the password is being read: a service without password
        // or transports answers (no request made) instead of a null one.
        if (!d_->placeholder) d_->placeholder = makeService(d_->settings, {}, Services{});
        return *d_->placeholder;
    }
    return *d_->service;
}

void SmsSender::reloadSettings() { d_->reload(); }

const ServiceSettings& SmsSender::settings() const {
    d_->load();
    return d_->settings;
}

const std::string& SmsSender::logError() const { return d_->logError; }

std::string SmsSender::defaultSender() const {
    try {
        const auto f = ini::IniFile::load(userIni(d_->programFolder));
        if (trim(f.value("SMS", "OKTele", "N")) == "Y") {
            const std::string tele = trim(f.value("SMS", "UserTele", "0"));
            return tele == "0" || tele == "_" ? std::string() : tele;
        }
    } catch (const std::exception&) {
    }
    return {};
}

SmsSender::Ticket SmsSender::send(const Message& message, std::function<void(SendReport)> done, bool automatic,
                                  std::function<void(int, int, int)> progress) {
    const Ticket ticket = ++d_->lastTicket;
    d_->queue.push_back({message, std::move(done), automatic, std::move(progress), ticket, false});
    d_->pump();
    return ticket;
}

void SmsSender::cancel(Ticket ticket) {
    if (ticket == 0) return;
    if (d_->running && d_->runningTicket == ticket) {
        if (d_->service) d_->service->cancel();
        return;
    }
    for (auto& p : d_->queue)
        if (p.ticket == ticket) p.cancelled = true;
}

void SmsSender::sendAutomatic(const TxSMS& request, std::function<void(SendReport)> done) {
    if (!d_->load()) {
        // The password is being read (the keyring may be waiting): the text
        // waits for the service instead of meeting none.
        d_->afterLoad.push_back([this, request, done] { sendAutomatic(request, done); });
        return;
    }
    Message m;
    m.text = sendText(request.message);
    m.sender = trim(request.sender).empty() ? defaultSender() : trim(request.sender);
    m.recipients = {{trim(request.phone), trim(request.name), ""}};
    m.kind = Kind::Sms;
    if (kindFor(m, m.recipients[0]) == Kind::Lms) {
        m.kind = Kind::Lms;
        m.subject = titleFromText(m.text);
    }
    std::string refusal;
    int code = kBadInput;
    const std::string account = trim(d_->settings.account);
    if (!d_->service->supported()) {
        // A PC without a working account: told as such, whatever else the request lacks.
        refusal = kUnsupportedText;
        code = kUnsupported;
    } else if (account.empty() || account == "_") {
        refusal = kNoAccountText;
        code = kNoAccount;
    } else if (request.mode != "P")
        refusal = "자동 전송은 한 사람에게만 보낼 수 있습니다";
    else if (trim(request.phone).size() < 10 || phoneDigits(request.phone).size() < 9)
        refusal = "오류 : 받을사람 전화번호가 올바르지 않습니다";
    else if (m.text.empty())
        refusal = "오류 : 보낼 메시지가 공백이면 안됩니다";
    else if (m.sender.empty())
        refusal = "오류 : 보내는 사람 전화번호가 공백이면 안됩니다";
    else if (const std::string bad = unsendableCharacter(m.text); !bad.empty())
        refusal = "오류 : 보낼 수 없는 글자가 있습니다 (" + bad + ")";
    if (!refusal.empty()) {
        // Nothing is sent; the failure is written and told like any other.
        SendReport r = failedReport(m, code, refusal);
        d_->log(m, r, true, d_->service ? d_->service->name() : std::string());
        d_->notice(r);
        if (done) done(std::move(r));
        return;
    }
    send(m, std::move(done), true);
}

void SmsSender::setFailureNotice(std::function<void(const FailureNotice&)> handler) {
    noticeHandler() = std::move(handler);
}

}  // namespace qd::sms
