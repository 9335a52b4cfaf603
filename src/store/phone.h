// Telephone numbers as the office shows them, and the business registration
// number check.
#pragma once

#include <string>
#include <string_view>

namespace qd {

// Digits grouped with "-": a Seoul area code followed by "  -"
// ("02  -1234-5678"), other area codes by " -" ("031 -123-4567"), mobiles
// plainly ("010-1234-5678"). A number of 8 digits or fewer comes back as typed.
std::string formatPhone(std::string_view text);

// The one form every window shows a phone in: the grouping above without the
// blanks that pad the area code, trimmed ("02-4226-5943", "031-123-4567",
// "010-1234-5678"). A stored "02  -4226-5943" and a typed "0242265943" show
// alike. A text with more than digits, blanks and "-" keeps its characters
// (only the padding goes); one of 8 digits or fewer shows as typed, trimmed.
// Only the shown text changes: fields keep the form formatPhone gives.
std::string displayPhone(std::string_view text);

// What a phone edit that was filled with the stored form `shown` (as
// displayPhone) stores for the text it holds now: `shown` itself while the
// text still reads as it did (an older record's own form stays), else the
// typed text, trimmed and grouped by formatPhone.
std::string phoneToStore(std::string_view editText, std::string_view shown);

// A Korean mobile number: 010, 011, 016, 017, 018 or 019 and 10 or 11
// digits in all ("-" and blanks ignored).
bool isMobileNumber(std::string_view phone);

// True for the fields of the program's tables that hold a phone number
// (customers' phones and mobile, an order's origin, destination and driver
// phones, drivers' phone and mobile, the call log's number).
bool isPhoneField(std::string_view field);

struct MobileSplit {
    std::string mobile;  // "010-" ... "019-" and the digits, blanks and "-" after it (at most 15 characters)
    std::string rest;    // the text without the mobile, from its first digit on, trimmed
};
// Finds a mobile number written with one of the prefixes "010-", "011-",
// "016-", "017-", "018-", "019-" (the last of these that occurs wins).
// Without one the mobile is empty and the rest is the whole text.
MobileSplit findMobile(std::string_view text);

// The check digit of a business registration number ("123-45-67890").
// Empty or "000-00-00000" counts as valid (not given).
bool checkBusinessNumber(std::string_view text);

}  // namespace qd
