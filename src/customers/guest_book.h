// The customer window's rules, without a window: browsing TBM.DBF in one of
// its eleven orders, the three modes (조회 viewing, 입력 new customer, 수정
// editing the shown one), saving through the customer routines, a
// supervisor's correction of the counters, and deleting a customer with
// everything that hangs off its number.
//
// What a caller may rely on:
//  - a new customer's number is taken or checked under one lock of the whole
//    table (addCustomer), so two PCs never store one number; a typed number
//    that is taken comes back as GuestSaveResult::NumberTaken with nothing written;
//  - a typed number that cannot name a file (separators, "..", control
//    characters) is refused before anything is written;
//  - the counters TBM03, TBM04, TBM05, TBM10 and TBM11 are never written from
//    the window's texts; the only way to change them here is
//    correctCounters(), which moves each by a delta under the record's lock
//    (other PCs' deltas made meanwhile stay) and logs every delta;
//  - deleting stops at the first history record that cannot be deleted and
//    says how many are left, instead of trying the same record for ever.
#pragma once

#include "customers/companion.h"
#include "customers/customer.h"
#include "customers/customer_edit.h"
#include "store/table.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// ---- sort orders -------------------------------------------------------------

// The eleven orders of TBM.DBF the customer window offers; order n is tag n.
inline constexpr int kGuestSortOrders = 11;

// "고객성명순" ... "실적금액순" for orders 1 to 11; empty otherwise.
std::string guestSortLabel(int order);
// The sort window's items "1.고객명(상호)순" ... "B.실적금액순".
std::string guestSortItem(int order);
// The order a key of the sort window stands for ('1'-'9', 'A'/'a', 'B'/'b');
// 0 for any other key.
int guestSortOrderForKey(char key);
// The saved order text ("1" to "11") as an order; 1 for anything else.
int guestSortFromText(std::string_view text);

// ---- modes -------------------------------------------------------------------

enum class GuestMode { View, New, Edit };
// "조회", "입력", "수정".
const char* guestModeCaption(GuestMode mode);

// The settings the window reads from TSTYPE.INI [SET] of the program LOG.
struct GuestSettings {
    bool hidePostcode = false;  // TSS_SLM31OK
    bool memoAtTop = false;     // TSS_GoMemo
    bool showPicture = false;   // TSS_AddPic
};
GuestSettings readGuestSettings(const std::string& programLog);

// "아이디(ID)는 ..." / "패스워드(PassWord)는 ..." when the text has 1 to 3
// characters; empty when it may be kept (empty, or 4 characters and more).
std::string webIdProblem(std::string_view id);
std::string webPasswordProblem(std::string_view password);

// What the window shows for TBM14 while it is hidden: a placeholder of fixed
// length whatever the password's (nothing for none), so the box never tells
// how long the password is.
inline constexpr std::string_view kPasswordMask = "********";
std::string maskedPassword(std::string_view password);
// What the operator put into a box that held the mask: the text with what it
// still shares with the mask at its start and end taken out (a paste into
// the middle of the mask keeps only what was pasted).
std::string typedOverMask(std::string_view mask, std::string_view text);

// ---- counters ----------------------------------------------------------------

// A supervisor's correction: each value is added to its counter.
struct CounterDelta {
    long long TBM04 = 0;  // orders
    long long TBM05 = 0;  // accumulated amount
    long long TBM10 = 0;  // receivable balance (negative: a credit)
    long long TBM11 = 0;  // points
    bool empty() const { return !TBM04 && !TBM05 && !TBM10 && !TBM11; }
};

// The delta that moves the values the supervisor saw to the values typed.
CounterDelta counterDelta(const Customer& seen, const Customer& typed);

// The change log's action of a supervisor's correction of a counter (key
// before: the number, key after: counterLogText).
inline constexpr std::string_view kLogCorrected = "보정";

// The change-log entry of one corrected counter: the key-after text, e.g.
// "05-15000" (field number, then the signed delta). Throws CustomerError
// when the delta is too long for the log (more than 10 columns).
std::string counterLogText(std::string_view field, long long delta);

