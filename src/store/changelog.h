// The change log SLEVENT.DBF: one record per addition, edit or deletion of a
// customer (table code "TBM"), with the date, time and operator.
#pragma once

#include "store/table.h"

#include <ctime>
#include <string>
#include <string_view>

namespace qd {

// Actions written to the log.
inline constexpr std::string_view kLogAddedFromOrder = "추가";
inline constexpr std::string_view kLogEntered = "입력";
inline constexpr std::string_view kLogEdited = "수정";
inline constexpr std::string_view kLogDeleted = "삭제";

// Appends one record to the open log (lock, write, unlock, commit) with the
// date and time of now and the operator ID of this PC (the signed-in
// operator, or [PASS] ID of the program LOG's SLSTRING.INI).
void appendChangeLog(store::Table& log, std::string_view tableCode, std::string_view action,
                     std::string_view keyBefore, std::string_view keyAfter);
// The same with the operator ID and the time given.
void appendChangeLog(store::Table& log, std::string_view tableCode, std::string_view action,
                     std::string_view keyBefore, std::string_view keyAfter,
                     std::string_view operatorId, std::time_t when);

}  // namespace qd
