// The driver board's changes on the shared drivers' table: each driver is
// locked, read again, changed by the rules of drivers.h and written under
// its own lock. The board calls rollDriversToToday on every refresh, and the
// daily window when it is shown; every other change moves the driver to
// today first as well.
#pragma once

#include "orders/drivers.h"
#include "orders/progress.h"
#include "orders/progress_apply.h"
#include "store/dates.h"
#include "store/table.h"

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

// A status key or button on the named driver, at now on the board's date.
// Missing (nothing written) when the driver is not there.
ProgressResult changeDriverStatus(store::Table& drivers, std::string_view driver,
                                  StatusChange change, std::string_view dateText);

inline constexpr const char* kNothingKeptMessage = "되돌릴 작업이 없습니다.";
// "6이전" with no change remembered: restoreKeptState on the named driver,
// under its lock. Missing when the driver is not there; Refused
// (kNothingKeptMessage) when he keeps nothing to go back to.
ProgressResult undoFromKeptState(store::Table& drivers, std::string_view driver);

inline constexpr const char* kRecountQuestion =
    "이 작업을 하면 당일운행횟수 등이 초기화됩니다\r\r확실히 이 작업을 하시겠습니까 ?";
inline constexpr const char* kRecountNotTodayMessage =
    "당일운행횟수는 오늘 날짜의 접수내역으로만 다시 계산합니다.\r확인 후 다시 작업바랍니다.";
// The refusal for a day file that is not today's, naming both days
// ("YYYY.MM.DD"): the counters are today's.
std::string recountNotTodayText(std::string_view shownDate, std::string_view today);
// Every driver's counters and run again from the live orders of the day
// file (which must be today's: the counters are today's), under the lock
// of the whole day file. The drivers written are returned.
ProgressResult recountDay(ProgressTables& t);

// The attendance marks of the board's date from the month table
// GOON/G<YYYYMM>.DBF: "결" sets "결근", "지" sets "지각". Returns how many
// drivers changed.
int applyAttendanceMarks(store::Table& drivers, const std::string& dataFolder, bool fullCommit,
                         const Date& boardDate);

// Stop n of the driver's stop list chosen: the driver heads for it (TBD11)
// and the listed orders take their places (TSD48). An order that is no
// longer the driver's open order is left alone. Refused when there is no
// stop n.
ProgressResult chooseDriverStop(ProgressTables& t, std::string_view driver,
                                const std::vector<Stop>& stops, int n);

}  // namespace qd
