/*
 * Builds delivery labels from a template of up to 99 lines and either prints them as report pages
 * or sends them to a receipt printer as raw bytes. A settings name goes through planLabel, which
 * picks the template (swapping in its caller partner from the caller-ID window), the way it prints
 * and the page requirements. fullLabelItems and callerLabelItems turn a LabelData into the items
 * fillItems puts into each template line. printLabelPage walks the lines for page output, while
 * writeReceipt and writeCallerReceipt build bytes through receiptLine, which swaps size and cut
 * words for commands after CP949 conversion. TTSPrt3L::dataFor moves the day table to the order's
 * record and looks up its customer, so each record index must be fetched right before it is
 * printed.
 */
#include "print/labels.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "print/fontcodes.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/phone.h"
#include "store/table.h"
#include "store/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qd::print {

// ---- the types ----

const std::vector<LabelType>& labelTypes() {
    // Built once on first use; each entry's number equals its place in the list, and only type 24
    // has an empty file name.
    static const std::vector<LabelType> types = {
        {1, "TSPRT#L1.TXT", LabelWay::Generic, "01. 일반 A4 용지 (기본)"},
        {2, "TSPRT#L2.TXT", LabelWay::Generic, "02. 일반 A4 용지 (큰 글씨)"},
        {3, "TSPRT#L3.TXT", LabelWay::FormA, "03. 전용 양식 용지 (A형)"},
        {4, "TSPRT#L4.TXT", LabelWay::Generic, "04. 영수증 프린터 ADP300 (병렬)"},
        {5, "TSPRT#L5.TXT", LabelWay::CallerPage, "05. 발신자 프린터 ADP300 (병렬)"},
        {6, "TSPRT#L6.TXT", LabelWay::FormB, "06. 전용 양식 용지 (B형)"},
        {7, "TSPRT#L7.TXT", LabelWay::RawReceipt, "07. 영수증 프린터 SRP350 (병렬)"},
        {8, "TSPRT#L8.TXT", LabelWay::RawCaller, "08. 발신자 프린터 SRP350 (병렬)"},
        {9, "TSPRT#L9.TXT", LabelWay::RawReceipt, "09. 영수증 프린터 SRP350 (병렬)"},
        {10, "TSPRT#LA.TXT", LabelWay::RawCaller, "10. 발신자 프린터 SRP350 (병렬)"},
        {11, "TSPRT#LB.TXT", LabelWay::RawReceipt, "11. 영수증 프린터 SRP350 (병렬)"},
        {12, "TSPRT#LC.TXT", LabelWay::RawCaller, "12. 발신자 프린터 SRP350 (병렬)"},
        {13, "TSPRT#LD.TXT", LabelWay::Generic, "13. 영수증 프린터 ADP300 (병렬)"},
        {14, "TSPRT#LE.TXT", LabelWay::CallerPage, "14. 발신자 프린터 ADP300 (병렬)"},
        {15, "TSPRT#LF.TXT", LabelWay::Generic, "15. 일반 A4 용지"},
        {16, "TSPRT#LG.TXT", LabelWay::RawReceipt, "16. 영수증 프린터 SRP350 (병렬)"},
        {17, "TSPRT#LH.TXT", LabelWay::RawReceipt, "17. 영수증 프린터 SRP350 (병렬)"},
        {18, "TSPRT#Li.TXT", LabelWay::Generic, "18. 영수증 프린터 SRP350 (USB)"},
        {19, "TSPRT#Lj.TXT", LabelWay::RawReceipt, "19. 영수증 프린터 SRP350 (병렬)"},
        {20, "TSPRT#Lk.TXT", LabelWay::FormC, "20. 전용 양식 용지 (C형)"},
        {21, "TSPRT#LL.TXT", LabelWay::RawReceipt, "21. 영수증 프린터 SRP350 (시리얼)"},
        {22, "TSPRT#LM.TXT", LabelWay::RawCaller, "22. 발신자 프린터 SRP350 (시리얼)"},
        {23, "TSPRT#LN.TXT", LabelWay::Generic, "23. 영수증 프린터 SRP350 (시리얼)"},
        {24, "", LabelWay::Board, "24. 빠른 접수현황 인쇄"},
    };
    return types;
}

