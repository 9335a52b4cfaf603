// Composing a text message: what the message box counts, which kind a text
// goes as, the reservation, the symbol buttons, the names and dates put into
// each recipient's text, the group list and the checks before a send.
//
// What callers rely on:
//  - a text is counted as it is sent: trailing blanks and line ends gone, a
//    leading blank sent as ".", every line break as CR LF (two bytes), every
//    character as its CP949 bytes;
//  - a group's texts are counted per recipient after ".NAME" and ".DATE" are
//    put in (in one pass: a name is never read as a placeholder); a text
//    composed as SMS that grows beyond 90 bytes for one recipient goes to
//    that recipient as LMS, the others keep SMS;
//  - the group list grows as entries come, up to kMaxRecipients; what lies
//    beyond is not taken and the caller learns how many were left out;
//    the same mobile number (compared by its digits) is taken once as it is
//    and every later time marked as a duplicate;
//  - the send checks never ask anybody: they return the next question, and
//    the window calls again with the answers given so far;
//  - a reservation is refused when its moment cannot be read or has passed.
#pragma once

#include "export/sheet.h"
#include "sms/sms_service.h"
#include "store/dates.h"
#include "store/job.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::sms {

// ---- the text and its kind ----

// The text as it is sent: trailing blanks and line ends removed, a leading
// blank replaced by ".", line breaks (LF, CR or CR LF) as CR LF.
std::string sendText(std::string_view boxText);
// Its CP949 bytes (a character CP949 cannot hold counts two).
int textBytes(std::string_view boxText);
bool overSms(std::string_view boxText);
// The first character CP949 cannot hold, empty when every one fits.
std::string unsendableCharacter(std::string_view boxText);

// "SMS전송" chosen: SMS; "MMS전송": MMS with a picture, LMS without.
Kind kindOf(bool mmsChosen, bool withPicture);

// The symbol buttons, in their order.
extern const std::array<const char*, 24> kSymbols;
// The message with trailing blanks and line ends removed, then the symbol.
std::string appendSymbol(std::string_view message, std::string_view symbol);

// ".NAME" and ".DATE" (as written, upper case) replaced by the recipient's
// name and date, both trimmed.
std::string personalText(std::string_view text, std::string_view name, std::string_view date);
// The title an LMS gets when the operator gave none (a text composed as SMS
// that grew beyond 90 bytes): its first non-blank line, cut to 30 columns.
std::string titleFromText(std::string_view text);

// ---- reservation ----

// The moment of a date "YYYY.MM.DD" and a time "HH:MM"; nullopt when either
// cannot be read or names no real day or time.
std::optional<DateTime> readMoment(std::string_view date, std::string_view time);
// Minutes from a to b (negative when b is earlier).
long long minutesBetween(const DateTime& a, const DateTime& b);

// ---- the group list ----

inline constexpr std::size_t kMaxRecipients = 69999;

struct Entry {
    std::string phone;  // display form, "010-1234-5678"
    std::string name;
    std::string date;  // what ".DATE" becomes; empty from a table or a sheet
    std::string key;   // the caller's key value
    bool duplicate = false;
    bool excluded = false;
    // " " normal, "*" duplicate of an earlier entry, "x" excluded.
    char mark() const { return excluded ? 'x' : duplicate ? '*' : ' '; }
};

class RecipientList {
public:
    enum class Added { Taken, Duplicate, Full };
    // Appends the entry (its phone compared by digits with every earlier one).
    Added add(Entry r);
    void clear();
    // Toggles "x"; false when i is out of range.
    bool toggleExcluded(std::size_t i);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& at(std::size_t i) const { return entries_.at(i); }
    std::size_t duplicates() const;
    std::size_t excluded() const;
    // Entries that go out: not excluded, and with skipDuplicates not duplicates.
    std::vector<std::size_t> toSend(bool skipDuplicates) const;
    // Duplicates left out by skipDuplicates (excluded ones not counted twice).
    std::size_t duplicatesSkipped(bool skipDuplicates) const;

    // The list line: mark, number right-aligned in 5, ")  ", phone padded to 16, name.
    std::string line(std::size_t i) const;

private:
    std::vector<Entry> entries_;
    std::unordered_set<std::string> digits_;
};

// The recipient box of a group: "단체발송(" + count + ")".
std::string groupBoxText(std::size_t count);
bool isGroupBox(std::string_view recipientBox);
// The message when the list is full and n recipients were not taken.
std::string listFullMessage(std::size_t notTaken);

