// The rules of the history and receivables windows: the sort orders of a
// history list, the receivables window's settings and sort, deleting a
// history record, and which records a bill or a period statement prints.
// What a record owes is always the one rule of customers/receivable.h.
#pragma once

#include "accounts/receivables.h"
#include "store/table.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// ---- sort orders of a history list (tags 1 to 7 of TSH.DBF) ----

struct HistorySort {
    int order;          // the tag's number
    const char* label;  // "1.접수번호순"
    const char* field;  // the column painted as the key
};
const std::array<HistorySort, 7>& historySorts();
// The order's entry; the first for an order out of range.
const HistorySort& historySort(int order);

// ---- the receivables window's settings ----

// TSTYPE.INI (program LOG) [TSMisuOne].
struct MisuOneSettings {
    int RFORM = 1;                        // bill layout 1, 2 or 3
    bool RTITLEOK = false;                // use RTITLE as the bill's title
    std::string RTITLE = "미수금 청구서";  // the title then
    bool RNOLINE = false;                 // no separator line between records
    friend bool operator==(const MisuOneSettings&, const MisuOneSettings&) = default;
};
MisuOneSettings readMisuOneSettings(const std::string& programLog);
// Throws std::invalid_argument for a layout other than 1 to 3.
void writeMisuOneSettings(const std::string& programLog, const MisuOneSettings& s);

// SLSTRING.INI (program LOG) [TSMisuOne3] SORT: the receivables list's order.
int readMisuOneSort(const std::string& programLog);
void writeMisuOneSort(const std::string& programLog, int order);

// ---- deleting a history record ----

inline constexpr const char* kOwingRecordDelete =
    "미수금이 남아있는 자료는 삭제를 못합니다\r미수처리를 먼저 하시고 자료를 삭제하십시오";
inline constexpr const char* kHistoryDeleteQuestion =
    "확실히 삭제하겠습니까 ?\r\r거래내역을 삭제하더라도 이용횟수, 누적금액, 미수금의\r내용은 "
    "변동이 없으며 일별접수 자료는 삭제되지않습니다.\r";

enum class HistoryDelete { Deleted, Owing, Gone };
// Deletes history record recNo under its lock, refused (nothing written)
// while the record owes something as read under the lock. Customer totals
// and the day file are not changed. Lock and write failures throw.
HistoryDelete deleteHistoryRecord(store::Table& tsh, int recNo);

// ---- bills and statements ----

// "( 일별: 2026.03.09 )", "( 월별: 2026.03 )", "( 기간별: a ~ b )".
std::string billPeriodLabel(const DateRange& r);
// "미수금 청구서  " + the label, or the trimmed RTITLE when RTITLEOK.
std::string billTitle(const MisuOneSettings& s, const DateRange& r);
// "일별 거래내역 ( d )", "월별 거래내역 ( m )", "기간별 거래내역 ( a ~ b )".
std::string statementTitle(const DateRange& r);

// The customer's history records of the range in the customer tag's order
// (order date and time): all of them for the statement, the outstanding ones
// for the bill. Throws std::invalid_argument for a range rangeError refuses.
std::vector<int> statementRecords(store::Table& tsh, std::string_view customerNumber,
                                  const DateRange& r);
std::vector<int> billRecords(store::Table& tsh, std::string_view customerNumber,
                             const DateRange& r);

}  // namespace qd
