#include "dbftool.h"

#include "dbfexport.h"

#include "store/codec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <ostream>
#include <set>
#include <unistd.h>

namespace qd::dbftool {

using store::Access;
using store::EngineError;
using store::Field;
using store::IndexState;
using store::Table;

namespace {

std::string trimBlanks(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool validFieldName(std::string_view n) {
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (n.empty() || n.size() > 10 || !alpha(n[0])) return false;
    for (char c : n)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

// [+-]digits[.digits] or [+-].digits
bool plainDecimal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int before = 0, after = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++before;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++after;
    }
    return i == s.size() && before + after > 0;
}

// Engine messages may hold a carriage return between their lines.
std::string messageText(std::string m) {
    for (char& c : m)
        if (c == '\r') c = '\n';
    return m;
}

// The table under a temporary name, with no index file beside it or with a
// copy of it: the records can be read and checked while the index file is
// unusable, and whatever an opening would mend in the index is mended in
// the copy, never in the file. Symbolic links for the table and its memo
// file, so nothing big is copied and the file locks are the real file's.
class TableView {
public:
    TableView() = default;
    TableView(const TableView&) = delete;
    TableView& operator=(const TableView&) = delete;
    ~TableView() { clear(); }

    std::string make(const std::string& dbfPath, bool withIndexCopy) {
        namespace fs = std::filesystem;
        clear();
        fs::path src = fs::absolute(dbfPath);
        std::string tmpl = (fs::temp_directory_path() / "quickdesk-dbf-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw EngineError("Cannot make a temporary folder to read " + dbfPath);
        dir_ = tmpl;
        realDir_ = src.parent_path().string();
        std::string alias = link(src);
        for (const char* ext : {"DBT", "dbt", "FPT", "fpt"}) {
            fs::path memo = src;
            memo.replace_extension(ext);
            std::error_code ec;
            if (fs::exists(memo, ec)) link(memo);
        }
        if (withIndexCopy) {
            for (const char* ext : {"NSX", "nsx"}) {
                fs::path index = src;
                index.replace_extension(ext);
                std::error_code ec;
                if (!fs::exists(index, ec)) continue;
                fs::path copy = fs::path(alias).replace_extension("NSX");
                if (!fs::copy_file(index, copy, ec))
                    throw EngineError("Cannot copy " + index.string() + " to read it: " + ec.message());
                files_.push_back(copy.string());
                indexCopy_ = copy.string();
                indexFile_ = index.string();
                break;
            }
        }
        return alias;
    }
    // A message about the view's files, naming the real ones.
    std::string realNames(std::string m) const {
        if (dir_.empty()) return m;
        const std::string from = dir_ + "/", to = realDir_ + "/";
        for (std::size_t at = 0; (at = m.find(from, at)) != std::string::npos; at += to.size()) m.replace(at, from.size(), to);
        return m;
    }
    // The copy of the index file differs from the file: what read it found
    // it out of date or damaged and mended the copy.
    bool indexMended() const { return !indexCopy_.empty() && readFile(indexCopy_) != readFile(indexFile_); }

private:
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void clear() {
        for (const auto& l : files_) ::unlink(l.c_str());
        if (!dir_.empty()) ::rmdir(dir_.c_str());
        files_.clear();
        dir_.clear();
        indexCopy_.clear();
        indexFile_.clear();
    }
    std::string link(const std::filesystem::path& target) {
        std::string l = dir_ + "/" + target.filename().string();
        if (::symlink(target.c_str(), l.c_str()) != 0) throw EngineError("Cannot read " + target.string());
        files_.push_back(l);
        return l;
    }

    std::string dir_, realDir_, indexCopy_, indexFile_;
    std::vector<std::string> files_;
};

// Opens for reading. When the table opens but its index file does not, the
// table is opened without the index and the reason is returned. With
// `unchanged`, the table is read through a view whose index is a copy, so
// the files are left exactly as they are.
std::string openForReading(Table& t, const std::string& path, TableView& view, bool unchanged = false) {
    std::string why;
    try {
        t.open(unchanged ? view.make(path, true) : path, Access::Shared);
        return {};
    } catch (const EngineError& e) {
        why = view.realNames(messageText(e.what()));
        if (Table::indexState(path) == IndexState::Missing) throw EngineError(why);
    }
    try {
        t.open(view.make(path, false), Access::Shared);
    } catch (const EngineError&) {
        throw EngineError(why);
    }
    return why;
}

// What the table file's header says about its fields, against its record
// length: the engine reads a table whose fields fall short of its records,
// other readers do not.
std::vector<std::string> layoutProblems(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char h[32];
    if (!in.read(h, 32)) return {"the file is shorter than a table header"};
    const auto u16 = [](const char* b) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8);
    };
    const unsigned headerLen = u16(h + 8), recLen = u16(h + 10);
    const bool foxPro = h[0] == 0x30 || h[0] == 0x31 || h[0] == 0x32;
    std::vector<std::string> problems;
    unsigned sum = 1;  // the deleted flag
    for (unsigned at = 32; at + 32 <= headerLen; at += 32) {
        char f[32];
        if (!in.read(f, 1) || f[0] == '\x0D' || !in.read(f + 1, 31)) break;
        const std::string name(f, strnlen(f, 11));
        const char type = f[11];
        unsigned width = static_cast<unsigned char>(f[16]);
        if (type == 'C' && !foxPro) width += static_cast<unsigned>(static_cast<unsigned char>(f[17])) * 256;
        if (width == 0) problems.push_back("field " + codec::fromCp949(name) + " (" + type + ") has width 0");
        sum += width;
    }
    if (sum != recLen)
        problems.push_back("the field widths add up to " + std::to_string(sum) +
                           " bytes a record, but the header says " + std::to_string(recLen) +
                           " (other programs cannot read the records)");
    return problems;
}

std::string reindexHint(const std::string& path) { return "Rebuild it with: quickdesk-dbf reindex " + path; }

std::string joinNames(const std::vector<store::TagSpec>& tags) {
    std::string s;
    for (const auto& t : tags) s += (s.empty() ? "" : ", ") + t.name;
    return s;
}

// ---------------------------------------------------------------- commands

int cmdInfo(const Invocation& inv, std::ostream& out) {
    Table t;
    TableView view;
    std::string indexProblem = openForReading(t, inv.table, view);
    int n = t.recCount();
    int deleted = 0;
    for (int r = 1; r <= n; ++r) {
        t.go(r);
        if (t.eof()) break;
        if (t.deleted()) ++deleted;
    }
    out << "table     " << inv.table << "\n";
    out << "codepage  " << (t.codePage() ? std::to_string(t.codePage()) : std::string("none stated (read as 949)")) << "\n";
    out << "records   " << n << " (" << deleted << " deleted)\n";
    out << "fields    " << t.fields().size() << "\n";
    for (const auto& f : t.fields())
        out << "  " << codec::padRight(codec::fromCp949(f.name), 10) << " " << f.type << " " << std::setw(3) << f.width
            << " " << std::setw(2) << f.decimals << "\n";
    if (!indexProblem.empty()) {
        out << "tags      unknown: " << indexProblem << "\n" << "          " << reindexHint(inv.table) << "\n";
    } else if (Table::indexState(inv.table) == IndexState::Missing) {
        out << "tags      0 (no index file)\n";
    } else {
        auto tags = t.tags();
        out << "tags      " << tags.size() << "\n";
        for (const auto& tag : tags)
            out << "  " << codec::padRight(tag.name, 16) << " " << tag.key << (tag.descending ? "  descending" : "")
                << (tag.unique ? "  unique" : "") << "\n";
    }
    return 0;
}

// The records a filter lets through, in the order asked for. Each '?' of the
// expression takes one --param value as data, never as expression text.
void applyFilter(Table& t, const Invocation& inv) {
    try {
        t.setFilter(inv.filter, inv.params);
    } catch (const EngineError& e) {
        const std::string m = e.what();
        if (m.rfind("Invalid expression", 0) == 0) throw UsageError("--filter: " + m);
        throw;
    }
}

int dumpFiltered(Table& t, const Invocation& inv, std::ostream& out) {
    t.setShowDeleted(inv.deleted);
    applyFilter(t, inv);
    for (t.goTop(); !t.eof(); t.skip()) out << recordJson(t) << "\n";
    return 0;
}

int cmdDump(const Invocation& inv, std::ostream& out, std::ostream& err) {
    Table t;
    TableView view;
    std::string indexProblem = openForReading(t, inv.table, view);
    if (!inv.order.empty()) {
        if (!indexProblem.empty()) throw EngineError(indexProblem + "\n" + reindexHint(inv.table));
        t.setOrder(inv.order);
        if (inv.filtered) return dumpFiltered(t, inv, out);
        for (t.goTop(); !t.eof(); t.skip()) out << recordJson(t) << "\n";
        return 0;
    }
    if (!indexProblem.empty()) err << "quickdesk-dbf: note: the index is not used: " << indexProblem << "\n";
    if (inv.filtered) {
        t.setOrder(0);
        return dumpFiltered(t, inv, out);
    }
    int n = t.recCount();
    for (int r = 1; r <= n; ++r) {
        t.go(r);
        if (t.eof()) break;
        if (t.deleted() && !inv.deleted) continue;
        out << recordJson(t) << "\n";
    }
    return 0;
}

// The table in a tag's order (record order without --order), through the
// filter, to an .xlsx sheet.
int cmdExport(const Invocation& inv, std::ostream& out, std::ostream& err) {
    Table t;
    TableView view;
    std::string indexProblem = openForReading(t, inv.table, view);
    if (!inv.order.empty()) {
        if (!indexProblem.empty()) throw EngineError(indexProblem + "\n" + reindexHint(inv.table));
        t.setOrder(inv.order);
    } else {
        if (!indexProblem.empty()) err << "quickdesk-dbf: note: the index is not used: " << indexProblem << "\n";
        t.setOrder(0);
    }
    if (inv.filtered) applyFilter(t, inv);
    return exportTable(t, ExportRequest{inv.args[0], inv.fields}, out, err);
}

int cmdCreate(const Invocation& inv, std::ostream& out) {
    std::vector<Field> fields;
    std::set<std::string> names;
    for (const auto& a : inv.args) {
        Field f = parseFieldSpec(a);
        if (!names.insert(codec::upperAscii(f.name)).second) throw UsageError("field " + f.name + " is named twice");
        fields.push_back(f);
    }
    Table::create(inv.table, fields);
    out << "created " << inv.table << " with " << fields.size() << " fields\n";
    return 0;
}

int cmdIndex(const Invocation& inv, std::ostream& out, std::ostream& err) {
    IndexState before = Table::indexState(inv.table);
    Table t;
    t.open(inv.table, Access::Exclusive);
    if (before != IndexState::Missing && Table::indexState(inv.table) == IndexState::Missing)
        err << "quickdesk-dbf: the index file was damaged or written by another program and has been removed; "
               "any other tags it held must be created again\n";
    store::TagSpec spec{inv.args[0], inv.args[1], inv.descending, inv.unique};
    bool existed = t.tagArea(spec.name) != 0;
    t.createTag(spec);
    out << "tag " << codec::upperAscii(spec.name) << (existed ? " replaced" : " added") << "; tags now: " << joinNames(t.tags())
        << "\n";
    return 0;
}

int cmdAppend(const Invocation& inv, std::ostream& out, std::ostream& err) {
    Table t;
    t.open(inv.table, Access::Shared);
    // Everything is checked before the record is added: a bad argument adds nothing.
    std::vector<std::pair<std::string, std::string>> values;
    std::set<int> seen;
    std::vector<std::string> problems;
    for (const auto& a : inv.args) {
        auto [name, value] = parseAssignment(a);
        int i = t.fieldIndex(name);
        if (i < 0) {
            problems.push_back("no field " + name + " in " + inv.table);
            continue;
        }
        if (!seen.insert(i).second) {
            problems.push_back("field " + name + " is given twice");
            continue;
        }
        std::string why = valueProblem(t.fields()[static_cast<std::size_t>(i)], value);
        if (!why.empty()) problems.push_back(why);
        values.emplace_back(name, value);
    }
    if (!problems.empty()) {
        for (const auto& p : problems) err << "quickdesk-dbf: " << p << "\n";
        err << "quickdesk-dbf: nothing was added\n";
        return 1;
    }
    t.appendBlank();
    try {
        for (const auto& [name, value] : values) t.replace(name, value);
        t.commit();
    } catch (const std::exception& e) {
        // The new record lives only in this process until it is written;
        // leaving without closing the table keeps a half-filled record off the disk.
        err << "quickdesk-dbf: " << messageText(e.what()) << "\nquickdesk-dbf: nothing was added\n";
        err.flush();
        out.flush();
        std::_Exit(1);
    }
    t.unlock(t.recNo());
    out << recordJson(t) << "\n";
    return 0;
}

int cmdSeek(const Invocation& inv, std::ostream& out, std::ostream& err) {
    Table t;
    t.open(inv.table, Access::Shared);
    t.setOrder(inv.args[0]);
    if (!t.seek(inv.args[1])) {
        err << "quickdesk-dbf: not found: " << inv.args[1] << " (tag " << codec::upperAscii(inv.args[0]) << ")\n";
        return 1;
    }
    out << recordJson(t) << "\n";
    return 0;
}

// Reports and changes nothing: the index is read through a copy (an
// opening mends an index that is out of date; here that is a finding).
int cmdCheck(const Invocation& inv, std::ostream& out) {
    Table t;
    TableView view;
    std::vector<std::string> problems = layoutProblems(inv.table);
    std::string indexProblem = openForReading(t, inv.table, view, true);
    if (!indexProblem.empty()) problems.push_back("index: " + indexProblem + "\n" + reindexHint(inv.table));
    for (auto& p : t.verify()) {
        std::string line = view.realNames(messageText(p));
        if (std::find(problems.begin(), problems.end(), line) == problems.end()) problems.push_back(std::move(line));
    }
    t.close();
    if (view.indexMended())
        problems.push_back("index: the index file does not cover every record written (out of date or cut short); "
                           "programs that open the table rebuild it\n" +
                           reindexHint(inv.table));
    if (problems.empty()) {
        out << "ok\n";
        return 0;
    }
    for (const auto& p : problems) out << inv.table << ": " << p << "\n";
    return 1;
}

int cmdReindex(const Invocation& inv, std::ostream& out, std::ostream& err) {
    IndexState state = Table::indexState(inv.table);
    Table t;
    t.open(inv.table, Access::Exclusive);
    if (state == IndexState::Missing) {
        out << "no index file beside " << inv.table << "; nothing to rebuild\n";
        return 0;
    }
    // The engine drops an index file it cannot use when it gets the table to
    // itself; whatever the reason, the tags that file held are gone.
    if (Table::indexState(inv.table) == IndexState::Missing) {
        err << "quickdesk-dbf: the index file of " << inv.table
            << " could not be used (damaged, written by another program, or not matching the table)"
               " and has been removed.\n"
               "Its tag definitions are lost: create the tags again with\n"
               "  quickdesk-dbf index "
            << inv.table << " TAG \"KEY EXPRESSION\"\n";
        return 1;
    }
    t.reindex();
    auto tags = t.tags();
    out << "rebuilt " << tags.size() << " tags" << (tags.empty() ? "" : ": " + joinNames(tags)) << "\n";
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- pure parts

Invocation parseArgs(const std::vector<std::string>& args) {
    Invocation inv;
    std::vector<std::string> pos;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && (a == "--help" || a == "-h")) return Invocation{};
        if (!optionsEnded && a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::size_t eq = a.find('=');
            std::string name = a.substr(0, eq);
            if (name == "--order") {
                if (eq != std::string::npos) inv.order = a.substr(eq + 1);
                else if (i + 1 < args.size()) inv.order = args[++i];
                if (inv.order.empty()) throw UsageError("--order needs a tag name");
                continue;
            }
            if (name == "--fields") {
                std::string value;
                if (eq != std::string::npos) value = a.substr(eq + 1);
                else if (i + 1 < args.size()) value = args[++i];
                else throw UsageError("--fields needs a list of field names");
                try {
                    inv.fields = splitFieldList(value);
                } catch (const std::invalid_argument& e) {
                    throw UsageError(e.what());
                }
                inv.hasFields = true;
                continue;
            }
            if (name == "--filter" || name == "--param") {
                // The value is taken as it is, even when it begins with "--".
                std::string value;
                if (eq != std::string::npos) value = a.substr(eq + 1);
                else if (i + 1 < args.size()) value = args[++i];
                else throw UsageError(name + " needs a value");
                if (name == "--param") {
                    inv.params.push_back(value);
                    continue;
                }
                if (inv.filtered) throw UsageError("--filter is given twice");
                if (value.find_first_not_of(' ') == std::string::npos) throw UsageError("--filter needs an expression");
                inv.filtered = true;
                inv.filter = value;
                continue;
            }
            if (eq != std::string::npos && (name == "--deleted" || name == "--descending" || name == "--unique"))
                throw UsageError(name + " takes no value");
            if (name == "--deleted") inv.deleted = true;
            else if (name == "--descending") inv.descending = true;
            else if (name == "--unique") inv.unique = true;
            else throw UsageError("unknown option " + a);
            continue;
        }
        pos.push_back(a);
    }
    if (pos.empty()) throw UsageError("no command given");
    if (pos[0] == "help") return Invocation{};
    const std::string& c = pos[0];
    struct Shape {
        const char* name;
        std::size_t minArgs, maxArgs;
    };
    static const Shape shapes[] = {{"info", 0, 0},   {"dump", 0, 0},   {"export", 1, 1}, {"create", 1, 9999}, {"index", 2, 2},
                                   {"append", 1, 9999}, {"seek", 2, 2}, {"check", 0, 0},     {"reindex", 0, 0}};
    const Shape* shape = nullptr;
    for (const auto& s : shapes)
        if (c == s.name) shape = &s;
    if (!shape) throw UsageError("unknown command " + c);
    if (pos.size() < 2 || pos[1].empty()) throw UsageError(c + ": no table given");
    inv.command = c;
    inv.table = pos[1];
    inv.args.assign(pos.begin() + 2, pos.end());
    if (inv.args.size() < shape->minArgs || inv.args.size() > shape->maxArgs) {
        if (c == "create") throw UsageError("create: give at least one field, e.g. NAME:C:20");
        if (c == "append") throw UsageError("append: give at least one FIELD=VALUE");
        if (c == "index") throw UsageError("index: give a tag name and a key expression");
        if (c == "seek") throw UsageError("seek: give a tag name and a key");
        if (c == "export" && inv.args.empty()) throw UsageError("export: give the .xlsx file to write");
        throw UsageError(c + ": unexpected argument " + inv.args[shape->maxArgs]);
    }
    const bool listing = c == "dump" || c == "export";
    if (inv.deleted && c != "dump") throw UsageError("--deleted applies to dump only");
    if (!inv.order.empty() && !listing) throw UsageError("--order applies to dump and export only");
    if ((inv.filtered || !inv.params.empty()) && !listing)
        throw UsageError(std::string(inv.filtered ? "--filter" : "--param") + " applies to dump and export only");
    if (inv.hasFields && c != "export") throw UsageError("--fields applies to export only");
    if (!inv.params.empty() && !inv.filtered) throw UsageError("--param needs a --filter with '?' in it");
    if ((inv.descending || inv.unique) && c != "index")
        throw UsageError(std::string(inv.descending ? "--descending" : "--unique") + " applies to index only");
    if (!inv.order.empty() && inv.deleted && !inv.filtered)
        throw UsageError("--deleted lists records in record order; it cannot be used with --order");
    if (c == "append")
        for (const auto& a : inv.args) parseAssignment(a);
    return inv;
}