// Linear search; the returned pointer points into the static list and stays valid for the life of
// the program.
const LabelType* labelTypeByNumber(int number) {
    for (const LabelType& t : labelTypes())
        if (t.number == number) return &t;
    return nullptr;
}

// The `*t.file` test skips type 24's empty name, so an empty templateName falls through to Generic
// instead of matching Board. The comparison is exact and case-sensitive.
LabelWay labelWayOf(std::string_view templateName) {
    for (const LabelType& t : labelTypes())
        if (*t.file && templateName == t.file) return t.way;
    return LabelWay::Generic;
}

namespace {

// The caller-ID partner of a receipt type.
std::optional<std::string> callerPartner(std::string_view name) {
    // Only these six receipt types have a caller layout; for example TSPRT#L7.TXT maps to
    // TSPRT#L8.TXT.
    static const std::array<std::pair<const char*, const char*>, 6> pairs = {{
        {"TSPRT#L4.TXT", "TSPRT#L5.TXT"},
        {"TSPRT#L7.TXT", "TSPRT#L8.TXT"},
        {"TSPRT#L9.TXT", "TSPRT#LA.TXT"},
        {"TSPRT#LB.TXT", "TSPRT#LC.TXT"},
        {"TSPRT#LD.TXT", "TSPRT#LE.TXT"},
        {"TSPRT#LL.TXT", "TSPRT#LM.TXT"},
    }};
    for (const auto& [from, to] : pairs)
        if (name == from) return std::string(to);
    return std::nullopt;
}

bool oneOf(std::string_view name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

// From the caller-ID window, a name with no partner returns nothing. This includes a blank
// setting, which has already become TSPRT#L1.TXT by then.
std::optional<LabelPlan> planLabel(std::string_view settingName, bool fromCallerId) {
    std::string name = trim(settingName);
    if (name.empty()) name = kDefaultLabelTemplate;
    if (fromCallerId) {
        std::optional<std::string> partner = callerPartner(name);
        if (!partner) return std::nullopt;
        name = *partner;
    }
    LabelPlan p;
    p.templateName = name;
    p.way = labelWayOf(name);
    // Only TSPRT#L2.TXT, TSPRT#L3.TXT and TSPRT#L6.TXT set a font size, lines per inch and
    // characters per inch; other templates keep the PageRequirements defaults.
    if (name == "TSPRT#L2.TXT") {
        p.required.fontSize = 20;
        p.required.lpi = 4;
        p.required.cpi = "15";
    } else if (name == "TSPRT#L3.TXT" || name == "TSPRT#L6.TXT") {
        p.required.fontSize = 9;
        p.required.lpi = 8;
        p.required.cpi = "12";
    }
    // The partner names TSPRT#L5.TXT, TSPRT#L8.TXT and the others are listed as well, so a swapped
    // caller plan gets the same margins. TSPRT#Li.TXT and TSPRT#LN.TXT are not in the list.
    if (oneOf(name, {"TSPRT#L4.TXT", "TSPRT#L5.TXT", "TSPRT#L7.TXT", "TSPRT#L8.TXT", "TSPRT#L9.TXT",
                     "TSPRT#LA.TXT", "TSPRT#LB.TXT", "TSPRT#LC.TXT", "TSPRT#LD.TXT", "TSPRT#LE.TXT",
                     "TSPRT#LG.TXT", "TSPRT#LH.TXT", "TSPRT#Lj.TXT", "TSPRT#LL.TXT", "TSPRT#LM.TXT"})) {
        p.required.topMargin = -1;
        p.required.leftMargin = -1;
        p.required.bottomMargin = -1;
    }
    return p;
}

// ---- the items ----

namespace {

// Removes only the space character; tabs and other blanks stay.
std::string noBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// The number is passed as its plain decimal text, and any padding left by the picture is trimmed
// away.
std::string money(long long v, const char* picture) {
    return trim(formatPicture(std::to_string(v), picture));
}

inline constexpr int kBillMemoItems = 20;

// For example, n = 3 gives ".TMEM-03". The buffer holds the eight characters plus the terminator
// for any two-digit n.
std::string memoItem(int n) {
    char b[12];
    std::snprintf(b, sizeof b, ".TMEM-%02d", n);
    return b;
}

// ASCII only; bytes of Korean characters pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A plain scan that returns npos when word is longer than the rest of hay or when from is past the
// end.
std::size_t findNoCase(std::string_view hay, std::string_view word, std::size_t from = 0) {
    for (std::size_t i = from; i + word.size() <= hay.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) same = lower(hay[i + k]) == lower(word[k]);
        if (same) return i;
    }
    return std::string_view::npos;
}

// Case-sensitive, unlike findNoCase: ".eof" does not end a label, but ".tmem-03" is still seen by
// endsLabel.
bool has(std::string_view line, std::string_view word) {
    return line.find(word) != std::string_view::npos;
}

}  // namespace

std::pair<std::string, std::string> splitAtColumns(std::string_view text, int cols) {
    Cut c = cutAtWidth(text, 1, cols);
    return {c.first, c.rest};
}

PrintItems fullLabelItems(const LabelData& d) {
    const Customer empty;
    const Customer& c = d.customer ? *d.customer : empty;
    const bool found = d.customer.has_value();
    const OrderRecord none;
    const OrderRecord& o = d.order ? *d.order : none;

    // The order number is padded to three digits, so "7" prints as "007"; longer numbers are
    // unchanged.
    std::string number = trim(o.TSD00);
    if (number.size() < 3) number = std::string(3 - number.size(), '0') + number;
    // The delivery details are cut at 30 display columns; the second half is whatever is left,
    // which may itself be wider than 30.
    const auto [details1, details2] = splitAtColumns(o.TSD04, 30);
    // Uses SLM34 when its trimmed text is at least 4 columns wide, otherwise SLM12, with spaces
    // removed in both cases.
    const std::string tele = codec::columns(trim(c.SLM34)) < 4 ? noBlanks(c.SLM12) : noBlanks(c.SLM34);
    // The order's own phone is used first; only when it is blank does the customer's SLM34 stand
    // in.
    std::string originPhone = o.TSD13;
    if (isBlank(originPhone)) originPhone = noBlanks(c.SLM34);
    const std::string date = d.dateText;

    // Numeric items and the customer number print empty when there is no order or customer, so the
    // zeros of the default records never show. .YYYY, .MM and .DD are characters 1-4, 6-7 and 9-10
    // of "YYYY.MM.DD". .XXXX_ is always empty.
    PrintItems items = {
        {".SLM05", found ? trim(c.SLM05) : "", ""},
        {".SLM01", c.SLM01, ""},
        {".SLM24", c.SLM24, ""},
        {".SLM32", c.SLM32, ""},
        {".SLM33", c.SLM33, ""},
        {".SLM34", noBlanks(c.SLM34), ""},
        {".SLM35", noBlanks(c.SLM35), ""},
        {".SLM12", noBlanks(c.SLM12), ""},
        {".TBM11", found ? formatPicture(std::to_string(c.TBM11), "9,999") : "", ""},
        {".TBM21", trim(c.TBM21), ""},
        {".TBM22", trim(c.TBM22), ""},
        {".TBM23", trim(c.TBM23), ""},
        {".TELE", found ? tele : "", ""},
        {".TSD00", d.order ? number : "", ""},
        {".TSD03", o.TSD03, ""},
        {".TSD04_1", details1, ""},
        {".TSD04_2", details2, ""},
        {".TSD04", o.TSD04, ""},
        {".TSD05", o.TSD05, ""},
        {".TSD10", d.order ? money(o.TSD10, "9,999,999") : "", ""},
        {".TSD11", o.TSD11, ""},
        {".TSD12", o.TSD12, ""},
        {".TSD13", originPhone, ""},
        {".TSD21", o.TSD21, ""},
        {".TSD22", o.TSD22, ""},
        {".TSD23", o.TSD23, ""},
        {".XXXX_", "", ""},
        {".TSD35", o.TSD35, ""},
        {".TSD36", d.order ? money(o.TSD36, "9,999,999") : "", ""},
        {".TSD37", d.order ? money(o.TSD37, "9,999,999") : "", ""},
        {".TSD38", o.TSD38, ""},
        {".TSD41", trim(o.TSD41), ""},
        {".TSD42", trim(o.TSD42), ""},
        {".DATE", date, ""},
        {".YYYY", part(date, 1, 4), ""},
        {".MM", part(date, 6, 2), ""},
        {".DD", part(date, 9, 2), ""},
        // Receipt printers turn these into the cut command (receiptLine);
        // on a page they leave blank columns.
        {"#FCUT", "", ""},
        {"#WCUT", "", ""},
    };
    // A missing memo line ends the label where the template asks for it
    // (endsLabel); its item itself stays empty.
    for (int n = 1; n <= kBillMemoItems; ++n)
        items.push_back({memoItem(n),
                         n <= int(d.billMemo.size()) ? d.billMemo[std::size_t(n - 1)] : std::string(), ""});
    // All 20 memo items are always present; those past the end of billMemo are empty strings.
    return items;
}

// Takes the number, date, time and phone from the caller fields rather than from an order. The
// phone is formatted first and then stripped of spaces. Each address line keeps only its first 40
// columns.
PrintItems callerLabelItems(const LabelData& d) {
    const Customer empty;
    const Customer& c = d.customer ? *d.customer : empty;
    return {
        {".TSD00", d.orderNo, ""},
        {".YYYYMMDD", d.dateText, ""},
        {".TSD03", d.timeText, ""},
        {".SLM34", noBlanks(formatPhone(d.phoneText)), ""},
        {".SLM01", c.SLM01, ""},
        {".SLM05", d.customer ? trim(c.SLM05) : "", ""},
        {".SLM24", c.SLM24, ""},
        {".SLM32", c.SLM32, ""},
        {".SLM33", c.SLM33, ""},
        {".SLM35", noBlanks(c.SLM35), ""},
        {".TBM21", splitAtColumns(c.TBM21, 40).first, ""},
        {".TBM22", splitAtColumns(c.TBM22, 40).first, ""},
        {".TBM23", splitAtColumns(c.TBM23, 40).first, ""},
    };
}

// For example, with billMemoLines = 2, a line holding ".TMEM-03" ends the label, while ".TMEM-01"
// does not. Numbers 00 and 21-99 never end it, and a ".TMEM-" without two digits after it is
// skipped.
bool endsLabel(std::string_view templateLine, int billMemoLines) {
    if (has(templateLine, ".EOF")) return true;
    for (std::size_t at = findNoCase(templateLine, ".TMEM-"); at != std::string_view::npos;
         at = findNoCase(templateLine, ".TMEM-", at + 1)) {
        // A ".TMEM-" cut off by the end of the line also stops the scan, since no later match can
        // fit.
        if (at + 8 > templateLine.size()) break;
        const char a = templateLine[at + 6], b = templateLine[at + 7];
        if (a < '0' || a > '9' || b < '0' || b > '9') continue;
        const int n = (a - '0') * 10 + (b - '0');
        if (n >= 1 && n <= kBillMemoItems && n > billMemoLines) return true;
    }
    return false;
}

// Splits on LF and drops one trailing CR per line, so "a\r\n\r\nb" gives "a", "", "b". A final
// newline adds no empty line, and empty text gives no lines.
std::vector<std::string> memoLinesOf(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string l(text.substr(pos, end - pos));
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(std::move(l));
        pos = end + 1;
    }
    return out;
}