// Applies the delta to the customer's counters under the record's lock (the
// record read again first), refusing (CustomerError) a result a field cannot
// hold or a count that would go below 0; nothing is written then. Every
// counter moved gets one change-log line (table code "TBM", action "보정",
// key before the number, key after counterLogText). Returns the counters as
// stored afterwards. The correction stands once written: when its log lines
// cannot be appended, *logMissing (when given) says so instead of a failure
// that would have it made again.
Customer correctCounters(store::Table& tbm, std::string_view number, const CounterDelta& delta,
                         store::Table* log, std::string* logMissing = nullptr);

// ---- direct-mail members -------------------------------------------------------

// Copies the customer's name, phones, class, postcode, address and flags to
// its direct-mail member records in SLMS.DBF (SLMS01 = "M" + number, SLMS00 =
// the number, SLDM13 "M"), each under its lock. Returns how many were written.
int updateMailMembers(store::Table& slms, const Customer& c);

// ---- deleting ----------------------------------------------------------------

struct DeleteReport {
    int historyDeleted = 0;
    // Set when a history record could not be deleted: the loop stopped there.
    std::string historyError;
    int historyLeft = 0;  // records of the customer still in TSH.DBF then
    // Companion files (memo, picture) that could not be removed.
    std::vector<std::string> filesLeft;
    // What the extra step (anniversaries, documents, registration) said
    // when it failed.
    std::string extrasError;
    bool complete() const {
        return historyError.empty() && filesLeft.empty() && extrasError.empty();
    }
};

// Deleting a customer whose history still owes: the refusal, and the
// question a supervisor answers instead.
std::string owingRefusal(long long owed);
std::string owingQuestion(long long owed);

// What the window says after a delete that left something behind (empty
// when the delete was complete).
std::string deleteReportText(const DeleteReport& report);

// Deletes every history record of the customer (tag TSH03 from the number),
// each under its lock. Stops at the first one that fails.
void deleteHistory(store::Table& tsh, std::string_view number, DeleteReport& report);

// ---- the window's model ----------------------------------------------------------

enum class GuestSaveResult {
    Saved,
    NumberTaken,  // 입력: the typed number is held by another record
    Clash,        // 수정: another PC changed a field changed here too; nothing written
};

// The memo's entry among the clashes of a save.
inline constexpr const char* kMemoClashField = "MEMO";

// What the window asks when a save found clashes: each field with the other
// PC's value and the one typed here; "예" keeps what was typed, "아니오" the
// other PC's (the rest of the edit is saved either way).
std::string clashQuestion(const std::vector<FieldClash>& clashes);

// The memo another PC saved first, told when this one was not written.
inline constexpr const char* kMemoNotSaved =
    "다른 PC에서 이 고객의 메모를 먼저 바꾸었습니다. 입력한 메모는 저장되지 않았습니다.";

struct GuestSaveOutcome {
    GuestSaveResult result = GuestSaveResult::Saved;
    std::vector<FieldClash> clashes;  // Clash: what to ask about
    std::string number;  // as stored, right-aligned in 10
    int mailMembers = 0;  // direct-mail member records rewritten
    // What went wrong after the record was saved (day-note lines of a renamed
    // customer's anniversaries that could not be moved), for the operator.
    std::vector<std::string> problems;
};

// The customer window on one data folder: TBM.DBF opened with full commit,
// TSH.DBF, SLEVENT.DBF. Navigation keeps a current customer; the modes say
// what the edits are for.
class GuestBook {
public:
    // Opens the tables (throws store::EngineError as the openers do).
    // programLog: this PC's settings (the document folder); empty for the
    // data folder's DOCRUN.
    explicit GuestBook(std::string dataFolder, std::string programLog = {});
    ~GuestBook();
    GuestBook(const GuestBook&) = delete;
    GuestBook& operator=(const GuestBook&) = delete;

    const std::string& dataFolder() const { return data_; }
    store::Table& customers() { return tbm_; }
    store::Table& history() { return tsh_; }
    store::Table& changeLog() { return log_; }

