// Reading the first sheet of .xlsx (libzip and expat), .xls (libfreexl) and
// .csv files. Nothing a file says about its own size is trusted: every claim
// is held against the limits of sheet.h before memory is taken for it, and
// the parts of an .xlsx are parsed as they are unpacked, never held whole.
#include "export/sheet.h"

#include "store/codec.h"
#include "store/compound_file.h"

#include <expat.h>
#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace qd::sheet {
namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "1,048,576"
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string megabytes(std::uint64_t bytes) {
    return bytes >= (1u << 20) ? grouped(bytes >> 20) + "MB" : grouped(bytes >> 10) + "KB";
}

[[noreturn]] void refuse(const std::string& file, const std::string& why) {
    throw SheetError((file.empty() ? std::string("이 파일") : file) + " 을(를) 읽을 수 없습니다: " + why);
}

// What one file has taken so far, held against the limits; and the watch
// of the read, looked at between pieces.
class Budget {
public:
    explicit Budget(std::string file, const ReadWatch* watch = nullptr) : file_(std::move(file)), watch_(watch) {}
    const std::string& file() const { return file_; }

    // Between two pieces of the read: ends it when it was stopped, else tells
    // how far it is.
    void piece(std::size_t done, std::size_t total) const {
        if (!watch_) return;
        if (watch_->stop && watch_->stop->load(std::memory_order_relaxed))
            throw SheetStopped(stoppedText(file_));
        if (watch_->progress) watch_->progress(done, total);
    }

    void row(long r) const {
        if (r < 0 || r >= kMaxSheetRows) refuse(file_, "행이 " + grouped(kMaxSheetRows) + "개를 넘습니다");
    }
    void column(long c) const {
        if (c < 0 || c >= kMaxSheetColumns)
            refuse(file_, "열이 " + grouped(kMaxSheetColumns) + "개(XFD)를 넘습니다");
    }
    void counts(std::uint64_t rows, std::uint64_t columns) const {
        if (rows > static_cast<std::uint64_t>(kMaxSheetRows)) row(kMaxSheetRows);
        if (columns > static_cast<std::uint64_t>(kMaxSheetColumns)) column(kMaxSheetColumns);
    }
    void places(std::size_t more) {
        places_ += more;
        if (places_ > kMaxSheetCells) refuse(file_, "칸이 " + grouped(kMaxSheetCells) + "개를 넘습니다");
    }
    void text(std::size_t bytes) {
        text_ += bytes;
        if (text_ > kMaxSheetTextBytes)
            refuse(file_, "글자가 모두 " + megabytes(kMaxSheetTextBytes) + "를 넘습니다");
    }
    static void cellText(const std::string& file, std::size_t bytes) {
        if (bytes > kMaxCellTextBytes)
            refuse(file, "한 칸의 글자가 " + megabytes(kMaxCellTextBytes) + "를 넘습니다");
    }
    void expanded(std::uint64_t bytes) {
        expanded_ += bytes;
        if (expanded_ > kMaxExpandedBytes)
            refuse(file_, "압축을 푼 크기가 " + megabytes(kMaxExpandedBytes) + "를 넘습니다");
    }

private:
    std::string file_;
    const ReadWatch* watch_;
    std::size_t places_ = 0, text_ = 0;
    std::uint64_t expanded_ = 0;
};

void fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxSheetFileBytes)
        refuse(path, "파일 크기가 " + megabytes(kMaxSheetFileBytes) + "를 넘습니다");
}

// Trailing empty cells off every row.
void tidy(SheetData& sheet) {
    for (Row& r : sheet.rows)
        while (!r.empty() && !r.back().number && r.back().text.empty()) r.pop_back();
}

void put(SheetData& sheet, Budget& budget, long row, long col, Cell cell) {
    budget.row(row);
    budget.column(col);
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
    budget.text(cell.text.size());
    if (sheet.rows.size() <= r) sheet.rows.resize(r + 1);
    Row& cells = sheet.rows[r];
    if (cells.size() <= c) {
        budget.places(c + 1 - cells.size());
        cells.resize(c + 1);
    }
    cells[c] = std::move(cell);
}

