/*
 * Turns a fixed table of rows, each giving a table's home, folder, file, fields and index tags in
 * a compact text form, into TableDef entries. build parses every row's field list through
 * parseField, which also records for each field the widths a table on disk may have, and its tag
 * list through parseTag; tableCatalog does this once and keeps the result. tableDef looks an entry
 * up by id, and layoutDifference checks the fields found in a table against an entry, returning a
 * message for the first mismatch. A malformed row throws std::logic_error from the first catalogue
 * call.
 */
#include "store/catalog.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace qd {
namespace {

// One line per table. Fields: "NAME TYPE[WIDTH[.DEC]]" separated by commas;
// "H01..H30 C5" stands for H01, H02, ... H30. After the width, "+" lets a table
// on disk have the field wider, ">=3" from 3 wide up, "*" any width.
// Tags: "NAME[=KEY] [desc] [unique] [digits]"
// separated by commas; without "=KEY" the key is the field of the same name.
struct Row {
    TableId id;
    Home home;
    const char* folder;
    const char* file;
    const char* fields;
    // An empty string gives the table no tags, since split drops empty parts.
    const char* tags;
    int order;
    bool installed;
};

// A field without a mark must have exactly its declared width on disk; "TBM05 N12+" takes 12 as
// its least width.
constexpr const char* kCustomerFields =
    "SLM01 C24, SLM02 C14, SLM04 C10, SLM05 C10, SLM07 C10, SLM12 C14, SLM24 C24,"
    "SLM27 C14, SLM28 C14, SLM31 C7, SLM32 C40, SLM33 C40, SLM34 C14, SLM35 C14,"
    "SLM36 C14, SLM37 C14, SLM39 C1, SLM49 C1, SLM65 C150, SLM66 C76, SLM67 C120,"
    "SLM99 C4, TBM03 C10, TBM04 N4, TBM05 N12+, TBM06 N4, TBM07 N12+, TBM10 N12+,"
    "TBM11 N10+, TBM12 C8, TBM13 C14, TBM14 C14, TBM15 C30, TBM21 C56, TBM22 C56,"
    "TBM23 C40, SLM80 C1, SLM81 C7, SLM82 C40, SLM83 C40";

constexpr const char* kDayOrderFields =
    "TSD00 C11, TSD01 C10, TSD02 C24, TSD03 C5, TSD04 C60, TSD05 C10, TSD06 C10,"
    "TSD07 C5, TSD08 N6, TSD09 C10, TSD10 N7, TSD11 C32, TSD12 C32, TSD13 C14,"
    "TSD21 C32, TSD22 C32, TSD23 C14, TSD30 N4, TSD31 C32, TSD32 N2, TSD34 C5,"
    "TSD35 C14, TSD36 N7, TSD37 N7, TSD38 C32, TSD39 N7, TSD40 C10, TSD41 C60,"
    "TSD42 C10, TSD43 C24, TSD44 C5, TSD45 C5, TSD46 C34, TSD47 C1, TSD48 C1,"
    "TSD78 C24, TSD79 C8, TSD88 N4>=3";

constexpr const char* kHistoryFields =
    "TSH00 C11, TSH01 C10, TSH02 C5, TSH03 C10, TSH04 C10, TSH05 C10, TSH06 N6+,"
    "TSH07 N7+, TSH08 C10, TSH09 N7+, TSH10 C60, TSH11 C10, TSH12 C10, TSH13 N4+,"
    "TSH14 C32, TSH15 N2+, TSH16 C32, TSH17 C32, TSH18 C5, TSH19 C5, TSH20 C24,"
    "TSH36 N7+, TSH37 N7+, TSH38 C32";

// "SLM88 M" is a memo: parseField gives it width 10 and layoutDifference never checks its width.
constexpr const char* kDriverFields =
    "TBD01 C10, TBD02 C13, TBD03 C13, TBD04 C4, TBD05 C10, TBD06 C5, TBD07 C5,"
    "TBD08 C10, TBD09 C9, TBD10 C32, TBD11 C32, TBD12 C4, TBD13 N4+, TBD14 N9>=7,"
    "TBD15 C2, TBD16 C32, TBD17 C1, TBD20 C32, TBD21 C32, TBD22 C4, TBD23 N4+,"
    "TBD29 C5, TBD77 C1, SLM88 M";

// "D01..D31 C2" expands to 31 fields, D01 to D31, each 2 wide; the DriverTemplate and DriverTable
// rows share this list.
constexpr const char* kDriverMonthFields =
    "DRMON01 C10, DRMON02 C10, DRMON03 N3, DRMON04 N3, DRMON05 C1, D01..D31 C2";

// Shared by the CallLog and OldCallLog rows, as are the tags below, so both files are checked
// against the same layout; "CIDTELE C20>=14" sets a least width of 14 and leaves the upper bound
// as it is.
constexpr const char* kCallLogFields =
    "CIDDATE C10+, CIDTIME C5+, CIDTELE C20>=14, CIDLINE C20+, CIDSERI C10+, CIDNAME C50+,"
    "CIDADDR C120+, CIDDATA C20>=14, CIDMEMO M, CIDMODE C1+, CIDBUFF C1+, CIDSTAT C1+,"
    "CIDSNUM C24>=23";
constexpr const char* kCallLogTags =
    "CIDDATE=CIDDATE+CIDTIME, CIDSERI=CIDSERI+CIDDATE+CIDTIME, CIDSNUM";

// "SLFRONT13..SLFRONT16" expands to SLFRONT13, SLFRONT14, SLFRONT15 and SLFRONT16, all C40.
constexpr const char* kConsultationFields =
    "SLFRONT01 C10, SLFRONT02 C5, SLFRONT03 C10, SLFRONT04 C30, SLFRONT05 C14,"
    "SLFRONT06 C40, SLFRONT07 C10, SLFRONT08 C5, SLFRONT09 C10, SLFRONT10 C10,"
    "SLFRONT11 C40, SLFRONT12 C14, SLFRONT13..SLFRONT16 C40, SLFRONT65 C99,"
    "SLFRONT77 C4, SLFRONT88 M, SLFRONT99 C4";

constexpr const char* kAnniversaryFields =
    "SLMS00 C10, SLMS01 C11, SLMS02 C10, SLMS02M C5, SLMS03 C2, SLMS04 C20,"
    "SLMS05 C1, SLMS06 C10, SLMS07 C1, SLMS08 C16, SLDM02 C2, SLDM04 C3,"
    "SLDM05 C10, SLDM06 C10, SLDM08 C14, SLDM09 C14, SLDM11 C14, SLDM12 C10,"
    "SLDM13 C1, SLDM21 C7, SLDM22 C40, SLDM23 C50, SLDM24 C30, SLDM25 C14,"
    "SLDM26 C14, SLDM31 C7, SLDM32 C40, SLDM33 C50, SLDM39 C1, SLDM49 C1";

constexpr const char* kDocumentFields =
    "SLDOC01 C11, SLDOC02 N2, SLDOC11 C20, SLDOC12 C120, SLDOC21 C20, SLDOC22 C120,"
    "SLDOC31 C20, SLDOC32 C120, SLDOC41 C20, SLDOC42 C120, SLDOC51 C20, SLDOC52 C120,"
    "SLDOC61 C20, SLDOC62 C120, SLDOC71 C20, SLDOC72 C120, SLDOC81 C20, SLDOC82 C120,"
    "SLDOC91 C20, SLDOC92 C120";

constexpr const char* kBusinessFields =
    "ASDOC01 C10, ASDOC03 C32, ASDOC04 C16, ASDOC05 C50, ASDOC06 C50, ASDOC07 C32,"
    "ASDOC09 C32, ASDOC12 C12, ASDOC24 C30, ASDOC25 C20, ASDOC26 C40, ASDOC31 C4,"
    "ASDOC32 C20, ASDOC34 C12, ASDOC35 C10, ASDOC65 C83";

constexpr const char* kPhraseFields =
    "ASM19 C10, SLMS04 C20, SLFRONT06 C40, SLFRONT09 C10, SLFRONT11 C40,"
    "SLFRONT13..SLFRONT16 C40";

// The two ranges here add 60 fields, H01 to H30 and T01 to T30.
constexpr const char* kDayNoteFields =
    "DATE C10, LUNAR C10, SLM99 C4, STR1 C46, MEMO1 M, H01..H30 C5, T01..T30 C40";

// Parsed in this order; tableDef returns the first row whose id matches. The postcode rows mark
// every field "*", so their tables pass with any width from 1 up.
const Row kRows[] = {
    {TableId::Customers, Home::Data, "", "TBM.DBF", kCustomerFields,
     "SLM01, SLM24, SLM05, SLM07, SLM31, SLM32, TBM05 desc, TBM04 desc, TBM10 desc,"
     "TBM06 desc, TBM07 desc, SLM65, SLM66, SLM67, SLM65P=SLM65 digits",
     1, true},
    {TableId::DayOrders, Home::Data, "DATA", "", kDayOrderFields,
     "TSD00=TSD00+TSD47, TSD78, TSD88", 1, false},
    {TableId::OrderHistory, Home::Data, "", "TSH.DBF", kHistoryFields,
     "TSH00, TSH01=TSH01+TSH02, TSH03=TSH03+TSH01+TSH02, TSH04,"
     "TSH05=TSH05+TSH01+TSH02, TSH08, TSH09 desc, TSH65=TSH03+TSH05+TSH01+TSH02",
     1, true},
    {TableId::Drivers, Home::Data, "", "TBD.DBF", kDriverFields, "TBD01, TBD09", 1, true},
    {TableId::RouteFares, Home::Data, "", "DRA.DBF",
     "DRA12 C32, DRA22 C32, DRA03 N4+, DRA04 N4+, DRA05 N7+, DRA06 C4, DRA07 C120",
     "DRA12=DRA12+DRA22, DRA1U=DRA12 unique, DRA22, DRA2U=DRA22 unique", 1, true},
    {TableId::DriverTemplate, Home::Data, "GOON", "DRMON.DBF", kDriverMonthFields, "", 0, true},
    {TableId::DriverTable, Home::Data, "GOON", "", kDriverMonthFields, "DRMON02", 1, false},
    {TableId::Gifts, Home::Data, "", "TSPOINT.DBF", "POINT N4+, NAME C32", "POINT", 1, true},
    {TableId::CustomerCategories, Home::Data, "", "TSTABLE6.DBF", "SEQ C4, NAME C10", "SEQ", 1,
     true},
    {TableId::DeliveryItems, Home::Data, "", "TSTABLE7.DBF", "SEQ C4, NAME C10", "SEQ", 1, true},
    {TableId::MainPartners, Home::Data, "", "TSRECOM.DBF",
     "TSRECOM01 C10, TSRECOM02 C10, TSRECOM03 C24, TSRECOM04 C24",
     "TSRECOM01=TSRECOM01+TSRECOM02, TSRECOM03", 1, true},
    {TableId::FamousPlaces, Home::Data, "", "TSFAMOUS.DBF",
     "TSFAMOUS01 C32, TSFAMOUS02 M, TSFAMOUS03 C32, TSFAMOUS04 C32, TSFAMOUS05 N7+",
     "TSFAMOUS01", 0, true},
    {TableId::ExtraFares, Home::Data, "", "TSACOST.DBF", "TSACOST01 C32, TSACOST02 N7+", "", 0,
     true},
    {TableId::CallLog, Home::Data, "", "SLCIDT.DBF", kCallLogFields, kCallLogTags, 1, true},
    {TableId::OldCallLog, Home::Data, "", "SLCID.DBF", kCallLogFields, kCallLogTags, 1, true},
    {TableId::SmsTexts, Home::Data, "", "SLSMS.DBF", "SMSGRP C20, SMSMSG C84, SMSMEM M",
     "SMSGRP=SMSGRP+SMSMSG", 1, true},
    {TableId::Consultations, Home::Data, "", "SLFRONT.DBF", kConsultationFields,
     "SLFRONT01=SLFRONT01+SLFRONT02+SLFRONT03, SLFRONT03=SLFRONT03+SLFRONT01+SLFRONT02,"
     "SLFRONT10, SLFRONT04, SLFRONT09=SLFRONT09+SLFRONT07+SLFRONT08, SLFRONT77",
     1, true},
    {TableId::Anniversaries, Home::Data, "", "SLMS.DBF", kAnniversaryFields,
     "SLMS00, SLMS02, SLMS06, SLMS04, SLMS08, SLDM12, SLDM05, SLMS02M,"
     "SLMS01=SLMS01+SLMS04+SLMS07",
     1, true},
    {TableId::Documents, Home::Data, "", "SLDOC.DBF", kDocumentFields, "SLDOC01", 1, true},
    {TableId::BusinessRegs, Home::Data, "", "ASDOC.DBF", kBusinessFields,
     "ASDOC01=ASDOC01+ASDOC35, ASDOC03", 1, true},
    {TableId::ChangeLog, Home::Data, "", "SLEVENT.DBF",
     "SLEVENT01 C10, SLEVENT02 C5, SLEVENT03 C3, SLEVENT04 C4, SLEVENT05 C10,"
     "SLEVENT06 C10, SLEVENT07 C14",
     "SLEVENT01, SLEVENT05", 1, true},
    {TableId::Phrases, Home::Data, "", "SLWITH.DBF", kPhraseFields, "", 0, true},
    {TableId::DayNotes, Home::Data, "TIME", "", kDayNoteFields, "DATE", 1, false},
    {TableId::Postcodes, Home::Data, "", "POSTCODE.DBF",
     "ZIPCODE C7*, SIDO C20*, GUGUN C30*, DONG C40*, DDD C4*, ETC C120*", "ZIPCODE, ETC", 1, false},
    {TableId::RoadPostcodes, Home::Program, "ZIPCODE", "ZIPCODE.DBF",
     "ZIPCODE C7*, SIDO C20*, GUGUN C30*, DONG C40*, DNAME C60*, DR C60*, BNAME C40*, DDD C4*,"
     "ETC C200*",
     "ZIPCODE, ETC", 1, false},
    {TableId::RoadRegion, Home::Program, "ZIPCODE", "",
     "ETC C80*, SIDO C20*, GUGUN C30*, DNAME C60*, KBON C5*, KBU C5*, DONG C40*, KNAME C60*,"
     "ZIPCODE C6*",
     "ETC", 1, false},
    // The send log: made by its opener in a data folder that lacks it, so an
    // existing office's folder is not found short of a table.
    {TableId::SmsLog, Home::Data, "", "SLSMSLOG.DBF",
     "SLSL01 C10, SLSL02 C8, SLSL03 C10, SLSL04 C20, SLSL05 C30, SLSL06 C3, SLSL07 C1, SLSL08 C10,"
     "SLSL09 C120, SLSL10 C20, SLSL11 C1, SLSL12 C20, SLSL13 C40, SLSL14 M",
     "SLSL01=SLSL01+SLSL02", 1, false},
};

// Every parsing error ends here; the message names the problem and quotes the item being parsed.
// Thrown during the static initialisation in tableCatalog, it leaves that static uninitialised, so
// the next call tries again and throws again.
[[noreturn]] void bad(const char* what, std::string_view text) {
    throw std::logic_error(std::string("table catalogue: ") + what + " in \"" +
                           std::string(text) + "\"");
}

// Only spaces and tabs count as blanks; an all-blank view gives an empty one.
std::string_view trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Parts that are empty after trimming are dropped: "A, ,B," gives A and B, and an empty text gives
// no parts. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        auto p = s.find(sep);
        std::string_view part = trim(s.substr(0, p));
        if (!part.empty()) out.push_back(part);
        if (p == std::string_view::npos) break;
        s.remove_prefix(p + 1);
    }
    return out;
}

