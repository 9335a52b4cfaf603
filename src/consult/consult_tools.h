// The tools of the consultation log: the quick search, the order choice, the
// multi-condition selection, the period delete, the report setting and the
// sheet import of SLFRONT.DBF (the windows are in consult/ui/slfront_tools.h).
//
// What every caller may rely on:
//  - every search and selection is a table filter made of fixed text with
//    the operator's values bound (never put into the expression);
//  - an active selection of the consultation window always narrows the
//    quick search, also when it selected nothing;
//  - a ticked date condition and the period delete take real dates only;
//  - the period delete locks each record, finds it still dated in the
//    period and live, and only then deletes it; a record another PC holds
//    is left and counted;
//  - the import judges every row before anything is written (a caption row
//    or a date that cannot be read is refused, not stored), finds a
//    duplicate by the whole key of the normalised date, the time and the
//    counsellor, and writes a row as the window's save does (SLFRONT65 too).
#pragma once

#include "consult/consult.h"
#include "export/export_job.h"
#include "export/import_job.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::consult {

// ---- quick search (TFormSLFrontSeek) -----------------------------------------

// "1. 고객정보+전화번호+상담제목", "2. 상담일자", "3. 상 담 자", "4. 상담내용".
enum class SeekField { Info = 1, Date = 2, Counsellor = 3, Notes = 4 };
const std::vector<std::string>& seekFieldItems();

// The filter of a search: the text on its field (blanks and "-" out for the
// search text, blanks out for the counsellor; the notes as typed, trimmed),
// within the active selection when there is one. Nothing for a blank text.
std::optional<Selection> seekSelection(SeekField field, std::string_view text, const Selection& active);

inline constexpr const char* kSeekBlankText = "찾을 자료가 공백입니다. 다시 입력하세요";
inline constexpr const char* kSeekNoneText = "해당자료가 없습니다. 찾을 자료를 다시 입력하세요.";
// "해당자료가 " + count + "개 존재합니다."
std::string seekCountText(int count);

// ---- order choice (TFormSLFrontSort) ------------------------------------------

// "1. 상담일자+시간순" .. "5. 처리자+처리일자순": item k is tag k.
const std::vector<std::string>& sortItems();

// ---- multi-condition selection (TFormSLFrontScope) ----------------------------

// The nine conditions in their order.
enum ScopeKey {
    kScopeDate,        // 상담일자 from .. to
    kScopeCounsellor,  // 상 담 자% (begins with)
    kScopeCustomer,    // 고객정보% (holds)
    kScopePhone,       // 전화번호%
    kScopeSubject,     // 상담제목%
    kScopeRemark,      // 기타사항%
    kScopeNotes,       // 상담내용%
    kScopeDoneDate,    // 처리일자 from .. to
    kScopeHandler,     // 처 리 자% (begins with)
    kScopeCount
};
struct ScopeCondition {
    bool on = false;
    std::string value;  // the value, or the from-date
    std::string to;     // the to-date of a date condition
};
using ScopeConditions = std::array<ScopeCondition, kScopeCount>;

// "상담일자", "상 담 자%", ...
std::string scopeLabel(int key);
bool isDateCondition(int key);

// SLFRONT.INI section "SLFront": CFnn ("Y"/"N"), FFnn, TF01, TF07 ("_" for
// empty). Missing keys read as off and empty.
ScopeConditions readScope(const std::string& iniPath);
void writeScope(const std::string& iniPath, const ScopeConditions& c);

struct ScopeOutcome {
    Selection selection;  // empty: every record
    int refused = -1;     // the condition that cannot be used
    std::string message;  // why (the operator's text)
    bool ok() const { return refused < 0; }
};
// The selection of the ticked conditions, joined with .and.; none ticked:
// every record. A ticked date condition needs two real dates; a ticked text
// condition needs a value.
ScopeOutcome scopeSelection(const ScopeConditions& c);

// "전체 " + all + "개중에\r\r" + count + "개의 자료가 선택되었습니다.\r"
std::string scopeDoneText(int all, int count);

// ---- period delete (TFormSLFrontComp) -----------------------------------------

struct Period {
    std::string from, to;
};
enum class PeriodCheck { Ok, BadFrom, BadTo };
PeriodCheck checkPeriod(const Period& p);
std::string periodCheckText(PeriodCheck c);

// The live records dated in the period (whatever the filter), by record number.
std::vector<int> periodRecords(store::Table& t, const Period& p);

struct PeriodResult {
    int deleted = 0;
    int held = 0;  // locked by another PC: left as they are
};
// Deletes the records of periodRecords, each under its lock after reading
// it again (one that another PC changed out of the period or deleted is
// passed over). Throws for a period that is not checked Ok.
PeriodResult deletePeriod(store::Table& t, const Period& p);

// "상담일자 FROM 부터 TO 까지의 상담자료 N개를 삭제합니다.\r\r확실히 삭제하겠습니까 ?"
std::string periodQuestion(const Period& p, int count);
std::string periodDoneText(const PeriodResult& r);
inline constexpr const char* kPeriodNoneText = "해당 기간의 상담자료가 없습니다.";

// ---- report setting (TFormSLFrontSet) ------------------------------------------

// RFORM of SLFRONT.INI [SLFRONT]: "1" or "2" (anything else reads as "1").
std::string readReportForm(const std::string& iniPath);
void writeReportForm(const std::string& iniPath, const std::string& rform);

// ---- sheet import (TSLFrontImport) ---------------------------------------------

// A date of a sheet cell as "YYYY.MM.DD": year, month and day separated by
// ".", "-", "/" or written with "년", "월", "일"; "YYYYMMDD"; two-digit years
// are 20xx; month and day alone take this year; year and month alone take
// day 01; a sheet's date cell (days since 1899-12-30, five digits, any
// fraction is the time) and "YYYY-MM-DD HH:MM:SS" give their day. Nothing
// when it names no real day.
std::optional<std::string> normaliseDate(std::string_view text);
// A time cell as "HH:MM" ("9:05" and "09:05:30" read too, a leading quote is
// dropped; a sheet's time cell "0.4375" or date-and-time cell "46000.4375" or
// "YYYY-MM-DD HH:MM:SS" gives its time); "" for a blank cell; nothing when it
// is no time.
std::optional<std::string> normaliseTime(std::string_view text);

// The row operation of the consultation import: cells 1 to 18 are the
// columns the export writes (date, time, counsellor, customer number,
// customer, telephone, mobile, subject, remarks 1 to 5, processing date,
// time and handler, 구분, notes).
class ConsultImporter : public sheet::RowImporter {
public:
    explicit ConsultImporter(store::Table& t) : t_(t) {}
    store::Table& table() override { return t_; }
    sheet::RowVerdict check(const std::vector<std::string>& cells) override;
    sheet::RowKind store(sheet::ImportMode mode, const std::vector<std::string>& cells) override;

    // The entry a row makes, or the reason it cannot be one.
    struct Entry {
        Consultation c;
        sheet::RowVerdict verdict;
    };
    Entry entryOf(const std::vector<std::string>& cells) const;

private:
    store::Table& t_;
};

inline constexpr const char* kImportNote = " 엑셀포맷을 지원합니다.";

// The columns of the sheet export (" 엑셀(Excel)로 저장하기", key "SLFront"),
// in the order the import reads them back.
std::vector<sheet::TableColumn> exportColumns();

}  // namespace qd::consult