Cell numberCell(double v) { return Cell{numberText(v), true, v}; }

bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + n >= s.size() + (n ? 0 : 1)) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// ---- dates ----

enum class DateKind { None, Date, Time, DateTime };

// Days since 1970-01-01 -> year, month, day (proleptic Gregorian).
void civil(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A sheet's day number as text of its kind; nothing for a number no
// calendar day can be (negative, past the year 9999).
std::optional<std::string> dateText(double serial, DateKind kind, bool from1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return std::nullopt;
    long long day = static_cast<long long>(std::floor(serial));
    long secs = std::lround((serial - static_cast<double>(day)) * 86400.0);
    if (secs >= 86400) ++day, secs -= 86400;
    char buf[40];
    int y = 0, m = 0, d = 0;
    // Day 1 is 1900-01-01; the day numbers count a 29 February 1900 that
    // never was, so those below it start a day later.
    if (from1904) civil(day - 24107, y, m, d);
    else civil(day - (day < 61 ? 25568 : 25569), y, m, d);
    const int hh = static_cast<int>(secs / 3600), mm = static_cast<int>(secs % 3600 / 60), ss = static_cast<int>(secs % 60);
    switch (kind) {
        case DateKind::Date: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d); break;
        case DateKind::Time: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss); break;
        case DateKind::DateTime:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
            break;
        case DateKind::None: return std::nullopt;
    }
    return std::string(buf);
}

// The kind of a number format: built-in ones by number, others by their
// letters outside quotes, escapes and brackets.
DateKind builtinDateKind(long id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47)) return DateKind::Time;
    if (id == 22) return DateKind::DateTime;
    return DateKind::None;
}

DateKind formatDateKind(const std::string& code) {
    bool date = false, time = false, quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it is
        } else if (c == '[') {
            // A colour, a condition, a locale ([$-412]) or an elapsed time
            // ("[h]:mm", counting past a day: kept as the number).
            const std::size_t close = code.find(']', i);
            const std::string inside = lower(code.substr(i + 1, close == std::string::npos ? 0 : close - i - 1));
            if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string::npos &&
                (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
                return DateKind::None;
            if (close == std::string::npos) break;
            i = close;
        } else if (c == ';') {
            break;  // the first section decides
        } else if (c == 'y' || c == 'Y' || c == 'd' || c == 'D') {
            date = true;
        } else if (c == 'h' || c == 'H' || c == 's' || c == 'S') {
            time = true;
        } else if (c == 'm' || c == 'M') {
            date = date || !time;  // a month until an hour was seen
        }
    }
    if (date && time) return DateKind::DateTime;
    return date ? DateKind::Date : time ? DateKind::Time : DateKind::None;
}

// ---- .xlsx ----

// The entry count a zip's end record states, read before libzip builds its
// table of entries from it; -1 when there is no end record to read.
long zipEntryCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, 65557);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(bytes.data(), tail);
    for (std::size_t at = bytes.size() >= 22 ? bytes.size() - 22 + 1 : 0; at-- > 0;) {
        if (bytes.compare(at, 4, "PK\x05\x06") != 0) continue;
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
        const long total = b(10) | b(11) << 8;
        return total == 0xFFFF ? kMaxZipEntries : total;  // a zip64 count: more than a workbook has
    }
    return -1;
}

