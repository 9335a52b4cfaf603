// The report catalogue on a real day file: the line roles of each report,
// its items, totals, the per-driver summary, receivables from the history
// (deleted records never read), the customer card and spreadsheet rows.
#include "print/catalogue.h"
#include "orders/daily.h"
#include "print/report_lines.h"
#include "print/report_office.h"
#include "store/job.h"
#include "store/text.h"

#include <gtest/gtest.h>

namespace qd::print {
namespace {

using qdtest::kReportDay;

class Catalogue : public ::testing::Test {
protected:
    Catalogue() {
        openDay(day, office.office.data(), false, kReportDay);
        openTable(tbm, TableId::Customers, office.office.data(), false);
        openTable(tsh, TableId::OrderHistory, office.office.data(), false);
    }
    OrderReportData data(std::vector<int> recNos) { return {&day, &tbm, &tsh, std::move(recNos)}; }

    void run(ListReport& report, PrintOutput& out, int reserve = 10) {
        ListReportJob job(report, out, "t", reserve);
        ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    }

    qdtest::ReportOffice office;
    store::Table day, tbm, tsh;
};

TEST_F(Catalogue, DayOrdersAsListedWithTheFareTotal) {
    const std::vector<int> listed = listedOrders(day, listModeFilter(ListMode::All));
    ASSERT_EQ(listed.size(), 3u);  // the cancelled order is not listed
    const std::string title = ordersTitle(kReportDay);
    EXPECT_EQ(title, "금일 주문내역서 ( 2026.12.13 )");
    auto report = makeOrderReport(
        ReportKind::Orders07,
        marked(15, {{1, ".TITLE"}, {2, ".DATE .PG"}, {9, ".SEQ .TSD00      .TSD10    .SLM01"},
                    {10, ".TSD05      .TSD08  .SLM24"}, {11, ".SUM10"}}),
        title, data(listed));
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    run(*report, out);
    EXPECT_EQ(roles(pages),
              "L1 L2 L3 L4 L5 L6 L7 L9 L10 L8 L9 L10 L8 L9 L10 L11 L12 L13 L14");
    EXPECT_EQ(pages.pageText(1)[0], "L1 " + centre(title, 40));
    EXPECT_EQ(lineOf(pages, "L2"), "L2 " + todayText() + "   1");
    EXPECT_EQ(lineOf(pages, "L9", 1), "L9    1 261213-0001    12,000 가나상사");
    // The deleted customer's items are blank.
    EXPECT_EQ(lineOf(pages, "L9", 2), "L9    2 261213-0002 9,999,999");
    EXPECT_EQ(lineOf(pages, "L10", 1), "L10 김기사        8,000 총무부");
    EXPECT_EQ(lineOf(pages, "L11"), "L11    10,014,999");

    PrintOutput sheet(OutputMode::Sheet, tall(), nullptr);
    run(*report, sheet);
    const SheetRows& rows = sheet.sheet();
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.header.front(), "일련번호");
    EXPECT_NE(std::find(rows.header.begin(), rows.header.end(), "고객성명.SLM01"), rows.header.end());
    EXPECT_NE(std::find(rows.header.begin(), rows.header.end(), "고객정보.SLM24"), rows.header.end());
    EXPECT_EQ(std::find(rows.header.begin(), rows.header.end(), "미 수 금"), rows.header.end());
    EXPECT_EQ(rows.rows[1][0], "261213-0002");
    EXPECT_EQ(rows.rows[1][10], "9,999,999");  // 배달운임
}

TEST_F(Catalogue, PerDriverSummaryAndReceivablesSkipDeletedHistory) {
    const std::vector<int> listed = listedOrders(day, listModeFilter(ListMode::All));
    auto report = makeOrderReport(
        ReportKind::Drivers04,
        marked(21, {{9, ".SEQ .TSD00      .TSH09    "},
                    {11, ".BDNAME .COUNT .PRI08 .PRI09 .PRI10"},
                    {14, ".BDNAME .COUNT .PRI08 .PRI09 .PRI10"},
                    {17, ".SUM08 .SUM09 .SUM10"}}),
        driversTitle(kReportDay), data(listed));
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    run(*report, out);
    EXPECT_EQ(roles(pages),
              "L1 L2 L3 L4 L5 L6 L7 L9 L10 L8 L9 L10 L8 L9 L10 "
              "L11 L12 L13 L14 L15 L16 L17 L18 L19 L20 L21");
    EXPECT_EQ(lineOf(pages, "L9", 1), "L9    1 261213-0001     5,000");
    EXPECT_EQ(lineOf(pages, "L9", 2), "L9    2 261213-0002         0");  // history deleted
    EXPECT_EQ(lineOf(pages, "L9", 3), "L9    3 261213-0003         0");  // no history
    EXPECT_EQ(lineOf(pages, "L11"),
              "L11 김기사     2 건     10,000       5,000      15,000");
    EXPECT_EQ(lineOf(pages, "L14"),
              "L14 이기사     1 건    999,999           0   9,999,999");
    EXPECT_EQ(lineOf(pages, "L17"), "L17   1,009,999       5,000  10,014,999");
}

// The receivable printed is what the order still owes: the one rule of the
// balance and the receivables list (a paid order owes nothing, "0000.00.00"
// is no payment date).
TEST_F(Catalogue, ReceivablesFollowTheOneOutstandingRule) {
    const std::vector<int> listed = listedOrders(day, listModeFilter(ListMode::All));
    const auto lines = marked(21, {{9, ".SEQ .TSD00      .TSH09    "}});
    for (auto [paid, shown] : {std::pair{"2026.12.14", "        0"}, {"0000.00.00", "    5,000"}}) {
        SCOPED_TRACE(paid);
        tsh.setOrder("TSH00");
        ASSERT_TRUE(tsh.seekExact("261213-0001"));
        const int r = tsh.recNo();
        tsh.lock(r);
        tsh.replace("TSH11", paid);
        tsh.unlock(r);
        auto report = makeOrderReport(ReportKind::Drivers04, lines, "t", data(listed));
        PageRecorder pages;
        PrintOutput out(OutputMode::Preview, tall(), &pages);
        run(*report, out);
        EXPECT_EQ(lineOf(pages, "L9", 1), std::string("L9    1 261213-0001 ") + shown);
    }
}

TEST_F(Catalogue, OneDriversDeliveriesAndADriverWithoutOrders) {
    const std::vector<int> listed = listedOrders(day, listModeFilter(ListMode::All));
    const auto lines =
        marked(15, {{8, ".SEQ"}, {9, ".SEQ .TSD05"}, {11, ".SUM08 .SUM09 .SUM10"}});
    EXPECT_EQ(driverTitle(kReportDay, "김기사"), "금일 배달내역서 ( 2026.12.13 / 김기사 )");
    auto kim = makeOrderReport(ReportKind::Driver03, lines, driverTitle(kReportDay, "김기사"),
                               data(ordersOfDriver(day, listed, "김기사")));
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    run(*kim, out);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L7 L9 L10 L8 L9 L10 L11 L12 L13 L14 L15");
    EXPECT_EQ(lineOf(pages, "L8"), "L8    2");  // the separator takes the record's items
    EXPECT_EQ(lineOf(pages, "L9", 2), "L9    2 김기사");
    EXPECT_EQ(lineOf(pages, "L11"), "L11      10,000       5,000      15,000");

    auto nobody = makeOrderReport(ReportKind::Driver03, lines, driverTitle(kReportDay, "없음"),
                                  data(ordersOfDriver(day, listed, "없음")));
    PageRecorder empty;
    PrintOutput out2(OutputMode::Preview, tall(), &empty);
    run(*nobody, out2);
    EXPECT_EQ(roles(empty), "L1 L2 L3 L4 L5 L6 L7 L11 L12 L13 L14 L15");
    EXPECT_EQ(lineOf(empty, "L11"), "L11           0           0           0");
}

TEST_F(Catalogue, CancelledOrdersAndPageBreaks) {
    auto report = makeOrderReport(
        ReportKind::Cancelled11, marked(17, {{1, ".HEAD"}, {8, ".SEQ .D00      .D05   .D10"}}),
        cancelledTitle(kReportDay), data(cancelledOrders(day)));
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    run(*report, out, 9);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L8 L9 L10");
    EXPECT_EQ(pages.pageText(1)[0], "L1 " + centre(cancelledTitle(kReportDay), 36));
    EXPECT_EQ(lineOf(pages, "L8"), "L8    1 261213-0004      박기사     5,000");

    // Three orders on pages of 13 lines with 5 kept free: header (7) and one
    // record (2) fill a page; the footer and the header come again.
    auto list = makeOrderReport(ReportKind::Orders07, marked(15, {{2, ".PG"}}), "t",
                                data(listedOrders(day, listModeFilter(ListMode::All))));
    PageLayout small = tall();
    small.maxLine = small.usableLines = 13;
    PageRecorder paged;
    PrintOutput out2(OutputMode::Preview, small, &paged);
    run(*list, out2, 5);
    EXPECT_EQ(roles(paged),
              "L1 L2 L3 L4 L5 L6 L7 L9 L10 L13 L14 | L1 L2 L3 L4 L5 L6 L7 L9 L10 L13 L14 | "
              "L1 L2 L3 L4 L5 L6 L7 L9 L10 L11 L12 L13 L14");
    EXPECT_EQ(paged.pageText(2)[1], "L2   2");
}

TEST_F(Catalogue, CustomerCardWithMemoAndThePasswordOnlyWhenAsked) {
    saveMemo(office.office.data(), office.kim, "첫째 줄\n둘째 줄\n" + std::string(90, 'm'));
    std::vector<int> customers;
    tbm.setOrder("SLM05");
    for (tbm.goTop(); !tbm.eof(); tbm.skip(1)) customers.push_back(tbm.recNo());
    ASSERT_EQ(customers.size(), 1u);  // the deleted customer is not in the set
    auto lines = marked(31, {{1, ".SLM05 .SLM01"}, {2, ".TBM10"}, {3, ".TBM14"}, {29, ".MEMO"}});
    for (bool password : {false, true}) {
        auto card = makeCardReport(lines, {&tbm, customers, office.office.data(), password});
        PageRecorder pages;
        PrintOutput out(OutputMode::Preview, tall(), &pages);
        PageReportJob job(*card, out, kCardTitle, 0, false);
        runJob(job);
        EXPECT_EQ(roles(pages),
                  "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 "
                  "L22 L23 L24 L25 L26 L27 L28 L29 L29 L29 L30 L31");
        EXPECT_EQ(lineOf(pages, "L1"), "L1 1      가나상사");
        EXPECT_EQ(lineOf(pages, "L2"), "L2 12,345,678");
        EXPECT_EQ(lineOf(pages, "L3"), password ? "L3 pw1234" : "L3");
        EXPECT_EQ(lineOf(pages, "L29", 1), "L29 첫째 줄");
        EXPECT_EQ(lineOf(pages, "L29", 3), "L29 " + std::string(76, 'm'));
    }
    saveMemo(office.office.data(), office.kim, "");
    auto card = makeCardReport(lines, {&tbm, customers, office.office.data(), false});
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, tall(), &pages);
    PageReportJob job(*card, out, kCardTitle, 0, false);
    runJob(job);
    EXPECT_EQ(lineOf(pages, "L28"), "");
    EXPECT_EQ(lineOf(pages, "L29"), "");
    EXPECT_NE(lineOf(pages, "L30"), "");
}

TEST(CatalogueKeys, EveryReportHasItsKeyAndTemplate) {
    ASSERT_NE(findReport("tsprt#04"), nullptr);
    EXPECT_EQ(findReport("TSPRT#04")->lines, 21);
    EXPECT_EQ(std::string(findReport("TSPRT#11")->file), "TSPRT#11.txt");
    EXPECT_EQ(findReport("TSPRT#99"), nullptr);
}

}  // namespace
}  // namespace qd::print
