// What one history record still owes: the one rule every view of
// receivables uses (the customer's balance, the receivables list, the bills,
// the history window, the reports and the ageing view).
#pragma once

#include "store/text.h"

#include <string_view>

namespace qd {

// A payment date is entered when the trimmed TSH11 sorts above
// "0000.00.00"; blank and "0000.00.00" (or anything below) mean unpaid.
inline bool hasPaymentDate(std::string_view tsh11) { return trim(tsh11) > "0000.00.00"; }

// The amount the record adds to the customer's balance: its unpaid amount
// TSH09 while it is above 0 and no payment date is entered, else 0.
inline long long receivableOf(long long tsh09, std::string_view tsh11) {
    return tsh09 > 0 && !hasPaymentDate(tsh11) ? tsh09 : 0;
}

// An outstanding order: one that still adds to the balance.
inline bool isOutstanding(long long tsh09, std::string_view tsh11) {
    return receivableOf(tsh09, tsh11) > 0;
}

}  // namespace qd
