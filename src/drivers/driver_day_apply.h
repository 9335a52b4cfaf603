// The driver board's changes on the shared drivers' table: each driver is
// locked, read again, changed by the rules of driver_day.h and written under
// its own lock. The board calls rollDriversToToday on every refresh, and the
// daily window when it is shown; every other change moves the driver to
// today first as well.
#pragma once

#include "drivers/driver_day.h"
#include "store/dates.h"
#include "store/table.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qd {

// Every driver whose day is over gets a new day (counters, run and kept
// state cleared), each under its own lock. Returns how many did. The
// handle's order, record and filter are kept.
int rollDriversToToday(store::Table& drivers, std::string_view todayText);
int rollDriversToToday(store::Table& drivers);  // today from the clock

// Records that drivers were moved to today: the data folder's shared
// SLSTRING.INI [TSDAY5] First = today as "YYYYMMDD" (the data folder is the
// one of drivers' TBD.DBF), so that every PC sharing the folder -- one that
// decides by this key too -- agrees that today's reset has happened and none
// clears counters made since. Every function here that moves a driver to a
// new day calls it. Best effort: false when the key could not be written
// (the drivers' records are right either way).
bool markDriversDay(const store::Table& drivers, std::string_view todayText);

// For a writer that changes a driver's counters itself: the current record
// of tbd, locked by the caller, starts today's day when its day is over
// (written into the record, committed with the caller's change). True when
// it did. Call it after locking and before moving a counter.
bool rollLockedDriver(store::Table& tbd, std::string_view todayText);

// The named driver's live record (order TBD01 set), 0 when there is none.
int findDriver(store::Table& tbd, std::string_view name);
// Locks record recno, reads it again, lets change() decide and writes what it
// returns (refused when a number does not fit its field). False when the
// record is gone or (a name given) holds another driver meanwhile. A driver
// moved to a new day marks the day (markDriversDay).
bool rewriteDriver(store::Table& tbd, int recno, std::string_view name,
                   const std::function<std::optional<DriverRecord>(DriverRecord)>& change);

// The attendance marks of the board's date from the month table
// GOON/G<YYYYMM>.DBF: "결" sets "결근", "지" sets "지각". Returns how many
// drivers changed.
int applyAttendanceMarks(store::Table& drivers, const std::string& dataFolder, bool fullCommit,
                         const Date& boardDate);

}  // namespace qd
