#include "sms/account.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qd::sms {
namespace {

constexpr const char* kSection = "SMS";
constexpr const char* kFtpPassIniKey = "FTPPass";

std::string userIni(const std::string& programFolder) {
    return findPath(programLog(programFolder), "SLUSER.INI");
}

std::string storeKey(const ServiceChoice& c) { return std::string("sms/") + c.passKey; }

std::size_t slot(ServiceId id) { return static_cast<std::size_t>(id) - 1; }

bool hasControl(std::string_view v) {
    for (const char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// A value that goes into the settings file or onto the wire as it is.
std::string badText(const std::string& v, const char* what) {
    if (hasControl(v)) return std::string(what) + "에 줄바꿈이나 제어 문자를 쓸 수 없습니다";
    if (const std::string c = codec::firstUnencodable(v); !c.empty())
        return std::string(what) + "에 쓸 수 없는 글자가 있습니다 (" + c + ")";
    return {};
}

bool wholeNumberIn(const std::string& text, long long least, long long most, long long* out = nullptr) {
    const std::string t = trim(text);
    if (t.empty() || t.size() > 9) return false;
    for (const char c : t)
        if (c < '0' || c > '9') return false;
    const long long n = std::stoll(t);
    if (out) *out = n;
    return n >= least && n <= most;
}

bool hostName(std::string_view h) {
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') {
        for (const char c : h.substr(1, h.size() - 2))
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        return h.size() > 2;
    }
    if (h.empty() || h.size() > 253 || h.front() == '.' || h.front() == '-' || h.back() == '.' || h.back() == '-')
        return false;
    for (const char c : h)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    return true;
}

// host[:port] as typed; a refusal's words or empty.
std::string checkHostPort(std::string_view hp) {
    std::string_view host = hp, port;
    const std::size_t colon = hp.rfind(':');
    if (colon != std::string_view::npos && hp.find(']', colon) == std::string_view::npos) {
        host = hp.substr(0, colon);
        port = hp.substr(colon + 1);
        if (!wholeNumberIn(std::string(port), 1, 65535)) return "주소의 포트 번호가 올바르지 않습니다";
    }
    if (!hostName(host)) return "주소의 서버 이름이 올바르지 않습니다";
    return {};
}

// A service's base address: https://host[:port][/path]; the scheme may be
// left out (https is meant). Credentials, a query or blanks are refused.
std::string checkAddress(const std::string& typed) {
    std::string v = trim(typed);
    if (const std::size_t s = v.find("://"); s != std::string::npos) {
        const std::string scheme = codec::upperAscii(v.substr(0, s));
        if (scheme != "HTTPS" && scheme != "HTTP") return "서버 주소는 https:// 로 시작해야 합니다";
        v = v.substr(s + 3);
    }
    const std::size_t slash = v.find('/');
    const std::string authority = v.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : v.substr(slash);
    if (authority.find('@') != std::string::npos) return "서버 주소에 아이디나 비밀번호를 넣을 수 없습니다";
    if (path.find_first_of("?# \t") != std::string::npos || hasControl(path))
        return "서버 주소에 빈칸, ? 나 # 를 쓸 수 없습니다";
    if (!codec::firstUnencodable(path).empty() || !std::all_of(path.begin(), path.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        }))
        return "서버 주소에는 영문, 숫자와 기호만 쓸 수 있습니다";
    return checkHostPort(authority);
}

bool plainHttp(const std::string& typed) {
    const std::string v = codec::upperAscii(trim(typed));
    return v.rfind("HTTP://", 0) == 0;
}

std::string checkTyped(const PasswordEdit& p, const char* what) {
    if (!p.typed || p.typed->empty()) return {};
    if (std::string bad = badText(*p.typed, what); !bad.empty()) return bad;
    if (codec::toCp949(*p.typed).size() > 100) return std::string(what) + "가 너무 깁니다 (100바이트까지)";
    return {};
}

bool willHave(const PasswordEdit& p) {
    if (p.typed && !p.typed->empty()) return true;
    return p.stored && !p.remove;
}

std::string flagText(bool on) { return on ? "Y" : "N"; }

}  // namespace

