#include "store/openers.h"

#include "store/folders.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace qd {
namespace {

using store::Access;
using store::EngineError;
using store::IndexState;
using store::Table;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A table whose fields differ from the catalogue would be read and written at
// the wrong places: it is refused, naming the difference, before any tag is
// built on it.
void requireLayout(Table& t, const TableDef& def) {
    const std::string difference = layoutDifference(t.fields(), def);
    if (difference.empty()) return;
    const std::string path = t.path();
    t.close();
    throw EngineError("테이블의 구조가 맞지 않아 열 수 없습니다: " + path + " (" + difference + ")");
}

// Builds the tags when the index file is missing or not ours. Two openers may
// get here at once: the one that loses the exclusive open finds the index
// built by the other, and so does one that gets the table after the winner.
void ensureIndex(const std::string& path, const TableDef& def) {
    if (def.tags.empty() || Table::indexState(path) == IndexState::Valid) return;
    Table t;
    try {
        t.open(path, Access::Exclusive, store::CommitLevel::Normal);
    } catch (const EngineError&) {
        if (Table::indexState(path) == IndexState::Valid) return;
        throw;
    }
    requireLayout(t, def);
    if (Table::indexState(path) != IndexState::Valid) t.createTags(def.tags);
    t.close();
}

bool lacksTags(const Table& table, const TableDef& def) {
    return std::any_of(def.tags.begin(), def.tags.end(), [&](const store::TagSpec& t) { return table.tagArea(t.name) == 0; });
}

void openAt(Table& table, const TableDef& def, const std::string& path, bool fullCommitAsked) {
    // The engine settings of this PC hold from the next table opened on.
    Table::setIndexCacheBytes(indexCacheBytes());
    Table::setBulkIndexCacheBytes(bulkIndexCacheBytes());
    ensureIndex(path, def);
    table.open(path, Access::Shared, commitLevel(fullCommitAsked));
    requireLayout(table, def);
    if (lacksTags(table, def)) {
        // An index made before a tag was added gets it when the table is free
        // for a moment; until then the tag's searches read the other tags.
        // One try without waiting: while other PCs have the table open, this
        // open must not stand still for the lock time-out every time.
        table.close();
        const int timeout = Table::lockTimeoutMs();
        Table::setLockTimeoutMs(0);
        try {
            Table alone;
            alone.open(path, Access::Exclusive, store::CommitLevel::Normal);
            Table::setLockTimeoutMs(timeout);
            if (lacksTags(alone, def)) alone.createTags(def.tags);
        } catch (const EngineError&) {
        }
        Table::setLockTimeoutMs(timeout);
        table.open(path, Access::Shared, commitLevel(fullCommitAsked));
    }
    table.setOrder(def.order);
}

// Opens a table that comes with the installation and is only read.
void openReadOnly(Table& table, const TableDef& def, const std::string& path) {
    if (table.isOpen()) table.close();
    openAt(table, def, path, false);
}

}  // namespace

store::CommitLevel commitLevel(bool fullCommitAsked) {
    return fullCommitAsked && fullCommit() ? store::CommitLevel::Full : store::CommitLevel::Normal;
}

std::string cleanTableName(std::string_view name) {
    std::string s(name);
    for (std::size_t i = 0; i + 4 <= s.size();) {
        if (s[i] == '.' && upper(s[i + 1]) == 'D' && upper(s[i + 2]) == 'B' && upper(s[i + 3]) == 'F')
            s.erase(i, 4);
        else
            ++i;
    }
    auto b = s.find_first_not_of(' ');
    auto e = s.find_last_not_of(' ');
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    bool bad = s.empty() || s.find("..") != std::string::npos;
    for (unsigned char c : s)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) bad = true;
    if (bad) throw EngineError("Invalid table name: \"" + std::string(name) + "\"");
    return s;
}

std::string tablePath(const TableDef& def, const std::string& folder) {
    if (def.file.empty()) throw std::logic_error("table catalogue: this table is named by its caller");
    return findPath(folder, def.folder.empty() ? def.file : def.folder + "/" + def.file);
}

