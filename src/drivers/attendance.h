// The drivers' monthly attendance: one table per month, GOON/G<YYYYMM>.DBF,
// made from the template GOON/DRMON.DBF by its opener, one row per driver
// (DRMON01 key, DRMON02 name, DRMON03 late days, DRMON04 absent days,
// DRMON05 "Y" listed / "X" excluded, D01..D31 the marks of the days).
//
// What every caller may rely on:
//  - a row is found by the driver's whole name (an exact seek of the padded
//    name): "김철" never takes the row of "김철수", and synchronising with
//    the drivers' table never renames a row;
//  - a mark is written alone: the row is locked and read again, only the
//    edited day cell changes and the two counters are counted again from
//    what the row holds under that lock, so two PCs marking different days of
//    one row both keep their marks;
//  - day cells past the month's end (by the Gregorian calendar: February
//    2100 has 28 days) are never written;
//  - the working day is a function of the time asked with: today, or
//    yesterday before "10:00"; a window asks again whenever it needs it, so
//    it follows the clock past midnight and past 10:00.
// Failures of the table engine come out as store::EngineError.
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

inline constexpr const char* kLateMark = "지";
inline constexpr const char* kAbsentMark = "결";
inline constexpr const char* kExcludedStatus = "제외";

// "G" + four-digit year + two-digit month ("G200901").
std::string attendanceTableName(int year, int month);
// "D01".."D31".
std::string dayField(int day);

// Opens the month's table (made from the template when missing) in name
// order. Throws store::EngineError when the template is missing too.
void openAttendanceMonth(store::Table& month, const std::string& dataFolder, bool fullCommitAsked,
                         int year, int month_);

// The day the marks of today belong to: now's date, or the day before when
// now's time "HH:MM" sorts before "10:00".
Date workingDay(const DateTime& now);

// What a typed cell becomes: "0" blank, "1" late, "2" absent (each trimmed);
// any other text stays as typed, cut to the cell's two columns without
// splitting a character.
std::string markFromTyped(std::string_view typed);

// Which fields of the drivers' table the window works with. From the board
// every role is filled as below.
struct AttendanceFields {
    std::string order = "TBD01";   // tag the drivers are sought in by name
    std::string key = "TBD01";     // copied into DRMON01
    std::string name = "TBD01";    // copied into DRMON02; the text's name
    std::string mobile = "TBD03";  // the text's telephone
    std::string todayMark = "TBD15";  // receives the working day's mark
    std::string status = "TBD17";  // kExcludedStatus leaves a driver out
};

// One row of a month.
struct AttendanceRow {
    int recNo = 0;
    std::string key;   // DRMON01
    std::string name;  // DRMON02 (trimmed)
    bool listed = true;  // DRMON05 = "Y"
    std::array<std::string, 31> marks;  // D01..D31, trailing blanks removed
    int late = 0, absent = 0;  // DRMON03, DRMON04 as stored
};

// The marks counted: cells holding exactly "지" / "결".
struct MarkCounts {
    int late = 0, absent = 0;
};
MarkCounts countMarks(const std::array<std::string, 31>& marks);

// The rows in name order; only the listed ones unless asked otherwise.
// Deleted rows are never read.
std::vector<AttendanceRow> readMonth(store::Table& month, bool listedOnly = true);
// The row of a record (deleted or not); nullopt when there is no such record.
std::optional<AttendanceRow> readRow(store::Table& month, int recNo);

// The live (not deleted) row of a driver by whole name; 0 when none.
int findRowByName(store::Table& month, std::string_view name);

struct SyncResult {
    int added = 0;     // rows appended for drivers the month lacked
    int changed = 0;   // rows whose listed flag or counters were written
    int skipped = 0;   // drivers with a blank name or one too wide for DRMON02
};
// Brings the month in line with the drivers' table: every driver with a name
// gets a row (key and name copied once, when the row is made), DRMON05 "X"
// for status kExcludedStatus and "Y" otherwise; then every row's counters
// are counted again from its marks. Rows are added under the month's table
// lock, so two PCs synchronising at once never make two rows of a driver.
SyncResult syncMonth(store::Table& month, store::Table& drivers, const AttendanceFields& fields);

enum class MarkWrite {
    Done,
    PastMonthEnd,  // the day does not exist in the month
    BadText,       // a character the tables cannot store
    Gone,          // the row was deleted (by another PC) meanwhile
};
std::string markWriteText(MarkWrite outcome);

struct MarkResult {
    MarkWrite outcome = MarkWrite::Done;
    std::optional<AttendanceRow> row;  // the row as written (Done) or as found
};
// Sets the cell of one day of a row to what was typed (markFromTyped),
// under the row's lock, re-reading the row and writing only that cell and
// the two counters.
MarkResult setMark(store::Table& month, int year, int month_, int recNo, int day,
                   std::string_view typed);

// The live record of the driver with exactly this name (the drivers' table
// sought in fields.order); 0 when none. The table is left on that record.
int findDriverRecord(store::Table& drivers, const AttendanceFields& fields, std::string_view name);

// Copies a mark into the today-mark field of the driver with exactly this
// name (the drivers' table sought in fields.order). False when no such
// driver lives in the table; nothing is written then.
bool copyTodayMark(store::Table& drivers, const AttendanceFields& fields, std::string_view name,
                   std::string_view mark);

// The day of the processing month whose marks go to the drivers' table:
// the working day's number when the month is the working day's month.
std::optional<int> todayMarkDay(const Date& working, int year, int month);

// Marks a row deleted; false when it was deleted already. A driver still in
// the drivers' table gets a new row at the next synchronisation.
bool deleteRow(store::Table& month, int recNo);

// The month before / after (December of the year before January, ...).
void previousMonth(int& year, int& month);
void nextMonth(int& year, int& month);

}  // namespace qd
