// Reading the first sheet of .xlsx (libzip and expat), .xls (libfreexl) and
// .csv files.
#include "export/sheet.h"

#include "store/codec.h"

#include <expat.h>
#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Trailing empty cells off every row.
void tidy(SheetData& sheet) {
    for (Row& r : sheet.rows)
        while (!r.empty() && !r.back().number && r.back().text.empty()) r.pop_back();
}

void put(SheetData& sheet, std::size_t row, std::size_t col, Cell cell) {
    if (sheet.rows.size() <= row) sheet.rows.resize(row + 1);
    Row& r = sheet.rows[row];
    if (r.size() <= col) r.resize(col + 1);
    r[col] = std::move(cell);
}

Cell numberCell(double v) { return Cell{numberText(v), true, v}; }

// ---- .xlsx ----

class Zip {
public:
    explicit Zip(const std::string& path) {
        int err = 0;
        z_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!z_) throw SheetError("엑셀(xlsx) 파일을 열 수 없습니다: " + path);
    }
    ~Zip() {
        if (z_) zip_discard(z_);
    }
    bool has(const std::string& name) const { return zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE) >= 0; }
    std::string read(const std::string& name) const {
        zip_int64_t index = zip_name_locate(z_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0) throw SheetError("엑셀(xlsx) 파일에 " + name + " 이(가) 없습니다");
        zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(index), 0);
        if (!f) throw SheetError("엑셀(xlsx) 파일의 " + name + " 을(를) 읽을 수 없습니다");
        std::string out;
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
        if (n < 0) throw SheetError("엑셀(xlsx) 파일의 " + name + " 이(가) 손상되었습니다");
        return out;
    }

private:
    zip_t* z_ = nullptr;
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

// Runs expat over a text with a handler object.
template <class H>
void parseXml(const std::string& xml, H& h, const std::string& what) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &h);
    XML_SetElementHandler(
        p, [](void* u, const char* n, const char** a) { static_cast<H*>(u)->start(local(n), a); },
        [](void* u, const char* n) { static_cast<H*>(u)->end(local(n)); });
    XML_SetCharacterDataHandler(p, [](void* u, const char* s, int len) { static_cast<H*>(u)->chars(s, len); });
    const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
    std::string why = ok ? "" : XML_ErrorString(XML_GetErrorCode(p));
    XML_ParserFree(p);
    if (!ok) throw SheetError("엑셀(xlsx) 파일의 " + what + " 이(가) 손상되었습니다 (" + why + ")");
}

struct SharedStrings {
    std::vector<std::string> list;
    bool inT = false, inPhonetic = false;
    void start(const char* n, const char**) {
        if (!std::strcmp(n, "si")) list.emplace_back();
        else if (!std::strcmp(n, "rPh")) inPhonetic = true;
        else if (!std::strcmp(n, "t") && !inPhonetic) inT = true;
    }
    void end(const char* n) {
        if (!std::strcmp(n, "t")) inT = false;
        else if (!std::strcmp(n, "rPh")) inPhonetic = false;
    }
    void chars(const char* s, int len) {
        if (inT && !list.empty()) list.back().append(s, static_cast<std::size_t>(len));
    }
};

