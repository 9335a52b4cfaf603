// Saving an order from the order window: the customer (added when new), the
// order in its day file, the customer's trading totals, the memo, the
// order's history record, the change log, the route fare, the drivers'
// counters and the link in the call log.
//
// planSaveOrder() turns the window's state into what is to be written
// (pure); SaveOrder() writes it, one step after the other:
//
//   1. a new customer is added (next free number from the window's one, under
//      the customer table's lock) and the addition logged;
//   2. the order: a new order takes its number and sequence and is appended
//      under ONE lock of the whole day file, with the last number read again
//      under that lock; a call that has a live order already gets no second
//      one. A change is written under the order's record lock, refused when
//      another PC cancelled the order, and asked about when its driver
//      changed meanwhile;
//   3. the customer's master data and totals: count, amount and points move
//      by deltas onto the record as read again under its lock (a count at
//      its field's limit stays there, recorded in the change log);
//   4. memo (only when changed in the window), 5. history, 6. route fare,
//   7./8. the previous and the new driver's counters (the previous driver
//      loses the fare stored before the change, the new one gains the fare
//      saved; an order of another day moves no counter and no run), 9. the
//      call log.
//
// The order is always written before the customer's totals, so a customer is
// never counted for an order that does not exist. A step that fails stops
// the save; the outcome names what was and was not written, and SaveProgress
// remembers it, so calling SaveOrder again with the same progress finishes
// the remaining steps without a second order, number or customer. A step
// whose write failed but stayed in the file (store::NotDurableError: its sync
// failed and it could not be taken back) counts as done, and the message
// says it may not be safe on the disk.
#pragma once

#include "customers/customer.h"
#include "orders/order_form.h"
#include "orders/order_record.h"
#include "orders/settings.h"
#include "store/dates.h"
#include "store/table.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qd {

// Texts of the save.
inline constexpr const char* kCustomerMissingMessage =
    "해당 고객번호의 고객자료가 존재하지않습니다.\r\r자료상의 결함이 생겼으므로 확인후 "
    "다시 작업바랍니다.\r";
inline constexpr const char* kNoFreeCustomerNumber =
    "고객번호가 이미 존재하여\r\r다음번호를 부여하려고 하였으나 문제가 발생하였습니다.";
// How many customer numbers a new customer tries, from the window's one on.
inline constexpr int kCustomerCandidates = 10;

// What planSaveOrder made of the window's state.
struct SavePlan {
    bool newOrder = true;
    bool newCustomer = false;
    Date day;                // the day file
    std::string orderDate;   // "YYYY.MM.DD"
    // New customer: the numbers to try, right-aligned in 10, the window's
    // first; empty when the window's number is blank (the next free one is
    // taken).
    std::vector<std::string> customerCandidates;
    std::string customerNumber;  // the window's, right-aligned in 10
    Customer customer;           // the customer block's edits; SLM80 from the box
    std::string memo;
    // The operator changed the memo in this window: only then is the memo
    // file written (a memo cleared here removes it). Another PC's memo,
    // written while the window was open, is otherwise left alone.
    bool memoChanged = false;
    OrderRecord order;           // the order as the window saves it (TSD00: a change's number)
    // Origin and destination as typed in their first lines (trimmed): fare
    // learning and the driver's run use these even when TSS_2ndSave joins
    // the second lines into the order.
    std::string originEdit, destinationEdit;
    std::string loadedDriver;    // a change: the driver when the window loaded it
    bool printLabel = false;     // a new order with TSS_PRTON: the window prints its label
    // Why nothing can be saved (texts CP949 cannot hold, numbers too wide);
    // empty when the plan can be written.
    std::vector<std::string> refusals;
};

SavePlan planSaveOrder(const OrderForm& form, const TTSSet& set);

// An order with neither a destination nor a fare is most likely not typed
// to its end: the order window asks once before saving it.
bool looksUnfinished(const OrderRecord& order);
inline constexpr const char* kUnfinishedQuestion =
    "도착지와 배달운임이 없습니다.\r이대로 저장하시겠습니까?";

// With TSS_2ndSave: a place and its second line joined ("first second"),
// cut after 32 columns without splitting a character; the rest goes to the
// second line, without a leading line break.
struct PlaceLines {
    std::string first, second;
};
PlaceLines joinPlaceLines(std::string_view first, std::string_view second, int width = 32);

// The customer's order count TBM04 at the largest number its field holds:
// the count stays there, the save goes on, and the change log records it.
inline constexpr std::string_view kLogCountAtLimit = "한도";

