// What the driver board and its windows need from the rest of the program:
// the folders, and the daily order window's part (its date, its current
// order, its refresh, the driver text after a dispatch). The host fills it
// once; a slot left empty has the fallback its comment names.
#pragma once

#include "orders/progress_texts.h"
#include "store/dates.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace qd::drivers::ui {

// The daily window's current order.
struct DailyOrder {
    Date day;             // the day file it belongs to
    std::string number;   // TSD00
    int recNo = 0;        // its record there (0: sought by number)
    std::string driver;   // TSD05 as the daily list shows it
};

struct BoardHost {
    // The daily window's shown date; empty: today.
    std::function<Date()> shownDate;
    // The daily window's current order; nullopt when its list is empty.
    // Empty: there is never an order to dispatch.
    std::function<std::optional<DailyOrder>()> currentOrder;
    // The daily window re-reads its list (after a completion, an undo, a
    // dispatch). Empty: nothing.
    std::function<void()> refreshDaily;
    // The daily window's live refresh held (true) and let go again (false)
    // while the dispatch window is open. Empty: nothing.
    std::function<void(bool hold)> holdDailyRefresh;
    // After a dispatch went through: the daily window texts the driver as it
    // does after its own dispatch when TSS_SMS2Gisa is on. Empty: the board
    // composes the driver text itself with TSS_SMS2Gisa on and shows it
    // through showText.
    std::function<void(QWidget* board, const DailyOrder& order)> textAfterDispatch;
    // A composed text for the SMS part. Empty: the program's SMS window
    // (a text marked to go at once is sent without it).
    std::function<void(QWidget* parent, const SmsDraft& draft)> showText;
    // "근태[F11]": the attendance window, modal. Empty: the button is off.
    std::function<void(QWidget* parent)> showAttendance;
    // The order window of an order of the lower list. Empty: the order
    // window module's openForOrder (not named).
    std::function<void(const Date& day, const std::string& orderNumber)> openOrder;
};

struct BoardContext {
    std::string programFolder;  // empty: programFolder()
    std::string dataFolder;     // empty: the program folder's data folder
    BoardHost host;
};

// With the folders filled in.
BoardContext resolvedContext(BoardContext context);

// Hands a composed text on: through the host's showText, else to the SMS part.
void presentText(const BoardContext& context, QWidget* parent, const SmsDraft& draft);

}  // namespace qd::drivers::ui
