#include "sms/adapters.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace qd::sms {

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Sms: return "SMS";
    case Kind::Lms: return "LMS";
    case Kind::Mms: return "MMS";
    }
    return "SMS";
}

const std::string& textFor(const Message& m, const Recipient& r) {
    return r.text.empty() ? m.text : r.text;
}

Kind kindFor(const Message& m, const Recipient& r) {
    if (m.kind == Kind::Mms) return Kind::Mms;
    if (m.kind == Kind::Lms) return Kind::Lms;
    return wireBytes(textFor(m, r)) > kSmsBytes ? Kind::Lms : Kind::Sms;
}

int SendReport::sent() const {
    int n = 0;
    for (const auto& r : results) n += r.sent ? 1 : 0;
    return n;
}

int SendReport::failed() const { return static_cast<int>(results.size()) - sent(); }

SendReport failedReport(const Message& m, int code, const std::string& text) {
    SendReport r;
    for (const Recipient& rc : m.recipients) {
        RecipientResult rr;
        rr.recipient = rc;
        rr.kind = kindFor(m, rc);
        rr.code = code;
        rr.text = text;
        r.results.push_back(std::move(rr));
    }
    r.message = text;
    return r;
}

std::optional<long long> Balance::affordable(Kind k) const {
    if (!ok) return std::nullopt;
    const double price = k == Kind::Sms ? smsPrice : k == Kind::Lms ? lmsPrice : mmsPrice;
    if (!(price > 0) || cash < 0) return std::nullopt;
    return static_cast<long long>(std::floor(static_cast<double>(cash) / price));
}

std::optional<std::string> balanceRefusal(const Balance& b, Kind k, long long count) {
    const auto can = b.affordable(k);
    if (!can)
        return std::string("잔액을 확인하지 못하여 단체발송을 할 수 없습니다. 잠시후에 다시 시도하십시오");
    if (*can >= count) return std::nullopt;
    auto line = [&](const char* label, Kind kind) {
        const auto n = b.affordable(kind);
        return std::string(label) + (n ? std::to_string(*n) : std::string("-")) + "\n";
    };
    return "단체발송 " + std::to_string(count) + "건을 보내기에 잔액이 부족합니다\n\n" +
           line("SMS 가능건수 : ", Kind::Sms) + line("LSM 가능건수 : ", Kind::Lms) +
           line("MMS 가능건수 : ", Kind::Mms) + "\n잔액충전후 다시 보내거나 보낼 인원을 줄이셔야 합니다";
}

namespace {

std::string baseAddress(std::string value) {
    value = trim(value);
    if (value.empty() || value == "_") return {};
    if (value.find("://") == std::string::npos) value = "https://" + value;
    while (!value.empty() && value.back() == '/') value.pop_back();
    return value;
}

int number(const std::string& text, int def, int least, int most) {
    const std::string t = trim(text);
    if (t.empty()) return def;
    const long long n = numberFromText(t);
    if (n < least || n > most) return def;
    return static_cast<int>(n);
}

}  // namespace

ServiceSettings readServiceSettings(const std::string& programFolder) {
    const std::string path = findPath(programLog(programFolder), "SLUSER.INI");
    ini::IniFile f;
    try {
        f = ini::IniFile::load(path);
    } catch (const std::exception&) {
        // An unreadable file reads as the defaults: no account, so nothing is sent.
    }
    return serviceSettingsOf(f);
}

ServiceSettings serviceSettingsOf(const ini::IniFile& f) {
    auto v = [&](const char* key, const char* def) {
        std::string s = trim(f.value("SMS", key, def));
        return s.empty() ? std::string(def) : s;
    };
    ServiceSettings s;
    const int n = number(v("SMS", "5"), 5, 1, 5);
    s.service = static_cast<ServiceId>(n);
    static const char* const ids[] = {"", "UserSID", "UserMID", "UserNID", "User4ID", "User5ID"};
    static const char* const pws[] = {"", "UserSPass", "UserMPass", "UserNPass", "User4Pass", "User5Pass"};
    s.account = v(ids[n], "_");
    s.iniPasswordKey = pws[n];
    s.passwordKey = std::string("sms/") + pws[n];
    if (s.service == ServiceId::MSoft) s.baseUrl = baseAddress(v("MSoftURL", ""));
    if (s.service == ServiceId::Munjane) s.baseUrl = baseAddress(v("MunjaneURL", ""));
    s.timeoutMs = number(v("TimeOut", "30000"), 30000, 1000, 600000);
    s.caFile = v("CAFile", "");
    s.ftp.host = v("FTPHost", "");
    if (s.ftp.host == "_") s.ftp.host.clear();
    s.ftp.port = number(v("FTPPort", "21"), 21, 1, 65535);
    s.ftp.plain = codec::upperAscii(v("FTPMode", "FTPS")) == "FTP";
    s.ftp.passive = codec::upperAscii(v("FTPPassive", "Y")) != "N";
    s.ftp.user = v("FTPUser", "");
    if (s.ftp.user == "_") s.ftp.user.clear();
    s.ftp.timeoutMs = number(v("FTPTimeOut", "50000"), 50000, 1000, 600000);
    s.ftp.caFile = s.caFile;
    return s;
}

