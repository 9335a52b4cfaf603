// The daily window's and the board's changes of drivers that go through the
// day's orders or answer as a progress step: a status key or button, the
// undo from the kept state, the recount of the day's counters and the choice
// of a stop. Each driver is written under its own lock by rewriteDriver
// (drivers/driver_day_apply.h).
#pragma once

#include "drivers/driver_day_apply.h"
#include "orders/driver_runs.h"
#include "orders/progress.h"
#include "orders/progress_apply.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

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

// Stop n of the driver's stop list chosen: the driver heads for it (TBD11)
// and the listed orders take their places (TSD48). An order that is no
// longer the driver's open order is left alone. Refused when there is no
// stop n.
ProgressResult chooseDriverStop(ProgressTables& t, std::string_view driver,
                                const std::vector<Stop>& stops, int n);

}  // namespace qd