    // ---- browsing ----
    int sortOrder() const { return sort_; }
    void setSortOrder(int order);  // 1 to 11; the current customer stays current
    bool hasCurrent();             // a live customer is current
    void goFirst();
    void goLast();
    bool next();                   // false at the end (the current one stays)
    bool prior();                  // false at the start
    bool goNumber(std::string_view number);  // false: the current one stays
    bool goRecord(int recno);                // false: deleted or not there
    int recNo() const { return recno_; }
    // The position in the current order and the physical record count.
    int position();
    int physicalCount();
    // The current customer as stored (empty when there is none).
    Customer current();
    std::string memo();  // the current customer's memo text
    bool hasPicture();   // IMAGE/M<number>.OLE exists
    // How many documents the current customer has (SLDOC.DBF, opened on
    // first use; 0 when the data folder has no such table).
    int documents();
    // The rows of the current customer's history, oldest first.
    // owed: what the record still owes by the one rule of receivable.h
    // (0 once a payment date is entered).
    struct HistoryRow {
        std::string TSH00, TSH01, TSH02, TSH04, TSH05, TSH10, TSH11, TSH12, TSH16, TSH17, TSH38;
        long long TSH07 = 0, TSH09 = 0, TSH36 = 0, TSH37 = 0;
        long long owed = 0;
    };
    std::vector<HistoryRow> historyRows(int limit = 0);
    // What the current customer's history still owes, summed by the same rule.
    long long outstandingOfCurrent();

    // ---- modes ----
    GuestMode mode() const { return mode_; }
    // 입력: the defaults of a new entry (number = the next free number,
    // registration date today, mobile "01", join channel "오프라인", SMS on,
    // DM as given) and the last number in use (nine blanks and 0 when none).
    struct NewEntry {
        Customer customer;
        std::string lastNumber;
    };
    NewEntry beginNew(bool dmTicked);
    // 수정 on the current customer, as read now; false when there is none.
    // The record and memo read here are what the edit is measured against:
    // the window shows them (editBase, memoBase) and a save writes only what
    // differs from them.
    bool beginEdit();
    const Customer& editBase() const { return base_; }
    const std::string& memoBase() const { return memoBase_; }
    // The operator's answer to a Clash: keepMine writes what was typed over
    // the other PC's values, else those values stay; either way the clashing
    // fields are measured from the values asked about from now on (a field
    // another PC changes yet again is a new clash). Then save again.
    void settleClashes(bool keepMine);
    // Back to 조회 without writing.
    void cancel();

    // Saves the edits of the current mode: 입력 adds the customer (the typed
    // number, or the next free one when takeNext), 수정 writes the fields of
    // the current customer that differ from editBase onto the record read
    // again under its lock (its number is kept whatever c.SLM05 says); a
    // field another PC changed too comes back as a Clash with nothing
    // written. The counters of c are never written. Then the direct-mail
    // members when the name or the postcode changed, and the memo: only when
    // it differs from memoBase, and only over the text memoBase holds (a memo
    // cleared here removes the file; one left alone is never written). Back
    // in 조회 on the saved customer.
    // Throws CustomerError (nothing written) for a number that cannot be
    // stored or name a file, store::EngineError for a table failure.
    GuestSaveOutcome save(const Customer& c, std::string_view memo, bool takeNext = false);

    // Deletes the current customer: the change log, the record, its history,
    // the extras (when set), its memo and picture files. Throws (nothing
    // deleted) when the customer record cannot be deleted, and CustomerError
    // with owingRefusal's text when its history still owes and the deletion
    // of what is owed was not confirmed (a supervisor's word); later steps
    // report what they left. The next customer in the order becomes current.
    DeleteReport deleteCurrent(bool owingConfirmed = false);
    // Deletes what else hangs off a customer number; throws with the first
    // problem. By default removeCustomerExtras: the anniversaries (with their
    // day-note lines), the documents (files no other customer names), the
    // business registration and the picture.
    std::function<void(const std::string& dataFolder, const std::string& number)> deleteExtras;

    // The memo window's save of the current customer's memo, over the text
    // it was opened with (saveMemoOver).
    MemoWrite saveMemoText(std::string_view loaded, std::string_view text);

    // The supervisor's correction of the current customer's counters;
    // *logMissing as for correctCounters.
    Customer correct(const CounterDelta& delta, std::string* logMissing = nullptr);

private:
    std::string data_, programLog_;
    store::Table tbm_, tsh_, log_, sldoc_;
    int sort_ = 1;
    int recno_ = 0;
    GuestMode mode_ = GuestMode::View;
    Customer base_;         // the record the entry started from
    std::string memoBase_;  // the memo it started from
    std::vector<FieldClash> clashes_;      // the last save's, until settled
    std::vector<std::string> keepTheirs_;  // fields whose typed value is dropped
};

}  // namespace qd