const std::array<ServiceChoice, 5>& serviceChoices() {
    static const std::array<ServiceChoice, 5> all = {{
        {ServiceId::Surem, "1 슈어엠 (이 시스템에서는 지원되지 않습니다)", false, "UserSID", "UserSPass"},
        {ServiceId::Surem2, "2 슈어엠 두번째 계정 (이 시스템에서는 지원되지 않습니다)", false, "UserMID", "UserMPass"},
        {ServiceId::Namoo, "3 나무 (이 시스템에서는 지원되지 않습니다)", false, "UserNID", "UserNPass"},
        {ServiceId::MSoft, "4 엠소프트", true, "User4ID", "User4Pass"},
        {ServiceId::Munjane, "5 문자네", true, "User5ID", "User5Pass"},
    }};
    return all;
}

const ServiceChoice& choiceOf(ServiceId id) { return serviceChoices()[slot(id)]; }

AccountForm readAccount(const std::string& programFolder, store::SecretStore& secrets) {
    AccountForm form;
    form.secretsWhere = secrets.where();
    const std::string path = userIni(programFolder);
    auto note = [&](const std::string& why) {
        if (form.readProblem.empty()) form.readProblem = why;
    };
    // Old passwords of the settings file go into the store before anything is shown.
    auto state = [&](const std::string& key, const char* iniKey, bool scrambled) {
        const store::SecretResult r = store::moveIniSecret(secrets, key, path, kSection, iniKey, scrambled);
        if (!r.ok() && r.status != store::SecretResult::Status::NotFound)
            note("저장된 비밀번호를 확인할 수 없습니다: " + r.error);
        return r.ok();
    };
    for (const ServiceChoice& c : serviceChoices())
        form.passwords[slot(c.id)].stored = state(storeKey(c), c.passKey, true);
    form.ftpPassword.stored = state(kFtpPasswordKey, kFtpPassIniKey, false);

    ini::IniFile f;
    try {
        f = ini::IniFile::load(path);
    } catch (const std::exception& e) {
        note(std::string("설정 파일을 읽을 수 없습니다: ") + e.what());
    }
    auto v = [&](const char* key, const char* def = "") {
        const std::string s = trim(f.value(kSection, key, def));
        return s == "_" ? std::string() : s;
    };
    const ServiceSettings s = serviceSettingsOf(f);
    form.service = s.service;
    for (const ServiceChoice& c : serviceChoices()) form.accounts[slot(c.id)] = v(c.idKey);
    form.useSender = codec::upperAscii(v("OKTele", "N")) == "Y";
    form.sender = v("UserTele");
    if (form.sender == "0") form.sender.clear();
    form.confirmEach = codec::upperAscii(v("ANSW", "N")) == "Y";
    form.skipDuplicates = codec::upperAscii(v("DUPE", "Y")) == "Y";
    form.msoftUrl = v("MSoftURL");
    form.munjaneUrl = v("MunjaneURL");
    form.timeoutSeconds = std::to_string((s.timeoutMs + 999) / 1000);
    form.caFile = s.caFile == "_" ? std::string() : s.caFile;
    form.ftpHost = s.ftp.host;
    form.ftpPort = std::to_string(s.ftp.port);
    form.ftpUser = s.ftp.user;
    form.ftpPlain = s.ftp.plain;
    form.ftpPassive = s.ftp.passive;
    return form;
}

