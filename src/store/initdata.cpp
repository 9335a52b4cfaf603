#include "store/initdata.h"

#include "store/catalog.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/table.h"

#include <dirent.h>
#include <filesystem>
#include <stdexcept>

namespace qd {
namespace {

const char* const kSubFolders[] = {"DATA", "GOON", "MEMO", "IMAGE", "sys", "TIME", "LOG"};

bool isTableName(const std::string& n) {
    if (n.size() < 4) return false;
    std::string ext = n.substr(n.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext == ".DBF";
}

// The first table found in dir or one of its sub-folders, or "".
std::string firstTable(const std::string& dir, int depth) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    std::vector<std::string> subs;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string path = withSlash(dir) + n;
        if (isTableName(n) && fileExists(path)) {
            found = path;
            break;
        }
        if (depth > 0 && folderExists(path)) subs.push_back(path);
    }
    ::closedir(d);
    for (std::size_t i = 0; found.empty() && i < subs.size(); ++i) found = firstTable(subs[i], depth - 1);
    return found;
}

}  // namespace

std::vector<std::string> initDataFolder(const std::string& dir) {
    if (dir.empty()) throw std::runtime_error("No data folder given.");
    const std::string root = withSlash(dir);
    if (fileExists(dir)) throw std::runtime_error(dir + " is a file, not a folder.");
    if (std::string t = firstTable(root, 1); !t.empty())
        throw std::runtime_error("The folder " + dir + " already holds tables (" + t +
                                 "); nothing was created.");
    std::vector<std::string> done;
    std::error_code ec;
    if (!folderExists(root)) {
        std::filesystem::create_directories(root, ec);
        if (ec) throw std::runtime_error("Cannot create the folder " + dir + ": " + ec.message());
        done.push_back("created folder " + root);
    }
    for (const char* sub : kSubFolders) {
        bool had = folderExists(findPath(root, sub));
        std::string path = ensureFolder(root, sub);
        if (!had) done.push_back("created folder " + path);
    }
    for (const TableDef& def : tableCatalog()) {
        // The send log is made by its opener elsewhere, but a new folder gets it at once.
        if (!def.installed && def.id != TableId::SmsLog) continue;
        const std::string path = tablePath(def, root);
        store::Table::create(path, def.fields);
        std::string line = "created " + path + " (" + std::to_string(def.fields.size()) + " fields";
        if (!def.tags.empty()) {
            store::Table t;
            t.open(path, store::Access::Exclusive, store::CommitLevel::Normal);
            t.createTags(def.tags);
            t.close();
            line += ", " + std::to_string(def.tags.size()) + (def.tags.size() == 1 ? " tag" : " tags");
        }
        done.push_back(line + ")");
    }
    return done;
}

}  // namespace qd
