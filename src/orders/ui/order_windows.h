// Opening order windows " 접수내역 ": for a call (one window per call, named
// "Form" + the call serial without hyphens, brought forward when opened
// again), for a new order of the daily window, and for an existing order
// (the daily window's change, the driver board).
//
// The windows of other modules that the order window calls (customer
// picture, receivables, trading history, memo, address lookup, driver pick
// list) are plugged in by the host; a slot left empty leaves its button off
// or falls back to the order window's own simple form where it has one.
#pragma once

#include "orders/order_draft.h"
#include "store/dates.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qd::orders::ui {

class TFormTSDayMenu;

// An address as the lookups hand it back and forth.
struct AddressFields {
    bool roadName = false;
    std::string postcode, address, second;
};

struct OrderWindowHooks {
    // "그림[F5]": the customer picture window (number, name, address lines).
    std::function<void(QWidget* parent, const std::string& number, const std::string& name,
                       const std::string& address1, const std::string& address2)>
        showPicture;
    // "미수내역[F6]" / "거래내역[F7]": the customer's receivables / history.
    std::function<void(QWidget* parent, const std::string& name, const std::string& number)>
        showReceivables;
    std::function<void(QWidget* parent, const std::string& name, const std::string& number)>
        showHistory;
    // "메 모 장[F8] ": the memo window on a file (width and font size of the
    // memo box). Without it the order window edits the memo in a small window
    // of its own.
    std::function<void(QWidget* parent, const std::string& path, int width, int fontSize)>
        editMemo;
    // Postcode and address lookups; true when the operator chose an address.
    std::function<bool(QWidget* parent, AddressFields& address)> lookupPostcode;
    std::function<bool(QWidget* parent, AddressFields& address)> lookupAddress;
    // The road-name form of an address ("address second"); nothing when it
    // cannot be converted.
    std::function<std::optional<AddressFields>(const std::string& address)> roadNameOf;
    // The driver pick list: name as stored and mobile. Without it the order
    // window lists TBD.DBF itself.
    std::function<std::optional<std::pair<std::string, std::string>>(QWidget* parent,
                                                                      const std::string& text)>
        pickDriver;
    // A save went through (the daily window refreshes and may print the
    // label).
    std::function<void(const std::string& orderNumber, bool newOrder, bool printLabel)>
        orderSaved;
};

// Where order windows find their files, and the host's windows.
struct OrderWindowContext {
    std::string programFolder;  // empty: programFolder()
    std::string dataFolder;     // empty: the program folder's data folder
    OrderWindowHooks hooks;
};

// Set once by the host at start (and by tests).
void setOrderWindowContext(OrderWindowContext context);
// With the folders filled in.
OrderWindowContext orderWindowContext();

// A new window that started is shown in front (true); one that did not is
// deleted (false).
bool showStarted(QWidget* window, bool started);

// The window name of a call's order window: "Form" + serial without "-".
std::string callWindowName(const std::string& callSerial);
// The non-modal order window of that name that is open, or nullptr.
TFormTSDayMenu* findOrderWindow(const std::string& name);

struct CallOrder {
    std::string callSerial;
    std::string line;            // reception line
    std::string callerNumber;    // telephone number of the call
    std::string customerNumber;  // blank: the caller is not a customer
    std::string date;            // call date "YYYY.MM.DD"; used when after 2000.01.01
};

// The order window of a call: the open one brought forward, else a new one
// (a known customer, or a new customer with the caller's number as search
// text). nullptr when its tables could not be opened (the operator was told).
TFormTSDayMenu* openForCall(const CallOrder& call, QWidget* parent = nullptr);

// A new order of the daily window ("DayFormNew"): for the customer, or, with
// a blank or "0" number, for a new customer with the text searched.
TFormTSDayMenu* openForNewOrder(const Date& day, const std::string& customerNumber,
                                const std::string& searchText = {}, QWidget* parent = nullptr);

// An existing order of a day: the daily window's change (named "DayForm" +
// number without "-", brought forward when open) or, with named off, the
// driver board's window (no name). The customer is the order's.
TFormTSDayMenu* openForOrder(const Date& day, const std::string& orderNumber,
                             bool named = true, QWidget* parent = nullptr);

// The open order windows, each asked to close (each may ask its question).
// False when one refused: that one and the ones after it stay open.
bool closeOrderWindows();
// The program is being stopped: each started order window's form is kept as
// a draft in programLog (see order_draft.h) and the window closes without a
// question. Returns the draft files written; a window whose draft could not
// be written is named in failures.
std::vector<std::string> keepOrderWindowsAsDrafts(const std::string& programLog,
                                                  std::vector<std::string>* failures = nullptr);
// An order window filled with a kept draft (the change of an order, a call's
// order, or a new order of the daily window); nullptr when it could not be
// opened (the operator was told).
TFormTSDayMenu* openFromDraft(const OrderDraft& draft, QWidget* parent = nullptr);

}  // namespace qd::orders::ui
