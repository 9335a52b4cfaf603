/*
 * Reads and writes a report's page set-up in SLPRINT.INI, merges a report's requirements into it,
 * and turns it together with a printer's dot geometry into a layout in lines and columns.
 * readPageSetup keeps each default where a key is missing or blank, and writePageSetup writes
 * every key back through ini::update. computeLayout checks the set-up and the geometry and returns
 * either a layout or a message. lineY and columnX then map that layout's line and column numbers
 * to dot positions.
 */
#include "print/page.h"

#include "store/folders.h"
#include "store/ini.h"
#include "store/numbers.h"
#include "store/text.h"

#include <cmath>
#include <cstdlib>

namespace qd::print {
namespace {

// Returns def when the key is missing or blank after trimming; otherwise numberFromText's result
// is cut to int.
int intOf(const ini::IniFile& f, const std::string& s, const char* key, int def) {
    if (!f.has(s, key)) return def;
    const std::string v = trim(f.value(s, key));
    if (v.empty()) return def;
    return int(numberFromText(v));
}

}  // namespace

std::string printSettingsPath(const std::string& programFolder) {
    return programLog(programFolder) + "SLPRINT.INI";
}

std::string sectionOf(const std::string& reportKey) {
    // The key is trimmed and its ASCII letters upper-cased, so an empty key gives section "NORVEX"
    // and " order " gives "ORDER".
    std::string k = trim(reportKey).empty() ? std::string("norvex") : trim(reportKey);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return k;
}

PageSetup readPageSetup(const std::string& iniPath, const std::string& reportKey) {
    const ini::IniFile f = ini::IniFile::load(iniPath);
    const std::string s = sectionOf(reportKey);
    PageSetup p;
    p.lpi = intOf(f, s, "LPI", p.lpi);
    p.cpi = f.value(s, "CPI", p.cpi);
    p.fontSize = intOf(f, s, "FONTSIZE", p.fontSize);
    p.fontName = f.value(s, "FONTNAME", p.fontName);
    p.copies = intOf(f, s, "DUPEPAGE", p.copies);
    p.leftMargin = intOf(f, s, "LEFTMARGIN", p.leftMargin);
    p.leftFine = intOf(f, s, "LEFTMISE", p.leftFine);
    p.topMargin = intOf(f, s, "TOPMARGIN", p.topMargin);
    p.topFine = intOf(f, s, "TOPMISE", p.topFine);
    p.bottomMargin = intOf(f, s, "BOTTOMMARGIN", p.bottomMargin);
    // Only a missing key or the value 1 means portrait; any other number, 0 included, means
    // landscape. It is written back as "2" or "1".
    p.landscape = intOf(f, s, "ORIENTATIONS", 1) != 1;
    p.printerName = f.value(s, "PRINTERNAME");
    p.printerIndex = intOf(f, s, "PRINTERINDEX", -1);
    // Only an exact "Y" turns these on; "y" or "yes" leave them off.
    p.loopMenu = f.value(s, "LOOPMENU", "N") == "Y";
    p.bold = f.value(s, "FONTBOLD", "N") == "Y";
    p.range = f.value(s, "TARGETMODE", kRangeAll);
    return p;
}

void writePageSetup(const std::string& iniPath, const std::string& reportKey, const PageSetup& p) {
    const std::string s = sectionOf(reportKey);
    ini::update(iniPath, [&](ini::IniFile& f) {
        f.setValue(s, "LPI", std::to_string(p.lpi));
        f.setValue(s, "CPI", p.cpi);
        f.setValue(s, "FONTSIZE", std::to_string(p.fontSize));
        f.setValue(s, "FONTNAME", p.fontName);
        f.setValue(s, "DUPEPAGE", std::to_string(p.copies));
        f.setValue(s, "LEFTMARGIN", std::to_string(p.leftMargin));
        f.setValue(s, "LEFTMISE", std::to_string(p.leftFine));
        f.setValue(s, "TOPMARGIN", std::to_string(p.topMargin));
        f.setValue(s, "TOPMISE", std::to_string(p.topFine));
        f.setValue(s, "BOTTOMMARGIN", std::to_string(p.bottomMargin));
        f.setValue(s, "ORIENTATIONS", p.landscape ? "2" : "1");
        f.setValue(s, "PRINTERNAME", p.printerName);
        f.setValue(s, "PRINTERINDEX", std::to_string(p.printerIndex));
        f.setValue(s, "LOOPMENU", p.loopMenu ? "Y" : "N");
        f.setValue(s, "FONTBOLD", p.bold ? "Y" : "N");
        f.setValue(s, "TARGETMODE", p.range);
    });
}

PageSetup applyRequirements(PageSetup s, const PageRequirements& r) {
    if (!trim(r.fontName).empty()) s.fontName = r.fontName;
    if (r.fontSize > 0) s.fontSize = r.fontSize;
    if (r.lpi > 0) s.lpi = r.lpi;
    // A required CPI of "" or "0" leaves the operator's CPI.
    if (!trim(r.cpi).empty() && trim(r.cpi) != "0") s.cpi = r.cpi;
    // Margin rule, for example: required -1 gives 0, required 0 keeps the operator's value,
    // required 3 gives 3.
    auto margin = [](int required, int& value) {
        if (required == -1) value = 0;
        else if (required > 0) value = required;
    };
    margin(r.topMargin, s.topMargin);
    margin(r.leftMargin, s.leftMargin);
    margin(r.bottomMargin, s.bottomMargin);
    // A requirement can only force landscape on, never back to portrait.
    if (r.landscape) s.landscape = true;
    return s;
}

PageGeometry noPrinterGeometry(bool landscape) {
    PageGeometry g{6744, 4676, 600, 600};
    // Landscape swaps the two sizes: 4676 dots high, 6744 wide.
    if (landscape) std::swap(g.heightDots, g.widthDots);
    return g;
}

double cpiValue(const std::string& cpi) {
    const std::string t = trim(cpi);
    if (t.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod must consume the whole trimmed text. "12" gives 12 and "13.5" gives 13.5, while
    // "12x", "-3", "0" and a non-finite value all give 0.
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0) return 0;
    return v;
}

// The checks run in order and the first failure sets the message, leaving layout empty. With the
// defaults on noPrinterGeometry(false) the layout is maxLine 90, maxChar 93 and usableLines 88.
LayoutResult computeLayout(const PageSetup& s, const PageGeometry& page) {
    LayoutResult r;
    if (page.heightDots <= 0 || page.widthDots <= 0 || page.dpiX <= 0 || page.dpiY <= 0) {
        r.message = "프린터의 용지 크기를 읽을 수 없습니다.\r프린터설정을 확인하세요.";
        return r;
    }
    if (s.lpi <= 0 || s.lpi > 100) {
        r.message = "줄간격(LPI)은 1에서 100 사이여야 합니다: " + std::to_string(s.lpi);
        return r;
    }
    const double cpi = cpiValue(s.cpi);
    if (cpi <= 0 || cpi > 100) {
        r.message = "글자간격(CPI)은 0보다 크고 100 이하인 숫자여야 합니다: " + s.cpi;
        return r;
    }
    if (s.fontSize <= 0 || s.fontSize > 200) {
        r.message = "글자크기는 1에서 200 사이여야 합니다: " + std::to_string(s.fontSize);
        return r;
    }
    if (s.topMargin < 0 || s.leftMargin < 0 || s.bottomMargin < 0) {
        r.message = "여백은 0보다 작을 수 없습니다.";
        return r;
    }
    PageLayout l;
    l.page = page;
    // Example: 6744 dots at 600 dpi is 11.24 in, times 8 LPI is 89.92, rounded to 90 lines. For
    // columns, 4676 / 600 times 12 CPI is 93.52, cut to 93.
    l.maxLine = int(std::lround(double(page.heightDots) / page.dpiY * s.lpi));
    l.maxChar = int(std::trunc(cpi * page.widthDots / page.dpiX));
    // Lines below the top margin and above the bottom margin: the last one
    // still lands on the paper.
    l.usableLines = l.maxLine - s.bottomMargin - s.topMargin;
    l.topMargin = s.topMargin;
    l.leftMargin = s.leftMargin;
    l.topFine = s.topFine;
    l.leftFine = s.leftFine;
    // Checked after the margins are taken off, so margins that eat the whole page are refused
    // here.
    if (l.maxLine < 1 || l.usableLines < 1) {
        r.message = "한 페이지에 인쇄할 줄이 없습니다 (페이지당 " + std::to_string(l.maxLine) +
                    "줄, 위 여백 " + std::to_string(s.topMargin) + "줄, 아래 여백 " +
                    std::to_string(s.bottomMargin) + "줄).\r줄간격이나 여백을 고치세요.";
        return r;
    }
    // The left margin must leave at least one column on the line.
    if (l.maxChar < 1 || s.leftMargin >= l.maxChar) {
        r.message = "한 줄에 인쇄할 칸이 없습니다 (줄당 " + std::to_string(l.maxChar) +
                    "칸, 왼쪽 여백 " + std::to_string(s.leftMargin) +
                    "칸).\r글자간격이나 여백을 고치세요.";
        return r;
    }
    r.layout = l;
    return r;
}

int lineY(const PageLayout& l, int line, double lineFraction) {
    const double y = double(l.topMargin + line - 1) / l.maxLine * l.page.heightDots;
    return int(std::trunc(y)) + l.topFine +
           int(std::trunc(l.page.heightDots * lineFraction / l.maxLine));
}

int columnX(const PageLayout& l, int column, double columnFraction) {
    // Example: left margin 2, column 1, 93 columns on 4676 dots gives 100.6, so 100, plus
    // leftFine.
    const double x = double(l.leftMargin + column - 1) / l.maxChar * l.page.widthDots;
    return int(std::trunc(x)) + l.leftFine +
           int(std::trunc(l.page.widthDots * columnFraction / l.maxChar));
}

}  // namespace qd::print
