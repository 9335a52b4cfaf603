// Choosing the data folder of this PC from the program: an existing folder
// that holds the office's tables, or a new one made there as
// `quickdesk --init-data` makes it. Either way the choice goes into
// LOG/SLUSER.INI [SERVER] ServerName of the program folder.
#pragma once

#include <string>
#include <vector>

namespace qd::shell {

// The shared tables a data folder is set up with that dir lacks (file names);
// every one of them when dir does not exist.
std::vector<std::string> missingDataTables(const std::string& dir);

enum class DataPlaceOutcome {
    Done,
    Blank,        // no folder given
    NotAFolder,   // "use": the folder does not exist
    NoTables,     // "use": the folder lacks tables (missing lists them)
    HasTables,    // "make": the folder already holds tables; use it instead
    Failed,       // a folder or file could not be made (message says why)
};

struct DataPlaceResult {
    DataPlaceOutcome outcome = DataPlaceOutcome::Failed;
    std::string folder;                 // the data folder now set (with '/')
    std::vector<std::string> missing;   // NoTables
    std::string message;                // Failed
};

// Sets an existing data folder for the program folder.
DataPlaceResult useDataFolder(const std::string& programFolder, const std::string& dir);
// Makes a new data folder at dir (created when missing) and sets it.
DataPlaceResult makeDataFolder(const std::string& programFolder, const std::string& dir);

// The operator-facing text of an outcome other than Done.
std::string dataPlaceText(const DataPlaceResult& r);

}  // namespace qd::shell
