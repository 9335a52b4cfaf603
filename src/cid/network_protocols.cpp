#include "cid/network_protocols.h"

#include "cid/call_rules.h"
#include "cid/call_settings.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/text.h"

#include <cctype>

namespace qd::cid {
namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// What NCID sends for a number the caller withheld.
bool ncidWithheld(std::string_view n) {
    return n.empty() || n == "-" || n == "O" || n == "P" || n == "PRIVATE" || n == "ANONYMOUS" ||
           n == "OUT-OF-AREA" || n == "UNAVAILABLE" || n == "NO NUMBER";
}

bool unsafe(std::string_view v) { return v.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

int reconnectDelayMs(int attempt, int firstMs, int maxMs) {
    long long d = firstMs;
    for (int i = 0; i < attempt && d < maxMs; ++i) d *= 2;
    return static_cast<int>(d < maxMs ? d : maxMs);
}

NetworkSourceSettings readNetworkSourceSettings(const std::string& programFolder) {
    const auto f = ini::IniFile::load(callerSettingsPath(programFolder));
    auto port = [&](const char* section, int def) {
        const std::string v = trim(f.value(section, "Port"));
        if (!allDigits(v) || v.size() > 5) return def;
        const int p = std::stoi(v);
        return p >= 1 && p <= 65535 ? p : def;
    };
    NetworkSourceSettings s;
    s.ncidUsed = f.value("NCID", "Use") == "Y";
    s.ncidHost = trim(f.value("NCID", "Host"));
    s.ncidPort = port("NCID", kNcidPort);
    s.amiUsed = f.value("AMI", "Use") == "Y";
    s.amiHost = trim(f.value("AMI", "Host"));
    s.amiPort = port("AMI", kAmiPort);
    s.amiUser = trim(f.value("AMI", "User"));
    s.amiContext = trim(f.value("AMI", "Context"));
    s.amiDialContext = trim(f.value("AMI", "DialContext"));
    s.amiChannel = trim(f.value("AMI", "Channel"));
    return s;
}

std::map<std::string, std::string> ncidFields(std::string_view line) {
    std::map<std::string, std::string> out;
    const auto first = line.find('*');
    if (first == std::string_view::npos) return out;
    std::string_view rest = line.substr(first + 1);
    while (true) {
        const auto a = rest.find('*');
        if (a == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, a);
        rest = rest.substr(a + 1);
        const auto b = rest.find('*');
        if (b == std::string_view::npos) break;
        if (!key.empty()) out.emplace(std::string(key), std::string(rest.substr(0, b)));
        rest = rest.substr(b + 1);
    }
    return out;
}

std::optional<NcidCall> parseNcidLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    NcidCall c;
    if (startsWith(line, "CIDLOG:"))
        c.replay = true;
    else if (!startsWith(line, "CID:"))
        return std::nullopt;
    const auto f = ncidFields(line);
    auto get = [&](const char* k) -> std::string {
        auto it = f.find(k);
        return it == f.end() ? std::string{} : trim(it->second);
    };
    const std::string date = get("DATE"), time = get("TIME"), lineName = get("LINE");
    if (f.find("NMBR") == f.end()) return std::nullopt;
    std::string number = get("NMBR");
    if (date.size() != 8 || !allDigits(date) || (time.size() != 4 && time.size() != 6) ||
        !allDigits(time))
        return std::nullopt;
    const int month = std::stoi(date.substr(0, 2)), day = std::stoi(date.substr(2, 2)),
              year = std::stoi(date.substr(4, 4));
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    if (std::stoi(time.substr(0, 2)) > 23 || std::stoi(time.substr(2, 2)) > 59) return std::nullopt;
    if (time.size() == 6 && std::stoi(time.substr(4, 2)) > 59) return std::nullopt;
    if (ncidWithheld(number)) number.clear();

    c.call.port = 0;
    c.call.line = 0;
    c.call.lineName = lineName == "-" ? std::string{} : lineName;
    c.call.number = number;
    c.call.dateTime = date.substr(4, 4) + "." + date.substr(0, 2) + "." + date.substr(2, 2) + " " +
                      time.substr(0, 2) + ":" + time.substr(2, 2);
    c.call.buffered = c.replay;
    // n + YYMMDDHHMM[SS] + the line's first two letters or digits + "-" + the number's digits.
    std::string identity = "n" + date.substr(6, 2) + date.substr(0, 4) + time;
    int taken = 0;
    for (char ch : lineName) {
        if (taken == 2) break;
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            identity += ch;
            ++taken;
        }
    }
    // The last 32 digits: no telephone number is longer, and the counts of
    // NcidCallOrder stay small whatever a line holds.
    std::string digits = callerDigits(number);
    if (digits.size() > 32) digits = digits.substr(digits.size() - 32);
    c.identity = identity + "-" + digits;
    c.call.serial = ncidSerial(c.identity, 1);
    return c;
}