Field parseFieldSpec(std::string_view spec) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = spec.find(':', start);
        parts.emplace_back(spec.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    auto bad = [&](const std::string& why) { return UsageError("field " + std::string(spec) + ": " + why); };
    if (parts.size() < 2) throw bad("write NAME:C:WIDTH, NAME:N:WIDTH[:DECIMALS] or NAME:M");
    Field f;
    f.name = codec::upperAscii(parts[0]);
    if (!validFieldName(f.name))
        throw bad("a field name has 1 to 10 letters, digits or '_' and begins with a letter");
    if (parts[1].size() != 1) throw bad("the type is C, N or M");
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (f.type == 'M') {
        if (parts.size() != 2) throw bad("a memo field takes no width");
        f.width = 10;
        return f;
    }
    if (f.type != 'C' && f.type != 'N') throw bad("the type is C, N or M");
    std::size_t most = f.type == 'N' ? 4 : 3;
    if (parts.size() < 3 || parts.size() > most)
        throw bad(f.type == 'C' ? "write NAME:C:WIDTH" : "write NAME:N:WIDTH or NAME:N:WIDTH:DECIMALS");
    if (!allDigits(parts[2])) throw bad("the width is a number");
    f.width = std::atoi(parts[2].c_str());
    if (parts.size() == 4) {
        if (!allDigits(parts[3])) throw bad("the decimals are a number");
        f.decimals = std::atoi(parts[3].c_str());
    }
    if (f.type == 'C' && (f.width < 1 || f.width > 254)) throw bad("a C field is 1 to 254 wide");
    if (f.type == 'N') {
        if (f.width < 1 || f.width > 20) throw bad("an N field is 1 to 20 wide");
        if (f.decimals > 0 && f.decimals > f.width - 2) throw bad("an N field needs room for its decimals, the point and a digit");
    }
    return f;
}

