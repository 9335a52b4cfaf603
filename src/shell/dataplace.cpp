/*
 * Checks and records this PC's data folder. useDataFolder accepts an existing folder only when
 * every installed data table in the catalog has its file there. makeDataFolder creates and
 * initialises a folder only when it has no tables yet. Both turn the given text into an absolute
 * path and, on success, write it as ServerName to SLUSER.INI in the program folder's LOG folder.
 * dataPlaceText turns each outcome into the operator's message, with lines separated by "\r".
 */
#include "shell/dataplace.h"

#include "shell/startup.h"

#include "store/catalog.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/text.h"

#include <exception>
#include <filesystem>

namespace qd::shell {

// Only catalog entries that are installed, live in the data folder and name a file are checked.
// When the folder does not exist, every one of them counts as missing.
std::vector<std::string> missingDataTables(const std::string& dir) {
    std::vector<std::string> missing;
    const bool exists = folderExists(dir);
    for (const TableDef& def : tableCatalog()) {
        if (!def.installed || def.home != Home::Data || def.file.empty()) continue;
        if (!exists || !fileExists(tablePath(def, withSlash(dir)))) missing.push_back(def.file);
    }
    return missing;
}

namespace {

// ServerName of this PC's SLUSER.INI; other keys of the file stay.
void setServerName(const std::string& programFolder, const std::string& folder) {
    const std::string log = ensureFolder(programFolder, "LOG");
    ini::writeValue(findPath(log, "SLUSER.INI"), "SERVER", "ServerName", folder);
}

std::string absoluteFolder(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(dir), ec);
    // If the path cannot be made absolute, the given text is kept. Otherwise "." and ".." are
    // resolved, so "D:/qd/../data" becomes "D:/data". withSlash is applied in both cases.
    return withSlash(ec ? dir : p.lexically_normal().string());
}

// The folder as an absolute path; false (outcome Blank) when none was given.
bool takeFolder(const std::string& dir, DataPlaceResult& r) {
    // Text made only of spaces counts as blank.
    if (trim(dir).empty()) {
        r.outcome = DataPlaceOutcome::Blank;
        return false;
    }
    r.folder = absoluteFolder(trim(dir));
    return true;
}

}  // namespace

DataPlaceResult useDataFolder(const std::string& programFolder, const std::string& dir) {
    DataPlaceResult r;
    if (!takeFolder(dir, r)) return r;
    // The folder's existence is checked first, so a mistyped path is reported as NotAFolder
    // instead of as a list of missing tables.
    if (!folderExists(r.folder)) {
        r.outcome = DataPlaceOutcome::NotAFolder;
        return r;
    }
    r.missing = missingDataTables(r.folder);
    if (!r.missing.empty()) {
        r.outcome = DataPlaceOutcome::NoTables;
        return r;
    }
    // ServerName is written only after every table is found, so a rejected folder never changes
    // SLUSER.INI.
    try {
        setServerName(programFolder, r.folder);
        r.outcome = DataPlaceOutcome::Done;
    } catch (const std::exception& e) {
        r.outcome = DataPlaceOutcome::Failed;
        r.message = e.what();
    }
    return r;
}

DataPlaceResult makeDataFolder(const std::string& programFolder, const std::string& dir) {
    DataPlaceResult r;
    if (!takeFolder(dir, r)) return r;
    // initDataFolder runs only where dataFolderHasTables finds no tables.
    if (MainTables::dataFolderHasTables(r.folder)) {
        r.outcome = DataPlaceOutcome::HasTables;
        return r;
    }
    try {
        // A failure to create the folder throws, and like a failing initialisation or INI write it
        // ends as Failed with its text.
        std::filesystem::create_directories(r.folder);
        initDataFolder(r.folder);
        setServerName(programFolder, r.folder);
        r.outcome = DataPlaceOutcome::Done;
    } catch (const std::exception& e) {
        r.outcome = DataPlaceOutcome::Failed;
        r.message = e.what();
    }
    return r;
}

std::string dataPlaceText(const DataPlaceResult& r) {
    switch (r.outcome) {
    case DataPlaceOutcome::Done: return "";
    case DataPlaceOutcome::Blank: return "자료 폴더를 지정하십시오.";
    case DataPlaceOutcome::NotAFolder: return "폴더가 없습니다.\r" + r.folder;
    case DataPlaceOutcome::NoTables: {
        std::string list;
        // At most six names are listed. Example: eight missing tables show the first six, followed
        // by " …".
        for (std::size_t i = 0; i < r.missing.size() && i < 6; ++i) list += (i ? ", " : "") + r.missing[i];
        if (r.missing.size() > 6) list += " …";
        return "이 폴더에는 자료 테이블이 없습니다.\r" + r.folder + "\r없는 테이블: " + list +
               "\r\r새 자료 폴더를 만들려면 [새 자료 폴더 만들기]를 고르십시오.";
    }
    case DataPlaceOutcome::HasTables:
        return "이 폴더에는 이미 자료 테이블이 있습니다.\r" + r.folder +
               "\r\r이 폴더를 쓰려면 [있는 자료 폴더 사용]을 고르십시오.";
    case DataPlaceOutcome::Failed: return "자료 폴더를 설정하지 못했습니다.\r" + r.message;
    }
    // Reached only for a value outside the listed outcomes.
    return "";
}

}  // namespace qd::shell