class Zip {
public:
    Zip(const std::string& path, Budget& budget) : budget_(budget) {
        fileSize(path);
        if (zipEntryCount(path) >= kMaxZipEntries)
            refuse(path, "압축 안의 파일이 " + grouped(kMaxZipEntries) + "개를 넘습니다");
        int err = 0;
        z_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!z_) throw SheetError("엑셀(xlsx) 파일을 열 수 없습니다: " + path);
    }
    ~Zip() {
        if (z_) zip_discard(z_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool has(const std::string& name) const { return zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE) >= 0; }

    // Hands the unpacked bytes of a part to feed() piece by piece; the size
    // the part states is held against the limit before unpacking begins, and
    // the bytes that come out are counted as they come.
    template <class Feed>
    void stream(const std::string& name, Feed&& feed) {
        zip_int64_t index = zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) throw SheetError("엑셀(xlsx) 파일에 " + name + " 이(가) 없습니다");
        zip_stat_t st;
        zip_stat_init(&st);
        const bool sized = zip_stat_index(z_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
                           (st.valid & ZIP_STAT_SIZE);
        if (sized && st.size > kMaxExpandedBytes) budget_.expanded(st.size);
        const std::size_t total = sized ? static_cast<std::size_t>(st.size) : 0;
        zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(index), 0);
        if (!f) throw SheetError("엑셀(xlsx) 파일의 " + name + " 을(를) 읽을 수 없습니다");
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{f};
        std::string buf(65536, '\0');
        zip_int64_t n;
        std::size_t done = 0;
        budget_.piece(done, total);
        while ((n = zip_fread(f, buf.data(), buf.size())) > 0) {
            budget_.expanded(static_cast<std::uint64_t>(n));
            feed(buf.data(), static_cast<std::size_t>(n));
            done += static_cast<std::size_t>(n);
            budget_.piece(done, total);
        }
        if (n < 0) throw SheetError("엑셀(xlsx) 파일의 " + name + " 이(가) 손상되었습니다");
    }

private:
    zip_t* z_ = nullptr;
    Budget& budget_;
};

// The local part of an element or attribute name ("x:c" -> "c").
const char* local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

const char* attr(const char** atts, const char* name) {
    for (int i = 0; atts[i]; i += 2)
        if (std::strcmp(local(atts[i]), name) == 0) return atts[i + 1];
    return nullptr;
}

// One parse: the handler, the parser, how deep it is, what went wrong.
template <class H>
struct XmlRun {
    H& h;
    XML_Parser p;
    int depth = 0;
    std::exception_ptr error;
    const std::string& file;
    template <class F>
    void guard(F&& f) {
        if (error) return;
        try {
            f();
        } catch (...) {
            error = std::current_exception();
            XML_StopParser(p, XML_FALSE);
        }
    }
};

// Runs expat over one part of the zip as it is unpacked, with a handler
// object. A handler's exception stops the parser (it never crosses expat)
// and is thrown from here; elements nest at most kMaxXmlDepth deep and a
// document type declaration (entities) is refused.
template <class H>
void parseXml(Zip& zip, const std::string& part, H& h, const std::string& file) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) throw SheetError("엑셀(xlsx) 파일을 읽을 메모리가 없습니다: " + file);
    struct Freer {
        XML_Parser p;
        ~Freer() { XML_ParserFree(p); }
    } freer{p};
    using Run = XmlRun<H>;
    Run run{h, p, 0, nullptr, file};
    XML_SetUserData(p, &run);
    XML_SetElementHandler(
        p,
        [](void* u, const char* n, const char** a) {
            auto* r = static_cast<Run*>(u);
            r->guard([&] {
                if (++r->depth > kMaxXmlDepth)
                    refuse(r->file, "XML 요소가 " + std::to_string(kMaxXmlDepth) + "단계보다 깊게 겹쳐 있습니다");
                r->h.start(local(n), a);
            });
        },
        [](void* u, const char* n) {
            auto* r = static_cast<Run*>(u);
            r->guard([&] {
                --r->depth;
                r->h.end(local(n));
            });
        });
    XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) {
        auto* r = static_cast<Run*>(u);
        r->guard([&] { r->h.chars(s, len); });
    });
    XML_SetStartDoctypeDeclHandler(p, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* r = static_cast<Run*>(u);
        r->guard([&] { refuse(r->file, "XML 문서형 선언(DTD)이 있습니다"); });
    });
    auto check = [&](XML_Status status) {
        if (run.error) std::rethrow_exception(run.error);
        if (status == XML_STATUS_ERROR)
            throw SheetError("엑셀(xlsx) 파일의 " + part + " 이(가) 손상되었습니다 (" +
                             XML_ErrorString(XML_GetErrorCode(p)) + "): " + file);
    };
    zip.stream(part, [&](const char* bytes, std::size_t n) { check(XML_Parse(p, bytes, static_cast<int>(n), 0)); });
    check(XML_Parse(p, nullptr, 0, 1));
}