// Building a group from a table (mode "A"): every record of the current set
// from the first. The phone is the digits of phoneField in display form; with
// phone2Field given and phoneField (trimmed) shorter than 10 characters, the
// second field. A record is taken when the phone is a mobile number and,
// with flagField given, that field is not "0".
struct GroupSource {
    std::string nameField, phoneField, phone2Field, flagField, keyField;
};
class GroupBuildJob : public Job {
public:
    GroupBuildJob(store::Table& table, GroupSource source, RecipientList& list);
    bool step() override;
    long long done() const override { return done_; }
    long long total() const override { return total_; }
    std::string caption() const override { return "단체발송 주소록 생성중입니다."; }
    std::size_t notTaken() const { return notTaken_; }

private:
    store::Table& table_;
    GroupSource src_;
    RecipientList& list_;
    long long done_ = 0, total_ = 0;
    bool started_ = false;
    std::size_t notTaken_ = 0;
};

// Loading recipients from a sheet: column A the phone, column B the name.
inline constexpr const char* kSheetOpenFailed =
    "엑셀(Excel)이 설치되어있지 않거나 파일을 열수 없습니다.";
struct SheetLoad {
    std::size_t taken = 0, duplicates = 0;
    std::size_t blank = 0;      // rows without a phone
    std::size_t notMobile = 0;  // rows whose phone is not a mobile number
    std::size_t notTaken = 0;   // beyond kMaxRecipients
};
// A phone cell's text: a number cell lost its leading 0 ("1012345678").
std::string sheetPhone(const sheet::Cell& cell);
SheetLoad loadSheet(const sheet::SheetData& data, RecipientList& list);
// What the operator is told after a load (empty when every row was taken).
std::string sheetLoadMessage(const SheetLoad& load);

// ---- the send checks ----

struct SendForm {
    std::string message;    // the message box
    std::string title;
    std::string sender;
    std::string recipient;  // the recipient box (a number, or "단체발송(n)")
    bool mmsChosen = false;
    std::string picture;    // path, empty without
    bool reserved = false;  // "예약전송"
    std::string date, time; // the reservation boxes
    bool confirmEach = false;   // "ANSW"
    int senderMinLength = 4;    // the sender's least characters
};

enum class Question { Reserve, DropPicture, MmsForShort, Confirm };
// Questions the operator answered "Yes".
struct Answers {
    bool reserve = false, dropPicture = false, mmsForShort = false, confirm = false;
    void yes(Question q);
};

enum class Focus { None, Message, Title, Sender, Recipient, Reservation };

struct SendPlan {
    Kind kind = Kind::Sms;
    std::string text;     // sendText of the message
    std::string title;    // trimmed; empty for SMS
    std::string picture;  // empty unless MMS
    std::optional<DateTime> reservation;  // none: at once
    bool switchToReserved = false;        // the window switches to "예약전송"
    bool group = false;
    std::string recipient;  // a single send's number, trimmed
};

struct CheckResult {
    enum class Step { Refuse, Ask, Go };
    Step step = Step::Refuse;
    std::string message;  // the refusal or the question
    Question question = Question::Confirm;
    Focus focus = Focus::None;
    SendPlan plan;  // Go
};

inline constexpr const char* kReservationPassed =
    "예약전송 시각이 이미 지났습니다. 예약일자와 시간을 확인하세요";
inline constexpr const char* kReservationUnreadable =
    "예약전송 일자(YYYY.MM.DD)와 시간(HH:MM)이 올바르지 않습니다";

// The checks in their order; now is the moment they are made.
CheckResult checkSend(const SendForm& form, const Answers& answers, const DateTime& now);

// ---- the message that goes out ----

// The reservation in the services' form.
std::optional<Reservation> reservationOf(const SendPlan& plan);
// A single send of the plan to plan.recipient (name as given).
Message singleMessage(const SendPlan& plan, std::string_view sender, std::string_view name);
// A group send of the plan to the entries who: each recipient's text with its
// name and date put in (kept only where it differs from the plan's). A text
// composed as SMS carries titleFromText as its subject, for the recipients
// whose own text grows into an LMS.
Message groupMessage(const SendPlan& plan, std::string_view sender, const RecipientList& list,
                     const std::vector<std::size_t>& who);

// The message after a group send.
std::string groupDoneMessage(std::size_t sent, std::size_t duplicatesSkipped, std::size_t failed);

}  // namespace qd::sms