// How the customer's figures move.
struct TotalsDelta {
    long long count = 0;   // TBM04
    long long amount = 0;  // TBM05
    long long points = 0;  // TBM11
};
// A new order: +1, +fare, +1 − points deducted. A change: 0, fare − the
// stored fare, stored points − points deducted.
TotalsDelta totalsDelta(bool newOrder, long long storedFare, long long storedPoints,
                        long long fare, long long pointsDeducted);

// The steps of a save, in the order they are written.
enum class SaveStep {
    NewCustomer,     // the new customer's record
    ChangeLog,       // its addition in the change log
    Order,           // the order in the day file
    Customer,        // the customer's master data and totals
    Memo,            // the customer's memo file
    History,         // the order's record in TSH.DBF
    RouteFare,       // fare learning
    PreviousDriver,  // the previous driver's counters
    Driver,          // the driver's counters
    CallLog,         // the call's link to the customer
};
inline constexpr int kSaveSteps = 10;
// A step's name for the operator ("접수자료", ...).
const char* saveStepName(SaveStep s);

enum class StepState { Pending, Done, NotNeeded, Failed };

// What a save has done so far; kept by the window between calls.
struct SaveProgress {
    std::array<StepState, kSaveSteps> steps{};  // all Pending
    std::string customerNumber;  // as saved (right-aligned in 10)
    std::string orderNumber;     // TSD00
    long long sequence = 0;      // TSD88
    int orderRecNo = 0;          // record of the order in its day file
    // Read from the order under its lock when it was written.
    std::string previousDriver;  // trimmed; "" for a new order
    long long previousFare = 0;
    TotalsDelta delta;
    OrderRecord written;  // the order as it stands after the write

    StepState state(SaveStep s) const { return steps[static_cast<std::size_t>(s)]; }
    void set(SaveStep s, StepState st) { steps[static_cast<std::size_t>(s)] = st; }
    bool started() const;  // some step is done
};

// The operator's answer to a question of an earlier call.
struct SaveAnswers {
    // The order's driver changed meanwhile to this one (outcome.storedDriver)
    // and the operator said to save anyway.
    std::optional<std::string> acceptedDriver;
};

enum class SaveStatus {
    Saved,          // every step done: the window closes (notices first)
    Refused,        // nothing written; message says why
    CallHasOrder,   // the call has a live order already (existingOrder, existingCustomer):
                    // nothing written for the order; offer that order instead
    Cancelled,      // the order to change was cancelled on another PC: refused
    DriverChanged,  // ask message; yes: call again with acceptedDriver = storedDriver
    Failed,         // a step failed: message names what was and was not written;
                    // calling again with the same progress finishes the rest
};

struct SaveOutcome {
    SaveStatus status = SaveStatus::Refused;
    std::string message;               // information (or the question)
    std::vector<std::string> notices;  // information shown as well, whatever the status
    std::string existingOrder;         // CallHasOrder
    std::string existingCustomer;      // CallHasOrder
    std::string storedDriver;          // DriverChanged
    bool printLabel = false;           // Saved, new order with TSS_PRTON
    bool saved() const { return status == SaveStatus::Saved; }
};

// The tables a save writes. A table not given is opened for the save from
// dataFolder and closed afterwards; the day file is opened by the save and
// kept open for the next one (the window's own handle keeps its place). The order of given tables is kept.
struct SaveTables {
    std::string dataFolder;
    bool fullCommit = false;
    store::Table* customers = nullptr;  // TBM.DBF
    store::Table* history = nullptr;    // TSH.DBF
    store::Table* drivers = nullptr;    // TBD.DBF
    store::Table* routes = nullptr;     // DRA.DBF
    store::Table* changeLog = nullptr;  // SLEVENT.DBF
    store::Table* callLog = nullptr;    // SLCIDT.DBF
};

SaveOutcome SaveOrder(const SavePlan& plan, const TTSSet& set, SaveTables& tables,
                      SaveProgress& progress, const SaveAnswers& answers = {});

// The day file of the last save stays open for the next one (opening and
// closing it cost two syncs a save). It is closed when a save goes to another
// data folder, day or commit level, fails or is refused, or finds it a minute
// unused; closeKeptDayFile() closes it now (before the day file is needed
// alone, and when the program ends).
void closeKeptDayFile();
// Closes it only when no save used it for a minute: the program calls this
// from a timer, so a quiet PC does not hold the day file open for hours.
void closeKeptDayFileIfIdle();

}  // namespace qd
