// Where the program's files live.
//
// The program folder holds this PC's settings ("LOG") and the address tables
// ("ZIPCODE"); the data folder holds the tables all PCs of the office share.
// Folder texts always end in '/'. Names inside a folder are found without
// regard to letter case (TBM.DBF or tbm.dbf, DATA or data), and stored paths
// may use '\' or '/' as separators.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

// The program folder: the --home argument, else the QUICKDESK_HOME value,
// else the executable's folder when it is writable and not a system folder (/usr/...,
// /bin, /sbin: an installed program), else HOME/.local/share/quickdesk (the executable's
// folder when HOME is empty).
// Blank values count as not given. The result ends in '/'.
std::string resolveProgramFolder(const std::optional<std::string>& homeArgument,
                                 const std::optional<std::string>& envHome,
                                 const std::string& exeFolder,
                                 const std::function<bool(const std::string&)>& isWritable,
                                 const std::string& homeDir);
// True when the folder exists and this process may create files in it.
bool isWritableFolder(const std::string& folder);

// The program folder of this process, set once at start (and by tests).
void setProgramFolder(const std::string& folder);
std::string programFolder();
// The program folder's "LOG" sub-folder (found without regard to case).
std::string programLog(const std::string& programFolder);

// The data folder for a program folder: [SERVER] ServerName of LOG/SLUSER.INI
// when the LOG folder exists; the program folder when the value is blank or
// the empty date mask. The stored text keeps its letter case; '\' becomes '/'.
std::string dataFolderOf(const std::string& programFolder);
// The same for the program folder of this process; looked up afresh each call.
std::string dataFolder();
// The data folder's "LOG" sub-folder (shared settings).
std::string dataLog(const std::string& dataFolder);

// Full commit for tables whose opener asks for it: true unless
// LOG/SLUSER.INI [SERVER] AutoSaveMode is "0" (read only when LOG exists).
bool fullCommitOf(const std::string& programFolder);
bool fullCommit();

// Upper bound of the index page cache of each table handle, in bytes:
// LOG/SLUSER.INI [SERVER] IndexCacheMB, a whole number of MiB from 1 to
// 65536; anything else (or no LOG folder) gives the default of 64 MiB.
constexpr int kIndexCacheMbDefault = 64;
std::size_t indexCacheBytesOf(const std::string& programFolder);
std::size_t indexCacheBytes();
// The bound while a bulk loop (an import, the demo data tool) holds a table:
// [SERVER] BulkIndexCacheMB, the same range, 1024 MiB by default.
constexpr int kBulkIndexCacheMbDefault = 1024;
std::size_t bulkIndexCacheBytesOf(const std::string& programFolder);
std::size_t bulkIndexCacheBytes();

// folder joined with a relative path whose parts are separated by '/' or '\'.
// Each part that exists in any letter case is taken with its name on disk;
// from the first part that does not exist on, the parts are taken as given,
// so a file created at the result has the caller's spelling.
std::string findPath(std::string_view folder, std::string_view relative);

// folder + '/' unless it already ends in a separator; '\' becomes '/'.
std::string withSlash(std::string_view folder);

bool fileExists(const std::string& path);
bool folderExists(const std::string& path);
// Creates folder/name (found without regard to case) when missing and returns
// its path. Throws std::runtime_error when it cannot be made.
std::string ensureFolder(const std::string& folder, std::string_view name);

}  // namespace qd