struct FirstSheet {
    std::string rid;
    void start(const char* n, const char** a) {
        if (rid.empty() && !std::strcmp(n, "sheet"))
            if (const char* id = attr(a, "id")) rid = id;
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

// "BC12" -> column 54 (0-based); -1 when there are no letters.
long columnOf(const char* ref) {
    long col = 0;
    int letters = 0;
    for (; *ref; ++ref) {
        char c = *ref;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        col = col * 26 + (c - 'A' + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

struct SheetXml {
    SheetXml(const std::vector<std::string>& shared, SheetData& out) : shared(shared), out(out) {}
    const std::vector<std::string>& shared;
    SheetData& out;
    long row = -1, col = -1;
    std::string type, value;
    bool inValue = false, inCell = false, inPhonetic = false;

    void start(const char* n, const char** a) {
        if (!std::strcmp(n, "row")) {
            const char* r = attr(a, "r");
            row = r ? std::strtol(r, nullptr, 10) - 1 : row + 1;
            col = -1;
        } else if (!std::strcmp(n, "c")) {
            const char* r = attr(a, "r");
            long c = r ? columnOf(r) : -1;
            col = c >= 0 ? c : col + 1;
            const char* t = attr(a, "t");
            type = t ? t : "n";
            value.clear();
            inCell = true;
        } else if (inCell && !std::strcmp(n, "rPh")) {
            inPhonetic = true;
        } else if (inCell && !inPhonetic && (!std::strcmp(n, "v") || !std::strcmp(n, "t"))) {
            inValue = true;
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
            } else if (type == "inlineStr" || type == "str" || type == "e") {
                cell.text = value;
            } else if (type == "b") {
                cell.text = value == "1" ? "TRUE" : "FALSE";
            } else {
                char* endp = nullptr;
                double v = std::strtod(value.c_str(), &endp);
                cell = endp && *endp == 0 ? numberCell(v) : Cell{value, false, 0};
            }
            put(out, static_cast<std::size_t>(row), static_cast<std::size_t>(col), std::move(cell));
        }
    }
    void chars(const char* s, int len) {
        if (inValue) value.append(s, static_cast<std::size_t>(len));
    }
};

}  // namespace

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

SheetData readXlsx(const std::string& path) {
    Zip zip(path);
    SharedStrings shared;
    if (zip.has("xl/sharedStrings.xml")) parseXml(zip.read("xl/sharedStrings.xml"), shared, "sharedStrings");
    std::string sheetPath = "xl/worksheets/sheet1.xml";
    if (zip.has("xl/workbook.xml") && zip.has("xl/_rels/workbook.xml.rels")) {
        FirstSheet first;
        parseXml(zip.read("xl/workbook.xml"), first, "workbook");
        Relations rels;
        rels.rid = first.rid;
        parseXml(zip.read("xl/_rels/workbook.xml.rels"), rels, "workbook.xml.rels");
        if (!rels.target.empty()) {
            // Relative to xl/, or absolute from the package root.
            sheetPath = rels.target[0] == '/' ? rels.target.substr(1) : "xl/" + rels.target;
        }
    }
    SheetData out;
    SheetXml sheet(shared.list, out);
    parseXml(zip.read(sheetPath), sheet, sheetPath);
    tidy(out);
    return out;
}

SheetData readXls(const std::string& path) {
    const void* h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK)
        throw SheetError("엑셀(xls) 파일을 열 수 없습니다: " + path);
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{h};
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
        throw SheetError("엑셀(xls) 파일의 첫 시트를 읽을 수 없습니다: " + path);
    SheetData out;
    out.rows.resize(rows);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
            switch (v.type) {
                case FREEXL_CELL_INT: put(out, r, c, numberCell(v.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: put(out, r, c, numberCell(v.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) put(out, r, c, Cell{v.value.text_value, false, 0});
                    break;
                default: break;
            }
        }
    }
    tidy(out);
    return out;
}

namespace {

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

}  // namespace

SheetData parseCsv(const std::string& raw) {
    std::string text = raw;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    else if (!validUtf8(text)) text = codec::fromCp949(text);
    SheetData out;
    Row row;
    std::string cell;
    bool quoted = false, any = false;
    auto endCell = [&] {
        row.push_back(Cell{cell, false, 0});
        cell.clear();
    };
    auto endRow = [&] {
        endCell();
        out.rows.push_back(std::move(row));
        row.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += '"', ++i;
            else if (c == '"') quoted = false;
            else cell += c;
            continue;
        }
        any = true;
        if (c == '"') quoted = true;
        else if (c == ',') endCell();
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        else if (c == '\n' || c == '\r') endRow();
        else cell += c;
    }
    if (any || !cell.empty() || !row.empty()) endRow();
    tidy(out);
    return out;
}

SheetData readCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SheetError("파일을 열 수 없습니다: " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseCsv(bytes);
}

SheetData readSheet(const std::string& path) {
    const std::string name = lower(path);
    if (endsWith(name, ".xlsx")) return readXlsx(path);
    if (endsWith(name, ".xls")) return readXls(path);
    if (endsWith(name, ".csv") || endsWith(name, ".txt")) return readCsv(path);
    throw SheetError("읽을 수 없는 파일 형식입니다 (xlsx, xls, csv): " + path);
}

}  // namespace qd::sheet
