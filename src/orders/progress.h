// An order's way after it was taken: dispatch, pickup, delivery (with a
// receivable) and its cancelling, completion on the driver board, the
// pending send work, the alarm, cancelling the order and receiving it again.
//
// Every action starts from a list that may be seconds old. Each plan* takes
// the records as read again under their locks (the order, its history record,
// its customer, the drivers it names), checks that the action still applies
// (the order is there and live, not yet / still delivered, still with the
// driver the operator saw) and returns what is to be written, or an outcome
// saying what changed. Drivers' counters move by deltas: a driver who loses
// an order loses one run and the order's fare, whatever he did since.
// Counters count the runs of the driver's day (today): an order of another
// day's file moves no counter.
//
// progress_apply.h locks, reads, calls these and writes.
#pragma once

#include "customers/customer.h"
#include "drivers/driver_day.h"
#include "orders/order_record.h"
#include "store/table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// One record of TSH.DBF, texts with trailing blanks removed.
struct HistoryRecord {
    std::string TSH00, TSH01, TSH02, TSH03, TSH04, TSH05;
    long long TSH06 = 0, TSH07 = 0;
    std::string TSH08;
    long long TSH09 = 0;
    std::string TSH10, TSH11, TSH12;
    long long TSH13 = 0;
    std::string TSH14;
    long long TSH15 = 0;
    std::string TSH16, TSH17, TSH18, TSH19, TSH20;
    long long TSH36 = 0, TSH37 = 0;
    std::string TSH38;
};
HistoryRecord loadHistory(const store::Table& tsh);
void storeHistory(store::Table& tsh, const HistoryRecord& h);
// TSH02 to TSH20 (but the payment date TSH11) and TSH36 to TSH38 from the order.
void historyFromOrder(HistoryRecord& h, const OrderRecord& o);
// What the receivable of the record still adds to the customer's balance
// (receivableOf of customers/receivable.h).
long long outstanding(const HistoryRecord& h);

// A live order (not cancelled) / one with a delivery time.
bool isLive(const OrderRecord& o);
bool isDelivered(const OrderRecord& o);

// ---- what the actions read and return ----

// Which order an action is about: its number, and its record when the list
// knows it (0: sought by number).
struct OrderRef {
    std::string number;
    int recNo = 0;
};

struct ProgressRecords {
    std::optional<OrderRecord> order;      // nullopt: the order is not there
    int orderRecNo = 0;
    std::optional<HistoryRecord> history;  // nullopt: missing or deleted
    std::optional<Customer> customer;      // nullopt: missing or deleted
    std::vector<DriverRecord> drivers;     // the drivers found of those named
    long long lastSequence = 0;            // highest TSD88 of the day's live orders (when asked)

    const DriverRecord* driver(std::string_view name) const;
};

// The day file's date, today and now.
struct ProgressContext {
    std::string dateText;   // "YYYY.MM.DD" of the order's day file (the shown date)
    std::string todayText;  // "YYYY.MM.DD"
    std::string time;       // now "HH:MM"
    bool countsToday() const { return dateText == todayText; }
};
ProgressContext progressContext(const Date& day);  // from the clock

enum class Outcome {
    Done,
    Missing,           // the order is not there (any more)
    Cancelled,         // the order was cancelled
    NotCancelled,      // receive again: the order is live already
    AlreadyDelivered,  // delivered meanwhile
    NotDelivered,      // a delivery to cancel is not there (any more)
    DriverChanged,     // another driver has the order now (currentDriver)
    Changed,           // what the action was to change was changed since
    Refused,           // the action cannot be done (message says why)
};

// A record written anyway although one it belongs with is missing: the
// window shows the database failure message.
enum class Notice { HistoryMissing, CustomerMissing };

struct ProgressResult {
    Outcome outcome = Outcome::Done;
    std::string message;        // for the operator, when not Done
    std::string currentDriver;  // DriverChanged: who has the order now
    std::vector<Notice> notices;

    std::optional<OrderRecord> order;      // the order to write
    std::optional<HistoryRecord> history;  // the history record to write
    bool appendHistory = false;            // history is a new record
    bool deleteHistory = false;            // the history record is deleted
    std::optional<Customer> customer;      // the customer's figures to write (TBM04/05/10/11)
    std::vector<DriverRecord> drivers;     // drivers to write
    std::optional<UndoMark> undo;          // what one undo gives back

    bool done() const { return outcome == Outcome::Done; }
};

// Texts of the outcomes.
inline constexpr const char* kAlreadyDeliveredMessage = "이미 배달완료된 자료입니다";
inline constexpr const char* kCancelDeliveredMessage =
    "이미 배달처리된 내용은 접수취소가 안됩니다.\r\r배달취소후 접수취소작업은 가능합니다.";
inline constexpr const char* kNegativeReceivableMessage =
    "미수금은 0보다 작을 수 없습니다.\r확인 후 다시 작업바랍니다.";
std::string outcomeMessage(Outcome o, std::string_view currentDriver = {});

// ---- dispatch ----

