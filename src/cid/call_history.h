// The whole of the stored calls: the history list of both call logs, its
// search, deleting a call or a period of calls, the callers looked up again,
// and the yearly count of calls by month and day.
//
// What every caller may rely on:
//  - the history holds every live record of the older log SLCID.DBF ("D")
//    followed by every live record of SLCIDT.DBF ("T"), each in date and
//    time order (equal times in record order, as the CIDDATE tag keeps
//    them); there is no row cap, so the newest calls are never left out.
//    Rows keep the fields' CP949 bytes (trailing blanks off) in one buffer
//    and are turned into text only when a cell is drawn, so a large call log
//    loads in one sequential read;
//  - a search compares in code (dates as text, numbers by their digits,
//    names as a substring starting on a character); nothing typed becomes
//    a filter expression. A date range is checked before it is used;
//  - a delete locks the record, reads it again and deletes it only while it
//    still holds the call that was listed; another PC's lock or change is
//    told, never passed over silently;
//  - a period delete takes both dates checked (a blank date would sort below
//    every call), counts the calls in the range once through a scope on the
//    date tag, and deletes exactly the calls counted, each under its own
//    lock and still in the range: a call another PC appends after the count
//    stays;
//  - the yearly summary counts both logs (the older log first), consecutive
//    calls from one number once; a summary stopped part-way says so.
#pragma once

#include "cid/call_host.h"
#include "store/job.h"
#include "store/table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

// The two call logs: "D" the older SLCID.DBF, "T" the current SLCIDT.DBF.
enum class CallLogKind { Old, Current };
char sourceLetter(CallLogKind kind);
// "T" is the current log; any other letter the older one.
CallLogKind logOfLetter(std::string_view letter);

// A date "YYYY.MM.DD" that exists on the calendar.
bool isCallDate(std::string_view text);

// ---- the history list ---------------------------------------------------

inline constexpr int kHistoryColumns = 14;
const std::array<std::string, kHistoryColumns>& historyHeaders();

class CallHistory {
public:
    // The fields a row keeps, in the list's order.
    enum Field { Date, Time, Tele, Line, Seri, Name, Addr, Data, Snum, Mode, Buff, Stat, kFields };

    // Appends every live record of an open call log, in date and time order.
    // Column "S" of the current log shows CIDGOTO when the table has that
    // field, else CIDSTAT.
    void load(store::Table& log, CallLogKind kind);
    void clear();

    int size() const { return static_cast<int>(rows_.size()); }
    // A field as read, trailing blanks off: CP949 bytes / UTF-8 text.
    std::string_view raw(int row, Field f) const;
    std::string text(int row, Field f) const;
    // The list's cell (columns of historyHeaders()).
    std::string cell(int row, int column) const;
    CallLogKind log(int row) const;
    int recno(int row) const { return rows_.at(static_cast<std::size_t>(row)).recno; }
    // A deleted row stays listed; its number and telephone turn red.
    bool deleted(int row) const { return rows_.at(static_cast<std::size_t>(row)).deleted; }
    void markDeleted(int row) { rows_.at(static_cast<std::size_t>(row)).deleted = true; }
    // The row of a record; -1.
    int findRecord(CallLogKind kind, int recno) const;
    // The row takes the fields of the table's current record.
    void refresh(int row, const store::Table& log);

private:
    struct Row {
        std::uint32_t at = 0;                 // first byte in bytes_
        std::array<std::uint16_t, kFields> end{};  // end of each field, from at
        int recno = 0;
        bool current = false;  // from SLCIDT.DBF
        bool deleted = false;
    };
    void addRecord(const char* record, const std::array<store::Table::FieldSpan, kFields>& spans,
                   int recno, bool current);
    std::string bytes_;
    std::vector<Row> rows_;
};

// What the operator searches for; every part may be blank.
struct HistorySearch {
    std::string number;  // digits somewhere in the telephone or the number as received
    std::string name;    // a part of the caller's name
    std::string from;    // "YYYY.MM.DD", inclusive
    std::string to;      // "YYYY.MM.DD", inclusive
};
// "" when the search can be made, else the message for the operator.
std::string searchError(const HistorySearch& s);
// The rows that match, in list order. The search must have no error.
std::vector<int> searchHistory(const CallHistory& h, const HistorySearch& s);

// ---- one call deleted -----------------------------------------------------

// The question before a delete, with the record's fields as read.
std::string deleteQuestion(const store::Table& log);

enum class DeleteResult {
    Deleted,
    Gone,     // already deleted (by another PC): nothing to do
    Changed,  // the record no longer holds the call listed: nothing written
};
// The record of row `row`, read again under its lock, deleted when it still
// holds the call listed. Throws EngineError when the lock cannot be had.
DeleteResult deleteHistoryCall(store::Table& log, const CallHistory& h, int row);

