// The drivers' master data in TBD.DBF: who the drivers are (name, telephone,
// mobile, management mark, work area, board side, active flag, memo). The
// run state and the day's counters belong to the board and are never written
// here.
//
// A driver's name is the key orders store (TSD05), so it is unique: compared
// whole (an exact seek of the padded name), never as a prefix, and with
// deleted drivers counted too (an old order may still name them). A name that
// does not fit TBD01 whole is refused rather than cut, since a cut name
// could be another driver's. Once entered a name is fixed: orders and the
// attendance months find the driver by it, so a change never renames him.
//
// Every write locks the record, reads it again, changes only master fields,
// unlocks and commits, and goes into the change log SLEVENT.DBF with the
// table code "TBD".
#pragma once

#include "store/table.h"

#include <string>
#include <vector>

namespace qd {

// A driver's master data (UTF-8, trailing blanks removed).
struct DriverMaster {
    int recNo = 0;
    bool deleted = false;
    std::string TBD01;  // name
    std::string TBD02;  // telephone
    std::string TBD03;  // mobile
    std::string TBD04;  // "관리": under management
    std::string TBD16;  // work area
    std::string TBD17;  // "1": active, shown on the board
    std::string TBD77;  // board side "L" / "R"
    std::string SLM88;  // memo
    // Read-only here, shown for reference.
    std::string TBD12;  // status word
    long long TBD13 = 0;  // runs of the day
    long long TBD14 = 0;  // fares of the day
};

// What an add or a change ends in.
enum class DriverWrite {
    Done,
    BlankName,     // no name given
    NameTooLong,   // the name does not fit TBD01 whole
    NameTaken,     // another driver (possibly deleted) has this very name
    BadText,       // a text holds a character the tables cannot store
    Gone,          // the record is no longer there (or was deleted by another PC)
    NameFixed,     // a change names the driver otherwise: an entered name stays
};

// The operator-facing text of an outcome ("" for Done).
std::string driverWriteText(DriverWrite outcome);

// Every driver in name order; deleted ones only when asked.
std::vector<DriverMaster> listDrivers(store::Table& tbd, bool withDeleted = false);

// The record of a driver with exactly this name (deleted ones included), 0 when none.
int findDriverByName(store::Table& tbd, const std::string& name);

// Adds a driver: a blank run (status "대기"), the master data given.
// d.recNo is set on Done.
DriverWrite addDriver(store::Table& tbd, store::Table* log, DriverMaster& d);

// Changes the master data of d.recNo. d.TBD01 must be the stored name
// (blanks around it aside), else NameFixed and nothing is written. Run state
// and counters stay as another PC may have just written them.
DriverWrite changeDriver(store::Table& tbd, store::Table* log, const DriverMaster& d);

// What a change of the entered driver `stored` writes when the drivers window
// holds `typed`: his record and name as stored; a phone that still reads as
// it was shown (displayPhone) keeps its stored form, a changed one is stored
// as typed, trimmed (TBD02 and TBD03 are too narrow for the padded form).
DriverMaster editedDriver(const DriverMaster& stored, DriverMaster typed);

// Marks the driver deleted. The name stays taken (old orders name it).
DriverWrite deleteDriver(store::Table& tbd, store::Table* log, int recNo);

}  // namespace qd