std::pair<std::string, std::string> parseAssignment(std::string_view arg) {
    std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos || eq == 0)
        throw UsageError("append: " + std::string(arg) + " is not FIELD=VALUE");
    return {std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1))};
}

std::string valueProblem(const Field& field, std::string_view utf8) {
    std::string name = codec::fromCp949(field.name);
    auto bytes = codec::tryToCp949(utf8);
    if (!bytes) {
        std::string c = codec::firstUnencodable(utf8);
        return "field " + name + ": the table cannot store the character '" + (c.empty() ? "?" : c) + "'";
    }
    if (field.type == 'M') return {};
    if (field.type == 'N' || field.type == 'F') {
        std::string t = trimBlanks(*bytes);
        if (t.empty()) return {};
        if (!plainDecimal(t)) return "field " + name + ": " + std::string(utf8) + " is not a number";
        // Written as the table writes numbers: rounded to the field's decimals.
        char buf[400];
        double v = std::strtod(t.c_str(), nullptr);
        if (!std::isfinite(v)) return "field " + name + ": " + t + " is too large";
        std::snprintf(buf, sizeof buf, "%.*f", field.decimals, v);
        std::string s = buf;
        if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
        if (s.size() > static_cast<std::size_t>(field.width))
            return "field " + name + ": " + t + " does not fit (N " + std::to_string(field.width) + "," +
                   std::to_string(field.decimals) + ")";
        return {};
    }
    if (bytes->size() > static_cast<std::size_t>(field.width))
        return "field " + name + ": the text is " + std::to_string(bytes->size()) + " columns wide; the field holds " +
               std::to_string(field.width);
    return {};
}