AccountCheck checkAccount(const AccountForm& form, const std::function<bool(const std::string&)>& fileExists) {
    AccountCheck out;
    auto refuse = [&](std::string why, AccountField field) {
        out.refusal = std::move(why);
        out.field = field;
        return out;
    };
    const int n = static_cast<int>(form.service);
    if (n < 1 || n > 5) return refuse("문자서비스를 고르십시오", AccountField::Service);
    const ServiceChoice& chosen = choiceOf(form.service);
    const std::size_t i = slot(form.service);
    const std::string account = trim(form.accounts[i]);
    const PasswordEdit& password = form.passwords[i];

    // The account and its password.
    for (const ServiceChoice& c : serviceChoices()) {
        const std::string id = trim(form.accounts[slot(c.id)]);
        const AccountField field = c.id == form.service ? AccountField::Account : AccountField::Service;
        if (std::string bad = badText(id, "아이디"); !bad.empty()) return refuse(bad + " (" + c.idKey + ")", field);
        if (codec::toCp949(id).size() > 50) return refuse("아이디가 너무 깁니다 (50바이트까지)", field);
        const AccountField pwField = c.id == form.service ? AccountField::Password : AccountField::Service;
        if (std::string bad = checkTyped(form.passwords[slot(c.id)], "비밀번호"); !bad.empty()) return refuse(bad, pwField);
    }
    if (account.empty() && password.typed && !password.typed->empty())
        return refuse("비밀번호를 저장하려면 먼저 아이디를 입력하십시오", AccountField::Account);
    if (chosen.supported) {
        if (account.empty())
            out.warnings.push_back("아이디가 없으면 이 PC에서는 문자를 보낼 수 없습니다. "
                                   "자동으로 보내는 문자는 전송기록에 실패로 남습니다.");
        else if (!willHave(password))
            out.warnings.push_back("비밀번호가 없으면 이 PC에서는 문자를 보낼 수 없습니다.");
    }

    // The sender's number.
    const std::string sender = trim(form.sender);
    if (form.useSender && sender.empty())
        return refuse("보내는 사람 번호를 입력하십시오", AccountField::Sender);
    if (!sender.empty()) {
        if (sender.find_first_not_of("0123456789-() ") != std::string::npos)
            return refuse("보내는 사람 번호에는 숫자와 - 만 쓸 수 있습니다", AccountField::Sender);
        const std::size_t digits = digitsOnly(sender).size();
        if (digits < 8 || digits > 12) return refuse("보내는 사람 번호는 숫자 8~12자리입니다", AccountField::Sender);
    }

    // The server of the chosen service.
    const std::string* url = form.service == ServiceId::MSoft    ? &form.msoftUrl
                             : form.service == ServiceId::Munjane ? &form.munjaneUrl
                                                                  : nullptr;
    if (url && !trim(*url).empty()) {
        if (std::string bad = checkAddress(*url); !bad.empty()) return refuse(bad, AccountField::Server);
        if (plainHttp(*url))
            out.warnings.push_back("서버 주소가 https가 아닙니다: 아이디와 비밀번호가 암호화되지 않고 전송됩니다.");
    } else if (url) {
        out.warnings.push_back("서버 주소가 없으면 이 PC에서는 문자를 보낼 수 없습니다.");
    }
    if (!wholeNumberIn(form.timeoutSeconds, 1, 600))
        return refuse("응답 대기 시간은 1초에서 600초 사이로 입력하십시오", AccountField::TimeOut);
    const std::string ca = trim(form.caFile);
    if (!ca.empty()) {
        const bool there = fileExists ? fileExists(ca) : std::filesystem::is_regular_file(ca);
        if (!there) return refuse("CA 파일이 없습니다: " + ca, AccountField::CaFile);
    }

    // The picture upload (M-Soft's MMS).
    const std::string host = trim(form.ftpHost);
    if (!host.empty() || form.service == ServiceId::MSoft) {
        if (!host.empty()) {
            if (host.find("://") != std::string::npos || host.find('/') != std::string::npos)
                return refuse("FTP 서버에는 서버 이름만 입력하십시오 (예: ftp.example.co.kr)", AccountField::FtpHost);
            if (!hostName(host)) return refuse("FTP 서버 이름이 올바르지 않습니다", AccountField::FtpHost);
        }
        if (!wholeNumberIn(form.ftpPort, 1, 65535))
            return refuse("FTP 포트는 1에서 65535 사이의 숫자입니다", AccountField::FtpPort);
        const std::string user = trim(form.ftpUser);
        if (std::string bad = badText(user, "FTP 사용자"); !bad.empty()) return refuse(bad, AccountField::FtpUser);
        if (std::string bad = checkTyped(form.ftpPassword, "FTP 비밀번호"); !bad.empty())
            return refuse(bad, AccountField::FtpPassword);
        if (!host.empty() && user.empty()) return refuse("FTP 사용자를 입력하십시오", AccountField::FtpUser);
        if (!host.empty() && !willHave(form.ftpPassword))
            out.warnings.push_back("FTP 비밀번호가 없으면 사진(MMS)을 보낼 수 없습니다.");
        if (!host.empty() && form.ftpPlain)
            out.warnings.push_back("사진 전송에 암호화되지 않은 FTP를 씁니다: FTP 비밀번호와 사진이 그대로 전송됩니다.");
    }
    return out;
}

