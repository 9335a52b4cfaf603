// The customer table TBM.DBF: one record per customer of the office, with
// three derived search texts (phones, address, location) that make a
// customer findable with one substring filter.
//
// Counters and balances (TBM03 to TBM11) are never written from a record
// read earlier: orders and payments move them by deltas under the record
// lock. The routines here write the customer's master data only.
#pragma once

#include "store/table.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qd {

// A refused customer operation (a number that is taken or cannot be made, a
// customer that is not there, a bad customer number in a file name).
class CustomerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One customer, UTF-8, text fields trimmed of trailing blanks.
struct Customer {
    std::string SLM01;  // name (company)
    std::string SLM02;  // contact person
    std::string SLM04;  // customer class
    std::string SLM05;  // customer number (kept as given; stored right-aligned in 10)
    std::string SLM07;  // registration date "YYYY.MM.DD"
    std::string SLM12;  // mobile phone
    std::string SLM24;  // department / further information
    std::string SLM27, SLM28;  // other phones 1 and 2
    std::string SLM31;         // postcode
    std::string SLM32, SLM33;  // address lines
    std::string SLM34, SLM35, SLM36;  // main, second and third phone
    std::string SLM37;                // other phone 3
    std::string SLM39;  // direct mail: "2" send, "0" do not
    std::string SLM49;  // SMS: "1" send, "0" do not
    std::string SLM65, SLM66, SLM67;  // derived search texts
    std::string SLM99;
    std::string TBM03;  // date of the last order
    long long TBM04 = 0, TBM05 = 0, TBM06 = 0, TBM07 = 0, TBM10 = 0, TBM11 = 0;
    std::string TBM12;  // "오프라인" or "인터넷"
    std::string TBM13, TBM14, TBM15;  // web ID, web password, e-mail
    std::string TBM21, TBM22, TBM23;  // location description lines
    std::string SLM80;                // "Y" road-name address, "N" lot-number address
    std::string SLM81, SLM82, SLM83;  // address before the last switch
};

// The width every customer number is stored in.
inline constexpr int kCustomerNumberWidth = 10;

// A customer number as stored: trimmed and padded on the left with blanks to 10.
std::string customerKey(std::string_view number);

// The current record of an open TBM.DBF.
Customer loadCustomer(const store::Table& tbm);

// Writes the master data of c (every text field but TBM03, SLM81 to SLM83 and
// the search texts, which are rebuilt from c) into the current record, which
// the caller has locked or appended. Texts are cut to their field's width
// without splitting a character; SLM01 is stored trimmed, SLM05 right-aligned.
// The road-name switch: when SLM80 of the record and of c differ ("Y" against
// anything else), the stored SLM31 to SLM33 are first copied to SLM81 to
// SLM83; SLM80 is then written "Y" or "N".
void storeCustomer(store::Table& tbm, const Customer& c, bool orderWindowSearchText = false);

struct SearchTexts {
    std::string SLM65;  // phones as bare digits between commas, after the names
    std::string SLM66;  // address without blanks, upper-cased
    std::string SLM67;  // location without blanks
};

// The derived search texts of a customer. orderWindow leaves out the ","
// between SLM04 and SLM34 (the text the order window writes). Upper-casing
// touches ASCII letters only; each text is cut to its field's width (150, 76,
// 120 columns) without splitting a character.
SearchTexts buildSearchTexts(const Customer& c, bool orderWindow = false);

// The text a search for phone digits / address / location compares with its
// search field: prepared the same way as the field itself.
std::string phoneSearchText(std::string_view text);
std::string addressSearchText(std::string_view text);
std::string locationSearchText(std::string_view text);

}  // namespace qd
