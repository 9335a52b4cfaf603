#include "store/folders.h"

#include "store/text.h"

#include "store/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qd {
namespace {

bool isBlank(const std::optional<std::string>& v) {
    return !v || trimBlanks(*v).empty();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name matches name without regard to case; the
// smallest such name when several spellings exist, so every caller agrees.
std::optional<std::string> matchEntry(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (sameAsciiName(n, name) && (!best || n < *best)) best = std::string(n);
    }
    ::closedir(d);
    return best;
}

std::mutex programFolderMutex;
std::string programFolderValue;

}  // namespace

std::string withSlash(std::string_view folder) {
    std::string f(folder);
    std::replace(f.begin(), f.end(), '\\', '/');
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

std::string findPath(std::string_view folder, std::string_view relative) {
    std::string path = folder.empty() ? std::string() : withSlash(folder);
    bool searching = true;
    std::size_t i = 0;
    bool first = true;
    while (i <= relative.size()) {
        std::size_t j = relative.find_first_of("/\\", i);
        if (j == std::string_view::npos) j = relative.size();
        std::string_view part = relative.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (!first) path += '/';
        first = false;
        if (searching && !exists(path + std::string(part))) {
            if (auto m = matchEntry(path, part)) {
                path += *m;
                continue;
            }
            searching = false;
        }
        path += part;
    }
    return path;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ensureFolder(const std::string& folder, std::string_view name) {
    std::string path = findPath(folder, name);
    if (folderExists(path)) return path;
    if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && folderExists(path)))
        throw std::runtime_error("Cannot create folder " + path + ": " + std::strerror(errno));
    return path;
}

bool isWritableFolder(const std::string& folder) {
    return folderExists(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string resolveProgramFolder(const std::optional<std::string>& homeArgument,
                                 const std::optional<std::string>& envHome,
                                 const std::string& exeFolder,
                                 const std::function<bool(const std::string&)>& isWritable,
                                 const std::string& homeDir) {
    if (!isBlank(homeArgument)) return withSlash(trimBlanks(*homeArgument));
    if (!isBlank(envHome)) return withSlash(trimBlanks(*envHome));
    // An installed program lives in the system's own folders (/usr/bin): those are never the
    // program folder, even for root who may write there; each user gets one at home instead.
    const std::string exe = withSlash(exeFolder);
    const bool systemFolder = exe.starts_with("/usr/") || exe == "/bin/" || exe == "/sbin/";
    if (trimBlanks(homeDir).empty()) return exe;
    if (isWritable(exeFolder) && !systemFolder) return exe;
    return withSlash(homeDir) + ".local/share/quickdesk/";
}

void setProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> g(programFolderMutex);
    programFolderValue = withSlash(folder);
}

std::string programFolder() {
    std::lock_guard<std::mutex> g(programFolderMutex);
    return programFolderValue;
}

std::string programLog(const std::string& programFolder) {
    return withSlash(findPath(programFolder, "LOG"));
}

std::string dataFolderOf(const std::string& programFolder) {
    const std::string home = withSlash(programFolder);
    const std::string log = programLog(home);
    if (!folderExists(log)) return home;
    std::string v = ini::readValue(findPath(log, "SLUSER.INI"), "SERVER", "ServerName", home);
    std::string_view t = trimBlanks(v);
    // The empty date mask "    .  .  " reads as ".  ." once its blanks are cut.
    if (t.empty() || t == ".  .") return home;
    return withSlash(t);
}

std::string dataFolder() { return dataFolderOf(programFolder()); }

std::string dataLog(const std::string& dataFolder) {
    return withSlash(findPath(dataFolder, "LOG"));
}

bool fullCommitOf(const std::string& programFolder) {
    const std::string log = programLog(programFolder);
    if (!folderExists(log)) return true;
    return ini::readValue(findPath(log, "SLUSER.INI"), "SERVER", "AutoSaveMode", "1") != "0";
}

bool fullCommit() {
    std::string pf = programFolder();
    return pf.empty() ? true : fullCommitOf(pf);
}

namespace {
// A whole number of MiB from 1 to 65536 in [SERVER] of the program's
// LOG/SLUSER.INI; anything else gives the default.
std::size_t cacheMbSetting(const std::string& programFolder, const char* key, int defaultMb) {
    std::size_t mb = static_cast<std::size_t>(defaultMb);
    const std::string log = programLog(programFolder);
    if (folderExists(log)) {
        const std::string v = ini::readValue(findPath(log, "SLUSER.INI"), "SERVER", key, "");
        std::string_view t = trimBlanks(v);
        const bool digits = !t.empty() && t.size() <= 5 &&
                            std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            const long n = std::stol(std::string(t));
            if (n >= 1 && n <= 65536) mb = static_cast<std::size_t>(n);
        }
    }
    return mb << 20;
}
}  // namespace

std::size_t indexCacheBytesOf(const std::string& programFolder) {
    return cacheMbSetting(programFolder, "IndexCacheMB", kIndexCacheMbDefault);
}

std::size_t indexCacheBytes() {
    std::string pf = programFolder();
    return pf.empty() ? std::size_t(kIndexCacheMbDefault) << 20 : indexCacheBytesOf(pf);
}

std::size_t bulkIndexCacheBytesOf(const std::string& programFolder) {
    return cacheMbSetting(programFolder, "BulkIndexCacheMB", kBulkIndexCacheMbDefault);
}

std::size_t bulkIndexCacheBytes() {
    std::string pf = programFolder();
    return pf.empty() ? std::size_t(kBulkIndexCacheMbDefault) << 20 : bulkIndexCacheBytesOf(pf);
}

}  // namespace qd
