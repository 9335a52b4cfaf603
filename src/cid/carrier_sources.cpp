#include "cid/carrier_sources.h"

#include "cid/call_rules.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"

#include <cctype>
#include <utility>

namespace qd::cid {
namespace {

std::string twoDigits(int n) { return numberText(n, 2, '0'); }

// A scrambled INI value; "_" and blanks mean none.
std::string storedId(const ini::IniFile& f, std::string_view section, std::string_view key) {
    const std::string v = f.value(section, key, "_");
    if (v.empty() || v == "_") return {};
    return trim(store::unscrambleIniValue(v));
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string withoutChars(std::string_view s, std::string_view drop) {
    std::string out;
    for (char c : s)
        if (drop.find(c) == std::string_view::npos) out += c;
    return out;
}

}  // namespace

// ---- KT ----

std::string ktResultText(int code) {
    switch (code) {
        case 200: return "서버요청성공";
        case 301: return "다른위치사용";
        case 401: return "미등록아이디";
        case 402: return "비번오류5회";
        case 403: return "임시비번로그인";
        case 404: return "임시비번설정";
        case 405: return "비밀번호오류";
        case 407: return "접속IP오류";
        case 408: return "미등록PC";
        case 500: return "기타http실패";
        case 502: return "협정만료일";
        case 503: return "인증키유효기간";
        case 504: return "인증키비활성";
        case 505: return "인증키타입";
        default: return "기타요청실패";
    }
}

std::string ktCaption(int code) { return " CID 수신내역 : ☏ KT OPEN API: " + ktResultText(code); }

IncomingCall ktCallEvent(std::string_view sCaller, std::string_view sCallee,
                         std::string_view sResult, std::string_view sClSeqno) {
    IncomingCall c;
    c.port = 0;
    c.line = 0;
    c.lineName = std::string(sCallee);
    c.serial = serviceCallSerial(trim(sClSeqno));
    const std::string r = trim(sResult);
    c.buffered = !(r == "200" || r == "201");
    c.number = std::string(sCaller);
    return c;
}

IncomingSms ktSmsEvent(std::string_view sCaller, std::string_view sCallee,
                       std::string_view sMessage, std::string_view sSlSeqno) {
    IncomingSms s;
    s.lineName = std::string(sCallee);
    s.number = std::string(sCaller);
    s.message = std::string(sMessage);
    s.serial = serviceCallSerial(trim(sSlSeqno));
    return s;
}

std::string ktItemDateTime(std::string_view t) {
    if (t.size() < 16) return {};
    const std::string year(t.substr(0, 4)), month(t.substr(5, 2)), day(t.substr(8, 2)),
        hour(t.substr(11, 2)), minute(t.substr(14, 2));
    if (!allDigits(year) || !allDigits(month) || !allDigits(day) || !allDigits(hour) ||
        !allDigits(minute) || t[13] != ':')
        return {};
    const int y = std::stoi(year), m = std::stoi(month), d = std::stoi(day);
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return {};
    if (std::stoi(hour) > 23 || std::stoi(minute) > 59) return {};
    return year + "." + month + "." + day + " " + hour + ":" + minute;
}

std::string userSettingsPath(const std::string& programFolder) {
    return findPath(programFolder, "LOG/SLUSER.INI");
}

KtSettings readKtSettings(const std::string& programFolder) {
    const auto f = ini::IniFile::load(userSettingsPath(programFolder));
    KtSettings s;
    s.used = f.value("KT", "UserOK", "0") == "Y";
    s.userId = storedId(f, "KT", "UserID");
    s.appKey = trim(f.value("KT", "AppKey"));
    return s;
}

std::unique_ptr<KtControl> makeKtControl() { return nullptr; }

KtSource::KtSource(KtSettings settings, std::string password, std::unique_ptr<KtControl> control)
    : settings_(std::move(settings)), password_(std::move(password)), control_(std::move(control)) {}

SourceCapabilities KtSource::capabilities() const {
    SourceCapabilities c;
    c.login = true;
    c.missedCalls = c.ownNumbers = c.sms = true;
    return c;
}

void KtSource::start() {
    if (!control_) {
        loggedIn_ = false;
        setStatus(SourceState::Unavailable, kServiceUnavailable);
        return;
    }
    if (loggedIn_) {
        control_->logout();
        loggedIn_ = false;
    }
    if (!settings_.used) {
        setStatus(SourceState::Stopped);
        return;
    }
    if (settings_.appKey.empty()) {
        setStatus(SourceState::LoggedOut, "KT 인증키가 설정되지 않았습니다");
        return;
    }
    if (settings_.userId.empty() || password_.empty()) {
        setStatus(SourceState::LoggedOut, "KT 아이디 또는 비밀번호가 없습니다");
        return;
    }
    lastCode_ = control_->login(1, settings_.appKey, settings_.userId, password_);
    loggedIn_ = lastCode_ == 200;
    setStatus(loggedIn_ ? SourceState::Connected : SourceState::LoggedOut,
              ktResultText(lastCode_));
}

void KtSource::stop() {
    if (loggedIn_ && control_) control_->logout();
    loggedIn_ = false;
    setStatus(SourceState::Stopped);
}

void KtSource::logout(std::function<void()> done) {
    stop();
    if (done) done();
}

std::vector<MissedItem> KtSource::missedCalls() {
    return loggedIn_ ? control_->missedCalls() : std::vector<MissedItem>{};
}
std::vector<MissedItem> KtSource::missedSms() {
    return loggedIn_ ? control_->missedSms() : std::vector<MissedItem>{};
}
bool KtSource::confirmMissedCall(const std::string& sequence) {
    return loggedIn_ && control_->confirmCall(sequence);
}
bool KtSource::confirmMissedSms(const std::string& sequence) {
    return loggedIn_ && control_->confirmSms(sequence);
}
std::vector<std::string> KtSource::ownNumbers() {
    return loggedIn_ ? control_->ownNumbers() : std::vector<std::string>{};
}

void KtSource::onCall(std::string_view sCaller, std::string_view sCallee,
                      std::string_view sResult, std::string_view sClSeqno) {
    if (!loggedIn_) return;
    emitCall(ktCallEvent(sCaller, sCallee, sResult, sClSeqno));
}

void KtSource::onSms(std::string_view sCaller, std::string_view sCallee,
                     std::string_view sMessage, std::string_view sSlSeqno) {
    if (!loggedIn_) return;
    emitSms(ktSmsEvent(sCaller, sCallee, sMessage, sSlSeqno));
}

MissedFetch fetchMissed(CallSource& source, CallReception& reception) {
    MissedFetch f;
    auto walk = [&](const std::vector<MissedItem>& items, bool sms) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const MissedItem& m = *it;
            const std::string seq = trim(m.sequence);
            const std::string dateTime = ktItemDateTime(m.dateText);
            if (seq.empty() || dateTime.empty()) {
                ++f.kept;
                f.errors.push_back("날짜 또는 일련번호를 읽을 수 없어 남겨 둠: " + m.dateText + " " +
                                   m.sequence);
                continue;
            }
            const std::string serial = serviceCallSerial(seq);
            try {
                if (reception.findSerial(serial)) {
                    ++f.known;
                } else if (sms) {
                    IncomingSms s;
                    s.lineName = m.callee;
                    s.dateTime = dateTime;
                    s.number = m.caller;
                    s.message = m.message;
                    s.serial = serial;
                    s.buffered = true;
                    reception.recordSms(s);
                    ++f.stored;
                } else {
                    IncomingCall c;
                    c.lineName = m.callee;
                    c.serial = serial;
                    c.buffered = true;
                    c.number = m.caller;
                    c.dateTime = dateTime;
                    switch (reception.recordCall(c).result) {
                        case CallOutcome::Result::Stored: ++f.stored; break;
                        case CallOutcome::Result::Updated:
                        case CallOutcome::Result::Known: ++f.known; break;
                        case CallOutcome::Result::Discarded: ++f.dropped; break;
                    }
                }
            } catch (const std::exception& e) {
                ++f.kept;
                f.errors.push_back(serial + ": " + e.what());
                continue;
            }
            if (sms)
                source.confirmMissedSms(m.sequence);
            else
                source.confirmMissedCall(m.sequence);
        }
    };
    walk(source.missedCalls(), false);
    walk(source.missedSms(), true);
    return f;
}