std::string jsonEscape(std::string_view utf8) {
    std::string s;
    s.reserve(utf8.size());
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"') s += "\\\"";
        else if (c == '\\') s += "\\\\";
        else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            s += buf;
        } else {
            s += ch;
        }
    }
    return s;
}

std::string recordJson(const Table& t) {
    std::string s = "{\"_recno\":" + std::to_string(t.recNo()) + ",\"_deleted\":" + (t.deleted() ? "true" : "false");
    for (const auto& f : t.fields()) {
        std::string v;
        if (f.type == 'M') v = t.getMemo(f.name);
        else if (f.type == 'N' || f.type == 'F') v = trimBlanks(t.getTrimmed(f.name));
        else v = t.getTrimmed(f.name);
        s += ",\"" + jsonEscape(codec::fromCp949(f.name)) + "\":\"" + jsonEscape(v) + "\"";
    }
    s += "}";
    return s;
}

const char* usageText() {
    return R"(Usage: quickdesk-dbf COMMAND TABLE.DBF [ARGUMENTS]

  info    TABLE.DBF                          fields, record counts, code page, index tags
  dump    TABLE.DBF [--order TAG] [--deleted] [--filter "EXPR" [--param VALUE ...]]
                                             every record (or those EXPR lets through)
                                             as one JSON object per line
  export  TABLE.DBF FILE.xlsx [--fields A,B,...] [--order TAG] [--filter "EXPR" [--param VALUE ...]]
                                             the records (in TAG's order, those EXPR lets
                                             through) to a spreadsheet: a title row of
                                             field names, then one row per record, every
                                             cell as text
  create  TABLE.DBF NAME:C:10 NAME:N:12:2 NAME:M ...
                                             a new, empty table (fails when it exists)
  index   TABLE.DBF TAG "KEY" [--descending] [--unique]
                                             adds the tag, or replaces the tag of that name
                                             (needs the table to itself)
  append  TABLE.DBF FIELD=VALUE ...          adds one record; nothing is added when a
                                             field is unknown or a value does not fit
  seek    TABLE.DBF TAG KEY                  the first record whose key starts with KEY
  check   TABLE.DBF                          header, records, memo file and index
  reindex TABLE.DBF                          rebuilds the index file from the table
                                             (needs the table to itself)

Fields: C text 1-254 columns wide (a Hangul syllable takes 2), N numbers up to
20 wide with decimals, M memo text. A KEY is a field, or C fields joined with
'+' (NAME+CODE); UPPER(FIELD) and SUBSTR(FIELD,FROM,LENGTH) may be used.

Text is UTF-8 on the command line and in the output; the files hold CP949.

dump prints "_recno", "_deleted", then every field in table order, all as
JSON strings: text without trailing blanks, numbers as the digits stored
(e.g. "1250.50", "" when blank), memo fields as their whole text. Deleted
records are left out unless --deleted is given (record order only, or with
--filter in any order).

--filter takes an expression of the engine: fields, "text" literals, = (the
length of the right side), ==, <>, <, >, <=, >=, $ (left text occurs in the
right; matches start on a whole character), +, SUBSTR, UPPER, TRIM, ALLTRIM,
LEFT, VAL, DELETED(), .AND., .OR., .NOT. / !, parentheses. Memo fields are
compared by their text. Each ? is one --param value, in order, taken as data:
  dump C.DBF --filter '? $ NAME .and. ? $ ADDR' --param 김 --param 서울
An expression that cannot be read, or a ? without its --param, is a wrong
command line (status 2).

export writes FILE.xlsx beside itself and renames it when complete, so an
older file of that name stays as it was when the export fails. A sheet holds
1,048,575 records; beyond that the file keeps the first ones and the status
is 1.

Exit status: 0 done; 1 failed, not found, or damaged (check, and reindex when
the index file was unreadable and its tags are lost); 2 wrong command line.
)";
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Invocation inv;
    try {
        inv = parseArgs(args);
        if (inv.command.empty()) {
            out << usageText();
            return 0;
        }
        const std::string& c = inv.command;
        if (c == "info") return cmdInfo(inv, out);
        if (c == "dump") return cmdDump(inv, out, err);
        if (c == "export") return cmdExport(inv, out, err);
        if (c == "create") return cmdCreate(inv, out);
        if (c == "index") return cmdIndex(inv, out, err);
        if (c == "append") return cmdAppend(inv, out, err);
        if (c == "seek") return cmdSeek(inv, out, err);
        if (c == "check") return cmdCheck(inv, out);
        return cmdReindex(inv, out, err);
    } catch (const UsageError& e) {
        err << "quickdesk-dbf: " << e.what() << "\n\n" << usageText();
        return 2;
    } catch (const std::exception& e) {
        err << "quickdesk-dbf: " << messageText(e.what()) << "\n";
        if (!inv.table.empty() && Table::indexState(inv.table) == IndexState::Foreign && inv.command != "reindex" &&
            inv.command != "index")
            err << "quickdesk-dbf: " << reindexHint(inv.table) << "\n";
        return 1;
    }
}

}  // namespace qd::dbftool