struct SharedStrings {
    explicit SharedStrings(Budget& budget) : budget(budget) {}
    Budget& budget;
    std::vector<std::string> list;
    bool inT = false, inPhonetic = false;
    void start(const char* n, const char**) {
        if (!std::strcmp(n, "si")) {
            if (list.size() >= kMaxSharedStrings)
                refuse(budget.file(), "공유 문자열이 " + grouped(kMaxSharedStrings) + "개를 넘습니다");
            list.emplace_back();
        } else if (!std::strcmp(n, "rPh")) inPhonetic = true;
        else if (!std::strcmp(n, "t") && !inPhonetic) inT = true;
    }
    void end(const char* n) {
        if (!std::strcmp(n, "t")) inT = false;
        else if (!std::strcmp(n, "rPh")) inPhonetic = false;
    }
    void chars(const char* s, int len) {
        if (!inT || list.empty()) return;
        Budget::cellText(budget.file(), list.back().size() + static_cast<std::size_t>(len));
        budget.text(static_cast<std::size_t>(len));
        list.back().append(s, static_cast<std::size_t>(len));
    }
};

struct Workbook {
    std::string rid;
    bool from1904 = false;
    void start(const char* n, const char** a) {
        if (rid.empty() && !std::strcmp(n, "sheet")) {
            if (const char* id = attr(a, "id")) rid = id;
        } else if (!std::strcmp(n, "workbookPr")) {
            const char* d = attr(a, "date1904");
            from1904 = d && (!std::strcmp(d, "1") || !std::strcmp(d, "true"));
        }
    }
    void end(const char*) {}
    void chars(const char*, int) {}
};

struct Relations {
    std::string rid, target;
    void start(const char* n, const char** a) {
        if (std::strcmp(n, "Relationship")) return;
        const char* id = attr(a, "Id");
        const char* t = attr(a, "Target");
        if (id && t && rid == id) target = t;
    }
    void end(const char*) {}
    void chars(const char*, int) {}
};

// The date kind of every cell style (the s attribute of a cell).
struct Styles {
    explicit Styles(Budget& budget) : budget(budget) {}
    Budget& budget;
    std::vector<std::pair<long, std::string>> formats;  // custom number formats
    std::vector<long> cellFormats;                      // format id per cell style
    bool inCellXfs = false;
    void start(const char* n, const char** a) {
        if (!std::strcmp(n, "numFmt")) {
            const char* id = attr(a, "numFmtId");
            const char* code = attr(a, "formatCode");
            if (id && code) {
                budget.places(1);
                budget.text(std::strlen(code));
                formats.emplace_back(std::strtol(id, nullptr, 10), code);
            }
        } else if (!std::strcmp(n, "cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && !std::strcmp(n, "xf")) {
            budget.places(1);
            const char* id = attr(a, "numFmtId");
            cellFormats.push_back(id ? std::strtol(id, nullptr, 10) : 0);
        }
    }
    void end(const char* n) {
        if (!std::strcmp(n, "cellXfs")) inCellXfs = false;
    }
    void chars(const char*, int) {}

    std::vector<DateKind> kinds() const {
        std::vector<DateKind> out;
        out.reserve(cellFormats.size());
        for (long id : cellFormats) {
            DateKind k = builtinDateKind(id);
            for (const auto& f : formats)
                if (f.first == id) k = formatDateKind(f.second);
            out.push_back(k);
        }
        return out;
    }
};

// "BC12" -> column 54 (0-based); -1 when there are no letters; past XFD
// (more than three letters) kMaxSheetColumns.
long columnOf(const char* ref) {
    long col = 0;
    int letters = 0;
    for (; *ref; ++ref) {
        char c = *ref;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        if (++letters > 3) return kMaxSheetColumns;
        col = col * 26 + (c - 'A' + 1);
    }
    return letters ? std::min(col - 1, kMaxSheetColumns) : -1;
}

// A row number as the file writes it (1-based) -> 0-based; past the limit
// (or not a number) the limit itself.
long rowOf(const char* r) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(r, &end, 10);
    if (end == r || errno || v < 1 || v > kMaxSheetRows) return kMaxSheetRows;
    return static_cast<long>(v - 1);
}

