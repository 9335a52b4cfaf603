// An order window's typed form kept as a draft when the program is stopped
// with the window open (a stop signal asks no questions). One draft file per
// window in the program folder's LOG ("DRAFTnn.INI", CP949 INI, written
// atomically); the next start offers each one and reopens it as an order
// window filled with its fields.
#pragma once

#include "orders/order_form.h"
#include "orders/order_record.h"
#include "store/table.h"

#include <optional>
#include <string>
#include <vector>

namespace qd {

// Texts of the next start.
inline constexpr const char* kDraftQuestion =
    "프로그램이 종료될 때 작성 중이던 접수내역이 있습니다.\r\r%1\r\r다시 여시겠습니까 ?"
    "\r(\"아니오\"를 선택하면 이 내용은 지워집니다)";
inline constexpr const char* kDraftChangedNotice =
    "이 주문은 창을 연 뒤 다른 곳에서 변경되었습니다.\r이 내용으로 저장하면 그 변경을 덮어씁니다.";
inline constexpr const char* kDraftGoneNotice =
    "이 주문은 창을 연 뒤 다른 곳에서 삭제되었거나 취소되었습니다.";

struct OrderDraft {
    OrderForm form;
    // A change: the order as its record stood when the window opened (to
    // tell whether another PC changed it meanwhile).
    std::optional<OrderRecord> opened;
};

// Writes the draft to the first free "DRAFTnn.INI" (01..99) in programLog and
// returns its path; every text is kept whole, also characters CP949 has not.
// Throws std::runtime_error when no name is free or the file cannot be written.
std::string writeOrderDraft(const std::string& programLog, const OrderDraft& draft);
// The draft files in programLog, by name.
std::vector<std::string> orderDraftFiles(const std::string& programLog);
// Reads a draft file; std::runtime_error when it is not one.
OrderDraft readOrderDraft(const std::string& path);

// What became of a change's order since its window opened.
enum class DraftOrderState {
    NotAChange,  // a new order: nothing to compare
    Unchanged,
    Changed,  // another PC wrote the order meanwhile
    Gone,     // the order is no longer in its day file, or it is cancelled now
};
// Compares the draft's stored record with the order in day (the day file of
// the draft's order date, any order; its order and position are not kept).
DraftOrderState draftOrderState(const OrderDraft& draft, store::Table& day);

// The live record of the order in day, or nothing (missing, deleted, cancelled).
std::optional<OrderRecord> findLiveOrder(store::Table& day, const std::string& orderNumber);

// One line that names the draft for the operator: date, customer and route.
std::string draftSummary(const OrderDraft& draft);

}  // namespace qd
