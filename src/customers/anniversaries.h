// A customer's anniversaries: records of SLMS.DBF keyed by the owner key
// "M" + customer number (SLMS01), each mirrored as one line into the day
// notes (TIME/SL<year>.DBF) of its day, so that it shows in that day's
// schedule.
//
// What callers may rely on:
//  - a day-note line is "(" + content [+ "/" + note] + ")" + name; lines are
//    added and removed whole, so "(생일)가나" never touches "(생일)가나다";
//  - a line is always removed as it was added: from the stored date,
//    calendar, content, note and name of the record as read under its lock
//    (never from what a window shows or the customer's name of today);
//  - a yearly entry dated in another year also gets a copy of its line on
//    its month and day of the year it is saved in; that year is the year of
//    the record's SLDM05, so the copy is removed from the year it was added
//    to, and an edit moves it along with the record;
//  - dates are checked before anything is written (checkAnniversaryDate);
//  - the record is written first (lock, read again, write, unlock, commit),
//    the day notes after it; a day-note failure after a record was written
//    is reported in the outcome, never as a failed save (a retry would add
//    the record twice).
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Calendar kinds as SLMS03 stores them.
inline constexpr std::string_view kSolar = "양";
inline constexpr std::string_view kLunar = "음";
inline constexpr std::string_view kUnknownCalendar = "  ";

// What the operator enters for one anniversary.
struct AnniversaryEntry {
    std::string date;      // SLMS02 "YYYY.MM.DD"
    std::string calendar;  // SLMS03: kSolar, kLunar or blank (unknown)
    std::string content;   // SLMS04
    std::string note;      // SLMS08
    bool yearly = true;    // SLMS05 "Y"
};

// One stored anniversary, as the list shows it.
struct Anniversary {
    int recNo = 0;
    AnniversaryEntry entry;
    std::string name;       // SLMS06
    std::string solarThis;  // SLDM05
    std::string lunarThis;  // SLDM06
};

// "M" + the customer number as stored (right-aligned in 10).
std::string anniversaryOwnerKey(std::string_view customerNumber);

// The day-note line of an entry.
std::string dayNoteLine(std::string_view content, std::string_view note, std::string_view name);

// Why an entry cannot be saved, as a text for the operator; empty when it
// can. The date must be a real "YYYY.MM.DD" (for a lunar date one that
// converts to a solar day); the content must not be blank; no text may hold
// a line break.
std::string checkAnniversaryEntry(const AnniversaryEntry& e);

// This year's occurrence of an entry in year y: {solar, lunar}. For a lunar
// or unknown calendar the lunar day in year y is converted; when its solar
// day falls into the next year the lunar day of year y-1 is taken. A date
// that does not convert gives "0000.00.00".
struct ThisYear {
    std::string solar;
    std::string lunar;
};
ThisYear anniversaryThisYear(std::string_view date, std::string_view calendar, int y);

// SLDM04: y minus the year of the date plus 1, right-aligned in 3.
std::string anniversaryAge(std::string_view date, int y);

// The solar day a line of the entry goes to: the date itself, or for a lunar
// entry its solar day. Empty when a lunar date does not convert.
std::string dayNoteDate(std::string_view date, std::string_view calendar);

// The customer's data copied into an anniversary record.
struct AnniversaryOwner {
    std::string SLM31, SLM32, SLM33, SLM34, SLM35;
    std::string SLM39 = "0", SLM49 = "0";
};
// Read from the customer table by number; blanks and "0" flags when the
// customer is not there.
AnniversaryOwner anniversaryOwner(store::Table& tbm, std::string_view customerNumber);

// The customer's anniversaries in SLMS01 order. The table's order, scope and
// position are kept.
std::vector<Anniversary> listAnniversaries(store::Table& slms, std::string_view customerNumber);

// What a save or delete did. dayNoteProblem is set when the record was
// written but a day note could not be changed (the text of the failure).
struct AnniversaryOutcome {
    int recNo = 0;
    std::string dayNoteProblem;
};

// Where the anniversary rules work: the data folder of the day notes and the
// year saving counts as "this year" (0: today's).
struct AnniversaryPlace {
    std::string dataFolder;
    int thisYear = 0;
};

// A new anniversary of the customer, written with the given name (SLMS06).
// Throws std::invalid_argument for an entry checkAnniversaryEntry refuses,
// store::EngineError when the record cannot be written (nothing written).
AnniversaryOutcome addAnniversary(const AnniversaryPlace& place, store::Table& slms,
                                  store::Table& tbm, std::string_view customerNumber,
                                  std::string_view name, const AnniversaryEntry& entry);

// Changes the record recNo (which must belong to the customer; CustomerError
// when it is gone or another's) to the entry and the name. Its old line is
// removed from its day and from the year its copy was added to; the new line
// goes to its day and, for a yearly entry of another year, to this year's.
AnniversaryOutcome changeAnniversary(const AnniversaryPlace& place, store::Table& slms,
                                     store::Table& tbm, int recNo, std::string_view customerNumber,
                                     std::string_view name, const AnniversaryEntry& entry);

// Deletes the record recNo of the customer and removes its lines as they
// were added. CustomerError when it is gone or another's.
AnniversaryOutcome deleteAnniversary(const AnniversaryPlace& place, store::Table& slms, int recNo,
                                     std::string_view customerNumber);

// Deletes every anniversary of the customer with its day-note lines. A
// record another PC holds locked is left and counted, and the others still
// go; one another PC deleted meanwhile is passed over. Day-note problems are
// collected in problems.
struct AnniversariesDeleted {
    int deleted = 0;
    int locked = 0;  // left: locked by another PC
};
AnniversariesDeleted deleteAllAnniversaries(const std::string& dataFolder, store::Table& slms,
                                            std::string_view customerNumber,
                                            std::vector<std::string>& problems);
// What the operator is told about the records left: "기념일 2건은 다른 PC에서
// 사용 중이어서 삭제하지 못했습니다."
std::string lockedAnniversariesText(int locked);

// After the customer's name changed in its anniversary records (SLMS06, the
// customer window's member update), moves their day-note lines from the old
// name to the stored one, where a line of the old name is there (on the
// entry's day and on the day of its yearly copy). The number of lines moved.
// Day-note failures are collected in problems.
int renameAnniversaryLines(const std::string& dataFolder, store::Table& slms,
                           std::string_view customerNumber, std::string_view nameBefore,
                           std::vector<std::string>& problems);


}  // namespace qd