// Any std::exception from loadMemo yields an empty list rather than stopping the label.
std::vector<std::string> customerMemoLines(const std::string& dataFolder, std::string_view number) {
    std::vector<std::string> lines;
    try {
        lines = memoLinesOf(loadMemo(dataFolder, number));
    } catch (const std::exception&) {
        return {};  // no memo for a number that makes no file name, or an unreadable file
    }
    if (lines.size() > 10) lines.resize(10);
    return lines;
}

// ---- pages ----

namespace {

// Per-line fractions for the pre-printed forms, passed to printLineAt. Any way other than FormA or
// FormB uses the C table. Lines not listed give 0 and print normally.
double formFraction(LabelWay way, int line) {
    struct F {
        int line;
        double f;
    };
    static const std::vector<F> a = {{1, -0.5}, {8, -0.2}, {12, -0.3}, {14, -0.3}, {16, -0.3},
                                     {34, 0.7},  {36, 0.5}, {38, 0.5},  {40, 0.5}};
    static const std::vector<F> b = {{1, 0.5},  {3, 0.2},   {7, -0.2},  {10, -0.2}, {34, -0.2},
                                     {36, -0.2}, {9, -0.4}, {12, -0.3}, {14, -0.3}, {16, -0.5},
                                     {20, 0.2}, {38, -0.7}, {47, 0.5}};
    static const std::vector<F> c = {{1, 0.5},  {3, -0.3},  {5, -0.5},  {7, -0.7},
                                     {9, -0.5}, {11, -0.9}, {22, 0.1},  {24, -0.3},
                                     {26, -0.5}, {28, -0.7}, {30, -0.8}, {32, -1.2}};
    const std::vector<F>& t = way == LabelWay::FormA ? a : way == LabelWay::FormB ? b : c;
    for (const F& f : t)
        if (f.line == line) return f.f;
    return 0;
}

// Line numbers are 1-based; a number outside the list yields a shared empty string, so the
// returned reference is always valid.
const std::string& lineAt(const std::vector<std::string>& lines, int n) {
    static const std::string empty;
    return n >= 1 && n <= int(lines.size()) ? lines[std::size_t(n - 1)] : empty;
}

}  // namespace

