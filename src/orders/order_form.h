// The order reception window " 접수내역 " as plain state: what its opener
// sets, the customer and order blocks as the operator edits them, and the
// rules that fill and change them. The window holds an OrderForm, shows it,
// writes the operator's edits back into it and calls the routines here;
// saving goes through save_order.h.
#pragma once

#include "customers/customer.h"
#include "orders/order_record.h"
#include "orders/settings.h"
#include "store/dates.h"
#include "store/table.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// Texts of the window.
inline constexpr const char* kOrderWindowCaption = " 접수내역 ";
inline constexpr const char* kOrderWindowPlace = "TSDayMenu";  // saved position (top 210, left 160)
inline constexpr const char* kCustomerNewCaption = " 고객정보(신규고객) ";
inline constexpr const char* kCustomerKnownCaption = " 고객정보(기존고객) ";
inline constexpr const char* kOrderNewCaption = " 접수내용 ( 신규 )";
inline constexpr const char* kRouteHint =
    "구간을 직접 입력하거나 과거 이용내역을 더블클릭하여 정보를 가져와도 됩니다.";
inline constexpr const char* kOrderMissingNotice =
    "기존 접수했던 자료가 없어서 신규주문으로 넘어갑니다";
inline constexpr const char* kCancelQuestion =
    "확실히 저장을 취소하시겠습니까 ?\r\r\"예\"를 선택하면 저장이 취소됩니다";
inline constexpr const char* kHistoryShortNotice =
    "  이하생략 - 빠른 화면표시를 위해 최근 자료만 보여집니다";
inline constexpr const char* kHistoryLimitNotice = "  이하생략 - 최대 999개의 이력만을 보여줍니다";
inline constexpr int kHistoryLimit = 999;
inline constexpr int kHistoryShort = 9;
inline constexpr long long kNewCustomerColour = 15461355;  // light grey
inline constexpr long long kCallerMarkColour = 16311512;   // light blue

// One order window's state.
struct OrderForm {
    // Set by the opener. newOrder and newCustomer change while the window is
    // open (a call that has an order already, a duplicate pick, a missing
    // order).
    Date orderDate;
    bool newOrder = true;
    bool newCustomer = false;
    std::string customerNumber;  // right-aligned in 10; the proposed one for a new customer
    std::string callerNumber;
    std::string searchText;  // new customer: placed in a phone or location edit
    std::string receptionLine;
    std::string callSerial;
    std::string orderNumber;  // change: TSD00 of the order

    // Customer block: the edits (SLM01, 02, 04, 07, 12, 24, 27, 28, 31..37,
    // TBM21..23). customer.SLM05 is not used; customerNumber is the number.
    Customer customer;
    bool roadName = false;      // the road-name box
    std::string storedSLM80;    // SLM80 as loaded ("" for a new customer)
    std::string lastVisit;      // TBM03 shown
    long long count = 0;        // TBM04 shown
    long long amount = 0;       // TBM05 shown
    long long points = 0;       // TBM11 shown
    std::string memo;
    std::string loadedMemo;  // the memo file's text when the window loaded it

    // Order block: the edits (TSD03 may hold "HH:MM:SS" on a change).
    OrderRecord order;
    // A change: the driver the order had when the window loaded it.
    std::string loadedDriver;
};

// ---- loading ----

struct OrderFormLoad {
    // The call already had a live order: the window now changes that order.
    bool callHadOrder = false;
    // The customer to load is missing or deleted: show the database failure
    // message; the customer block stays empty.
    bool customerMissing = false;
    // The order to change is missing or deleted: show kOrderMissingNotice;
    // the window now takes a new order.
    bool orderMissing = false;
};

// Loads the window: the call's existing order, the customer block (a new
// customer gets the next free number and the search text), the memo, and the
// order block (new-order defaults and starting origin, or the stored order).
// tbm is the customer table, day the day file of form.orderDate; the order
// and filter of both are kept. operatorName is the signed-in operator's name
// when passwords are used, else empty.
OrderFormLoad loadOrderForm(OrderForm& form, store::Table& tbm, store::Table& day,
                            const TTSSet& set, const std::string& dataFolder,
                            std::string_view operatorName);

// The live order (TSD47 not "D") that carries this call serial, compared
// whole; false when there is none. On success the day file is on it.
bool findCallOrder(store::Table& day, std::string_view callSerial);

// An empty customer block for a new customer numbered number: registration
// date and last visit today, mobile "01", figures 0, memo empty; then the
// search text placed unless TSS_AssOff is on.
void clearCustomerBlock(OrderForm& form, const TTSSet& set, std::string_view number);

// Where a new customer's search text goes: a text starting with something
// other than a digit to the location line TBM21, one starting with "01" to
// the mobile SLM12, other digits to the telephone SLM34. Returns the field
// name ("" for a blank text).
std::string placeSearchText(Customer& c, std::string_view text);

