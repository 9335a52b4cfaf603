// The drivers' attendance report TDRPrt05: line roles, the weekdays of the
// month (February 2100 has 28 days), the marks and counts of each row, the
// totals (never cut by their picture) on the last page and in every footer,
// and the spreadsheet row.
#include "print/attendance_report.h"

#include "print/report_lines.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/job.h"

#include <gtest/gtest.h>

namespace qd::print {
namespace {

AttendanceRow row(const std::string& name, int late, int absent,
                  std::vector<std::pair<int, std::string>> marks = {}) {
    AttendanceRow r;
    r.key = name;
    r.name = name;
    r.late = late;
    r.absent = absent;
    for (auto& [d, m] : marks) r.marks[std::size_t(d - 1)] = m;
    return r;
}

std::vector<std::string> lines() {
    return marked(13, {{1, ".HEAD"},
                       {2, ".DATE .PG"},
                       {5, ".W01 .W02 .W07 .W28 .W29 .W31"},
                       {9, ".SEQ .M02       .D01 .D07 .D28 .M03  .M04"},
                       {11, ".SUM03 .SUM04"},
                       {13, ".SUM03 .SUM04"}});
}

TEST(AttendanceReport, MonthWeekdaysMarksAndTotals) {
    EXPECT_EQ(attendanceTitle(2100, 2), "기사님 근태현황 ( 2100년 02월 )");
    const auto w = monthWeekdays(2100, 2);  // 1 February 2100: a Monday
    EXPECT_EQ(w[0], "월");
    EXPECT_EQ(w[6], "일");
    EXPECT_EQ(w[27], "일");
    EXPECT_EQ(w[28], "");
    EXPECT_EQ(monthWeekdays(2000, 2)[28], "화");  // 2000 is a leap year
    EXPECT_EQ(monthWeekdays(2024, 4)[30], "");

    AttendanceReportData data{2100, 2, {row("김철", 9999, 1, {{1, "지"}, {28, "결"}}),
                                        row("김철수", 9999, 0, {{7, "3"}}),
                                        row("박기사", 9999, 12345)}};
    auto report = makeAttendanceReport(lines(), std::move(data));
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    ListReportJob job(*report, out, "t", kAttendanceFooterReserve);
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L7 L9 L8 L9 L8 L9 L10 L11 L12 L13");
    EXPECT_EQ(pages.pageText(1)[0], "L1 " + centre(attendanceTitle(2100, 2), 40));
    EXPECT_EQ(lineOf(pages, "L2"), "L2 " + todayText() + "   1");
    EXPECT_EQ(lineOf(pages, "L5"), "L5 월   화   일   일");
    EXPECT_EQ(lineOf(pages, "L9", 1), "L9    1 김철       지        결   9,999     1");
    EXPECT_EQ(lineOf(pages, "L9", 2), "L9    2 김철수          3         9,999     0");
    // Sums wider than the picture "9,999" keep every digit.
    EXPECT_EQ(lineOf(pages, "L11"), "L11 29,997 12,346");
    EXPECT_EQ(lineOf(pages, "L13"), "L13 29,997 12,346");

    PrintOutput sheet(OutputMode::Sheet, tall(), nullptr);
    ListReportJob again(*report, sheet, "t", kAttendanceFooterReserve);
    ASSERT_EQ(runJob(again).end, JobEnd::Finished);
    ASSERT_EQ(sheet.sheet().rows.size(), 3u);
    const auto& head = sheet.sheet().header;
    // The running number is the export's own column.
    ASSERT_EQ(head.size(), 35u);
    EXPECT_EQ(head[0], "관리번호");
    EXPECT_EQ(head[1], "드라이버");
    EXPECT_EQ(head[2], "지각횟수");
    EXPECT_EQ(head[3], "결근횟수");
    EXPECT_EQ(head[4], "01");
    EXPECT_EQ(head[34], "31");
    EXPECT_EQ(sheet.sheet().rows[0][4], "지");
    EXPECT_EQ(sheet.sheet().rows[2][3], "12,345");
}

TEST(AttendanceReport, FooterCarriesTheTotalsSoFarOnEveryPage) {
    std::vector<AttendanceRow> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(row("기사" + std::to_string(i), 1, 2));
    auto report = makeAttendanceReport(lines(), {2024, 5, std::move(rows)});
    PageLayout small = tall();
    small.maxLine = small.usableLines = 7 + 2 + 2 + kAttendanceFooterReserve;
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, small, &pages);
    ListReportJob job(*report, out, "t", kAttendanceFooterReserve);
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    ASSERT_GT(pages.pageCount(), 1);
    // Page 1's footer holds the sums of its rows only; the last page the whole.
    std::string firstFooter;
    for (const std::string& l : pages.pageText(1))
        if (l.rfind("L13", 0) == 0) firstFooter = trimRight(l);
    EXPECT_NE(firstFooter, "L13     5     10");
    EXPECT_FALSE(firstFooter.empty());
    EXPECT_EQ(lineOf(pages, "L11"), "L11     5     10");
    // The shipped template has its 13 lines and every item of the rows.
    const std::vector<std::string> shipped = parseTemplate(codec::toCp949(kAttendanceTemplate), 14);
    EXPECT_EQ(trim(shipped[13]), "");
    EXPECT_NE(shipped[8].find(".D31"), std::string::npos);
    EXPECT_NE(shipped[5].find(".W31"), std::string::npos);
}

}  // namespace
}  // namespace qd::print
