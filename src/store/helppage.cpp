#include "store/helppage.h"

#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qd {

std::string helpPageFile(const std::string& programDir) {
    const fs::path tail = fs::path("quickdesk") / "help" / kHelpPageName;
    const fs::path candidates[] = {
        fs::path(programDir) / ".." / "share" / tail,
        fs::path("/usr/local/share") / tail,
        fs::path("/usr/share") / tail,
    };
    for (const fs::path& p : candidates) {
        if (programDir.empty() && &p == &candidates[0]) continue;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().string();
    }
    return {};
}

namespace {

bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// An address handed to the desktop as it is: a host after the scheme, and
// no blank, control character or character a URL never holds unescaped.
bool usableWebAddress(const std::string& s) {
    const std::size_t rest = s.find("//") + 2;
    if (rest >= s.size() || s[rest] == '/' || s[rest] == '?' || s[rest] == '#') return false;
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' ||
               c == '`' || c == '{' || c == '}' || c == '|' || c == '^';
    });
}

}  // namespace

HelpTarget helpTarget(const std::string& configured) {
    const std::string value = trim(configured);
    HelpTarget t;
    if (value.empty()) return t;
    if (startsWithNoCase(value, "http://") || startsWithNoCase(value, "https://")) {
        if (usableWebAddress(value)) return {HelpTarget::Kind::Web, value, {}};
        t.problem = "도움말 주소(" + value + ")를 쓸 수 없습니다.";
        return t;
    }
    const fs::path p(value);
    std::error_code ec;
    if (p.is_absolute() && fs::is_regular_file(p, ec))
        return {HelpTarget::Kind::File, p.lexically_normal().string(), {}};
    t.problem = "도움말 파일(" + value + ")이 없습니다. 파일의 전체 경로나 http(s) 주소만 쓸 수 있습니다.";
    return t;
}

HelpTarget helpTargetOf(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    const std::string ini = findPath(programFolder, "LOG/SLUSER.INI");
    if (!fileExists(ini)) return {};
    try {
        return helpTarget(ini::IniFile::load(ini).value("HELP", "Page"));
    } catch (const std::exception& e) {
        HelpTarget t;
        t.problem = e.what();
        return t;
    }
}

}  // namespace qd
