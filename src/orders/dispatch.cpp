#include "orders/dispatch.h"

#include "orders/receivables.h"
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
    return d.empty() || isPaymentDate(d);
}

}  // namespace qd