void printLabelPage(PrintOutput& out, LabelWay way, const std::vector<std::string>& lines,
                    const LabelData& d) {
    const int memoCount = int(d.billMemo.size());
    switch (way) {
        // The caller page stops only at ".EOF"; memo items and ".MEMO" get no special handling
        // here.
        case LabelWay::CallerPage: {
            const PrintItems items = callerLabelItems(d);
            for (int n = 1; n <= kLabelLines; ++n) {
                const std::string& t = lineAt(lines, n);
                if (has(t, ".EOF")) break;
                out.printLine(n, 1, fillItems(t, items));
            }
            return;
        }
        case LabelWay::FormA:
        case LabelWay::FormB:
        case LabelWay::FormC: {
            const PrintItems items = fullLabelItems(d);
            const int last = way == LabelWay::FormA ? 50 : kLabelLines;
            for (int n = 1; n <= last; ++n) {
                const std::string& t = lineAt(lines, n);
                if (way != LabelWay::FormA && endsLabel(t, memoCount)) break;
                const double f = formFraction(way, n);
                if (f != 0)
                    out.printLineAt(n, 1, fillItems(t, items), f, 0);
                else
                    out.printLine(n, 1, fillItems(t, items));
            }
            return;
        }
        // Generic, and any other way passed in, prints lines in sequence. A ".MEMO" line prints no
        // text of its own; instead it prints the customer's non-blank memo lines through
        // inertData.
        default: {
            const PrintItems items = fullLabelItems(d);
            for (int n = 1; n <= kLabelLines; ++n) {
                const std::string& t = lineAt(lines, n);
                if (endsLabel(t, memoCount)) break;
                if (has(t, ".MEMO")) {
                    for (const std::string& m : d.memo)
                        if (!trim(m).empty()) out.printNext(inertData(m));
                    continue;
                }
                out.printNext(fillItems(t, items));
            }
            return;
        }
    }
}

