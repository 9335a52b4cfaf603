// How the customer window meets the rest of the program: the windows it
// opens (the class list, the customer cards) and the hooks through which
// the daily window and the order windows open it.
#pragma once

#include "customers/ui/guestmain.h"
#include "accounts/ui/history_windows.h"

#include <string>

namespace qd::orders::ui {
struct TSDayHooks;
struct OrderWindowHooks;
}  // namespace qd::orders::ui

namespace qd::shell::ui {

// The history and receivables windows' context: the bill, the statement and
// the ageing print through the report engine.
orders::ui::HistoryContext historyContext(const std::string& programFolder,
                                          const std::string& dataFolder);

// The customer window's context with the hooks the program has: the class
// list " 고객분류" and the customer cards "고객카드 인쇄".
customers::ui::GuestContext customerWindowContext(const std::string& programFolder,
                                                  const std::string& dataFolder);

// Sets the program's customer window context (its "거래내역" and "미수내역"
// open the history and receivables windows), and "고객정보[F11]" of the daily window (refused while the customer window is in the middle of an
// entry; the daily window says so).
void linkCustomerWindows(const std::string& programFolder, const std::string& dataFolder,
                         orders::ui::TSDayHooks& dayHooks);

// The order window's "그림[F5]" / "참조[F5]": the customer's picture window;
// "미수내역[F6]" / "거래내역[F7]" (and the daily window's "거래내역", which uses
// the order windows' hooks): the receivables and history windows.
void linkOrderWindows(const std::string& programFolder, const std::string& dataFolder,
                      orders::ui::OrderWindowHooks& orderHooks);

}  // namespace qd::shell::ui