// "0" the driver pick list, "1" the dispatch dialog, anything else the board.
enum class DispatchMode { PickList, Dialog, Board };

struct DispatchRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;  // the order's driver as the operator saw it
    DispatchMode mode = DispatchMode::Board;
    std::string driver;  // the chosen driver TBD01 (blank: the order loses its driver)
    std::string mobile;  // TSD35 (pick list: the chosen driver's TBD03)
    // Dialog and board:
    long long allowance = 0;  // TSD08
    std::string payDate;      // TSD09
    // Board:
    std::string memo;            // TSD46
    std::string sendMode = "1";  // TSD47: "1" confirmed, "2" text pending, "3" label pending
};
// Drivers to read: the order's driver and the chosen one. A payment date
// typed (other than the order holds) that is not blank and no real day is
// refused (dispatch.h kBadPayDateMessage), so no dispatch leaves one that
// every later correction of the order refuses.
ProgressResult planDispatch(const ProgressRecords& r, const DispatchRequest& q,
                            const ProgressContext& c);

// ---- pickup ----

struct PickupRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;
    std::string time;  // "HH:MM"
};
// The pickup dialog's first time: TSD34, or now when it is blank.
std::string pickupStartTime(const OrderRecord& o, std::string_view now);
ProgressResult planPickup(const ProgressRecords& r, const PickupRequest& q,
                          const ProgressContext& c);

// ---- delivery and its cancelling (daily window) ----

struct DeliveryRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;
    // The completion dialog (TSS_BAEDAL): date, time and receivable typed.
    // Without it the delivery is now on the shown date, with no receivable.
    bool dialog = false;
    std::string date;          // "YYYY.MM.DD"
    std::string time;          // "HH:MM"
    long long receivable = 0;  // never below 0
};
// The question asked without the dialog.
std::string deliveryQuestion(const OrderRecord& o);
inline constexpr const char* kDeliveryCancelQuestion =
    "배달처리를 취소하겠습니까 ?\r\r미수금도 자동으로 취소됩니다.";
ProgressResult planDelivery(const ProgressRecords& r, const DeliveryRequest& q,
                            const ProgressContext& c);

struct DeliveryCancelRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;
};
// The receivable leaves the customer's balance only while it is unpaid.
ProgressResult planDeliveryCancel(const ProgressRecords& r, const DeliveryCancelRequest& q,
                                  const ProgressContext& c);

// ---- completion on the driver board ----

struct CompletionRequest {
    OrderRef order;
    std::string driver;  // the driver whose list showed the order
    std::string time;    // "HH:MM"
};
std::string completionQuestion(const OrderRecord& o);
// Acts on the order's own driver; the date is the board's (the day file's).
ProgressResult planCompletion(const ProgressRecords& r, const CompletionRequest& q,
                              const ProgressContext& c);

// ---- one undo ----

// The order part of an undo (a completion's delivery time); the driver part
// is undoDriver. Both or nothing.
ProgressResult planUndo(const ProgressRecords& r, const UndoMark& mark,
                        const ProgressContext& c);

// ---- pending send work, alarm ----

struct SendWorkRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;
};
// "1", "2" or "3" as preselected by the order's mark ("1" for anything else).
std::string sendWorkChoice(const OrderRecord& o);
// TSD47 = "0": the send work is done.
ProgressResult planSendWork(const ProgressRecords& r, const SendWorkRequest& q,
                            const ProgressContext& c);

struct AlarmRequest {
    OrderRef order;
    std::string alarm;  // TSD45 as the alarm window showed it
};
// TSD45 blank, when the order is live and its alarm unchanged.
ProgressResult planClearAlarm(const ProgressRecords& r, const AlarmRequest& q,
                              const ProgressContext& c);

// ---- cancelling and receiving again (daily window) ----

struct CancelRequest {
    OrderRef order;
    std::optional<std::string> seenDriver;
    bool renumber = false;  // TSS_SEQNO: the live orders are numbered 1, 2, ... afterwards
};
inline constexpr const char* kOrderCancelQuestion =
    "확실히 접수를 취소하겠습니까 ?\r\r접수을 취소하면 이용횟수 누적금액등도\r자동으로 "
    "빠지게 됩니다.";
// The customer loses the order's count, amount and points; the driver who
// had it one run and its fare (and is freed when this was his run); the
// history record is deleted. A delivered order is refused.
ProgressResult planCancel(const ProgressRecords& r, const CancelRequest& q,
                          const ProgressContext& c);

struct ReceiveAgainRequest {
    OrderRef order;
};
inline constexpr const char* kReceiveAgainQuestion =
    "확실히 재접수를 하겠습니까 ?\r\r재접수를 하게되면 이용횟수, 누적금액등이 "
    "자동처리됩니다.\r";
// The order is live again at now with the next sequence number and a new
// history record; the customer's figures and its driver's run come back.
ProgressResult planReceiveAgain(const ProgressRecords& r, const ReceiveAgainRequest& q,
                                const ProgressContext& c);

}  // namespace qd
