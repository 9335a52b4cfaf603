// The yearly call volume report (report key "SLPRT#32", template
// "SLPRT#32.txt" in "sys"): the first 75 template lines printed once with
// the items filled: ".HEAD" the title, ".SUM" the year's total
// ("999,999,999", trimmed), and "CELL" + month code + day code for months
// 1-12 and days 1-32 ("999,999"), where the code of k is the k-th character
// of "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" and day 32 is the month's total.
// A count stopped part-way says so in the title.
#pragma once

#include "cid/call_history.h"
#include "print/report_job.h"
#include "print/template.h"

#include <memory>
#include <string>
#include <vector>

namespace qd::print {

inline constexpr const char* kCallSummaryKey = "SLPRT#32";
inline constexpr const char* kCallSummaryFile = "SLPRT#32.txt";
inline constexpr int kCallSummaryLines = 75;
extern const char* const kCallSummaryTemplate;

// "2024년도 통화량 집계" (with " (집계 중단)" when the count was stopped).
std::string callSummaryTitle(const cid::CallSummary& s);
// Every item of the template, filled from the summary.
PrintItems callSummaryItems(const cid::CallSummary& s);
// One page: the template's lines with the items filled.
std::unique_ptr<PageReport> makeCallSummaryReport(std::vector<std::string> lines, cid::CallSummary s);

}  // namespace qd::print