// ---- receipt printers ----

namespace {

// Template words that become printer commands, each standing in the filled
// line as a marker of its own width that data cannot hold (data loses its
// control bytes before it is put in).
struct Command {
    const char* word;
    const char* marker;
    // Refers to one of the esc:: command strings, which live for the whole program.
    const std::string& bytes;
};
const std::array<Command, 6>& commands() {
    // "\x01" "FCUT" is split because a hex escape takes every hex digit that follows, and "\x01F"
    // would be a different byte. Each marker is as long as its word, so filled columns do not
    // shift.
    static const std::array<Command, 6> list = {{
        {".R2C2", "\x01R2C2", esc::kSizeR2C2},
        {".R2C1", "\x01R2C1", esc::kSizeR2C1},
        {".R1C2", "\x01R1C2", esc::kSizeR1C2},
        {".R1C1", "\x01R1C1", esc::kSizeR1C1},
        {"#FCUT", "\x01" "FCUT", esc::kFormCut},
        {"#WCUT", "\x01WCUT", esc::kFormCut},
    }};
    return list;
}

// Each line gets its own CR LF.
void sendLine(RawWriter& w, std::string bytes) { w.command(bytes + "\r\n"); }

// Blank memo lines are skipped; the others lose control bytes before CP949 conversion.
void sendMemo(RawWriter& w, const std::vector<std::string>& memo) {
    for (const std::string& m : memo)
        if (!trim(m).empty()) sendLine(w, rawCp949(withoutControls(m)));
}

}  // namespace

