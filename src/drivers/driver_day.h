// The drivers' table TBD.DBF as the driver board sees it: each driver's
// master data, the state of the current run, the day's counters and the
// state kept for one undo.
//
// The counters belong to one day, held in TBD05. Before any change of a
// driver (and on every refresh of the board) a driver whose day is over gets
// its counters, run and kept state cleared under its own lock; nobody else
// decides when a day starts. Counters move by deltas on the record as read
// under its lock and never go below 0.
//
// Everything here is pure: it takes records as read and returns the records
// to write. driver_day_apply.h locks, reads again and writes. What the day's
// orders say of a driver (his run, the recount, his stops) is
// orders/driver_runs.h.
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Status words of TBD12, as stored.
inline constexpr const char* kDriverWaiting = "대기";
inline constexpr const char* kDriverGoing = " → ";
inline constexpr const char* kDriverReturning = " ← ";
inline constexpr const char* kDriverRoundTrip = "왕복";
inline constexpr const char* kDriverClockedIn = "출근";
inline constexpr const char* kDriverGoneHome = "퇴근";
inline constexpr const char* kDriverAbsent = "결근";
inline constexpr const char* kDriverLate = "지각";
// Places written into TBD10 / TBD11.
inline constexpr const char* kPlaceReleased = " ＊ ";  // released or set idle
inline constexpr const char* kPlaceNewDay = " * ";     // a driver's day begun

// One driver, UTF-8, texts with trailing blanks removed.
struct DriverRecord {
    int recNo = 0;       // record in TBD.DBF (0: not read from a table)
    std::string TBD01;   // name (key)
    std::string TBD02;   // telephone
    std::string TBD03;   // mobile
    std::string TBD04;   // "관리": under management
    std::string TBD05;   // the day the counters belong to "YYYY.MM.DD" (or "YYYYMMDD")
    std::string TBD06;   // reception time of the current run's order
    std::string TBD07;   // pickup time of that order
    std::string TBD08;   // date of the last state change
    std::string TBD09;   // time of the last state change "HH:MM" or "HH:MM:SS"
    std::string TBD10;   // origin of the current run
    std::string TBD11;   // destination of the current run
    std::string TBD12;   // status word
    long long TBD13 = 0; // runs of the day
    long long TBD14 = 0; // fares of the day's runs
    std::string TBD15;   // attendance mark of the working day
    std::string TBD16;   // work area
    std::string TBD17;   // "1": active, shown on the board
    std::string TBD20, TBD21, TBD22;  // kept TBD10, TBD11, TBD12
    long long TBD23 = 0;              // kept TBD13
    std::string TBD29;                // kept TBD09 (5 characters)
    std::string TBD77;                // board side "L" / "R"
};

// The current record of an open TBD.DBF.
DriverRecord loadDriver(const store::Table& tbd);
// Writes what the board changes: TBD05 to TBD14, TBD20 to TBD23 and TBD29
// (master data, attendance mark, side and memo are never written here) into
// the current record, which the caller has locked.
void storeDriverRun(store::Table& tbd, const DriverRecord& d);
// The fields storeDriverRun writes whose number does not fit its field.
std::vector<std::string> unstorableDriverFields(const store::Table& tbd, const DriverRecord& d);

// Two stored words are the same once blanks around them are ignored.
bool sameWord(std::string_view a, std::string_view b);

// ---- the driver's day ----

// TBD05 is not today. The day may be written "YYYY.MM.DD" or "YYYYMMDD"
// (both forms meet in a shared TBD.DBF); any other day, a blank or an
// unreadable one counts as an earlier day.
bool driverDayIsOver(const DriverRecord& d, std::string_view todayText);
// Clears the day: TBD05 = today; TBD06 to TBD10 blank, TBD11 = " * ",
// TBD12 = "대기", TBD13 = TBD14 = 0; the kept state blank.
void startDriverDay(DriverRecord& d, std::string_view todayText);
// startDriverDay when the day is over; true when it did.
bool rollDriverDay(DriverRecord& d, std::string_view todayText);

// ---- runs ----

// One more run with its fare / one run less (neither counter below 0).
void addRun(DriverRecord& d, long long fare);
void removeRun(DriverRecord& d, long long fare);
// Keeps TBD10, TBD11, TBD12, TBD09 (first 5 characters) for one undo; with
// runs TBD13 as well.
void keepPrevious(DriverRecord& d, bool withRuns);
// The run is over and the driver free: TBD11 = " ＊ ", TBD12 = "대기".
void releaseRun(DriverRecord& d);

