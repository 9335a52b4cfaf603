// Tools of the daily order window on its day file: the list modes, the
// sequence numbers of the live orders, the order numbers, and the history
// records made again from the orders. Each tool works under the lock of the
// whole day file, so no order is taken, changed or cancelled meanwhile.
#pragma once

#include "orders/driver_runs.h"
#include "orders/order_record.h"
#include "store/dates.h"
#include "store/table.h"

#include <string>
#include <vector>

namespace qd {

// The window's date caption: "YYYY.MM.DD (요일)  " with the weekday as
// one character of "일월화수목금토".
std::string dayCaption(const Date& day);

enum class ListMode { All, NotDispatched, InProgress, Delivered };
// "전체", "미배차", "진행", "완료".
const char* listModeCaption(ListMode m);
const char* listModeFilter(ListMode m);
ListMode nextListMode(ListMode m);

// ---- sequence numbers ----

enum class SequenceWalk {
    BySequence,  // in TSD88 order (after a cancel)
    Physical,    // in record order (the menu's renumbering)
};
inline constexpr const char* kRenumberQuestion =
    "접수취소[F4] 작업으로 중간에 빠진 일련번호(SEQ)를 다시 부여합니다\r\r확실히 진행하겠습니까 ?";
// The day's live orders numbered 1, 2, ... in the walk's order. Returns how
// many orders got a new number.
int renumberSequences(store::Table& day, SequenceWalk walk);

// ---- order numbers ----

inline constexpr const char* kOrderNumbersQuestion =
    "업그레이드 작업으로 인하여 거래이력과 일별접수가 일치하지 않는 경우에 이 작업을 하시면 "
    "됩니다.\r\r확실히 진행하겠습니까 ?";
struct NumberChange {
    int recNo = 0;
    std::string before, after;
};
// The i-th record of the day file (in record order, cancelled orders
// counted too, so no two records ever share a number) gets "YYMMDD-" + i in
// four digits. Only the records whose number changes are listed.
std::vector<NumberChange> orderNumberPlan(const std::vector<NumberedOrder>& physical,
                                          const Date& day);
// Carries the plan out; each live order's history record (found by
// customer, date and reception time; the one with the old number first)
// takes the new number and TSH04 to TSH07 from the order. Returns how many
// orders got a new number.
int renumberOrderNumbers(store::Table& day, store::Table& history, const Date& date);

// ---- history recovery ----

inline constexpr const char* kRecoverQuestion =
    "{ 일별접수-전체접수내역 }에서 삭제 및 변경된 금일날짜의 거래내역을 복구합니다.\r\r확실히 "
    "진행하겠습니까 ?";
// Every live order's history record is made when missing (TSH00, TSH01 =
// the date) and written again from the order (the payment date stays).
// Returns how many records were made.
int recoverHistory(store::Table& day, store::Table& history, const Date& date);
std::string recoveredMessage(int made);

}  // namespace qd