// Accepts only decimal digits, with no sign or blanks, and calls bad with the whole item for
// anything else, an empty text included.
int number(std::string_view s, std::string_view whole) {
    if (s.empty()) bad("missing number", whole);
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') bad("bad number", whole);
        n = n * 10 + (c - '0');
    }
    return n;
}

// Reads one item such as "TBM05 N12+" or "H01..H30 C5" and appends one field per name, with its
// width range appended to widths at the same index, which layoutDifference relies on.
void parseField(std::string_view item, std::vector<store::Field>& out, std::vector<WidthRange>& widths) {
    auto words = split(item, ' ');
    // The item must split into exactly a name and a type; a blank inside either one gives a third
    // word and is refused.
    if (words.size() != 2) bad("field needs a name and a type", item);
    store::Field proto;
    std::string_view type = words[1];
    // The type text is never empty here, since split keeps no empty words.
    proto.type = type[0];
    // What follows the width: how far a table on disk may differ.
    WidthRange range;
    // The first '+', '>' or '*' ends the width; everything from it on is the mark, cut off before
    // the width is read: "N4>=3" gives the mark ">=3" and the type "N4".
    if (const auto mark = type.find_first_of("+>*"); mark != std::string_view::npos) {
        std::string_view how = type.substr(mark);
        type = type.substr(0, mark);
        // "*" gives a least of 1 and a most of 0, which layoutDifference reads as no upper bound.
        if (how == "*") range = {1, 0};
        else if (how == "+") range.least = -1;  // the width itself, below
        else if (how.substr(0, 2) == ">=") range.least = number(how.substr(2), item);
        else bad("bad width mark", item);
    }
    if (proto.type == 'M') {
        if (type.size() != 1) bad("a memo has no width", item);
        proto.width = 10;
    } else if (proto.type == 'C' || proto.type == 'N') {
        auto dot = type.find('.');
        // The width is the digits between the letter and any dot: in "N12.2" the dot is at 3, so
        // substr(1, 2) gives "12" and the decimals are "2".
        proto.width = number(type.substr(1, dot == std::string_view::npos ? type.npos : dot - 1), item);
        if (dot != std::string_view::npos) proto.decimals = number(type.substr(dot + 1), item);
    } else {
        bad("unknown type", item);
    }
    // A least still 0 here means no mark, so the range becomes exactly the declared width; the -1
    // from '+' becomes the declared width as the least, with the upper bound untouched. "C20>=25"
    // fails the check below because 25 exceeds 20.
    if (range.least == 0) range = {proto.width, proto.width};
    else if (range.least < 0) range.least = proto.width;
    if (range.least < 1 || range.least > proto.width) bad("bad width range", item);
    std::string_view name = words[0];
    auto dots = name.find("..");
    if (dots == std::string_view::npos) {
        proto.name = std::string(name);
        out.push_back(proto);
        widths.push_back(range);
        return;
    }
    // "H01..H30": the common prefix and two numbers of the same digit count.
    std::string_view a = name.substr(0, dots), b = name.substr(dots + 2);
    // Counts the trailing digits of the first name: "SLFRONT13" has 2, leaving the prefix
    // "SLFRONT"; both names must share that prefix and have the same length.
    std::size_t digits = 0;
    while (digits < a.size() && a[a.size() - 1 - digits] >= '0' && a[a.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0 || a.size() != b.size() || a.substr(0, a.size() - digits) != b.substr(0, b.size() - digits))
        bad("bad field range", item);
    std::string_view prefix = a.substr(0, a.size() - digits);
    int from = number(a.substr(prefix.size()), item), to = number(b.substr(prefix.size()), item);
    // A reversed range such as "H30..H01" is refused rather than giving no fields.
    if (from > to) bad("bad field range", item);
    for (int i = from; i <= to; ++i) {
        std::string n = std::to_string(i);
        // Each number is zero-padded to the first name's digit count, so 5 in "H01..H30" becomes
        // "H05"; a number with more digits than that is used unpadded. Every expanded field shares
        // the same type, width and range.
        proto.name = std::string(prefix) + std::string(digits - std::min(digits, n.size()), '0') + n;
        out.push_back(proto);
        widths.push_back(range);
    }
}

// "TSH01=TSH01+TSH02" gives the name TSH01 and the key "TSH01+TSH02", copied as text; "SLM05"
// alone gives SLM05 as both name and key. Words after the first may only be desc, unique or
// digits.
store::TagSpec parseTag(std::string_view item) {
    auto words = split(item, ' ');
    store::TagSpec t;
    // At least one word exists, because build passes only non-empty trimmed items.
    std::string_view head = words.at(0);
    auto eq = head.find('=');
    t.name = std::string(head.substr(0, eq));
    t.key = eq == std::string_view::npos ? t.name : std::string(head.substr(eq + 1));
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "desc") t.descending = true;
        else if (words[i] == "unique") t.unique = true;
        else if (words[i] == "digits") t.digits = true;
        else bad("unknown tag flag", item);
    }
    return t;
}

