#include "cid/call_settings.h"

#include "store/codec.h"
#include "store/folders.h"
#include "store/text.h"

namespace qd::cid {
namespace {

constexpr const char* kSection = "SET";

std::string twoDigits(int n) { return numberText(n, 2, '0'); }

}  // namespace

CallerSettings::CallerSettings() {
    for (int p = 1; p <= 5; ++p)
        for (int l = 1; l <= 5; ++l)
            CIDN[p - 1][l - 1] = "회선" + std::to_string(p) + "x" + std::to_string(l);
    for (int l = 6; l <= 20; ++l) CIDx[l - 6] = "회선" + twoDigits(l);
}

std::string callerSettingsPath(const std::string& programFolder) {
    return findPath(programFolder, "LOG/SLCALLER.INI");
}

CallerSettings callerSettingsFrom(const ini::IniFile& f) {
    CallerSettings s;
    auto text = [&](const std::string& key, std::string& v) { v = f.value(kSection, key, v); };
    auto flag = [&](const std::string& key, bool& v) {
        v = f.value(kSection, key, v ? "Y" : "N") == "Y";
    };
    flag("SCRON", s.SCRON);
    flag("AUTGO", s.AUTGO);
    flag("CIDSH", s.CIDSH);
    flag("BIGON", s.BIGON);
    flag("MEMON", s.MEMON);
    flag("MEMGO", s.MEMGO);
    flag("COLON", s.COLON);
    flag("ENTON", s.ENTON);
    flag("DAYON", s.DAYON);
    flag("TIMON", s.TIMON);
    flag("CLPON", s.CLPON);
    flag("TOPON", s.TOPON);
    flag("MOSON", s.MOSON);
    flag("COPON", s.COPON);
    flag("CIDNO", s.CIDNO);
    flag("NOBAL", s.NOBAL);
    flag("NOLEN", s.NOLEN);
    flag("SPMON", s.SPMON);
    flag("ADDNO", s.ADDNO);
    text("CIDIS", s.CIDIS);
    flag("OKCALL", s.OKCALL);
    text("MYCALL", s.MYCALL);
    for (int p = 1; p <= 5; ++p) {
        bool on = s.CIDP[p - 1];
        flag("CIDP" + std::to_string(p), on);
        s.CIDP[p - 1] = on;
        for (int l = 1; l <= 5; ++l)
            text("CIDN" + std::to_string(p) + std::to_string(l), s.CIDN[p - 1][l - 1]);
    }
    for (int l = 6; l <= 20; ++l) text("CIDx" + twoDigits(l), s.CIDx[l - 6]);
    text("SCRIS", s.SCRIS);
    flag("MEMOFF", s.MEMOFF);
    text("LINIS", s.LINIS);
    text("FLDNA", s.FLDNA);
    flag("ChkNA", s.ChkNA);
    text("FLDNB", s.FLDNB);
    flag("ChkNB", s.ChkNB);
    flag("DDDNO", s.DDDNO);
    flag("CurGo", s.CurGo);
    text("REPURL", s.REPURL);
    return s;
}

CallerSettings readCallerSettings(const std::string& programFolder) {
    return callerSettingsFrom(ini::IniFile::load(callerSettingsPath(programFolder)));
}

std::string lineName(const CallerSettings& s, int port, int line) {
    if (line >= 6 && line <= 20) return s.CIDx[static_cast<std::size_t>(line - 6)];
    if (line >= 1 && line <= 5 && port >= 1 && port <= 5)
        return s.CIDN[static_cast<std::size_t>(port - 1)][static_cast<std::size_t>(line - 1)];
    // Lines past 20, and lines of a source without a port.
    return "회선" + std::to_string(port) + "x" + (line >= 21 ? twoDigits(line) : std::to_string(line));
}

std::string newCustomerCaptionA(const CallerSettings& s) {
    return s.ChkNA ? " " + codec::cutColumns(s.FLDNA, 5) + "[F2]" : " 신규A[F2]";
}

std::string newCustomerCaptionB(const CallerSettings& s) {
    return s.ChkNB ? " " + codec::cutColumns(s.FLDNB, 5) + "[F3]" : " 신규B[F3]";
}

std::string awayMenuCaption(const CallerSettings& s) {
    return s.OKCALL ? "&2. 알림중지 - 부재시 알림이 서비스가 실행 상태입니다"
                    : "&2. 알림중지 - 부재시 알림이 서비스가 중지 상태입니다";
}

CallerLayout callerLayout(const CallerSettings& s) {
    CallerLayout l;
    l.narrow = s.narrow();
    l.panesHeight = s.MEMOFF ? 1 : 225;
    l.listHeight = s.LINIS == "11" ? 232 : 156;
    if (l.narrow) {
        l.width = 477;
        l.height = s.MEMOFF ? 325 : 550;
    } else {
        l.width = 922;
        l.height = s.MEMOFF ? 295 : 520;
    }
    if (s.LINIS == "06") l.height -= 76;
    return l;
}

}  // namespace qd::cid