std::string indexPathOf(const std::string& dbfPath) {
    auto slash = dbfPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : dbfPath.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? dbfPath : dbfPath.substr(slash + 1);
    auto dot = file.find_last_of('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    return findPath(folder, base + ".NSX");
}

void openTable(Table& table, TableId id, const std::string& dataFolder, bool fullCommitAsked) {
    const TableDef& def = tableDef(id);
    if (def.home != Home::Data || def.file.empty() || id == TableId::Postcodes)
        throw std::logic_error("table catalogue: this table has its own opener");
    if (table.isOpen()) table.close();
    openAt(table, def, tablePath(def, dataFolder), fullCommitAsked);
}

bool createDayOrderFile(const std::string& path) {
    try {
        Table::create(path, tableDef(TableId::DayOrders).fields);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

void openDayOrders(Table& table, const std::string& dataFolder, bool fullCommitAsked,
                   std::string_view baseName) {
    const std::string name = cleanTableName(baseName);
    if (table.isOpen()) table.close();
    const std::string path = findPath(dataFolder, "DATA/" + name + ".DBF");
    // Of two PCs creating the day at once one wins; the other opens its file.
    if (!fileExists(path)) Table::createIfMissing(path, tableDef(TableId::DayOrders).fields);
    openAt(table, tableDef(TableId::DayOrders), path, fullCommitAsked);
}

void openDriverTable(Table& table, const std::string& dataFolder, bool fullCommitAsked,
                     std::string_view baseName) {
    const std::string name = cleanTableName(baseName);
    if (table.isOpen()) table.close();
    const std::string path = findPath(dataFolder, "GOON/" + name + ".DBF");
    if (!fileExists(path)) {
        Table tmpl;
        tmpl.open(tablePath(tableDef(TableId::DriverTemplate), dataFolder), Access::Shared,
                  store::CommitLevel::Normal);
        tmpl.copyIfMissing(path);  // false: another PC made it first
        tmpl.close();
    }
    openAt(table, tableDef(TableId::DriverTable), path, fullCommitAsked);
}

void openDayNotes(Table& table, const std::string& dataFolder, bool fullCommitAsked, int year) {
    if (year < 1 || year > 9999) throw EngineError("Invalid year for the day notes: " + std::to_string(year));
    if (table.isOpen()) table.close();
    std::string folder;
    try {
        folder = ensureFolder(dataFolder, "TIME");
    } catch (const std::runtime_error& e) {
        throw EngineError(e.what());
    }
    char name[16];
    std::snprintf(name, sizeof name, "SL%04d.DBF", year);
    const std::string path = findPath(folder, name);
    if (!fileExists(path)) Table::createIfMissing(path, tableDef(TableId::DayNotes).fields);
    openAt(table, tableDef(TableId::DayNotes), path, fullCommitAsked);
}

void openSmsLog(Table& table, const std::string& dataFolder, bool fullCommitAsked) {
    const TableDef& def = tableDef(TableId::SmsLog);
    if (table.isOpen()) table.close();
    const std::string path = tablePath(def, dataFolder);
    if (!fileExists(path)) Table::createIfMissing(path, def.fields);
    openAt(table, def, path, fullCommitAsked);
}

void openBusinessRegs(Table& table, const std::string& dataFolder, bool fullCommitAsked,
                      bool rebuildIndex) {
    const TableDef& def = tableDef(TableId::BusinessRegs);
    if (table.isOpen()) table.close();
    const std::string path = tablePath(def, dataFolder);
    if (rebuildIndex && fileExists(path)) {
        const std::string index = indexPathOf(path);
        if (fileExists(index) && std::remove(index.c_str()) != 0 && fileExists(index))
            throw EngineError("Unable to delete the index file: " + index);
    }
    openAt(table, def, path, fullCommitAsked);
}

void openPostcodes(Table& table, const std::string& programFolder, const std::string& dataFolder) {
    const TableDef& def = tableDef(TableId::Postcodes);
    const std::string zipFolder = findPath(programFolder, "ZIPCODE");
    const bool inProgram = fileExists(findPath(zipFolder, "ZIPCODE.DBF"));
    openReadOnly(table, def, findPath(inProgram ? zipFolder : dataFolder, def.file));
}

void openRoadPostcodes(Table& table, const std::string& programFolder) {
    const TableDef& def = tableDef(TableId::RoadPostcodes);
    openReadOnly(table, def, tablePath(def, programFolder));
}

void openRoadRegion(Table& table, const std::string& programFolder, std::string_view region) {
    const auto& codes = roadRegions();
    std::string code(region);
    std::transform(code.begin(), code.end(), code.begin(), upper);
    if (std::find(codes.begin(), codes.end(), code) == codes.end())
        throw EngineError("Unknown address region: \"" + std::string(region) + "\"");
    const TableDef& def = tableDef(TableId::RoadRegion);
    openReadOnly(table, def, findPath(programFolder, def.folder + "/" + code + ".DBF"));
}

}  // namespace qd
