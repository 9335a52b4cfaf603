// How an order is given to a driver: the way TSS_BChaMode chooses, and the
// allowance a dispatch dialog starts with. The dispatch itself is
// planDispatch / dispatchOrder (progress.h, progress_apply.h).
#pragma once

#include "orders/progress.h"
#include "orders/settings.h"

#include <string>
#include <string_view>

namespace qd {

// "0" the driver pick list, "1" the dispatch dialog, anything else the board.
DispatchMode dispatchMode(const TTSSet& set);

// The allowance payment date of a dispatch: blank, or a day that exists.
// The dispatch windows check it where it is typed; planDispatch refuses it.
inline constexpr const char* kBadPayDateMessage = "수당지급일이 올바르지 않습니다";
bool isAllowancePayDate(std::string_view payDate);

// The daily window's dispatch dialog, TSTYPE.INI [TSDayBD].
struct DispatchDialogSettings {
    bool pickWhenNoDriver = false;  // TSD05: the pick list opens by itself
    bool pickWhenDriver = false;    // RSD05: ... also when the order has a driver
    bool lastAllowance = false;     // TSD08
    bool percentOfFare = false;     // TSD10 (wins over TSD08)
    long long percent = 0;          // VAL10
};
DispatchDialogSettings readDispatchDialogSettings(const std::string& programFolder);

// The board's dispatch window, TSTYPE.INI [TSDayBDMan].
struct BoardDispatchSettings {
    bool noAllowance = false;    // TSD08_NO: allowance and payment date not used
    bool lastAllowance = false;  // TSD08
    bool percentOfFare = false;  // TSD10
    long long percent = 0;       // VAL10
};
BoardDispatchSettings readBoardDispatchSettings(const std::string& programFolder);

// The allowance a dialog starts with. An allowance already there (not 0)
// stays. Dialog: with the percentage on, the whole part of percent × fare /
// 100; otherwise, with the last allowance on, that one. Board: the
// percentage first; when it gives nothing, the last allowance.
long long dialogAllowance(long long allowance, long long fare, const DispatchDialogSettings& s,
                          long long lastAllowance);
long long boardAllowance(long long allowance, long long fare, const BoardDispatchSettings& s,
                         long long lastAllowance);

}  // namespace qd
