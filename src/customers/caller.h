// Looking up a telephone caller in the customer table.
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>

namespace qd {

// The caller a lookup found; CustNo and Info are empty when the caller is not
// a registered customer.
struct TCallerData {
    std::string CustNo;    // SLM05 as stored
    std::string CustName;  // trimmed SLM01 + "/" + trimmed SLM24
    std::string Addr1;     // SLM32, or TBM21 for location lines
    std::string Addr2;     // SLM33, or TBM22
    std::string Info;      // summary lines, CR LF between them
    std::string Mode = "P";
};

struct CallerRules {
    bool DDDNO = true;  // retry without the area code
    bool CurGo = true;  // several matches: the last in SLM65 order, else the first
};

// The customer whose phone list holds the caller's number. The number is
// reduced to its digits; a number without digits (empty, withheld) finds no
// one. When no phone list holds the whole number and DDDNO is on, the
// number without its area code ("02" or a three-digit code; mobile numbers
// keep theirs) is tried again, and then only a whole phone entry of the list
// counts, so 031-123-4567 does not find a customer whose mobile merely holds
// 1234567. The table's order is kept and no filter is left on it.
TCallerData lookupCaller(store::Table& tbm, std::string_view phone, bool locationLines,
                         const CallerRules& rules);

// The number the lookup tries again with, as digits ("" when there is no
// retry): the number without "02", or without its first three digits when
// it starts with another "0" but not "01".
std::string numberWithoutAreaCode(std::string_view digits);

// Whether the phone list (SLM65) holds the digits as one whole entry.
bool phoneListHasEntry(std::string_view slm65, std::string_view digits);

}  // namespace qd
