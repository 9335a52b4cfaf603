// The orders of one day live in one file, DATA/T<YYMMDD>.DBF of the data
// folder, made the first time any PC opens that day to write to it (an
// earlier day the daily window only looks at is not made).
#pragma once

#include "store/dates.h"
#include "store/table.h"

#include <string>

namespace qd {

// The filter every list, count and sum of live orders uses: a cancelled
// order stays in its day file with TSD47 = "D".
inline constexpr const char* kLiveOrders = "TSD47 <> \"D\"";

// "YYMMDD" of a date (two-digit year), as the day file name and the order
// numbers carry it.
std::string dayDigits(const Date& day);
// The day file's base name: "T" + dayDigits, without extension.
std::string dayFileName(const Date& day);

// True when the day file of a date has been made (by any PC).
bool dayExists(const std::string& dataFolder, const Date& day);

// Opens (and creates when missing) the day file of a date, shared, ordered
// by tag TSD00. Failures throw store::EngineError.
void openDay(store::Table& table, const std::string& dataFolder, bool fullCommitAsked,
             const Date& day);

}  // namespace qd
