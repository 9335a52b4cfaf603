// The day notes: one table per year, TIME/SL<year>.DBF, one record per day
// that has notes. MEMO1 holds the day's lines separated by CR LF, STR1 their
// one-line summary.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qd {

// The non-blank lines of a memo, trimmed and joined with ",".
std::string dayNoteSummary(std::string_view memo);

// Adds a line to the notes of a solar date "YYYY.MM.DD". A day without a
// record gets one, with LUNAR = lunarOf(date). The year's table is created
// when missing. Throws store::EngineError on failure.
void addDayNoteLine(const std::string& dataFolder, const std::string& date, std::string_view line,
                    const std::function<std::string(const std::string&)>& lunarOf);

// Removes one line equal to line (the first) from the notes of the date: two
// entries that make the same line (two customers of one name) each have
// their own. A day left without notes loses its record. Other lines are kept
// as they are.
void removeDayNoteLine(const std::string& dataFolder, const std::string& date,
                       std::string_view line);

}  // namespace qd
