#include "cid/caller_setup.h"

#include "cid/call_settings.h"
#include "cid/carrier_sources.h"
#include "cid/network_protocols.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/serial_ports.h"
#include "store/text.h"

#include <filesystem>
#include <stdexcept>

namespace qd::cid {
namespace {

constexpr const char* kSet = "SET";

std::string twoDigits(int n) { return numberText(n, 2, '0'); }
std::string yn(bool on) { return on ? "Y" : "N"; }

bool isUnitChoice(const std::string& v) {
    return v == "4" || v == "5" || v == "7" || v == "8" || v == "9";
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string digitsOf(std::string_view s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// A telephone number as typed: digits, blanks and dashes, some digits.
bool phoneLike(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '-' || c == ' ')) return false;
    return !digitsOf(s).empty();
}

// A host name or address: letters, digits, ".", "-", "_" and ":" (IPv6).
bool hostLike(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_' || c == ':'))
            return false;
    return true;
}

// One word without blanks or control characters (users, contexts, channels).
bool wordLike(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

bool portText(const std::string& s) {
    if (s.empty()) return true;  // the default port
    if (!allDigits(s) || s.size() > 5) return false;
    const int p = std::stoi(s);
    return p >= 1 && p <= 65535;
}

bool hex40(const std::string& s) {
    if (s.size() != 40) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Whether a settings file can hold the text as a value.
bool storable(const std::string& value) {
    try {
        ini::IniFile probe;
        probe.setValue("SET", "KEY", value);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

// A device path with its links followed (/dev/serial/by-id/... points to
// /dev/ttyUSB0), as far as they exist.
std::string resolvedDevice(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

std::string storedIdOf(const ini::IniFile& f, const char* section, const std::string& key) {
    const std::string v = f.value(section, key, "_");
    if (isBlank(v) || trim(v) == "_") return {};
    return trim(store::unscrambleIniValue(v));
}

std::string scrambledId(const std::string& id) {
    const std::string t = trim(id);
    return t.empty() ? "_" : store::scrambleIniValue(t);
}

bool oldCopy(const ini::IniFile& f, const char* section, const std::string& key) {
    const std::string v = trim(f.value(section, key));
    return !v.empty() && v != "_";
}

std::string portKey(int port) { return comName(port); }

}  // namespace

CallerSetup::CallerSetup() {
    const CallerSettings d;
    CIDN = d.CIDN;
}

CallerSetup readCallerSetup(const std::string& programFolder) {
    const ini::IniFile f = ini::IniFile::load(callerSettingsPath(programFolder));
    const CallerSettings c = callerSettingsFrom(f);
    CallerSetup s;
    s.CIDNO = c.CIDNO;
    s.CIDSH = c.CIDSH;
    s.SCRON = c.SCRON;
    s.AUTGO = c.AUTGO;
    s.BIGON = c.BIGON;
    s.DDDNO = c.DDDNO;
    s.CurGo = c.CurGo;
    s.TOPON = c.TOPON;
    s.PRTON = f.value(kSet, "PRTON", "N") == "Y";
    s.ADDNO = c.ADDNO;
    s.CLPON = c.CLPON;
    s.MOSON = c.MOSON;
    s.COPON = c.COPON;
    s.MEMON = c.MEMON;
    s.MEMGO = c.MEMGO;
    s.COLON = c.COLON;
    s.ENTON = c.ENTON;
    s.TIMON = c.TIMON;
    s.DAYON = c.DAYON;
    const std::string unit = trim(f.value(kSet, "CIDIS"));
    s.CIDIS = isUnitChoice(unit) ? unit : std::string{};
    s.CIDP = c.CIDP;
    s.CIDN = c.CIDN;
    for (int p = 1; p <= kSetupPorts; ++p)
        s.device[std::size_t(p - 1)] = trim(f.value("PORTS", portKey(p)));
    s.NOBAL = c.NOBAL;
    s.NOLEN = c.NOLEN;
    s.SPMON = c.SPMON;
    s.OKCALL = c.OKCALL;
    s.MYCALL = c.MYCALL;
    s.ChkNA = c.ChkNA;
    s.FLDNA = c.FLDNA;
    s.ChkNB = c.ChkNB;
    s.FLDNB = c.FLDNB;
    s.MEMOFF = c.MEMOFF;
    s.LINIS = c.LINIS == "06" ? "06" : "11";
    s.SCRIS = c.SCRIS == "2" ? "2" : "1";
    s.ncidUsed = f.value("NCID", "Use") == "Y";
    s.ncidHost = trim(f.value("NCID", "Host"));
    s.ncidPort = trim(f.value("NCID", "Port", std::to_string(kNcidPort)));
    s.amiUsed = f.value("AMI", "Use") == "Y";
    s.amiHost = trim(f.value("AMI", "Host"));
    s.amiPort = trim(f.value("AMI", "Port", std::to_string(kAmiPort)));
    s.amiUser = trim(f.value("AMI", "User"));
    s.amiContext = trim(f.value("AMI", "Context"));
    s.amiDialContext = trim(f.value("AMI", "DialContext"));
    s.amiChannel = trim(f.value("AMI", "Channel"));

    const ini::IniFile u = ini::IniFile::load(userSettingsPath(programFolder));
    s.ktUsed = u.value("KT", "UserOK", "0") == "Y";
    s.ktUserId = storedIdOf(u, "KT", "UserID");
    s.ktAppKey = trim(u.value("KT", "AppKey"));
    s.lgUsed = u.value("LGCEN", "UserOK", "N") == "Y";
    const std::string line = trim(u.value("LGCEN", "LINE", "0"));
    s.lgDialLine = allDigits(line) && line.size() <= 2 ? std::stoi(line) : 0;
    if (s.lgDialLine >= kSetupLgLines) s.lgDialLine = 0;
    for (int k = 1; k <= kSetupLgLines; ++k) {
        LgLineSetup& l = s.lg[std::size_t(k - 1)];
        const std::string nn = twoDigits(k);
        l.used = u.value("LGCEN", "US" + nn, "N") == "Y";
        l.number = storedIdOf(u, "LGCEN", "ID" + nn);
        l.forwardTo = trim(u.value("LGCEN", "FT" + nn));
        l.forwardStart = trim(u.value("LGCEN", "FD" + nn));
        const std::string fw = trim(u.value("LGCEN", "FW" + nn, "0"));
        l.forwardType = fw.size() == 1 && fw[0] >= '0' && fw[0] <= '4' ? fw[0] - '0' : 0;
    }
    return s;
}

StoredSecrets storedSecrets(store::SecretStore& secrets, const std::string& programFolder) {
    const ini::IniFile u = ini::IniFile::load(userSettingsPath(programFolder));
    auto kept = [&](const std::string& key, const char* section, const std::string& iniKey) {
        return secrets.get(key).ok() || oldCopy(u, section, iniKey);
    };
    StoredSecrets s;
    s.kt = kept(kKtPasswordKey, "KT", "UserPW");
    s.ami = kept(kAmiSecretKey, "AMI", "Secret");
    for (int k = 1; k <= kSetupLgLines; ++k)
        s.lg[std::size_t(k - 1)] = kept(lgPasswordKey(k), "LGCEN", "PW" + twoDigits(k));
    return s;
}

bool validForwardStart(const std::string& t) {
    if (t.size() != 10 || !allDigits(t)) return false;
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)),
              d = std::stoi(t.substr(6, 2)), h = std::stoi(t.substr(8, 2));
    return y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m) && h <= 23;
}

std::optional<SetupProblem> checkCallerSetup(const CallerSetup& s, const SetupSecrets& typed) {
    using P = SetupPage;
    auto problem = [](P page, std::string control, std::string message) {
        return std::optional<SetupProblem>(SetupProblem{page, std::move(control), std::move(message)});
    };
    const char* badText = "저장할 수 없는 글자가 있습니다.";

    if (!s.CIDIS.empty() && !isUnitChoice(s.CIDIS))
        return problem(P::Unit, "RadioButtonF7", "단말기 모델을 고르십시오.");

    // Units page: line names, devices, and no two units on one device.
    for (int p = 1; p <= kSetupPorts; ++p) {
        for (int l = 1; l <= 5; ++l)
            if (!storable(s.CIDN[std::size_t(p - 1)][std::size_t(l - 1)]))
                return problem(P::Ports, "xEditCIDN" + std::to_string(p) + std::to_string(l),
                               "COM" + std::to_string(p) + " " + std::to_string(l) +
                                   "번 회선 이름에 " + badText);
        const std::string& dev = s.device[std::size_t(p - 1)];
        if (!dev.empty() && (dev.rfind("/dev/", 0) != 0 || !storable(dev) || !wordLike(dev)))
            return problem(P::Ports, "ComboBoxCIDDev" + std::to_string(p),
                           "COM" + std::to_string(p) +
                               "의 장치는 /dev/ 로 시작하는 경로로 입력하십시오. (예: /dev/ttyUSB0)");
    }
    for (int p = 1; p <= kSetupPorts; ++p) {
        if (!s.CIDP[std::size_t(p - 1)]) continue;
        const std::string& dp = s.device[std::size_t(p - 1)];
        const std::string mine = resolvedDevice(dp.empty() ? defaultSerialDevice(p) : dp);
        for (int q = 1; q < p; ++q) {
            if (!s.CIDP[std::size_t(q - 1)]) continue;
            const std::string& dq = s.device[std::size_t(q - 1)];
            if (resolvedDevice(dq.empty() ? defaultSerialDevice(q) : dq) == mine)
                return problem(P::Ports, "ComboBoxCIDDev" + std::to_string(p),
                               "COM" + std::to_string(q) + "과 COM" + std::to_string(p) +
                                   "이 같은 장치(" + mine + ")를 가리킵니다.");
        }
    }

    // KT.
    if (!storable(s.ktUserId) || !wordLike(trim(s.ktUserId)))
        return problem(P::Kt, "xEditKTID", "KT 아이디에 " + std::string(badText));
    if (!s.ktAppKey.empty() && !hex40(s.ktAppKey))
        return problem(P::Kt, "xEditKTKey", "KT 인증키는 16진수 40자리입니다.");

    // LG U+ lines.
    for (int k = 1; k <= kSetupLgLines; ++k) {
        const LgLineSetup& l = s.lg[std::size_t(k - 1)];
        const std::string nn = twoDigits(k);
        const std::string line = "LG U+ 회선" + nn;
        if (!trim(l.number).empty() && !phoneLike(trim(l.number)))
            return problem(P::Lg, "xEditLGCenID" + nn, line + "의 전화번호는 숫자와 '-'로 입력하십시오.");
        if (l.used && s.lgUsed && trim(l.number).empty())
            return problem(P::Lg, "xEditLGCenID" + nn, line + "을 사용하려면 전화번호를 입력하십시오.");
        if (!trim(l.forwardTo).empty() && !phoneLike(trim(l.forwardTo)))
            return problem(P::Lg, "xEditLGCenFT" + nn,
                           line + "의 착신전환 번호는 숫자와 '-'로 입력하십시오.");
        if (!trim(l.forwardStart).empty() && !validForwardStart(trim(l.forwardStart)))
            return problem(P::Lg, "xEditLGCenFD" + nn,
                           line + "의 착신전환 시작은 YYYYMMDDHH (예: 2026121309) 형식으로 입력하십시오.");
        if (l.forwardType < 0 || l.forwardType > 4)
            return problem(P::Lg, "ComboBoxLGCenFW" + nn, line + "의 착신전환 종류를 고르십시오.");
    }
    if (s.lgDialLine < 0 || s.lgDialLine >= kSetupLgLines)
        return problem(P::Lg, "ComboBoxLGCenLine", "전화를 걸 회선을 고르십시오.");

    // Away notification.
    if (s.OKCALL) {
        const std::string d = digitsOf(s.MYCALL);
        if (!phoneLike(trim(s.MYCALL)) || d.size() < 10 || d.size() > 11 || d.rfind("01", 0) != 0)
            return problem(P::Away, "xEditMyCall",
                           "외출중 알림을 받을 휴대폰 번호를 바르게 입력하십시오. (예: 010-1234-5678)");
    } else if (!storable(s.MYCALL)) {
        return problem(P::Away, "xEditMyCall", "휴대폰 번호에 " + std::string(badText));
    }

    // Display.
    if (!storable(s.FLDNA))
        return problem(P::Display, "xEditFldNA", "신규A 버튼 이름에 " + std::string(badText));
    if (!storable(s.FLDNB))
        return problem(P::Display, "xEditFldNB", "신규B 버튼 이름에 " + std::string(badText));

    // Network sources.
    if (s.ncidUsed && s.ncidHost.empty())
        return problem(P::Network, "xEditNcidHost", "NCID 서버의 주소를 입력하십시오.");
    if (!s.ncidHost.empty() && !hostLike(s.ncidHost))
        return problem(P::Network, "xEditNcidHost", "NCID 서버의 주소에 쓸 수 없는 글자가 있습니다.");
    if (!portText(s.ncidPort))
        return problem(P::Network, "xEditNcidPort", "NCID 포트는 1에서 65535 사이의 숫자입니다.");
    if (s.amiUsed && s.amiHost.empty())
        return problem(P::Network, "xEditAmiHost", "Asterisk 교환기의 주소를 입력하십시오.");
    if (!s.amiHost.empty() && !hostLike(s.amiHost))
        return problem(P::Network, "xEditAmiHost", "Asterisk 교환기의 주소에 쓸 수 없는 글자가 있습니다.");
    if (!portText(s.amiPort))
        return problem(P::Network, "xEditAmiPort", "Asterisk 관리 포트는 1에서 65535 사이의 숫자입니다.");
    if (s.amiUsed && s.amiUser.empty())
        return problem(P::Network, "xEditAmiUser", "Asterisk 관리자 사용자 이름을 입력하십시오.");
    const std::pair<const std::string*, const char*> words[] = {
        {&s.amiUser, "xEditAmiUser"}, {&s.amiContext, "xEditAmiContext"},
        {&s.amiDialContext, "xEditAmiDialContext"}, {&s.amiChannel, "xEditAmiChannel"}};
    for (const auto& [value, control] : words)
        if (!wordLike(*value) || !storable(*value))
            return problem(P::Network, control, "빈칸이나 쓸 수 없는 글자가 있습니다.");

    // Passwords: one line of text each (they never go into a file, but the
    // services take them on one line).
    auto onePassword = [](const std::optional<std::string>& p) {
        if (!p) return true;
        for (char c : *p)
            if (c == '\r' || c == '\n' || c == '\0') return false;
        return true;
    };
    if (!onePassword(typed.kt)) return problem(P::Kt, "xEditKTPW", "비밀번호에 줄바꿈은 쓸 수 없습니다.");
    if (!onePassword(typed.ami))
        return problem(P::Network, "xEditAmiSecret", "비밀번호에 줄바꿈은 쓸 수 없습니다.");
    for (int k = 1; k <= kSetupLgLines; ++k)
        if (!onePassword(typed.lg[std::size_t(k - 1)]))
            return problem(P::Lg, "xEditLGCenPW" + twoDigits(k), "비밀번호에 줄바꿈은 쓸 수 없습니다.");
    return std::nullopt;
}

void saveCallerSetup(const std::string& programFolder, const CallerSetup& s,
                     const SetupSecrets& typed, store::SecretStore& secrets) {
    if (const auto p = checkCallerSetup(s, typed)) throw std::invalid_argument(p->message);

    // The secrets first: a refused one leaves every file as it was.
    struct Put {
        const std::optional<std::string>* value;
        bool remove;
        std::string key;
        const char* section;
        std::string iniKey;  // the old scrambled copy in SLUSER.INI
    };
    std::vector<Put> puts{{&typed.kt, typed.removeKt, kKtPasswordKey, "KT", "UserPW"},
                          {&typed.ami, typed.removeAmi, kAmiSecretKey, "AMI", "Secret"}};
    for (int k = 1; k <= kSetupLgLines; ++k)
        puts.push_back({&typed.lg[std::size_t(k - 1)], typed.removeLg[std::size_t(k - 1)], lgPasswordKey(k),
                        "LGCEN", "PW" + twoDigits(k)});
    std::vector<const Put*> written;
    for (const Put& p : puts) {
        if (*p.value && !p.value->value().empty()) {
            const store::SecretResult r = secrets.set(p.key, p.value->value());
            if (!r.ok()) throw std::runtime_error("비밀번호를 저장하지 못했습니다: " + r.error);
        } else if (p.remove) {
            const store::SecretResult r = secrets.remove(p.key);
            if (!r.ok() && r.status != store::SecretResult::Status::NotFound)
                throw std::runtime_error("비밀번호를 지우지 못했습니다: " + r.error);
        } else {
            continue;
        }
        written.push_back(&p);
    }

    ini::update(callerSettingsPath(programFolder), [&](ini::IniFile& f) {
        const std::pair<const char*, bool> flags[] = {
            {"CIDNO", s.CIDNO}, {"CIDSH", s.CIDSH}, {"SCRON", s.SCRON}, {"AUTGO", s.AUTGO},
            {"BIGON", s.BIGON}, {"DDDNo", s.DDDNO}, {"CurGO", s.CurGo}, {"TopOn", s.TOPON},
            {"PRTON", s.PRTON}, {"ADDNO", s.ADDNO}, {"CLPON", s.CLPON}, {"MOSON", s.MOSON},
            {"COPON", s.COPON}, {"MEMON", s.MEMON}, {"MEMGO", s.MEMGO}, {"COLON", s.COLON},
            {"ENTON", s.ENTON}, {"TIMON", s.TIMON}, {"DAYON", s.DAYON}, {"NOBAL", s.NOBAL},
            {"NOLEN", s.NOLEN}, {"SpmOn", s.SPMON}, {"OKCALL", s.OKCALL}, {"CHKNA", s.ChkNA},
            {"CHKNB", s.ChkNB}, {"MEMOFF", s.MEMOFF}};
        for (const auto& [key, on] : flags) f.setValue(kSet, key, yn(on));
        if (!s.CIDIS.empty()) f.setValue(kSet, "CIDIS", s.CIDIS);
        for (int p = 1; p <= kSetupPorts; ++p) {
            f.setValue(kSet, "CIDP" + std::to_string(p), yn(s.CIDP[std::size_t(p - 1)]));
            for (int l = 1; l <= 5; ++l)
                f.setValue(kSet, "CIDN" + std::to_string(p) + std::to_string(l),
                           s.CIDN[std::size_t(p - 1)][std::size_t(l - 1)]);
            const std::string& dev = s.device[std::size_t(p - 1)];
            if (dev.empty())
                f.remove("PORTS", portKey(p));
            else
                f.setValue("PORTS", portKey(p), dev);
        }
        f.setValue(kSet, "MYCALL", trim(s.MYCALL));
        f.setValue(kSet, "FLDNA", s.FLDNA);
        f.setValue(kSet, "FLDNB", s.FLDNB);
        f.setValue(kSet, "LINIS", s.LINIS);
        f.setValue(kSet, "SCRIS", s.SCRIS);

        f.setValue("NCID", "Use", yn(s.ncidUsed));
        f.setValue("NCID", "Host", s.ncidHost);
        f.setValue("NCID", "Port", s.ncidPort.empty() ? std::to_string(kNcidPort) : s.ncidPort);
        f.setValue("AMI", "Use", yn(s.amiUsed));
        f.setValue("AMI", "Host", s.amiHost);
        f.setValue("AMI", "Port", s.amiPort.empty() ? std::to_string(kAmiPort) : s.amiPort);
        f.setValue("AMI", "User", s.amiUser);
        f.setValue("AMI", "Context", s.amiContext);
        f.setValue("AMI", "DialContext", s.amiDialContext);
        f.setValue("AMI", "Channel", s.amiChannel);
    });

    ini::update(userSettingsPath(programFolder), [&](ini::IniFile& f) {
        f.setValue("KT", "UserOK", yn(s.ktUsed));
        f.setValue("KT", "UserID", scrambledId(s.ktUserId));
        f.setValue("KT", "AppKey", s.ktAppKey);
        f.setValue("LGCEN", "UserOK", yn(s.lgUsed));
        f.setValue("LGCEN", "LINE", std::to_string(s.lgDialLine));
        for (int k = 1; k <= kSetupLgLines; ++k) {
            const LgLineSetup& l = s.lg[std::size_t(k - 1)];
            const std::string nn = twoDigits(k);
            f.setValue("LGCEN", "US" + nn, yn(l.used));
            f.setValue("LGCEN", "ID" + nn, scrambledId(l.number));
            f.setValue("LGCEN", "FT" + nn, trim(l.forwardTo));
            f.setValue("LGCEN", "FD" + nn, trim(l.forwardStart));
            f.setValue("LGCEN", "FW" + nn, std::to_string(l.forwardType));
        }
        // A password given anew or removed makes an old copy in this file obsolete.
        for (const Put* p : written) f.remove(p->section, p->iniKey);
    });
}

std::vector<PortChoice> portChoices(const std::vector<SeenPort>& seen,
                                    const std::vector<std::pair<std::string, std::string>>& byIdLinks) {
    std::vector<PortChoice> out;
    for (const SeenPort& p : seen) {
        const std::string name = std::filesystem::path(p.device).filename().string();
        const std::string about = trim(p.description).empty() ? name : name + ", " + trim(p.description);
        for (const auto& [link, target] : byIdLinks)
            if (target == p.device) out.push_back({link, link + "  (" + about + ")"});
    }
    for (const SeenPort& p : seen)
        out.push_back({p.device, p.device + (trim(p.description).empty() ? "" : "  (" + trim(p.description) + ")")});
    return out;
}

}  // namespace qd::cid