std::vector<std::string> settingsWarnings(const ServiceSettings& s) {
    std::vector<std::string> out;
    if (s.service != ServiceId::MSoft && s.service != ServiceId::Munjane) return out;
    if (!s.baseUrl.empty() && s.baseUrl.rfind("https://", 0) != 0)
        out.push_back("문자서비스 서버 주소가 https가 아닙니다: 아이디와 비밀번호가 암호화되지 않고 전송됩니다 (" +
                      s.baseUrl + ")");
    if (s.service == ServiceId::MSoft && s.ftp.plain && !s.ftp.host.empty())
        out.push_back("사진 전송에 암호화되지 않은 FTP를 씁니다 (FTPMode=FTP): FTP 비밀번호와 사진이 그대로 전송됩니다");
    return out;
}

std::unique_ptr<SmsService> makeService(const ServiceSettings& settings, std::string password,
                                        Services services) {
    switch (settings.service) {
    case ServiceId::MSoft: return detail::makeMSoft(settings, std::move(password), std::move(services));
    case ServiceId::Munjane:
        return detail::makeMunjane(settings, std::move(password), std::move(services));
    default: return detail::makeUnsupported(settings.service, std::move(services));
    }
}

namespace detail {

std::optional<long long> wholeNumber(std::string_view text) {
    std::size_t b = 0, e = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b == e) return std::nullopt;
    bool negative = false;
    if (text[b] == '-' || text[b] == '+') {
        negative = text[b] == '-';
        ++b;
    }
    if (b == e || e - b > 15) return std::nullopt;
    long long n = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    return negative ? -n : n;
}

std::string replyText(std::string_view bytes) {
    std::string t = codec::fromCp949(bytes);
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return codec::cutColumns(trim(t), 80);
}

std::vector<std::string> fields(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        out.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return out;
}

HttpService::HttpService(ServiceId id, const ServiceSettings& s, std::string password, Services sv)
    : id_(id), s_(s), password_(std::move(password)), sv_(std::move(sv)) {
    s_.account = trim(s_.account);
}

void HttpService::later(std::function<void()> f) {
    if (sv_.defer) {
        std::weak_ptr<int> w = alive_;
        sv_.defer([w, f = std::move(f)] {
            if (!w.expired()) f();
        });
    } else {
        f();
    }
}

bool HttpService::accountBlank() const {
    auto blank = [](const std::string& v) { return isBlank(v) || trim(v) == "_"; };
    return blank(s_.account) || blank(password_);
}

std::optional<HttpService::SetupProblem> HttpService::setupProblem() const {
    if (accountBlank()) return SetupProblem{kNoAccount, blankAccountText()};
    if (serverBlank()) return SetupProblem{kNoServer, noServerText(addressKey())};
    return std::nullopt;
}

void HttpService::postRaw(const std::string& path, const std::string& contentType, std::string body,
                          std::function<void(HttpReply)> done) {
    if (!sv_.http) {
        later([done] { done(HttpReply{false, 0, {}, "no HTTP client"}); });
        return;
    }
    HttpRequest rq{s_.baseUrl + path, contentType, kUserAgent, std::move(body)};
    std::weak_ptr<int> w = alive_;
    sv_.http->post(rq, [w, done = std::move(done)](HttpReply r) {
        if (!w.expired()) done(std::move(r));
    });
}

void HttpService::postForm(const std::string& path, const std::vector<FormField>& fields,
                           std::function<void(HttpReply)> done) {
    std::string bad;
    const auto body = formBody(fields, &bad);
    if (!body) {
        later([done, bad] { done(HttpReply{false, 0, {}, "encoding:" + bad}); });
        return;
    }
    postRaw(path, kFormContentType, *body, std::move(done));
}

