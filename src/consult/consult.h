// The consultation log: SLFRONT.DBF, shared by every PC of the office, one
// record per telephone consultation (who called, about what, who handled it
// and when, with free notes).
//
// What every caller may rely on:
//  - an entry is checked before anything is written (texts the tables cannot
//    store or that do not fit their field, dates and times that cannot be
//    read); a new entry is appended and written under the append lock, so a
//    refused or failed write leaves no blank record behind;
//  - a change or a deletion names the entry as it was read: when another PC
//    deleted it meanwhile nothing is written (Gone); when another PC changed
//    it meanwhile nothing is written and the outcome carries the entry as it
//    is now (Changed), so the window can ask before writing over it;
//  - every write locks the record, reads it again, writes, unlocks and
//    commits; the search text SLFRONT65 is made from the values written;
//  - the status views are table filters with bound values, never operator
//    text in an expression; "동일한 전화번호" compares real numbers only
//    (7 or more digits once blanks and "-" are taken out, nothing else),
//    whole, so the placeholder "01" or a blank never matches anything;
//  - counts for the operator ("전체 N") are live records only.
#pragma once

#include "store/dates.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::consult {

// SLFRONT01 .. SLFRONT16 are fields[0] .. fields[15].
inline constexpr int kFieldCount = 16;
// The field name of fields[i] ("SLFRONT01" .. "SLFRONT16").
std::string fieldName(int i);
// The label of fields[i] as the list titles it ("상담일자", "시간", ...).
std::string fieldLabel(int i);
// Index of a field name in fields (-1 when it is none of SLFRONT01..16).
int fieldIndex(std::string_view name);

inline constexpr int kDate = 0, kTime = 1, kCounsellor = 2, kCustomer = 3, kPhone = 4,
                     kSubject = 5, kDoneDate = 6, kDoneTime = 7, kHandler = 8, kCustNo = 9,
                     kRemark1 = 10, kMobile = 11, kRemark2 = 12, kRemark5 = 15;

inline constexpr const char* kFinishedMark = "완료";
inline constexpr const char* kGoodMark = "good";

// One consultation. Read from the table: every field as stored (full width);
// the window trims what it shows.
struct Consultation {
    int recNo = 0;  // 0: not stored yet
    std::array<std::string, kFieldCount> fields;
    bool finished = false;  // SLFRONT77 "완료"
    std::string notes;      // SLFRONT88, lines separated by CR LF
};

// The values TakeCaller handed over: customer number, name, telephone.
struct CallerValues {
    std::string custNo;
    std::string name;
    std::string phone;
};

// A new entry as "신규[F2]" fills it: today, now, the counsellor (trimmed),
// the caller's name (trimmed), the caller's telephone in the mobile field
// when it begins with "01" (the telephone then empty), else in the
// telephone field with "01" in the mobile field; the caller's customer
// number; everything else empty.
Consultation newEntry(const CallerValues& caller, std::string_view counsellor);

// The entry of a record as it is now (recNo 0 when deleted or gone).
Consultation readConsultation(store::Table& t, int recNo);

// A real date "YYYY.MM.DD" (the day exists).
bool isDateText(std::string_view s);
// A time "HH:MM" (00:00 to 23:59).
bool isTimeText(std::string_view s);

// SLFRONT65: customer text + subject + telephone + "," + mobile, each cut to
// its field, with every blank and every "-" taken out.
std::string searchText(const Consultation& c);

enum class Write {
    Done,
    BadText,   // a text holds a character the tables cannot store (field says which; -1 notes)
    TooLong,   // a text does not fit its field
    BadDate,   // a date that is neither empty nor a real "YYYY.MM.DD"
    BadTime,   // a time that is neither empty nor "HH:MM"
    NoDate,    // the consultation date is empty
    Changed,   // another PC changed the entry since it was read (current: as it is now)
    Gone,      // another PC deleted it
};

struct Outcome {
    Write result = Write::Done;
    int field = -1;
    Consultation current;  // Changed: the entry as another PC left it
    bool done() const { return result == Write::Done; }
};

// The operator's text of an outcome ("" for Done).
std::string outcomeText(const Outcome& o);