struct SheetXml {
    SheetXml(const std::vector<std::string>& shared, const std::vector<DateKind>& styles, bool from1904,
             SheetData& out, Budget& budget)
        : shared(shared), styles(styles), from1904(from1904), out(out), budget(budget) {}
    const std::vector<std::string>& shared;
    const std::vector<DateKind>& styles;
    bool from1904;
    SheetData& out;
    Budget& budget;
    long row = -1, col = -1;
    std::size_t style = 0;
    std::string type, value;
    bool inValue = false, inCell = false, inPhonetic = false;

    void start(const char* n, const char** a) {
        if (!std::strcmp(n, "row")) {
            const char* r = attr(a, "r");
            row = r ? rowOf(r) : row + 1;
            budget.row(row);
            col = -1;
        } else if (!std::strcmp(n, "c")) {
            const char* r = attr(a, "r");
            long c = r ? columnOf(r) : -1;
            col = c >= 0 ? c : col + 1;
            budget.column(col);
            const char* t = attr(a, "t");
            type = t ? t : "n";
            const char* s = attr(a, "s");
            style = s ? std::strtoul(s, nullptr, 10) : 0;
            value.clear();
            inCell = true;
        } else if (inCell && !std::strcmp(n, "rPh")) {
            inPhonetic = true;
        } else if (inCell && !inPhonetic && (!std::strcmp(n, "v") || !std::strcmp(n, "t"))) {
            inValue = true;
        } else if (!std::strcmp(n, "mergeCell")) {
            if (const char* ref = attr(a, "ref")) {
                budget.places(1);
                budget.text(std::strlen(ref));
                Budget::cellText(budget.file(), std::strlen(ref));
                out.merged.emplace_back(ref);
            }
        }
    }
    void end(const char* n) {
        if (!std::strcmp(n, "v") || !std::strcmp(n, "t")) inValue = false;
        else if (!std::strcmp(n, "rPh")) inPhonetic = false;
        else if (!std::strcmp(n, "c")) {
            inCell = false;
            if (row < 0 || col < 0) return;
            if (value.empty() && type != "inlineStr" && type != "str") return;
            Cell cell;
            if (type == "s") {
                std::size_t i = std::strtoul(value.c_str(), nullptr, 10);
                if (i < shared.size()) cell.text = shared[i];
            } else if (type == "inlineStr" || type == "str") {
                cell.text = decodeEscapes(value);
            } else if (type == "e") {
                cell.text = value;
            } else if (type == "b") {
                cell.text = value == "1" ? "TRUE" : "FALSE";
            } else {
                char* endp = nullptr;
                double v = std::strtod(value.c_str(), &endp);
                if (!endp || *endp != 0) {
                    cell = Cell{value, false, 0};
                } else if (auto date = style < styles.size() ? dateText(v, styles[style], from1904) : std::nullopt) {
                    cell = Cell{*date, false, v, true};
                } else {
                    cell = numberCell(v);
                }
            }
            put(out, budget, row, col, std::move(cell));
        }
    }
    void chars(const char* s, int len) {
        if (!inValue) return;
        Budget::cellText(budget.file(), value.size() + static_cast<std::size_t>(len));
        value.append(s, static_cast<std::size_t>(len));
    }
};