std::shared_ptr<HttpService::Job> HttpService::startJob(const Message& m,
                                                        std::function<void(SendReport)> done,
                                                        std::function<void(int, int, int)> progress) {
    SendReport report;
    for (const Recipient& r : m.recipients) {
        RecipientResult rr;
        rr.recipient = r;
        rr.kind = kindFor(m, r);
        report.results.push_back(std::move(rr));
    }
    if (busy_) {
        for (auto& r : report.results) {
            r.code = kBusy;
            r.text = "다른 문자를 보내는 중입니다. 끝난 뒤에 다시 보내십시오";
        }
        report.message = "다른 문자를 보내는 중입니다. 끝난 뒤에 다시 보내십시오";
        later([done, report] { done(report); });
        return nullptr;
    }
    busy_ = true;
    cancelled_ = false;
    auto job = std::make_shared<Job>();
    job->message = m;
    job->report = std::move(report);
    job->done = std::move(done);
    job->progress = std::move(progress);
    return job;
}

void HttpService::send(const Message& m, std::function<void(SendReport)> done,
                       std::function<void(int, int, int)> progress) {
    auto job = startJob(m, std::move(done), std::move(progress));
    if (!job) return;
    if (job->report.results.empty()) {
        later([this, job] { finish(job); });
        return;
    }
    if (auto problem = setupProblem()) {
        later([this, job, p = *problem] { failRest(job, p.code, p.text); });
        return;
    }
    auto afterLogin = [this, job] {
        if (job->message.kind == Kind::Mms)
            upload(job);
        else
            sendNext(job);
    };
    if (loggedIn_) {
        later(afterLogin);
        return;
    }
    login([this, job, afterLogin](LoginResult r) {
        if (r.ok)
            afterLogin();
        else
            failRest(job, r.code, r.message);
    });
}

void HttpService::record(const std::shared_ptr<Job>& job, std::size_t first, std::size_t count, bool ok,
                         int code, int sentCount, const std::string& text) {
    // A success that took fewer numbers than were sent: that many count as
    // sent, the rest as failed (the service does not say which ones).
    if (!ok) sentCount = 0;
    sentCount = std::clamp(sentCount, 0, static_cast<int>(count));
    const bool short_ = ok && sentCount < static_cast<int>(count);
    const std::string shortText = short_ ? shortfallText(static_cast<int>(count), sentCount) : std::string();
    BatchResult b;
    b.first = static_cast<int>(first);
    b.count = static_cast<int>(count);
    b.ok = ok && !short_;
    b.code = code;
    b.sentCount = sentCount;
    b.text = short_ ? shortText : text;
    job->report.batches.push_back(b);
    for (std::size_t i = first; i < first + count && i < job->report.results.size(); ++i) {
        auto& r = job->report.results[i];
        r.sent = ok && static_cast<int>(i - first) < sentCount;
        r.code = code;
        r.text = ok && !r.sent ? shortText : text;
    }
    if (answered_) answered_(job->report, static_cast<int>(first), static_cast<int>(count));
    if (job->progress) {
        int failed = 0;
        for (std::size_t i = 0; i < first + count && i < job->report.results.size(); ++i)
            failed += job->report.results[i].sent ? 0 : 1;
        job->progress(static_cast<int>(first + count), static_cast<int>(job->report.results.size()), failed);
    }
}

void HttpService::failRest(const std::shared_ptr<Job>& job, int code, const std::string& text) {
    for (std::size_t i = job->next; i < job->report.results.size(); ++i) {
        auto& r = job->report.results[i];
        r.sent = false;
        r.code = code;
        r.text = text;
    }
    job->next = job->report.results.size();
    if (job->report.message.empty()) {
        const bool group = job->message.group || job->report.results.size() > 1;
        job->report.message = group && !job->report.batches.empty()
                                  ? groupSummary(job->report, job->message.duplicatesSkipped, text)
                                  : text;
    }
    finish(job);
}

void HttpService::finish(const std::shared_ptr<Job>& job) {
    SendReport& r = job->report;
    if (r.message.empty()) {
        const bool group = job->message.group || r.results.size() > 1;
        if (!group && r.results.size() == 1) {
            r.message = r.results[0].text;
        } else {
            std::string failure;
            for (const auto& b : r.batches)
                if (!b.ok) {
                    failure = b.text;
                    break;
                }
            r.message = groupSummary(r, job->message.duplicatesSkipped, failure);
        }
    }
    busy_ = false;
    cancelled_ = false;
    auto done = job->done;
    if (done) done(r);
}