// The checks made before anything is written.
Outcome checkEntry(const store::Table& t, const Consultation& c);
// Adds c (after the checks); c.recNo is set when done.
Outcome addConsultation(store::Table& t, Consultation& c);
// Writes after over the entry that was read as before.
Outcome changeConsultation(store::Table& t, const Consultation& before, const Consultation& after);
// Deletes the entry that was read as before.
Outcome deleteConsultation(store::Table& t, const Consultation& before);

// ---- views ------------------------------------------------------------------

enum class View { All, Open, Finished, SameCustomer, SamePhone };

// A filter of the table: an expression whose values are all bound.
struct Selection {
    std::string expr;  // empty: every record
    std::vector<std::string> params;
    int count = 0;     // records it selects (0 for every record)
    bool empty() const { return expr.empty(); }
};

// "전체자료", "상담진행 자료만", "상담완료 자료만".
Selection statusSelection(View v);
// Applies a selection as the table's filter (none for an empty one); its count.
int applySelection(store::Table& t, Selection& s);

enum class Same {
    Found,     // more than one record: the selection is applied
    NoKey,     // blank customer number / no real telephone or mobile number
    NoOthers,  // only the entry itself (or nothing) matches: the filter is taken off
};
struct SameOutcome {
    Same result = Same::NoKey;
    Selection selection;
};

// A real telephone number: blanks and "-" taken out, only digits remain, at
// least 7 of them. The digits, or "" when the text is not one.
std::string realNumber(std::string_view text);

// "동일한 고객번호": the records of this customer number (compared whole).
SameOutcome sameCustomer(store::Table& t, std::string_view custNo);
// "동일한 전화번호": the records whose telephone holds the same real number
// as phone, or whose mobile the same as mobile; numbers that are not real are
// left out (both not real: NoKey).
SameOutcome samePhone(store::Table& t, std::string_view phone, std::string_view mobile);

// Live records of the table, whatever the filter ("전체 N").
int liveCount(store::Table& t);
// The records of the current set in the current order.
std::vector<int> listRecords(store::Table& t);

inline constexpr const char* kNoCustNoText =
    "현재 위치의 고객번호가 공백이므로 동일한 고객번호의\r이전 상담자료를 찾을수 가 없습니다\r"
    "고객번호가 있는 위치에서만 이 작업을 할 수 있습니다.";
inline constexpr const char* kNoSameCustText = "동일한 고객번호의 이전 상담자료를 찾을 수 가 없습니다.";
inline constexpr const char* kNoPhoneText =
    "현재 위치의 전화번호가 비정상적이므로 동일한 전화번호의\r이전 상담자료를 찾을수 가 없습니다\r"
    "전화번호나 휴대폰번호가 7자리 이상인 위치에서만 이 작업을 할 수 있습니다.";
inline constexpr const char* kNoSamePhoneText = "동일한 전화번호의 이전 상담자료를 찾을 수 가 없습니다.";
inline constexpr const char* kNothingToDeleteText = "삭제할 자료가 없습니다.\r\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kDeleteQuestionText = "확실히 삭제하겠습니까 ?";
inline constexpr const char* kOverwriteQuestion =
    "다른 곳에서 이 상담내용을 수정하였습니다.\r\r그래도 지금 화면의 내용으로 저장하시겠습니까 ?";

// ---- the window's small rules -----------------------------------------------

// The clock button: "【 YYYY.MM.DD/요 】 HH:MM:SS", made from one reading of
// the clock, so the date is today's after midnight too.
std::string clockCaption(const DateTime& now);

// SLFRONT.INI WIDTH as a window width: raised to 1022, lowered to 1154; a
// value that is not a number is 1022.
int windowWidth(std::string_view widthText);

// FRONT77 as the view the window opens with: "ALL" all, "YES" finished,
// anything else open.
View viewOfOption(std::string_view front77);
// The FRONT77 written at close for the view whose button is down ("NOT" for
// the open view and the two same-number views).
std::string optionOfView(View v);

// The record indicator: the selection count when not zero, else the
// position " / " the known count.
std::string indicatorText(int selectionCount, int position, int knownCount);

}  // namespace qd::consult
