// The yearly call volume report SLPRT#32 on the template we ship: every
// month and day in its place (day 10 is code "A", not "1" followed by an
// "A"), the month totals as day 32, the year's total and a stopped count
// named in the title.
#include "print/call_summary_report.h"

#include "print/report_lines.h"
#include "store/codec.h"
#include "store/job.h"

#include <gtest/gtest.h>

namespace qd::print {
namespace {

TEST(CallSummaryReport, ShippedTemplateFilledFromTheSummary) {
    cid::SummaryCounter c(2024);
    for (int i = 0; i < 3; ++i) c.add("2024.01.10", "A" + std::to_string(i));
    c.add("2024.01.01", "B");
    c.add("2024.12.31", "C");
    cid::CallSummary s = c.summary();
    s.days[1][0] = 1234567;  // wider than "999,999": every digit kept
    s.total += 1234567;

    auto report = makeCallSummaryReport(parseTemplate(codec::toCp949(kCallSummaryTemplate), kCallSummaryLines), s);
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    PageReportJob job(*report, out, "t", 0, true);
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    const std::vector<std::string> text = pages.pageText(1);
    auto lineStarting = [&](const std::string& start) {
        for (const std::string& l : text)
            if (l.rfind(start, 0) == 0) return l;
        return std::string();
    };
    auto starts = [&](const std::string& line) { return !lineStarting(line).empty(); };
    EXPECT_TRUE(starts("2024년도 통화량 집계"));
    EXPECT_TRUE(starts("10일        3       0       0"));
    EXPECT_TRUE(starts(" 1일        1 1,234,567       0"));
    EXPECT_TRUE(starts("31일        0       0"));
    EXPECT_NE(lineStarting("31일").find("      0       1"), std::string::npos);
    EXPECT_TRUE(starts("합계        4       0"));
    EXPECT_EQ(lineStarting("연간 합계"), "연간 합계 : 1,234,572");

    s.stopped = true;
    EXPECT_EQ(callSummaryTitle(s), "2024년도 통화량 집계 (집계 중단)");
}

}  // namespace
}  // namespace qd::print
