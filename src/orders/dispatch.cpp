#include "orders/dispatch.h"

#include "store/dates.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"

namespace qd {

DispatchMode dispatchMode(const TTSSet& set) {
    const std::string m = trim(set.TSS_BChaMode);
    if (m == "0") return DispatchMode::PickList;
    if (m == "1") return DispatchMode::Dialog;
    return DispatchMode::Board;
}

namespace {

bool flag(const ini::IniFile& f, const char* section, const char* key) {
    return f.value(section, key, "N") == "Y";
}

}  // namespace

DispatchDialogSettings readDispatchDialogSettings(const std::string& programFolder) {
    const ini::IniFile f = ini::IniFile::load(ttsSetPath(programFolder));
    const char* s = "TSDayBD";
    return {flag(f, s, "TSD05"), flag(f, s, "RSD05"), flag(f, s, "TSD08"), flag(f, s, "TSD10"),
            numberFromText(f.value(s, "VAL10", "0"))};
}

BoardDispatchSettings readBoardDispatchSettings(const std::string& programFolder) {
    const ini::IniFile f = ini::IniFile::load(ttsSetPath(programFolder));
    const char* s = "TSDayBDMan";
    return {flag(f, s, "TSD08_NO"), flag(f, s, "TSD08"), flag(f, s, "TSD10"),
            numberFromText(f.value(s, "VAL10", "0"))};
}

long long dialogAllowance(long long allowance, long long fare, const DispatchDialogSettings& s,
                          long long lastAllowance) {
    if (allowance != 0) return allowance;
    if (s.percentOfFare) return s.percent * fare / 100;
    if (s.lastAllowance) return lastAllowance;
    return allowance;
}

long long boardAllowance(long long allowance, long long fare, const BoardDispatchSettings& s,
                         long long lastAllowance) {
    if (allowance == 0 && s.percentOfFare && s.percent > 0) allowance = s.percent * fare / 100;
    if (allowance == 0 && s.lastAllowance) allowance = lastAllowance;
    return allowance;
}

bool isAllowancePayDate(std::string_view payDate) {
    const std::string d = trim(payDate);
    if (d.empty()) return true;
    if (d.size() != 10 || d[4] != '.' || d[7] != '.') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (d[i] < '0' || d[i] > '9') return false;
    const int year = std::stoi(d.substr(0, 4)), month = std::stoi(d.substr(5, 2)),
              day = std::stoi(d.substr(8, 2));
    return year >= 1900 && year <= 2999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

}  // namespace qd