// The command words are listed first. The label's own "#FCUT" and "#WCUT" items are left out, so
// those words are filled only with their markers.
std::string receiptLine(std::string_view templateLine, const PrintItems& items) {
    PrintItems all;
    all.reserve(items.size() + commands().size());
    // The size words of the template; a data value never holds a marker.
    for (const Command& c : commands()) all.push_back({c.word, c.marker, ""});
    for (const PrintItem& it : items)
        if (it.item != "#FCUT" && it.item != "#WCUT") all.push_back({it.item, withoutControls(it.value), ""});
    std::string line = fillItems(templateLine, all);
    // Runs on the filled text before encoding, so a command byte sequence is never altered by it.
    for (char& ch : line)
        if (ch == kDataHash) ch = '#';
    std::string bytes = rawCp949(line);
    // Markers are replaced only after rawCp949, so command bytes never pass through the encoder.
    for (const Command& c : commands()) bytes = replaceAll(bytes, c.marker, c.bytes);
    return bytes;
}

void writeReceipt(RawWriter& w, const std::vector<std::string>& lines, const LabelData& d) {
    const PrintItems items = fullLabelItems(d);
    const int memoCount = int(d.billMemo.size());
    w.open();
    w.command(esc::kStart);
    for (int n = 1; n <= kLabelLines; ++n) {
        const std::string& t = lineAt(lines, n);
        // ".CUT" is tested before endsLabel, so a line holding both ".CUT" and ".EOF" cuts the
        // paper and the label goes on.
        if (has(t, ".CUT")) {
            w.command(esc::kCut);
            continue;
        }
        if (endsLabel(t, memoCount)) break;
        if (has(t, ".MEMO")) {
            sendMemo(w, d.memo);
            continue;
        }
        sendLine(w, receiptLine(t, items));
    }
    w.command(esc::kEnd);
    w.close();
}

// Only ".EOF" ends the caller receipt; ".CUT" and ".MEMO" lines are filled and sent as text, but
// size words still become commands.
void writeCallerReceipt(RawWriter& w, const std::vector<std::string>& lines, const LabelData& d) {
    const PrintItems items = callerLabelItems(d);
    w.open();
    w.command(esc::kStart);
    for (int n = 1; n <= kLabelLines; ++n) {
        const std::string& t = lineAt(lines, n);
        if (has(t, ".EOF")) break;
        sendLine(w, receiptLine(t, items));
    }
    w.command(esc::kEnd);
    w.close();
}