// ---- .xls ----

// What the sheets of a workbook declare (its DIMENSIONS records: last row and
// column + 1 of each sheet), held against the limits before libfreexl opens
// it: the opening takes memory for every cell every sheet declares.
void xlsClaims(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!cfb::isCompoundFile(bytes)) return;  // not a workbook: libfreexl says so
    Budget budget(path);
    std::uint64_t declared = 0;
    auto u16 = [](const std::string& b, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
    };
    auto u32 = [&](const std::string& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; };
    try {
        cfb::forEachStream(bytes, [&](cfb::Stream s) {
            const std::string name = lower(s.name);
            if (name != "workbook" && name != "book") return true;
            const std::string& b = s.data;
            for (std::size_t at = 0; at + 4 <= b.size();) {
                const std::uint32_t id = u16(b, at), len = u16(b, at + 2);
                const std::size_t data = at + 4;
                if (data + len > b.size()) break;
                std::uint64_t rows = 0, cols = 0;
                if (id == 0x0200 && len >= 14) rows = u32(b, data + 4), cols = u16(b, data + 10);  // BIFF8
                else if (id == 0x0200 && len >= 10) rows = u16(b, data + 2), cols = u16(b, data + 6);
                else if (id == 0x0000 && len == 8) rows = u16(b, data + 2), cols = u16(b, data + 6);  // BIFF2
                if (rows || cols) {
                    budget.counts(rows, cols);
                    declared += rows * cols;
                    if (declared > kMaxXlsCells)
                        refuse(path, "시트가 밝힌 칸(행 x 열)이 모두 " + grouped(kMaxXlsCells) + "개를 넘습니다");
                }
                at = data + len;
            }
            return false;
        });
    } catch (const cfb::CompoundError&) {
        // Damage libfreexl finds and reports in its own words.
    }
}

// "_xHHHH_" at text[i]: the code, else -1.
long escapeAt(std::string_view text, std::size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
    long code = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const char c = text[k];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) return -1;
        code = code * 16 + v;
    }
    return code;
}

void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string decodeEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long code = escapeAt(text, i);
        if (code < 0) {
            out += text[i++];
            continue;
        }
        unsigned long cp = static_cast<unsigned long>(code);
        std::size_t used = 7;
        if (cp >= 0xD800 && cp <= 0xDBFF) {  // a pair of UTF-16 halves
            const long low = escapeAt(text, i + 7);
            if (low < 0xDC00 || low > 0xDFFF) {
                out.append(text.substr(i, 7));  // half a character: left as written
                i += 7;
                continue;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<unsigned long>(low) - 0xDC00);
            used = 14;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            out.append(text.substr(i, 7));
            i += 7;
            continue;
        }
        appendUtf8(out, cp);
        i += used;
    }
    return out;
}

std::string stoppedText(const std::string& file) {
    return (file.empty() ? std::string("파일") : file) + " 을(를) 읽다가 중단했습니다";
}

std::string numberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    char buf[40];
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

SheetData readXlsx(const std::string& path, const ReadWatch& watch) {
    Budget budget(path, &watch);
    Zip zip(path, budget);
    SharedStrings shared(budget);
    if (zip.has("xl/sharedStrings.xml")) parseXml(zip, "xl/sharedStrings.xml", shared, path);
    for (std::string& s : shared.list) s = decodeEscapes(s);
    std::string sheetPath = "xl/worksheets/sheet1.xml";
    Workbook book;
    if (zip.has("xl/workbook.xml")) parseXml(zip, "xl/workbook.xml", book, path);
    if (!book.rid.empty() && zip.has("xl/_rels/workbook.xml.rels")) {
        Relations rels;
        rels.rid = book.rid;
        parseXml(zip, "xl/_rels/workbook.xml.rels", rels, path);
        if (!rels.target.empty()) {
            // Relative to xl/, or absolute from the package root.
            sheetPath = rels.target[0] == '/' ? rels.target.substr(1) : "xl/" + rels.target;
        }
    }
    std::vector<DateKind> kinds;
    if (zip.has("xl/styles.xml")) {
        Styles styles(budget);
        parseXml(zip, "xl/styles.xml", styles, path);
        kinds = styles.kinds();
    }
    SheetData out;
    SheetXml sheet(shared.list, kinds, book.from1904, out, budget);
    parseXml(zip, sheetPath, sheet, path);
    tidy(out);
    return out;
}