// Each row's fields and tags are parsed with bad throwing on the first malformed item, so one bad
// row stops the whole catalogue from being built.
std::vector<TableDef> build() {
    std::vector<TableDef> defs;
    for (const Row& r : kRows) {
        TableDef d;
        d.id = r.id;
        d.home = r.home;
        d.folder = r.folder;
        d.file = r.file;
        for (auto item : split(r.fields, ',')) parseField(item, d.fields, d.widths);
        for (auto item : split(r.tags, ',')) d.tags.push_back(parseTag(item));
        d.order = r.order;
        d.installed = r.installed;
        defs.push_back(std::move(d));
    }
    return defs;
}

}  // namespace

// Walks the definition's fields in order and returns a message for the first one that is missing,
// of another type, or of a width outside its range; fields on disk that the definition does not
// name are only checked for a zero width. An empty string means the layout fits.
std::string layoutDifference(const std::vector<store::Field>& found, const TableDef& def) {
    // Names compare case-insensitively, letter by letter through std::toupper on unsigned char, so
    // "slm01" matches "SLM01".
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
        return true;
    };
    // N and F count as one type, so a numeric field stored as F passes a definition asking for N.
    auto numeric = [](char t) { return t == 'N' || t == 'F'; };
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const store::Field& want = def.fields[i];
        // A definition with fewer ranges than fields falls back to the exact declared width.
        const WidthRange range = i < def.widths.size() ? def.widths[i] : WidthRange{want.width, want.width};
        auto f = std::find_if(found.begin(), found.end(), [&](const store::Field& x) { return same(x.name, want.name); });
        if (f == found.end()) return want.name + " 필드가 없습니다";
        if (f->type != want.type && !(numeric(f->type) && numeric(want.type)))
            return want.name + " 필드의 형식이 " + std::string(1, f->type) + "입니다 (필요한 형식: " +
                   std::string(1, want.type) + ")";
        if (want.type == 'M') continue;
        // A most of 0 means no upper bound. For "TBM03 C10" the range is 10 to 10, so a width of
        // 12 on disk gives the expected text "10"; a range with most 0, as from "*", is shown as
        // its least followed by 이상.
        if (f->width < range.least || (range.most > 0 && f->width > range.most)) {
            std::string expected = range.least == range.most ? std::to_string(range.least)
                                   : range.most == 0        ? std::to_string(range.least) + " 이상"
                                                            : std::to_string(range.least) + "~" + std::to_string(range.most);
            return want.name + " 필드의 폭이 " + std::to_string(f->width) + "입니다 (필요한 폭: " + expected + ")";
        }
    }
    // Runs only after every declared field has passed, and covers every found field, including
    // those the definition does not list.
    for (const store::Field& f : found)
        if (f.width <= 0 && f.type != 'M') return f.name + " 필드의 폭이 0입니다";
    return {};
}

// The vector is built on the first call and shared by all later ones; C++ initialises a
// function-local static once, even with concurrent first callers.
const std::vector<TableDef>& tableCatalog() {
    static const std::vector<TableDef> defs = build();
    return defs;
}

// A linear search over the rows; an id with no row throws std::logic_error instead of returning.
const TableDef& tableDef(TableId id) {
    for (const TableDef& d : tableCatalog())
        if (d.id == id) return d;
    throw std::logic_error("table catalogue: no such table");
}

// A fixed list of codes, built on the first call and returned by reference.
const std::vector<std::string>& roadRegions() {
    static const std::vector<std::string> codes = {
        "ZIPSW", "ZIPBS", "ZIPDG", "ZIPIC", "ZIPKJ", "ZIPDJ", "ZIPUS", "ZIPGG",
        "ZIPKW", "ZIPCB", "ZIPCN", "ZIPJB", "ZIPJN", "ZIPKB", "ZIPKN", "ZIPJJ"};
    return codes;
}

}  // namespace qd
