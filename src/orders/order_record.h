// One order of a day file (DATA/T<YYMMDD>.DBF) in memory, and its order
// number "YYMMDD-" + four digits.
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

// The fields of one order, UTF-8, texts trimmed of trailing blanks.
struct OrderRecord {
    std::string TSD00;  // order number
    std::string TSD01;  // customer number (right-aligned in 10 as stored)
    std::string TSD02;  // customer name
    std::string TSD03;  // reception time "HH:MM"
    std::string TSD04;  // delivery details, first line
    std::string TSD05;  // driver
    std::string TSD06;  // delivery date
    std::string TSD07;  // delivery time
    long long TSD08 = 0;  // driver allowance
    std::string TSD09;    // allowance payment date
    long long TSD10 = 0;  // delivery fare (base + extra)
    std::string TSD11, TSD12, TSD13;  // origin, its second line, its telephone
    std::string TSD21, TSD22, TSD23;  // destination, its second line, its telephone
    long long TSD30 = 0;  // points deducted for the gift
    std::string TSD31;    // gift
    long long TSD32 = 0;  // gift quantity
    std::string TSD34;    // pickup time
    std::string TSD35;    // driver's mobile
    long long TSD36 = 0;  // base fare
    long long TSD37 = 0;  // extra fare
    std::string TSD38;    // extra fare description
    long long TSD39 = 0;  // receivable
    std::string TSD40;    // operator
    std::string TSD41;    // delivery details, second line
    std::string TSD42;    // delivery item
    std::string TSD43;    // customer's department
    std::string TSD44;    // reservation time
    std::string TSD45;    // alarm time
    std::string TSD46;    // dispatch memo
    std::string TSD47;    // dispatch mark; "D" cancelled
    std::string TSD48;    // place in the driver's list of stops
    std::string TSD78;    // call serial
    std::string TSD79;    // reception line
    long long TSD88 = 0;  // sequence within the day
};

// The current record of an open day file.
OrderRecord loadOrder(const store::Table& day);

// Which fields storeOrder writes.
enum class OrderFields {
    All,
    // What the order window writes when it saves: every field but the
    // delivery date and time, allowance and its payment date, pickup time,
    // receivable, dispatch memo and stop place (TSD06, TSD07, TSD08, TSD09,
    // TSD34, TSD39, TSD46, TSD48), and but the number and sequence (TSD00,
    // TSD88), which only a new order gets. TSD78 only when it is not blank.
    Reception,
};

// Writes the order into the current record, which the caller has locked or
// appended. Texts are cut to their field's width without splitting a
// character.
void storeOrder(store::Table& day, const OrderRecord& r, OrderFields which = OrderFields::All);

// The fields of the record (in file order) whose text CP949 cannot hold or
// whose number does not fit its field of the day-file layout, with the
// reason, for the operator ("TSD10: 12345678 ..."). Empty when it can be
// stored whole. Only the fields `which` writes are checked.
std::vector<std::string> unstorableOrderFields(const OrderRecord& r,
                                               OrderFields which = OrderFields::All);

// ---- order numbers ----

// The most orders a day can number (four digits).
inline constexpr int kMaxOrdersPerDay = 9999;

// "YYMMDD-" + the running number in four digits ("240105-0001").
std::string orderNumber(const Date& day, int running);
// The running number of an order number of that day; 0 when the text is
// not "YYMMDD-" of that day followed by four digits.
int runningNumber(std::string_view number, const Date& day);

}  // namespace qd
