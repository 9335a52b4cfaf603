// The texts of an order's progress: the driver text made from the template,
// laid out in lines of 16 bytes for the message panel with its byte
// counter, the customer text, who receives them (a text to an empty or
// non-mobile number is refused), and the alarm of reserved orders.
//
// Sending is the SMS part's work: here the request is only composed.
#pragma once

#include "customers/customer.h"
#include "drivers/driver_day.h"
#include "orders/order_record.h"
#include "orders/settings.h"
#include "store/phone.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// ---- the driver template ----

// The template with every placeholder (".고객성명", ".출발지1", ... any
// letter case) replaced by the order's and its customer's values, in one
// pass: a value is never read as a placeholder itself. A missing customer
// gives empty texts.
std::string fillDriverTemplate(std::string_view tmpl, const OrderRecord& o,
                               const std::optional<Customer>& c);
// The driver text: the filled TSS_BMessage when TSS_BMessageOK, else empty.
std::string driverMessage(const TTSSet& set, const OrderRecord& o,
                          const std::optional<Customer>& c);

// ---- the message panel ----

inline constexpr int kMessageLineBytes = 16;
inline constexpr int kMessageMaxBytes = 80;
// Lines of 16 bytes (a double-byte character is never split; "<br>" breaks
// a line), joined with CR LF.
std::string layoutMessage(std::string_view text);
// The counter: every line (at CR LF or LF) padded to a multiple of 16
// bytes, an empty line counting 16; a last empty line does not count.
int messageBytes(std::string_view panelText);
bool messageTooLong(std::string_view panelText);  // the counter turns red
// "PACK": the trimmed lines joined and laid out again.
std::string packMessage(std::string_view panelText);
// The order's details and route note, split after 60 bytes into two lines.
struct DetailLines {
    std::string first, second;
};
DetailLines orderDetailLines(const OrderRecord& o, std::string_view routeNote);
// The route table's key of a place: cut at its first blank with TSS_2ndSave.
std::string routeKey(std::string_view place, bool secondSave);

// ---- recipients and requests ----

inline constexpr const char* kNoDriverPhoneMessage =
    "배달자명과 배달자 휴대폰번호가 없으므로\r문자메세지 호출이 불가능합니다.";
inline constexpr const char* kBadDriverPhoneMessage =
    "배달자의 휴대폰번호가 없거나 올바르지 않으므로\r문자메세지 호출이 불가능합니다.";
inline constexpr const char* kBadCustomerPhoneMessage =
    "고객의 휴대폰번호가 없거나 올바르지 않으므로\r문자메세지 호출이 불가능합니다.";

// What the SMS window is given.
struct SmsDraft {
    std::string mode;  // "P" one recipient, "A" every flagged driver of the drivers' table
    std::string name, phone;                       // "P"
    std::string nameField, phoneField, flagField;  // "A": TBD01, TBD03, TBD17
    std::string message;
    std::string sender;
    bool sendNow = false;
};
struct TextRequest {
    std::optional<SmsDraft> draft;
    std::string refusal;  // why no text goes out (draft empty)
};

// The customer's number as sender: SLM34, or the mobile SLM12 when SLM34 has
// fewer than 10 characters.
std::string customerSender(const std::optional<Customer>& c);

// A text to the order's driver, or to all drivers. viaPanel: composed in the
// message panel (the sender is then always the customer's number), else the
// sender follows TSS_BFTelMode. The order's driver must have a mobile number.
TextRequest driverText(const TTSSet& set, const OrderRecord& o, const std::optional<Customer>& c,
                       std::string_view message, bool toAll, bool viaPanel, bool sendNow);
// The customer's delivery text to the customer's mobile.
TextRequest customerText(const TTSSet& set, const OrderRecord& o,
                         const std::optional<Customer>& c);

// A group text: the active drivers (TBD17 "1") with a mobile number, and the
// names of the active ones left out for want of one.
struct GroupRecipients {
    std::vector<DriverRecord> to;
    std::vector<std::string> leftOut;
};
GroupRecipients groupRecipients(const std::vector<DriverRecord>& drivers);

// ---- labels ----

enum class LabelOutput {
    ReceiptPrinters,  // TSS_PR1ON / TSS_PR2ON: the serial receipt printers
    Waybill,          // TSS_SForm "24": the three-part waybill
    Label,            // the label "영수증라벨"
};
// What printing the label of an order is asked to do.
struct LabelRequest {
    LabelOutput output = LabelOutput::Label;
    std::string title;        // "영수증라벨" for Label
    std::string orderNumber;  // TSD00
    std::string dateText;     // the shown date
    std::string time;         // now "HH:MM"
    std::string customer;     // TSD01
    bool memoPanel = false;   // TSS_BilOK: the label panel opens as well
    bool keepRange = false;   // the label panel's print: the range saved for the label
    bool autoStart = false;   // no print dialog: the current order's label at once
};
LabelRequest labelRequest(const TTSSet& set, const OrderRecord& o, std::string_view dateText,
                          std::string_view time);
// The label panel: "PACK" lays the trimmed lines out again in lines of 50
// bytes; "COPY" puts the driver's memo into the label memo, after a blank
// when the label memo is not empty.
std::string packLabelMemo(std::string_view memo);
std::string copyDriverMemo(std::string_view labelMemo, std::string_view driverMemo);

// ---- alarms ----

// The alarm window's list: live orders with an alarm time.
inline constexpr const char* kAlarmFilter = "( TSD47 <>\"D\" ) .and. ( TSD45 > \"  :00\" )";
bool alarmSet(const OrderRecord& o);
// From the top of the list, the first order whose alarm time is at or before
// now ("HH:MM"); nullopt when none rings.
std::optional<std::size_t> alarmToRing(const std::vector<OrderRecord>& list, std::string_view now);
std::string alarmQuestion(const OrderRecord& o);

}  // namespace qd
