#include "sms/txsms.h"

#include "sms/compose.h"
#include "sms/form.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/text.h"

#include <ctime>
#include <deque>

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
    std::string logError;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    Services services;
    // Sends wait their turn: an automatic text that comes during a group send
    // goes after it instead of failing as busy.
    struct Pending {
        Message message;
        std::function<void(SendReport)> done;
        bool automatic = false;
    };
    std::deque<Pending> queue;
    bool running = false;

    Impl(std::string pf, std::string df, store::SecretStore& s, std::function<Services(const ServiceSettings&)> t,
         std::string op)
        : programFolder(std::move(pf)), dataFolder(std::move(df)), secrets(s), transports(std::move(t)),
          operatorId(std::move(op)) {}

    void load() {
        if (loaded) return;
        loaded = true;
        settings = readServiceSettings(programFolder);
        secretError.clear();
        std::string password;
        if (!settings.iniPasswordKey.empty()) {
            // An old password in SLUSER.INI goes into the store on first use.
            const auto r = store::moveIniSecret(secrets, settings.passwordKey, userIni(programFolder), "SMS",
                                                settings.iniPasswordKey, true);
            if (r.ok())
                password = r.value;
            else if (r.status != store::SecretResult::Status::NotFound)
                secretError = "문자서비스의 비밀번호를 읽을 수 없습니다: " + r.error;
        }
        services = transports ? transports(settings) : Services{};
        service = makeService(settings, std::move(password), services);
    }

    void later(std::function<void()> f) {
        if (services.defer)
            services.defer(std::move(f));
        else
            f();
    }

    void pump() {
        if (running || queue.empty()) return;
        running = true;
        Pending p = std::move(queue.front());
        queue.pop_front();
        std::weak_ptr<int> w = alive;
        auto finish = [this, w, message = p.message, done = p.done, automatic = p.automatic](SendReport r) {
            if (w.expired()) return;
            log(message, r, automatic);
            if (!logError.empty() && !automatic) r.message += "\n(" + logError + ")";
            if (automatic) notice(r);
            running = false;
            if (done) done(std::move(r));
            if (!w.expired()) pump();
        };
        if (!secretError.empty()) {
            SendReport r = failedReport(p.message, kNoAccount, secretError);
            later([finish, r] { finish(r); });
            return;
        }
        service->send(p.message, finish);
    }

    void log(const Message& m, const SendReport& report, bool automatic) {
        logError.clear();
        if (report.results.empty()) return;
        try {
            store::Table t;
            openSmsLog(t, dataFolder, false);
            appendSendLog(t, logEntriesOf(m, report, service ? service->name() : std::string(), operatorId,
                                          automatic, std::time(nullptr)));
            t.close();
        } catch (const std::exception& e) {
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
    d_->load();
    return *d_->service;
}

void SmsSender::reloadSettings() {
    // A send in progress keeps its service until it ends.
    if (d_->running) return;
    d_->loaded = false;
    d_->service.reset();
}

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

void SmsSender::send(const Message& message, std::function<void(SendReport)> done, bool automatic) {
    d_->load();
    d_->queue.push_back({message, std::move(done), automatic});
    d_->pump();
}

void SmsSender::sendAutomatic(const TxSMS& request, std::function<void(SendReport)> done) {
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
    if (request.mode != "P")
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
        SendReport r = failedReport(m, kBadInput, refusal);
        d_->load();
        d_->log(m, r, true);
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