// ---- LG U+ ----

std::string lgControlName(int line) { return "LGUBaseOpenApi" + twoDigits(line); }

int lgLineOf(std::string_view name) {
    if (name.size() < 16) return 0;
    const std::string_view d = name.substr(14, 2);
    if (!allDigits(d)) return 0;
    const int k = (d[0] - '0') * 10 + (d[1] - '0');
    return k >= 1 && k <= kLgLines ? k : 0;
}

LgRing parseLgRing(std::string_view text) {
    LgRing r;
    std::string_view rest = text;
    for (int n = 0; n < 19 && !trim(rest).empty(); ++n) {
        const auto bar = rest.find('|');
        const std::string_view field = rest.substr(0, bar);
        rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
        if (field.find("ISDIAL:") != std::string_view::npos)
            r.dialFlag = field.size() >= 8 ? field[7] : ' ';
        if (field.find("CALLERID:") != std::string_view::npos)
            r.caller = field.size() > 9 ? std::string(field.substr(9)) : std::string{};
    }
    return r;
}

std::string lgLoginNumber(std::string_view number) { return withoutChars(number, " -"); }

std::string lgPasswordKey(int line) { return "cid/LGCEN/PW" + twoDigits(line); }

LgSettings readLgSettings(const std::string& programFolder) {
    const auto f = ini::IniFile::load(userSettingsPath(programFolder));
    LgSettings s;
    s.used = f.value("LGCEN", "UserOK", "N") == "Y";
    const std::string line = f.value("LGCEN", "LINE", "0");
    s.dialLine = allDigits(line) && line.size() <= 2 ? std::stoi(line) : 0;
    for (int k = 1; k <= kLgLines; ++k) {
        s.lines[k - 1].used = f.value("LGCEN", "US" + twoDigits(k), "N") == "Y";
        s.lines[k - 1].number = storedId(f, "LGCEN", "ID" + twoDigits(k));
    }
    return s;
}

