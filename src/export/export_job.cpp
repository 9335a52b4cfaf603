/*
 * Copies rows from a table or an in-memory row list into a spreadsheet file, with the chosen
 * columns kept per key in DBF2XLS.INI. An ExportSource gives titles, an expected count and rows
 * one at a time. ExportJob picks the columns, writes the header, and on each step() call copies
 * one row; once copying ends it polls the writer until the file is finished. keepPartial, abandon
 * and the destructor all call the source's end() just once, which lets a TableSource return to its
 * kept record.
 */
#include "export/export_job.h"

#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/table.h"
#include "store/text.h"

#include <cstdio>

namespace qd::sheet {
namespace {

// Upper limit of columns a source takes.
constexpr std::size_t kMaxColumns = 90;

// Zero-based index to an INI key: 0 gives "F01", 9 gives "F10".
std::string listKey(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "F%02d", i + 1);
    return buf;
}

// Counts characters by skipping UTF-8 continuation bytes, e.g. "09:30" counts 5.
std::size_t utf8Chars(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// Zero-based index to a column letter: 0 gives "A", 25 "Z", 26 "AA", 27 "AB", 52 "BA"; two letters
// reach up to 701, "ZZ".
std::string listCaption(int i) {
    if (i < 26) return std::string(1, static_cast<char>('A' + i));
    return std::string(1, static_cast<char>('A' + i / 26 - 1)) + static_cast<char>('A' + i % 26);
}

// Section name is the key up to its first dot, e.g. "ORDERS.DBF" gives "ORDERS"; a key without a
// dot is used whole.
std::string choiceKey(std::string_view key) { return std::string(key.substr(0, key.find('.'))); }

std::string choiceFile(const std::string& programLog) { return withSlash(programLog) + "DBF2XLS.INI"; }

// A missing entry reads as "_", which chosenColumns treats as unset.
Choice readChoice(const std::string& programLog, std::string_view key) {
    const ini::IniFile file = ini::IniFile::load(findPath(programLog, "DBF2XLS.INI"));
    const std::string section = choiceKey(key);
    Choice c;
    for (int i = 0; i < kChoiceLists; ++i) c[i] = file.value(section, listKey(i), "_");
    return c;
}

void saveChoice(const std::string& programLog, std::string_view key, const Choice& choice) {
    const std::string section = choiceKey(key);
    ini::update(findPath(programLog, "DBF2XLS.INI"), [&](ini::IniFile& f) {
        for (int i = 0; i < kChoiceLists; ++i) f.setValue(section, listKey(i), trim(choice[i]));
    });
}

// Keeps the order of the entries, takes the first title matching each, skips unmatched ones and
// allows repeats. If nothing matches, every column is exported.
std::vector<int> chosenColumns(const Choice& choice, const std::vector<std::string>& titles) {
    std::vector<int> out;
    for (const std::string& entry : choice) {
        const std::string want = trim(entry);
        if (want.empty() || want == "_") continue;
        for (std::size_t t = 0; t < titles.size(); ++t) {
            if (trim(titles[t]) == want) {
                out.push_back(static_cast<int>(t));
                break;
            }
        }
    }
    if (out.empty())
        for (std::size_t t = 0; t < titles.size(); ++t) out.push_back(static_cast<int>(t));
    return out;
}

// A leading '=' or '@' gets a space so the sheet shows the text instead of reading it as a
// formula. In SDF sources a five-character text with ':' third, such as "09:30", is quoted to stay
// text.
std::string exportCell(std::string_view text, SourceKind kind) {
    std::string t = trim(text);
    if (!t.empty() && (t[0] == '=' || t[0] == '@')) return " " + t;
    if (kind == SourceKind::Sdf && utf8Chars(t) == 5 && t[2] == ':') return "\"" + t + "\"";
    return t;
}

// ---- sources ----

TableSource::TableSource(store::Table& table, std::vector<TableColumn> columns) : table_(table) {
    // The first blank field name or the 90th column ends the list; a field the table lacks throws
    // EngineError.
    for (TableColumn& c : columns) {
        if (trim(c.field).empty() || columns_.size() == kMaxColumns) break;
        if (table_.fieldIndex(c.field) < 0)
            throw store::EngineError("필드가 없습니다: " + c.field);
        columns_.push_back(std::move(c));
    }
}

std::vector<std::string> TableSource::titles() const {
    std::vector<std::string> t;
    for (const TableColumn& c : columns_) t.push_back(c.title);
    return t;
}

long TableSource::expected() { return table_.count(); }

// Only the first begin() keeps the record, so a repeated begin() cannot overwrite the position to
// restore.
void TableSource::begin() {
    if (!begun_) keptRecord_ = table_.recNo();
    begun_ = true;
    table_.goTop();
}

bool TableSource::next(const std::vector<int>& columns, std::vector<std::string>& cells) {
    if (table_.eof()) return false;
    cells.clear();
    for (int c : columns) {
        const std::string& f = columns_[static_cast<std::size_t>(c)].field;
        // Memo fields are read with getMemo, all others as strings.
        cells.push_back(table_.fieldType(f) == 'M' ? table_.getMemo(f) : table_.getString(f));
    }
    table_.skip(1);
    return true;
}

void TableSource::end() {
    // The kept record is restored only if it still lies within the table's record count.
    if (begun_ && keptRecord_ > 0 && keptRecord_ <= table_.recCount()) table_.go(keptRecord_);
    begun_ = false;
}

// Path without folder and extension, e.g. "data/ORDERS.DBF" gives "ORDERS".
std::string TableSource::fileStem() const {
    std::string name = table_.path();
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Only the title row of an SDF source is cut to 90 columns.
RowsSource::RowsSource(SourceKind kind, std::vector<std::vector<std::string>> rows, std::string stem)
    : kind_(kind), rows_(std::move(rows)), stem_(std::move(stem)) {
    if (kind_ == SourceKind::Sdf && !rows_.empty() && rows_[0].size() > kMaxColumns)
        rows_[0].resize(kMaxColumns);
}

std::vector<std::string> RowsSource::titles() const {
    std::vector<std::string> t;
    if (!rows_.empty())
        for (const std::string& s : rows_[0]) t.push_back(trim(s));
    return t;
}

// The first row holds the titles, so it is not counted.
long RowsSource::expected() { return rows_.empty() ? 0 : static_cast<long>(rows_.size() - 1); }

bool RowsSource::next(const std::vector<int>& columns, std::vector<std::string>& cells) {
    if (at_ >= rows_.size()) return false;
    const std::vector<std::string>& row = rows_[at_++];
    cells.clear();
    // A row shorter than the chosen column gives an empty cell.
    for (int c : columns) cells.push_back(static_cast<std::size_t>(c) < row.size() ? row[c] : std::string());
    return true;
}

std::string RowsSource::fileStem() const {
    if (!stem_.empty()) return stem_;
    return kind_ == SourceKind::Adv ? "ADV" : "SDF";
}

std::string proposedFile(const std::string& programFolder, const ExportSource& source) {
    const Date d = today();
    char date[16];
    // Two digits each for year modulo 100, month and day.
    std::snprintf(date, sizeof date, "-%02d-%02d-%02d", d.year % 100, d.month, d.day);
    return withSlash(programFolder) + "DOC/NORVEX-" + source.fileStem() + date + ".xlsx";
}

// ---- the job ----

ExportJob::ExportJob(ExportSource& source, const Choice& choice, const std::string& path, long maxRows)
    : source_(source), maxRows_(maxRows) {
    // Columns are chosen before the header is written; the source starts only after the writer is
    // open.
    const std::vector<std::string> titles = source.titles();
    columns_ = chosenColumns(choice, titles);
    expected_ = source.expected();
    writer_.open(path);
    std::vector<std::string> head;
    for (int c : columns_) head.push_back(trim(titles[static_cast<std::size_t>(c)]));
    writer_.addRow(head);
    source_.begin();
}

ExportJob::~ExportJob() {
    if (!ended_) source_.end();
}

// Returns true while work remains. At maxRows_ one more next() only learns whether rows were left
// out; e.g. with maxRows_ 3, the fourth call probes and finishes. After copying, each call polls
// the writer until it reports finished.
bool ExportJob::step() {
    if (fileDone_) return false;
    if (copying_) {
        if (rows_ >= maxRows_) {
            leftOut_ = source_.next(columns_, cells_);
            keepPartial();
            return true;
        }
        if (!source_.next(columns_, cells_)) {
            keepPartial();
            return true;
        }
        for (std::string& c : cells_) c = exportCell(c, source_.kind());
        writer_.addRow(cells_);
        ++rows_;
        return true;
    }
    if (!writer_.finished(2)) return true;
    fileDone_ = true;
    return false;
}

// Guarded by copying_, so the source is ended and the finish started only once.
void ExportJob::keepPartial() {
    if (!copying_) return;
    copying_ = false;
    ended_ = true;
    source_.end();
    writer_.startFinish();
}

void ExportJob::abandon() {
    if (!ended_) source_.end();
    ended_ = true;
    copying_ = false;
    writer_.abandon();
}

long long ExportJob::done() const { return rows_; }

// During copying the larger of expected and copied rows keeps the bar from overflowing; 0
// afterwards makes it a busy bar.
long long ExportJob::total() const {
    if (!copying_) return 0;  // packing: a busy bar
    return expected_ > rows_ ? expected_ : rows_;
}

// Empty while copying; afterwards shows the copied count on both sides.
std::string ExportJob::line() const {
    if (copying_) return {};
    return std::to_string(rows_) + " / " + std::to_string(rows_);
}

std::string ExportJob::caption() const { return copying_ ? kCopyCaption : kPackCaption; }

}  // namespace qd::sheet