SheetData readXls(const std::string& path, const ReadWatch& watch) {
    fileSize(path);
    xlsClaims(path);
    const void* h = nullptr;
    const int opened = freexl_open(path.c_str(), &h);
    struct Closer {
        const void* h;
        ~Closer() {
            if (h) freexl_close(h);
        }
    } closer{h};
    if (opened != FREEXL_OK || !h) throw SheetError("엑셀(xls) 파일을 열 수 없습니다: " + path);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
        throw SheetError("엑셀(xls) 파일의 첫 시트를 읽을 수 없습니다: " + path);
    Budget budget(path, &watch);
    budget.counts(rows, cols);
    SheetData out;
    for (unsigned int r = 0; r < rows; ++r) {
        budget.piece(r, rows);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
            auto text = [&](const char* t) {
                const std::string s = t ? t : "";
                Budget::cellText(path, s.size());
                return s;
            };
            switch (v.type) {
                case FREEXL_CELL_INT: put(out, budget, r, c, numberCell(v.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: put(out, budget, r, c, numberCell(v.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value) put(out, budget, r, c, Cell{text(v.value.text_value), false, 0});
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) put(out, budget, r, c, Cell{text(v.value.text_value), false, 0, true});
                    break;
                default: break;
            }
        }
    }
    budget.piece(rows, rows);
    // Every row the sheet declares is a row here, blank ones too.
    if (out.rows.size() < rows) out.rows.resize(rows);
    tidy(out);
    return out;
}

SheetData parseCsv(std::string text, const std::string& file, const ReadWatch& watch) {
    Budget budget(file, &watch);
    budget.piece(0, text.size());
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    else if (!validUtf8(text)) text = codec::fromCp949(text);
    SheetData out;
    Row row;
    std::string cell;
    bool quoted = false, any = false;
    auto endCell = [&] {
        budget.column(static_cast<long>(row.size()));
        budget.places(1);
        budget.text(cell.size());
        row.push_back(Cell{cell, false, 0});
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        budget.row(static_cast<long>(out.rows.size()));
        out.rows.push_back(std::move(row));
        row.clear();
        any = false;
    };
    auto add = [&](char c) {
        if (cell.size() >= kMaxCellTextBytes) Budget::cellText(file, cell.size() + 1);
        cell += c;
    };
    constexpr std::size_t kPiece = 64u << 10;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % kPiece == 0) budget.piece(i, text.size());
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') add('"'), ++i;
            else if (c == '"') quoted = false;
            else add(c);
            continue;
        }
        any = true;
        if (c == '"') quoted = true;
        else if (c == ',') endCell();
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        else if (c == '\n' || c == '\r') endRow();
        else add(c);
    }
    if (any || !cell.empty() || !row.empty()) endRow();
    budget.piece(text.size(), text.size());
    tidy(out);
    return out;
}

SheetData readCsv(const std::string& path, const ReadWatch& watch) {
    fileSize(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SheetError("파일을 열 수 없습니다: " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseCsv(std::move(bytes), path, watch);
}

SheetData readSheet(const std::string& path, const ReadWatch& watch) {
    const std::string name = lower(path);
    if (endsWith(name, ".xlsx")) return readXlsx(path, watch);
    if (endsWith(name, ".xls")) return readXls(path, watch);
    if (endsWith(name, ".csv") || endsWith(name, ".txt")) return readCsv(path, watch);
    throw SheetError("읽을 수 없는 파일 형식입니다 (xlsx, xls, csv): " + path);
}

}  // namespace qd::sheet