// ---- undo ----

// The part of a driver that one undo gives back.
struct DriverState {
    std::string TBD09, TBD10, TBD11, TBD12;
    // Equal as stored: trailing blanks do not count.
    friend bool operator==(const DriverState& a, const DriverState& b);
};
DriverState driverState(const DriverRecord& d);

// What the last change did, kept by the program (one level). Undo gives back
// the driver it named, and the order only when the change gave that order its
// delivery time; it is refused when either was changed since.
struct UndoMark {
    std::string driver;         // TBD01
    DriverState before, after;  // the driver before / after the change
    // A completion: the order it delivered.
    std::string orderNumber;    // empty: no order to give back
    int orderRecNo = 0;
    Date day;                   // the order's day file
    std::string timeBefore, timeAfter;  // TSD07
    std::string dateBefore, alarmBefore;  // TSD06, TSD45 before the delivery
    bool history = false;               // the history record was written too
    std::string historyDateBefore, historyTimeBefore;  // TSH04, TSH19
    std::string historyDateAfter, historyTimeAfter;
};

// A mark of a change of the driver only.
UndoMark driverMark(std::string_view driver, const DriverState& before, const DriverState& after);

// Gives the driver back the state before the change (TBD13 and TBD14 stay);
// nullopt when the driver is no longer as the change left it.
std::optional<DriverRecord> undoDriver(DriverRecord d, const UndoMark& mark,
                                       std::string_view todayText);

// One undo when the program remembers no change (another PC made it, or the
// program was started since): the state the driver's record keeps comes
// back, TBD10 = TBD20, TBD11 = TBD21, TBD12 = TBD22, TBD09 = TBD29 (TBD13 and
// TBD14 stay); no order is touched. nullopt when nothing is kept (all four
// blank), when the driver stands in the kept state already, or when his day
// is over.
std::optional<DriverRecord> restoreKeptState(DriverRecord d, std::string_view todayText);

// ---- status keys and buttons of the board ----

enum class StatusChange {
    Key1, Key2, Key3, Key4,                  // keys "1" to "4": keep nothing
    Waiting, RoundTrip, ClockIn, GoingHome,  // buttons "1대기" "2왕복" "3출근" "4퇴근"
};

struct StatusResult {
    DriverRecord driver;
    std::optional<UndoMark> undo;  // the buttons can be undone
};

// dateText: the board's date; nowSeconds: "HH:MM:SS".
StatusResult changeStatus(DriverRecord d, StatusChange change, std::string_view dateText,
                          std::string_view nowSeconds, std::string_view todayText);

// Attendance mark of a month table's day field: "결" absent, "지" late;
// nullopt for anything else (the status stays).
std::optional<std::string> attendanceStatus(std::string_view mark);

// ---- stops ----

struct Stop {
    std::string destination;  // TSD21
    std::string place;        // TSD48
    std::string orderNumber;  // TSD00
    int recNo = 0;
};
inline constexpr int kMaxStops = 9;
// The nine captions of the stop menu: n + "  " + destination, empty beyond.
std::vector<std::string> stopCaptions(const std::vector<Stop>& stops);

struct StopChoice {
    std::string destination;  // the driver's new TBD11
    struct Mark {
        Stop stop;
        std::string place;  // the new TSD48
    };
    std::vector<Mark> marks;
};
// Choosing stop n (1..count): the chosen order gets place "0", every other
// listed one its position in the list. nullopt when there is no stop n.
std::optional<StopChoice> chooseStop(const std::vector<Stop>& stops, int n);

// ---- board lists ----

// Filter of a board side ("L" or "R") with the active drivers.
std::string boardSideFilter(std::string_view side);
// The search of the board and of the pick list: drivers whose name holds the
// text (trimmed, ASCII upper-cased), as a bound value. Empty text: no filter.
struct BoundFilter {
    std::string expression;
    std::vector<std::string> params;
};
BoundFilter driverSearchFilter(std::string_view text);
// The lower list: the orders of one driver.
BoundFilter driverOrdersFilter(std::string_view driver);

enum class BoardFilter { All, Going, Returning, Waiting, Managed };
struct BoardLists {
    std::optional<std::string> leftFilter;  // nullopt: every driver
    std::string rightOrder;                 // tag
    std::string rightFilter;
};
BoardLists boardLists(BoardFilter f);

}  // namespace qd