void putAccount(const AccountForm& form, ini::IniFile& f) {
    auto put = [&](const char* key, const std::string& value) { f.setValue(kSection, key, value); };
    put("SMS", std::to_string(static_cast<int>(form.service)));
    for (const ServiceChoice& c : serviceChoices()) {
        const std::string id = trim(form.accounts[slot(c.id)]);
        put(c.idKey, id.empty() ? "_" : id);
        f.remove(kSection, c.passKey);
    }
    f.remove(kSection, kFtpPassIniKey);
    put("OKTele", flagText(form.useSender));
    const std::string sender = trim(form.sender);
    put("UserTele", sender.empty() ? "0" : sender);
    put("ANSW", flagText(form.confirmEach));
    put("DUPE", flagText(form.skipDuplicates));
    put("MSoftURL", trim(form.msoftUrl));
    put("MunjaneURL", trim(form.munjaneUrl));
    long long seconds = 30;
    wholeNumberIn(form.timeoutSeconds, 1, 600, &seconds);
    put("TimeOut", std::to_string(seconds * 1000));
    put("CAFile", trim(form.caFile));
    put("FTPHost", trim(form.ftpHost));
    put("FTPPort", trim(form.ftpPort));
    put("FTPMode", form.ftpPlain ? "FTP" : "FTPS");
    put("FTPPassive", flagText(form.ftpPassive));
    put("FTPUser", trim(form.ftpUser));
}

ServiceSettings settingsOf(const AccountForm& form) {
    ini::IniFile f;
    putAccount(form, f);
    return serviceSettingsOf(f);
}

std::optional<std::string> trialPassword(const AccountForm& form, store::SecretStore& secrets, std::string* why) {
    const PasswordEdit& p = form.passwords[slot(form.service)];
    if (p.typed && !p.typed->empty()) return *p.typed;
    auto none = [&](std::string w) -> std::optional<std::string> {
        if (why) *why = std::move(w);
        return std::nullopt;
    };
    if (p.remove || !p.stored) return none("비밀번호가 없습니다");
    const store::SecretResult r = secrets.get(storeKey(choiceOf(form.service)));
    if (!r.ok()) return none("저장된 비밀번호를 읽을 수 없습니다: " + r.error);
    return r.value;
}

SaveOutcome saveAccount(const AccountForm& form, const std::string& programFolder, store::SecretStore& secrets) {
    auto apply = [&](const std::string& key, const PasswordEdit& p) -> std::string {
        store::SecretResult r = store::SecretResult::done();
        if (p.typed && !p.typed->empty())
            r = secrets.set(key, *p.typed);
        else if (p.remove && p.stored)
            r = secrets.remove(key);
        if (r.ok() || r.status == store::SecretResult::Status::NotFound) return {};
        return "비밀번호를 저장하지 못했습니다 (" + secrets.where() + "): " + r.error;
    };
    for (const ServiceChoice& c : serviceChoices())
        if (std::string bad = apply(storeKey(c), form.passwords[slot(c.id)]); !bad.empty()) return {false, bad};
    if (std::string bad = apply(kFtpPasswordKey, form.ftpPassword); !bad.empty()) return {false, bad};
    try {
        ini::update(userIni(programFolder), [&](ini::IniFile& f) { putAccount(form, f); });
    } catch (const std::exception& e) {
        return {false, std::string("설정 파일(SLUSER.INI)을 저장하지 못했습니다: ") + e.what()};
    }
    return {true, {}};
}

void tryAccount(SmsService& service, std::function<void(bool, std::string)> done) {
    service.login([&service, done](LoginResult r) {
        if (!r.ok) {
            std::string why = trim(r.message);
            done(false, why.empty() ? "로그인을 실패하였습니다 (" + std::to_string(r.code) + ")" : why);
            return;
        }
        service.balance([done](Balance b) {
            if (!b.ok) {
                done(false, "로그인에 성공하였습니다.\n" + trim(b.message));
                return;
            }
            std::string text = "로그인에 성공하였습니다.\n잔액 : " +
                                trim(formatPicture(std::to_string(b.cash), "999,999,999,999")) + "원";
            if (const auto n = b.affordable(Kind::Sms))
                text += "  (SMS " + trim(formatPicture(std::to_string(*n), "999,999,999,999")) + "건)";
            done(true, text);
        });
    });
}

}  // namespace qd::sms
