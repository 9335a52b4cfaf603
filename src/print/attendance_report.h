// The drivers' attendance of one month, TDRPrt05 (report key "DRPRT#05",
// template "DRPRT#05.txt" in "sys", 13 lines):
//   1-7   page header: .HEAD the title centred in line 4's width, .DATE
//         today, .PG the page number in 3 columns, .W01-.W31 the weekday of
//         each day (blank past the month's end)
//   8     separator, before every row but the first of a page
//   9     a row: .SEQ, .M01 key, .M02 name, .M03 late, .M04 absent ("9,999"),
//         .D01-.D31 the marks
//   10-11 the totals, after the last row: .SUM03, .SUM04
//   12-13 page footer on every page, with the totals so far
// The rows are the month's listed rows in name order, read once when the
// report is made, so every output of one run prints the same month. Totals
// are 64-bit and a picture never drops a digit.
#pragma once

#include "drivers/attendance.h"
#include "print/report_job.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qd::print {

inline constexpr const char* kAttendanceKey = "DRPRT#05";
inline constexpr const char* kAttendanceFile = "DRPRT#05.txt";
inline constexpr int kAttendanceLines = 13;
inline constexpr int kAttendanceFooterReserve = 12;
// The template we ship (UTF-8, one template line per line).
extern const char* const kAttendanceTemplate;

// "기사님 근태현황 ( 2024년 05월 )".
std::string attendanceTitle(int year, int month);
// The weekday name ("일".."토") of each day of the month; blank past its end.
std::array<std::string, 31> monthWeekdays(int year, int month);

struct AttendanceReportData {
    int year = 0, month = 0;
    std::vector<AttendanceRow> rows;
};

std::unique_ptr<ListReport> makeAttendanceReport(std::vector<std::string> lines,
                                                 AttendanceReportData data);

}  // namespace qd::print
