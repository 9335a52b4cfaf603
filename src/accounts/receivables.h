// Receivables: a customer's outstanding orders in the history TSH.DBF,
// payments entered against them, and the balance TBM10 kept in step.
//
// Locks: a payment takes the history record's lock, then the customer's (the
// order of every other writer of both), checks under them that the record
// is still unpaid, writes the payment date and moves the balance by the
// record's amount before it gives the customer back. A recount of the
// balance sums the history under the customer's lock, so it never sees a
// payment written whose balance move is still to come.
#pragma once

#include "store/table.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// A date the operator typed as a payment date: "YYYY.MM.DD" of a day that
// exists (Gregorian), year 1900 to 2999.
bool isPaymentDate(std::string_view text);

enum class PaymentStatus {
    Paid,             // the date is written and the balance moved
    BadDate,          // refused before anything was read or written
    AlreadyPaid,      // another PC paid it (or its amount is 0): nothing written
    Gone,             // the record was deleted or belongs to another customer
    CustomerMissing,  // the date is written; no customer, no balance to move
    Failed,           // the balance could not be written: the date was taken
                      // back (dateWritten says when even that failed)
};

struct PaymentOutcome {
    PaymentStatus status = PaymentStatus::Paid;
    long long amount = 0;   // what the record owed (0 unless written)
    long long balance = 0;  // the customer's balance afterwards (Paid only)
    std::string message;    // for the operator, empty when Paid
    bool dateWritten = false;  // Failed: the date stayed although the balance did not move
};

// Enters paymentDate as the payment date of history record historyRecNo of
// the customer customerNumber and lowers the customer's balance by what the
// record owed. Lock failures and a failed write of the date throw
// store::EngineError with nothing written; a balance that would not fit
// TBM10 is refused the same way. When the balance cannot be written once the
// date is, the date is taken back and the outcome is Failed with a message
// saying what was and was not written. beforeWrite ("history", "customer")
// is for tests: a throw counts as that write failing.
PaymentOutcome enterPayment(store::Table& tsh, int historyRecNo, store::Table& tbm,
                            std::string_view customerNumber, std::string_view paymentDate,
                            const std::function<void(const std::string&)>& beforeWrite = {});

// The customer's history records that are outstanding, in the order of the
// history's customer tag (order date and time).
std::vector<int> outstandingRecords(store::Table& tsh, std::string_view customerNumber);
// The sum of what the customer's history records owe.
long long outstandingTotal(store::Table& tsh, std::string_view customerNumber);

// The action written to the change log SLEVENT.DBF when a recount changed a
// balance (key before: the customer number, key after: the new balance).
inline constexpr std::string_view kLogBalanceRecounted = "미수";

// The sum of a supervisor's logged corrections of the customer's balance:
// the change log's "보정" lines of TBM10 (key before the customer number, key
// after "10+n" or "10-n", as customers/guest_book.h's correctCounters writes
// them). They are documented adjustments beside the history: a credit given
// on the supervisor's word stays through every recount.
long long balanceAdjustments(store::Table& log, std::string_view customerNumber);

struct BalanceRecount {
    bool found = false;      // false: no such customer, nothing written
    long long before = 0;    // TBM10 as it was
    long long after = 0;     // what it should hold: owed + adjusted
    long long owed = 0;      // what the history owes
    long long adjusted = 0;  // the supervisor's logged adjustments
    bool corrected = false;  // TBM10 was written
    bool stale = false;      // TBM10 was no longer the balance asked about: nothing written
    std::string notice;      // a log failure, for the operator
};

// What "미수총액" would write, read without writing (the question shows it).
BalanceRecount previewRecount(store::Table& tsh, store::Table& tbm, store::Table& log,
                              std::string_view customerNumber);

// "미수총액": under the customer's lock, sums what the history owes and the
// supervisor's adjustments and writes that into TBM10 when it differs,
// logging the correction. asked: the balance the operator was shown and
// agreed to replace; when TBM10 holds another value by then, nothing is
// written (stale) and the operator is asked again. The window offers it to
// the supervisor only.
BalanceRecount recountBalance(store::Table& tsh, store::Table& tbm, store::Table& log,
                              std::string_view customerNumber,
                              std::optional<long long> asked = std::nullopt);

// The question before a recount replaces a balance, with both figures.
std::string recountQuestion(const BalanceRecount& preview);

// A range chosen in the range dialog.
struct DateRange {
    enum Kind { Day = 1, Month = 2, Period = 3 };
    Kind kind = Day;
    std::string from;  // "YYYY.MM.DD" (day, period) or "YYYY.MM" (month)
    std::string to;    // period only
};

// Empty when the range can be used, else the message for the operator.
std::string rangeError(const DateRange& r);

// A filter expression with its bound values.
struct Condition {
    std::string expr;
    std::vector<std::string> params;
};

// The range on the order date TSH01 joined to the customer's number, the
// dates bound as values. Throws std::invalid_argument for a range that
// rangeError refuses.
Condition historyRangeCondition(const DateRange& r, std::string_view customerNumber);

}  // namespace qd
