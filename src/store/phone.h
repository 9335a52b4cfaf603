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
