// Correcting one order's history record (" 거래내역-내용변경"): the history
// TSH.DBF, the order in its day file DATA/T<YYMMDD>.DBF, the driver's current
// run in TBD.DBF and the customer's balance TBM10 are written together.
//
// What every caller may rely on:
//  - the records are locked in the order every writer uses (the order in its
//    day file, the history record, the customer, the driver) and read again
//    under the locks; a record another PC changed since the window read it
//    is refused with nothing written;
//  - every value is checked against its field before the first write; a
//    lock that cannot be had fails before the first write;
//  - the balance moves by the delta P - B, both computed by the one rule of
//    customers/receivable.h: B from the history record as read under its
//    lock, P from the corrected record;
//  - a write that fails after others were written has them written back as
//    they were; only when even that fails does the outcome name, table by
//    table, what holds the correction and what does not;
//  - a corrected fare moves every counter that counted the old one by the
//    difference: the customer's accumulated amount TBM05 and, for an order of
//    the day his counters belong to, the day total TBD14 of the driver who
//    has it (a later cancel then takes off exactly what is counted);
//  - a correction never moves a driver to another day: his run is written
//    only for an order of the day his counters belong to that is not older
//    than his current run.
#pragma once

#include "orders/progress.h"
#include "store/table.h"

#include <functional>
#include <string>

namespace qd {

// The day file's own fields the window shows and edits beside the history.
// (The first line of the delivery details, TSD04, is the history's TSH10.)
struct DayExtras {
    std::string TSD35;  // driver's mobile
    std::string TSD41;  // delivery details, second line
    std::string TSD42;  // delivery item
};

// One history record as the window shows it.
struct HistoryEditView {
    int recNo = 0;
    HistoryRecord record;
    bool dayFound = false;  // the order was found in its day file
    DayExtras day;
};

// Reads history record recNo and, from the day file of its order date (never
// made when missing), the order's extras.
HistoryEditView readHistoryEdit(store::Table& tsh, int recNo, const std::string& dataFolder);

// Empty when the corrected record can be written, else what the operator must
// mend: dates blank or real days, times blank or "HH:MM", amounts not negative.
std::string historyEditError(const HistoryRecord& edited);

// The tables of a correction; the history handle is lent by the window, the
// others are opened on the data folder for the correction.
struct CorrectionTables {
    store::Table* history = nullptr;
    std::string dataFolder;
    bool fullCommit = false;
    // Called before each table is written ("history", "day", "driver",
    // "customer"); a throw counts as that write failing. For tests.
    std::function<void(const std::string&)> beforeWrite;
};

enum class CorrectionStatus {
    Done,       // everything the correction touches is written
    Invalid,    // refused with nothing written (message says why): a value that
                // cannot be stored, or a driver name typed over the stored one
                // that names no live driver (looked up whole)
    Changed,    // another PC changed or deleted the record: nothing written
    Failed,     // a lock or a write failed: see written and message
};

struct CorrectionOutcome {
    CorrectionStatus status = CorrectionStatus::Done;
    // What now holds the correction (Done: every part that applies).
    bool history = false, day = false, driver = false, customer = false;
    long long balanceDelta = 0;  // P - B (moved only when customer is true)
    long long fareDelta = 0;     // new fare - old fare: TBM05 and the driver's day total TBD14
    std::string message;          // for the operator: empty only when all went through
};

// Writes `edited` (TSH16, TSH17, TSH36, TSH38, TSH37, TSH07, TSH08, TSH06,
// TSH05, TSH09, TSH11, TSH18, TSH04, TSH19, TSH10) over history record
// recNo, which the window read as `asRead`; the day file's order (found by
// TSH00) gets the same values, TSD04 = TSH10, and `extras`; the driver named in TSH05 his
// run; the customer TBM10 + P - B and TBM05 + the fare's change.
CorrectionOutcome correctHistory(CorrectionTables& t, int recNo, const HistoryRecord& asRead,
                                 const HistoryRecord& edited, const DayExtras& extras);

}  // namespace qd