// ---- period delete --------------------------------------------------------

// "" when both dates are real dates and from is not after to; else why not.
std::string periodError(std::string_view from, std::string_view to);
// The calls dated from..to (inclusive), by record number, through a scope on
// the CIDDATE tag. The table's order is CIDDATE afterwards, no scope.
std::vector<int> callsInPeriod(store::Table& log, std::string_view from, std::string_view to);

struct PeriodDeleteResult {
    int deleted = 0;
    int gone = 0;     // deleted or redated by another PC meanwhile
    int refused = 0;  // another PC held the record (or the table failed)
    std::string firstError;
};

// Deletes the calls counted, one per step, each locked, read again and
// still dated in the range; a record another PC holds is left and counted.
class PeriodDeleteJob : public Job {
public:
    PeriodDeleteJob(store::Table& log, std::vector<int> recnos, std::string from, std::string to);
    bool step() override;
    long long done() const override { return next_; }
    long long total() const override { return static_cast<long long>(recnos_.size()); }
    std::string caption() const override;
    const PeriodDeleteResult& result() const { return result_; }

private:
    store::Table& log_;
    std::vector<int> recnos_;
    std::string from_, to_;
    std::size_t next_ = 0;
    PeriodDeleteResult result_;
};

// What the period delete tells when it ended.
std::string periodDeleteReport(const PeriodDeleteResult& r, bool cancelled);

// ---- callers looked up again --------------------------------------------

// The re-check of the rows from `fromRow` to the last, one per step: a row
// without customer number whose number as received would be looked up for a
// live call (8 characters or more, with digits) is looked up; a customer
// found is written into the record under its lock, unless another PC linked
// the call meanwhile, and the row refreshed. Deleted rows and records no
// longer there are passed over. A failing lookup is counted and the walk
// goes on.
class RecheckJob : public Job {
public:
    using Lookup = std::function<TCallerData(const std::string& digits, bool locationLines)>;
    // oldLog may be closed when the list has no "D" rows, likewise current.
    RecheckJob(CallHistory& h, store::Table& oldLog, store::Table& currentLog, int fromRow,
               Lookup lookup, bool locationLines);
    bool step() override;
    long long done() const override { return row_ - from_; }
    long long total() const override { return history_.size() - from_; }
    std::string caption() const override;
    int updated() const { return updated_; }
    int failed() const { return failed_; }
    const std::string& firstError() const { return firstError_; }
    // Rows changed, for the list to repaint.
    const std::vector<int>& changedRows() const { return changed_; }

private:
    CallHistory& history_;
    store::Table& old_;
    store::Table& current_;
    int from_, row_;
    Lookup lookup_;
    bool location_;
    int updated_ = 0, failed_ = 0;
    std::string firstError_;
    std::vector<int> changed_;
};

// The question before the re-check, and what it tells at the end.
std::string recheckQuestion();
std::string recheckReport(int updated);

// ---- yearly summary -------------------------------------------------------

struct CallSummary {
    int year = 0;
    std::array<std::array<long long, 31>, 12> days{};  // [month-1][day-1]
    std::array<long long, 12> months{};
    long long total = 0;
    bool stopped = false;  // the count was stopped part-way: not the year's figures
};

// Counts one call: consecutive calls from one number count once; a date
// whose month or day is out of range is passed over.
class SummaryCounter {
public:
    explicit SummaryCounter(int year);
    void add(std::string_view date, std::string_view tele);
    const CallSummary& summary() const { return s_; }
    CallSummary& summary() { return s_; }

private:
    CallSummary s_;
    std::string previous_ = "xxxxxx";
};

// The summary of a year over the logs given (older first; closed ones are
// passed over), one call per step in date order through a scope on the
// CIDDATE tag. Cancelled: summary().stopped is set by stop().
class SummaryJob : public Job {
public:
    SummaryJob(std::vector<store::Table*> logs, int year);
    bool step() override;
    long long done() const override { return done_; }
    long long total() const override { return total_; }
    std::string caption() const override;
    // The walk ended early: the figures are marked stopped.
    void stop() { counter_.summary().stopped = true; }
    const CallSummary& summary() const { return counter_.summary(); }

private:
    bool enter();
    std::vector<store::Table*> logs_;
    std::size_t at_ = 0;
    bool entered_ = false;
    SummaryCounter counter_;
    long long done_ = 0, total_ = 0;
    std::string low_, high_;
};

// The busiest day (first found, months first); none when every count is 0.
struct DayCell {
    int month = 0, day = 0;
};
std::optional<DayCell> busiestDay(const CallSummary& s);

}  // namespace qd::cid