std::string ncidSerial(const std::string& identity, int nth) {
    constexpr std::size_t kWidth = 24;
    const std::string suffix = nth > 1 ? "/" + std::to_string(nth) : std::string{};
    const auto dash = identity.find('-');
    const std::string head = dash == std::string::npos ? identity : identity.substr(0, dash + 1);
    std::string digits = dash == std::string::npos ? std::string{} : identity.substr(dash + 1);
    const std::size_t used = head.size() + suffix.size();
    const std::size_t room = used < kWidth ? kWidth - used : 0;
    if (digits.size() > room) digits = digits.substr(digits.size() - room);
    return (head + digits + suffix).substr(0, kWidth);
}

std::string NcidCallOrder::next(const std::string& identity, bool replay) {
    auto it = counts_.find(identity);
    if (it == counts_.end()) {
        // Identities sort by their date and time: the oldest go first.
        while (counts_.size() >= kMaxIdentities) counts_.erase(counts_.begin());
        it = counts_.emplace(identity, Counts{}).first;
    }
    Counts& n = it->second;
    if (replay) return ncidSerial(identity, ++n.log);
    ++n.live;
    return ncidSerial(identity, n.log + n.live);
}

std::vector<AmiMessage> takeAmiMessages(std::string& buffer) {
    std::vector<AmiMessage> out;
    AmiMessage current;
    std::size_t pos = 0, consumed = 0;
    while (true) {
        const auto nl = buffer.find('\n', pos);
        if (nl == std::string::npos) break;
        std::string_view line(buffer.data() + pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = nl + 1;
        if (line.empty()) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
            consumed = pos;
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            // The greeting ("Asterisk Call Manager/5.0.1") and garbage stand alone.
            if (current.empty()) {
                out.push_back({{"Banner", std::string(line)}});
                consumed = pos;
            }
            continue;
        }
        current[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    buffer.erase(0, consumed);
    return out;
}

std::string amiLoginAction(std::string_view user, std::string_view secret) {
    if (unsafe(user) || unsafe(secret)) return {};
    return "Action: Login\r\nUsername: " + std::string(user) + "\r\nSecret: " + std::string(secret) +
           "\r\nEvents: call\r\n\r\n";
}

std::string amiOriginateAction(std::string_view channel, std::string_view context,
                               std::string_view number, std::string_view actionId) {
    if (unsafe(channel) || unsafe(context) || unsafe(number) || unsafe(actionId) ||
        trim(channel).empty() || trim(number).empty())
        return {};
    return "Action: Originate\r\nActionID: " + std::string(actionId) + "\r\nChannel: " +
           std::string(channel) + "\r\nContext: " + std::string(context) + "\r\nExten: " +
           std::string(number) + "\r\nPriority: 1\r\nAsync: true\r\n\r\n";
}

std::string amiPingAction(std::string_view actionId) {
    if (unsafe(actionId)) return {};
    return "Action: Ping\r\nActionID: " + std::string(actionId) + "\r\n\r\n";
}

std::optional<IncomingCall> amiCall(const AmiMessage& m, std::string_view context) {
    auto get = [&](const char* k) -> std::string {
        auto it = m.find(k);
        return it == m.end() ? std::string{} : it->second;
    };
    const std::string event = get("Event"), state = get("ChannelState");
    if (event != "Newchannel" && event != "Newstate") return std::nullopt;
    if (state != "4" && state != "5") return std::nullopt;
    if (!context.empty() && get("Context") != context) return std::nullopt;
    std::string id = get("Linkedid");
    if (id.empty()) id = get("Uniqueid");
    if (id.empty()) return std::nullopt;
    IncomingCall c;
    c.port = 0;
    c.line = 0;
    std::string number = get("CallerIDNum");
    if (number == "<unknown>" || number == "anonymous") number.clear();
    c.number = number;
    c.lineName = get("Exten");
    c.serial = ("a" + id).substr(0, 24);
    return c;
}

}  // namespace qd::cid
