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
};

// Which folder a table's sub-folder is relative to.
enum class Home { Data, Program };

struct TableDef {
    TableId id;
    Home home = Home::Data;
    std::string folder;  // sub-folder ("" for the folder itself, "DATA", "GOON", ...)
    std::string file;    // "TBM.DBF"; empty when the caller names the file
    std::vector<store::Field> fields;
    std::vector<store::TagSpec> tags;  // creation order; empty = no index file
    int order = 1;                     // order selected after opening
    bool installed = false;            // made empty by the data-folder set-up
};

// Every table, in a fixed order.
const std::vector<TableDef>& tableCatalog();
const TableDef& tableDef(TableId id);

// The road-name region codes (ZIPSW ... ZIPJJ).
const std::vector<std::string>& roadRegions();

}  // namespace qd