namespace {

std::string transportReason(const HttpReply& reply, int timeoutMs) {
    if (reply.answered) return {};
    switch (reply.failure) {
    case HttpReply::Failure::TimedOut:
        return "문자서비스가 " + std::to_string((timeoutMs + 999) / 1000) + "초 안에 응답하지 않았습니다 (응답 시간 초과)";
    case HttpReply::Failure::Certificate:
        return "문자서비스 서버의 인증서를 확인할 수 없습니다 (인증서 오류)";
    case HttpReply::Failure::TooLarge:
        return "문자서비스의 응답이 " + std::to_string(kMaxReplyBytes / 1024) + "KB를 넘어 받지 않았습니다";
    default: return {};
    }
}

}  // namespace

std::string HttpService::requestFailureText(const HttpReply& reply) const {
    const std::string why = transportReason(reply, s_.timeoutMs);
    return why.empty() ? why : "******** 전송실패: " + why + " ****************";
}

std::string HttpService::loginFailureText(const HttpReply& reply) const {
    const std::string why = transportReason(reply, s_.timeoutMs);
    if (why.empty()) return why;
    std::string text = "***** 로그인: " + why + " *********\n\n";
    if (reply.failure == HttpReply::Failure::Certificate)
        text += std::string("서버 주소(SLUSER.INI [SMS] ") + addressKey() +
                ")와 인증서 파일(CAFile) 설정을 확인하세요.\n아이디/패스워드는 확인하지 못했습니다";
    else
        text += "문자서비스 서버의 상태를 확인하시고 잠시 후에 다시 시도하세요";
    return text;
}

void HttpService::afterRequest(const std::shared_ptr<Job>& job, const HttpReply& reply) {
    if (!reply.answered && reply.failure == HttpReply::Failure::TimedOut && job->next < job->report.results.size()) {
        failRest(job, kNoAnswer,
                 "******** 전송중단: 앞의 요청에 문자서비스가 응답하지 않아 보내지 않았습니다 ****************");
        return;
    }
    sendNext(job);
}

std::string groupSummary(const SendReport& r, int duplicatesSkipped, const std::string& failureText) {
    std::string s = "단체발송을 완료하였습니다 ( " + std::to_string(r.sent()) + " )\n";
    if (duplicatesSkipped > 0)
        s += std::to_string(duplicatesSkipped) + "개의 자료가 중복되어 발송에서 제외되었습니다\n";
    if (r.failed() > 0) {
        s += std::to_string(r.failed()) + "개의 자료가 전송시에 오류가 발생하였습니다\n";
        if (!failureText.empty()) s += failureText + "\n";
    }
    s += "성공여부는 [전송결과조회]에서 확인이 가능합니다";
    return s;
}

std::string blankAccountText() {
    return "오류 : 아이디/패스워드가 공백이면 안됩니다\n\n{ 부가서비스-문자메시지 회원가입 및 이용안내 }에서\n"
           "         문자서비스(SMS)의 아이디/패스워드를 등록하세요";
}

std::string noServerText(const std::string& key) {
    return "오류 : 문자서비스의 서버 주소가 설정되지 않았습니다 (SLUSER.INI [SMS] " + key + ")";
}

std::string loginFailureTrailer() {
    return "\n\n인터넷에 정상적으로 연결되는지 확인하시고\n"
           "{ 부가서비스-문자메시지 회원가입 및 이용안내 }에서 아이디/패스워드를 확인하세요";
}

std::string shortfallText(int count, int taken) {
    return "******** 전송실패: 문자서비스가 " + std::to_string(count) + "건 중 " + std::to_string(taken) +
           "건만 받았습니다 (받지 않은 번호는 [전송결과조회]에서 확인하십시오) ****************";
}

std::string completedText(Kind k) { return std::string(kindName(k)) + " 전송을 완료하였습니다"; }

std::optional<std::string> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (!in && !in.eof()) return std::nullopt;
    return out.str();
}

std::string pictureExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size() || name.size() - dot > 6) return ".jpg";
    std::string ext = ".";
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return ".jpg";
        ext += c;
    }
    return ext;
}

std::string randomDigits(const Services& sv, int n) {
    if (sv.randomDigits) return sv.randomDigits(n);
    static std::random_device rd;
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + rd() % 10);
    return out;
}

}  // namespace detail
}  // namespace qd::sms
