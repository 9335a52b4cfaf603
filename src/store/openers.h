// Opening the tables of the catalogue.
//
// Every opener sets the table's folder and file, builds the index tags when
// the index file is missing or not ours, chooses the commit level and leaves
// the table open in shared mode on its first tag (the famous places and the
// tables without an index on physical order). A missing table fails with the
// engine's message; only the day orders, the driver tables and the day notes
// are created by their openers when missing. File and folder names are found
// without regard to letter case.
#pragma once

#include "store/catalog.h"
#include "store/table.h"

#include <string>
#include <string_view>

namespace qd {

// Every opener also sets the index page cache bound of all handles from this
// PC's settings (indexCacheBytes() of store/folders.h).
// Commit level for a table whose caller asked (or did not ask) for full commit.
store::CommitLevel commitLevel(bool fullCommitAsked);

// A table base name given by a caller: every ".DBF" (any letter case) is
// removed and the rest trimmed. Throws store::EngineError for an empty name
// or one holding a separator, "..", or a control character.
std::string cleanTableName(std::string_view name);

// Opens a table of the data folder that has a fixed file name (every TableId
// except DayOrders, DriverTable, DayNotes and the postcode tables).
void openTable(store::Table& table, TableId id, const std::string& dataFolder,
               bool fullCommitAsked);

// DATA/<baseName>.DBF, created with the day-order layout when missing.
void openDayOrders(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
                   std::string_view baseName);
// Creates an empty day-order table; false when it could not be made (for
// instance because it exists already).
bool createDayOrderFile(const std::string& path);

// GOON/<baseName>.DBF, copied from GOON/DRMON.DBF when missing.
void openDriverTable(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
                     std::string_view baseName);

// TIME/SL<year>.DBF, created (with the TIME folder) when missing.
void openDayNotes(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
                  int year);

// SLSMSLOG.DBF (the send log), created when missing (atomic: of two PCs one
// makes it, the other opens it).
void openSmsLog(store::Table& table, const std::string& dataFolder, bool fullCommitAsked);

// ASDOC.DBF; with rebuildIndex the index file is deleted first and built anew.
void openBusinessRegs(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
                      bool rebuildIndex);

// POSTCODE.DBF from the program folder's ZIPCODE folder when ZIPCODE.DBF is
// there, else from the data folder.
void openPostcodes(store::Table& table, const std::string& programFolder,
                   const std::string& dataFolder);
// ZIPCODE/ZIPCODE.DBF of the program folder.
void openRoadPostcodes(store::Table& table, const std::string& programFolder);
// ZIPCODE/<region>.DBF of the program folder; region is one of roadRegions().
void openRoadRegion(store::Table& table, const std::string& programFolder,
                    std::string_view region);

// The path of a catalogue table with a fixed name below folder (found without
// regard to letter case).
std::string tablePath(const TableDef& def, const std::string& folder);

// The index file beside a table (an existing one in any letter case, else
// the base name + ".NSX").
std::string indexPathOf(const std::string& dbfPath);

}  // namespace qd