// Prints each of the four sizes with sample text, then sends its own closing bytes in place of
// esc::kEnd.
void writeTestPrint(RawWriter& w) {
    w.open();
    w.command(esc::kStart);
    w.command(esc::kSizeR2C2 + rawCp949("세로2배+가로2배확대"));
    w.command("\r\n\r\n" + esc::kSizeR2C1 + rawCp949("세로2배확대"));
    w.command("\r\n\r\n" + esc::kSizeR1C2 + rawCp949("가로2배확대"));
    w.command("\r\n\r\n" + esc::kSizeR1C1 + rawCp949(" 정상크기"));
    w.command(std::string("\r\n\r\n\r\n\r\n\r\n\r\n\r\n") + "\x1dV\x01");
    w.close();
}

// ---- the job ----

std::string labelRange(const LabelFields& f, const std::string& chosenRange) {
    // With AutoStart or from the caller-ID window, the saved range is ignored.
    if (f.autoStart || f.fromCallerId) return kRangeCurrent;
    return chosenRange;
}

TTSPrt3L::TTSPrt3L(LabelPlan plan, std::vector<std::string> lines, LabelFields fields, Source source,
                   PrinterSink* sink)
    : plan_(std::move(plan)),
      lines_(std::move(lines)),
      fields_(std::move(fields)),
      src_(std::move(source)),
      sink_(sink) {
    // Pads with empty lines or truncates, so the template always has exactly kLabelLines lines.
    lines_.resize(kLabelLines);
}

int TTSPrt3L::recordCount() const {
    // The caller-ID window, or a job without a day table, prints one label. Otherwise the count is
    // the number of record numbers, which may be zero.
    if (fields_.fromCallerId || !src_.day) return 1;
    return int(src_.recNos.size());
}

LabelData TTSPrt3L::dataFor(int index) const {
    LabelData d;
    d.dateText = fields_.dateText;
    d.timeText = fields_.timeText;
    d.phoneText = fields_.phoneText;
    d.orderNo = fields_.orderNo;
    if (fields_.billMemo) d.billMemo = *fields_.billMemo;
    std::string customerNo = fields_.customerNo;
    // In order mode with a valid index, the day table is moved to that record, which changes the
    // shared table even though this method is const. The order's number and customer then replace
    // the fields' values. An out-of-range index keeps the fields' values.
    if (!fields_.fromCallerId && src_.day && index >= 0 && index < int(src_.recNos.size())) {
        src_.day->go(src_.recNos[std::size_t(index)]);
        d.order = loadOrder(*src_.day);
        // Each order of a range with its own customer and number.
        customerNo = d.order->TSD01;
        d.orderNo = trim(d.order->TSD00);
    }
    if (src_.customers && !trim(customerNo).empty()) {
        // The SLM05 order is set on every call because findCustomer searches by the table's
        // current order. The memo file is named by the found customer's untrimmed SLM05.
        src_.customers->setOrder("SLM05");
        if (findCustomer(*src_.customers, customerKey(customerNo))) {
            d.customer = loadCustomer(*src_.customers);
            d.memo = customerMemoLines(src_.dataFolder, d.customer->SLM05);
        }
    }
    return d;
}

void TTSPrt3L::onRecord(PrintOutput& out, int index) {
    printLabelPage(out, plan_.way, lines_, dataFor(index));
}

void TTSPrt3L::onRecord(int index) {
    // Each raw label opens and closes its own RawWriter on the sink. Every way except RawCaller
    // goes to writeReceipt.
    if (!sink_) throw PrinterError(kPrinterNotConnectedText);
    RawWriter w(*sink_);
    if (plan_.way == LabelWay::RawCaller)
        writeCallerReceipt(w, lines_, dataFor(index));
    else
        writeReceipt(w, lines_, dataFor(index));
}

}  // namespace qd::print