// The new-order defaults: reception time now, fares from TSS_Base when
// TSS_BaseOk is on (else 0), the reception line, the operator, the rest blank.
void applyNewOrderDefaults(OrderForm& form, const TTSSet& set, std::string_view operatorName);
// A new order's starting origin: the customer's address with TSS_AutoAddr,
// then TSS_From with TSS_FromOk (this wins); with TSS_3ndUse the origin
// telephone is the caller's number, or the mobile when there is none.
void applyStartingOrigin(OrderForm& form, const TTSSet& set);
// The order block from a stored order; with TSS_BDTime the reception time is
// now "HH:MM:SS" (saving keeps its first five characters).
void fillOrderFromRecord(OrderForm& form, const OrderRecord& r, const TTSSet& set);

// ---- what the window shows ----

struct OrderFormLook {
    std::string customerCaption;
    std::string orderCaption;
    bool newCustomerColour = false;  // kNewCustomerColour instead of the user's colour
    bool customerNumberEditable = false;
    bool customerButtons = false;  // receivables, history, memo, picture
    bool duplicateCaptionsRed = false;  // name, department, telephone, mobile
    std::string originCaption;          // "*출 발 지" or "출 발 지"
    std::string destinationCaption;     // "*도 착 지" or "도 착 지"
    bool placeCaptionsHot = false;      // hand cursor, pick lists
    std::string extraFareCaption;       // "*추가요금내역" or "추가요금내역"
    bool extraFareHot = false;
    bool postcodeVisible = true;
    bool secondLinesEditable = false;  // TSD12, TSD22
    bool telephonesEditable = false;   // TSD13, TSD23
    std::string focus;       // field that gets the focus: "SLM01", "TSD21" or "TSD11"
    std::string callerMark;  // phone field holding the caller's number, or ""
};
OrderFormLook orderFormLook(const OrderForm& form, const TTSSet& set);

// The first of SLM34, SLM35, SLM36, SLM27, SLM28, SLM37 whose digits are the
// caller's number's digits; "" when none (or no caller number).
std::string callerMarkField(const Customer& c, std::string_view callerNumber);

// "그림[F5]  " when the customer has a picture file, else "참조[F5]  ".
std::string pictureCaption(const std::string& dataFolder, std::string_view customerNumber);

// Whether the gift caption is red: the cheapest gift (tag POINT) costs no
// more than the customer's points. An empty gift table gives false.
bool giftCaptionRed(store::Table& gifts, long long points);

// ---- field rules ----

// Leaving the base or extra fare: delivery fare = base + extra.
void updateDeliveryFare(OrderForm& form);

// A duplicate check is due: a new customer with TSS_DupeOn, Enter in the name
// or department with a text, or in SLM34, SLM35, SLM36, SLM12 with a trimmed
// text longer than 6 characters.
bool wantsDuplicateCheck(const OrderForm& form, const TTSSet& set, std::string_view field,
                         std::string_view text);
// The text the duplicate check searches the phone search field for (blanks
// and "-" removed).
std::string duplicateNeedle(std::string_view text);

// After a duplicate pick that adds the caller's number: a text starting with
// a digit goes into the mobile when the mobile is below "010" and the text
// starts with "01", else into the first blank of SLM34, SLM35, SLM27, SLM28.
// Returns the field written, or "".
std::string addCallerNumber(Customer& c, std::string_view text);

// Alt + minus in a location line: the right-trimmed text + "→".
std::string withArrow(std::string_view text);

// Road-name box ticked or unticked: what the address edits show.
enum class RoadNameShow {
    Keep,          // nothing changes
    Convert,       // the address converted to its road-name form
    StoredCurrent, // the stored SLM31..SLM33
    StoredOther,   // the stored SLM81..SLM83
};
RoadNameShow roadNameToggle(bool newCustomer, std::string_view storedSLM80, bool ticked,
                            std::string_view address);

// ---- reservation dialog ----

// The four hour buttons: the reception hour plus 1..4, two digits, kept
// within 00..23 (after 22:00 the next day's hours are offered).
std::array<std::string, 4> reservationHours(std::string_view receptionTime);
// "HH:MM" plus minutes (negative: minus), within the day's 24 hours. A blank
// time starts from start; a start that is blank or unreadable too gives "".
std::string stepTime(std::string_view time, std::string_view start, int minutes);

// ---- history list ----

struct HistoryRow {
    int recNo = 0;  // 0 for the closing notice row
    std::string text;
};

// The customer's orders in TSH.DBF, newest first (tag TSH03 scoped to the
// whole customer number). With shortList (TSS_HisOn) 9 rows and then
// kHistoryShortNotice when there are more; otherwise at most 999 rows and
// then kHistoryLimitNotice. The table's order and filter are kept.
std::vector<HistoryRow> historyRows(store::Table& tsh, std::string_view customerNumber,
                                    bool shortList);
// Row n (from 1): "%3d", TSH01, origin "▶" destination in 42 columns, and
// the fare with "999,999", blank-separated; from the current record.
std::string historyRowText(int n, const store::Table& tsh);

// Double-click on a history row (the history table on its record): origin,
// destination, fares and description from the history record (the base fare
// only when TSS_BaseOk is off), delivery fare = base + extra; then the place
// lines and telephones from the order in its day file, when that file exists.
void takeEarlierOrder(OrderForm& form, const store::Table& tsh, const TTSSet& set,
                      const std::string& dataFolder);

}  // namespace qd