std::unique_ptr<LgControl> makeLgControl(int) { return nullptr; }

LgSource::LgSource(LgSettings settings, std::array<std::string, kLgLines> passwords,
                   std::array<std::unique_ptr<LgControl>, kLgLines> controls)
    : settings_(std::move(settings)), passwords_(std::move(passwords)),
      controls_(std::move(controls)) {}

SourceCapabilities LgSource::capabilities() const {
    SourceCapabilities c;
    c.login = c.dial = c.ring = true;
    return c;
}

bool LgSource::loggedIn(int line) const {
    return line >= 1 && line <= kLgLines && loggedIn_[line - 1];
}

bool LgSource::anyLoggedIn() const {
    for (bool b : loggedIn_)
        if (b) return true;
    return false;
}

std::vector<std::string> LgSource::takeMessages() { return std::exchange(messages_, {}); }

void LgSource::stop() {
    for (int k = 0; k < kLgLines; ++k) {
        if (loggedIn_[k] && controls_[k]) controls_[k]->logout();
        loggedIn_[k] = false;
    }
    setStatus(SourceState::Stopped);
}

void LgSource::start() {
    if (anyLoggedIn()) stop();
    if (!settings_.used) {
        setStatus(SourceState::Stopped);
        return;
    }
    bool missing = false, anyUsed = false;
    for (int k = 1; k <= kLgLines; ++k) {
        loggedIn_[k - 1] = false;
        const LgLineSettings& l = settings_.lines[k - 1];
        if (!l.used) continue;
        anyUsed = true;
        LgControl* c = controls_[k - 1].get();
        if (!c) {
            missing = true;
            continue;
        }
        const std::string password = withoutChars(passwords_[k - 1], " ");
        if (password.empty()) continue;
        if (c->login(lgLoginNumber(l.number), password)) {
            loggedIn_[k - 1] = true;
            messages_.push_back("LG U+ 로그인 성공함 전화번호(" + l.number + ")");
        }
    }
    if (anyLoggedIn())
        setStatus(SourceState::Connected);
    else if (missing)
        setStatus(SourceState::Unavailable, kServiceUnavailable);
    else if (!anyUsed)
        setStatus(SourceState::LoggedOut, "사용하는 회선이 없습니다");
    else
        setStatus(SourceState::LoggedOut, "로그인된 회선이 없습니다");
}

bool LgSource::dial(const std::string& number) {
    const int line = settings_.dialLine + 1;
    if (line < 1 || line > kLgLines || !loggedIn_[line - 1]) return false;
    const std::string digits = withoutChars(number, " -");
    if (digits.empty()) return false;
    return controls_[line - 1]->dial(digits);
}

void LgSource::onRing(std::string_view instanceName, std::string_view text) {
    const int k = lgLineOf(instanceName);
    if (k == 0) return;
    emitRing(k, std::string(text));
    const LgRing r = parseLgRing(text);
    if (r.dialFlag != '0') return;
    IncomingCall c;
    c.lineName = settings_.lines[k - 1].number;
    c.number = r.caller;
    emitCall(c);
}

}  // namespace qd::cid
