/*
 * Builds the postcode tables from sheet files in two stages: addFile may be called for several
 * files, then write is called once. addFile reads a sheet, picks the table kind from the columns
 * named in its title row, and checks each row. Accepted records are grouped in Rows by the table
 * file name they go to, while blank and refused rows are counted in report_. write builds each
 * grouped table with its index in a work folder named after the process id, renames it over the
 * table in folder_, and returns report_, which holds the results of every addFile call.
 */
#include "address/zip_import.h"

#include "address/lookup.h"
#include "export/sheet.h"
#include "store/catalog.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace qd::address {

using store::Table;

namespace {

// The columns a file may name, with their Korean titles.
struct Column {
    const char* field;
    std::vector<const char*> titles;
};
// Built on first call and then shared; the field names are upper case, which is the form
// fieldOfTitle compares against.
const std::vector<Column>& columnsKnown() {
    static const std::vector<Column> c = {
        {"ZIPCODE", {"우편번호"}}, {"SIDO", {"시도"}},         {"GUGUN", {"시군구", "구군"}},
        {"DONG", {"읍면동", "동"}}, {"DDD", {"지역번호"}},     {"ETC", {"검색어"}},
        {"BUNJI", {"번지"}},        {"DNAME", {"도로명"}},     {"DR", {"대량배달처"}},
        {"BNAME", {"법정동"}},      {"KBON", {"건물본번"}},    {"KBU", {"건물부번"}},
        {"KNAME", {"건물명"}},      {"RI", {"리"}},            {"LOTMAIN", {"지번본번"}},
        {"LOTSUB", {"지번부번"}},
    };
    return c;
}

// Returns the field for a title row cell, matched either by its field name or by one of its Korean
// titles; an empty result means the column is ignored.
std::string fieldOfTitle(const std::string& title) {
    const std::string t = codec::upperAscii(trim(title));
    for (const Column& c : columnsKnown()) {
        if (t == c.field) return c.field;
        for (const char* k : c.titles)
            if (t == k) return c.field;
    }
    return {};
}

// An empty text is not all digits, so a blank LOTMAIN is refused rather than read as zero.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Skips blank parts so no double spaces appear, e.g. {"종로구", "청운동", "", "12", "0"} gives "종로구 청운동
// 12 0".
std::string joinNonBlank(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

using Record = std::vector<std::pair<std::string, std::string>>;  // field, value

}  // namespace

// The records for each table file, checked and ready to write.
struct ZipImport::Rows {
    // Keyed by target file name, so several sheets of one kind merge into one entry, and one
    // region sheet can spread over several files, one per SIDO region.
    std::map<std::string, std::pair<TableId, std::vector<Record>>> tables;
};

// rows_ is owned here and deleted in the destructor; copying is deleted so it is never freed
// twice.
ZipImport::ZipImport(std::string folder) : folder_(std::move(folder)), rows_(new Rows) {}
ZipImport::~ZipImport() { delete rows_; }

void ZipImport::addFile(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    sheet::SheetData data;
    try {
        data = sheet::readSheet(path);
    } catch (const std::exception& e) {
        throw std::runtime_error(name + ": " + e.what());
    }
    if (data.rows.empty()) throw std::runtime_error(name + ": 자료가 없습니다");
    std::map<std::string, std::size_t> col;
    for (std::size_t i = 0; i < data.rows[0].size(); ++i) {
        const std::string f = fieldOfTitle(data.rows[0][i].text);
        // When two columns map to one field, the leftmost one wins.
        if (!f.empty() && !col.count(f)) col[f] = i;
    }
    // KBON wins over DNAME: a sheet with both fills the conversion tables, and the road-name
    // postcode table is chosen only when KBON is absent.
    const bool region = col.count("KBON") > 0;
    const bool road = !region && col.count("DNAME") > 0;
    std::vector<std::string> required = {"ZIPCODE", "SIDO"};
    if (region) required = {"ZIPCODE", "SIDO", "GUGUN", "DONG", "DNAME", "KBON"};
    for (const std::string& f : required)
        if (!col.count(f))
            throw std::runtime_error(name + ": 첫 줄에 " + f + " 열이 없습니다 (열 이름은 README를 보십시오)");
    // A region row needs some way to get its ETC key, either given directly or built from LOTMAIN.
    if (region && !col.count("ETC") && !col.count("LOTMAIN"))
        throw std::runtime_error(name + ": 첫 줄에 ETC 또는 LOTMAIN 열이 없습니다");

    const TableId id = region ? TableId::RoadRegion : road ? TableId::RoadPostcodes : TableId::Postcodes;
    const TableDef& def = tableDef(id);
    // r indexes data.rows, with the title at 0; refusals report r + 1, so data.rows[1] is sheet
    // row 2.
    for (std::size_t r = 1; r < data.rows.size(); ++r) {
        // A field whose column is absent reads as empty, the same as a blank cell.
        auto cell = [&](const char* f) {
            auto it = col.find(f);
            return it == col.end() ? std::string() : trim(data.text(r, it->second));
        };
        // A row whose cells all trim to nothing is counted as blank, not refused.
        bool empty = true;
        for (const auto& c : data.rows[r])
            if (!trim(c.text).empty()) empty = false;
        if (empty) {
            ++report_.blank;
            continue;
        }
        auto refuse = [&](const std::string& why) {
            report_.refused.push_back({name, static_cast<int>(r) + 1, why});
        };
        std::string missing;
        // When several required cells are blank, only the last one in required order is named in
        // the refusal.
        for (const std::string& f : required)
            if (cell(f.c_str()).empty()) missing = f;
        if (!missing.empty()) {
            refuse(missing + " 값이 비어 있습니다");
            continue;
        }
        const std::string code = cell("ZIPCODE");
        if (!isWholePostcode(code)) {
            refuse("우편번호가 맞지 않습니다: " + code);
            continue;
        }
        // Hyphens are dropped, so "135-080" becomes "135080"; region tables store this bare form.
        std::string digits;
        for (char c : code)
            if (c != '-') digits += c;
        Record rec;
        std::string file = def.file;
        if (region) {
            const std::optional<std::string> reg = regionOf(cell("SIDO"));
            if (!reg) {
                refuse("시도를 알 수 없습니다: " + cell("SIDO"));
                continue;
            }
            // The region table's file name comes from regionOf plus ".DBF", not from def.file.
            file = *reg + ".DBF";
            std::string etc = cell("ETC");
            // The key is built only when ETC is blank: GUGUN "종로구", DONG "청운동", no RI, LOTMAIN
            // "12", blank LOTSUB gives "종로구 청운동 12 0".
            if (etc.empty()) {
                if (!allDigits(cell("LOTMAIN"))) {
                    refuse("지번본번이 숫자가 아닙니다: " + cell("LOTMAIN"));
                    continue;
                }
                const std::string sub = cell("LOTSUB").empty() ? "0" : cell("LOTSUB");
                etc = joinNonBlank({cell("GUGUN"), cell("DONG"), cell("RI"), cell("LOTMAIN"), sub});
            }
            const std::string kbu = cell("KBU").empty() ? "0" : cell("KBU");
            rec = {{"ETC", etc},           {"SIDO", cell("SIDO")},   {"GUGUN", cell("GUGUN")},
                   {"DNAME", cell("DNAME")}, {"KBON", cell("KBON")}, {"KBU", kbu},
                   {"DONG", cell("DONG")},  {"KNAME", cell("KNAME")}, {"ZIPCODE", digits}};
        } else {
            // The postcode tables store postcodeShown of the digits instead of the bare form.
            const std::string stored = postcodeShown(digits);
            std::string etc = cell("ETC");
            if (road) {
                if (etc.empty())
                    etc = joinNonBlank({cell("SIDO"), cell("GUGUN"), cell("DONG"), cell("DNAME"),
                                        cell("BNAME"), cell("DR")});
                rec = {{"ZIPCODE", stored},     {"SIDO", cell("SIDO")}, {"GUGUN", cell("GUGUN")},
                       {"DONG", cell("DONG")},  {"DNAME", cell("DNAME")}, {"DR", cell("DR")},
                       {"BNAME", cell("BNAME")}, {"DDD", cell("DDD")},  {"ETC", etc}};
            } else {
                if (etc.empty())
                    etc = joinNonBlank({cell("SIDO"), cell("GUGUN"), cell("DONG"), cell("BUNJI")});
                rec = {{"ZIPCODE", stored}, {"SIDO", cell("SIDO")}, {"GUGUN", cell("GUGUN")},
                       {"DONG", cell("DONG")}, {"DDD", cell("DDD")},  {"ETC", etc}};
            }
        }
        // Nothing is cut: a value its field cannot hold refuses the row.
        std::string why;
        // Checks stop at the first bad field; encoding is tested before width, and a field missing
        // from def.fields gets no width check.
        for (const auto& [f, v] : rec) {
            const std::string bad = codec::firstUnencodable(v);
            if (!bad.empty()) {
                why = f + "에 저장할 수 없는 글자가 있습니다: " + bad;
                break;
            }
            const auto it = std::find_if(def.fields.begin(), def.fields.end(),
                                         [&](const store::Field& x) { return x.name == f; });
            if (it != def.fields.end() && codec::columns(v) > it->width) {
                why = f + "이(가) " + std::to_string(it->width) + "칸보다 깁니다: " + v;
                break;
            }
        }
        if (!why.empty()) {
            refuse(why);
            continue;
        }
        // The slot is created only for an accepted row, so a file whose rows are all refused makes
        // no table.
        auto& slot = rows_->tables[file];
        slot.first = id;
        slot.second.push_back(std::move(rec));
    }
}

ZipImportReport ZipImport::write() {
    std::filesystem::create_directories(folder_);
    // Including the pid keeps two imports into the same folder apart; a leftover folder with the
    // same name is removed first, and errors there are ignored.
    const std::string work = withSlash(folder_) + ".zipimport-" + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::create_directories(work);
    // Removes the work folder on return or on a throw, including tables not yet moved into place.
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(path, e);
        }
    } cleanup{work};

    std::vector<std::pair<std::string, std::string>> made;  // work path, file name
    for (const auto& [file, entry] : rows_->tables) {
        const TableDef& def = tableDef(entry.first);
        const std::string path = work + "/" + file;
        // Records are appended and committed before createTags, so the index is built over the
        // full table.
        Table::create(path, def.fields);
        Table t;
        t.open(path, store::Access::Exclusive, store::CommitLevel::Normal);
        for (const Record& rec : entry.second) {
            t.appendBlank();
            for (const auto& [f, v] : rec) t.replace(f, v);
        }
        t.commit();
        t.createTags(def.tags);
        t.close();
        made.push_back({path, file});
        report_.stored[file] = static_cast<int>(entry.second.size());
    }
    // Into place: the index first goes, so no reader pairs a new table with
    // an old index it would trust (a missing one is built at open).
    for (const auto& [path, file] : made) {
        // Any old index at the target is removed before the rename, and the new index is moved
        // only after the table is in place.
        const std::string target = findPath(folder_, file);
        const std::string oldIndex = indexPathOf(target);
        if (fileExists(oldIndex)) std::filesystem::remove(oldIndex);
        std::filesystem::rename(path, target);
        const std::string newIndex = indexPathOf(path);
        if (fileExists(newIndex)) std::filesystem::rename(newIndex, indexPathOf(target));
    }
    // A copy is returned; it includes the refusals and blanks counted by every earlier addFile.
    return report_;
}

}  // namespace qd::address
