// The tables of the system: where each lives, its fields in file order and
// its index tags in creation order. The openers and the data-folder set-up
// work from these definitions only.
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

enum class TableId {
    Customers,           // TBM.DBF
    DayOrders,           // DATA/T<YYMMDD>.DBF, one per day
    OrderHistory,        // TSH.DBF
    Drivers,             // TBD.DBF
    RouteFares,          // DRA.DBF
    DriverTemplate,      // GOON/DRMON.DBF, copied to make a driver table
    DriverTable,         // GOON/<name>.DBF (the month attendance tables)
    Gifts,               // TSPOINT.DBF
    CustomerCategories,  // TSTABLE6.DBF
    DeliveryItems,       // TSTABLE7.DBF
    MainPartners,        // TSRECOM.DBF
    FamousPlaces,        // TSFAMOUS.DBF
    ExtraFares,          // TSACOST.DBF
    CallLog,             // SLCIDT.DBF
    OldCallLog,          // SLCID.DBF
    SmsTexts,            // SLSMS.DBF
    Consultations,       // SLFRONT.DBF
    Anniversaries,       // SLMS.DBF
    Documents,           // SLDOC.DBF
    BusinessRegs,        // ASDOC.DBF
    ChangeLog,           // SLEVENT.DBF
    Phrases,             // SLWITH.DBF
    DayNotes,            // TIME/SL<year>.DBF
    Postcodes,           // POSTCODE.DBF (program ZIPCODE folder or data folder)
    RoadPostcodes,       // ZIPCODE/ZIPCODE.DBF of the program folder
    RoadRegion,          // ZIPCODE/ZIP<region>.DBF of the program folder
    SmsLog,              // SLSMSLOG.DBF, made by its opener (and by --init-data)
};

// Which folder a table's sub-folder is relative to.
enum class Home { Data, Program };

// The widths a field of a table found on disk may have: from least to most
// (most 0: no limit). Where the layout leaves a width open, wider fields (and
// for a few, the narrower widths of older files) are read as well.
struct WidthRange {
    int least = 0;
    int most = 0;
};

struct TableDef {
    TableId id;
    Home home = Home::Data;
    std::string folder;  // sub-folder ("" for the folder itself, "DATA", "GOON", ...)
    std::string file;    // "TBM.DBF"; empty when the caller names the file
    std::vector<store::Field> fields;
    std::vector<WidthRange> widths;    // one per field: what an opener accepts
    std::vector<store::TagSpec> tags;  // creation order; empty = no index file
    int order = 1;                     // order selected after opening
    bool installed = false;            // made empty by the data-folder set-up
};

// How a table's fields (as found in its file) differ from the layout of def:
// a field missing, of another type, or of a width outside its range (memo
// fields excepted: their pointer width is the memo format's), or a field of
// width 0. Empty when the table can be used. Fields the layout does not name
// are allowed: tables that come with an office may carry more.
std::string layoutDifference(const std::vector<store::Field>& found, const TableDef& def);

// Every table, in a fixed order.
const std::vector<TableDef>& tableCatalog();
const TableDef& tableDef(TableId id);

// The road-name region codes (ZIPSW ... ZIPJJ).
const std::vector<std::string>& roadRegions();

}  // namespace qd
