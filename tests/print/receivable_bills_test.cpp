// The receivables bill and the period statement: line roles of the three
// layouts and the statement, separators, what is printed as owed, sums, the
// office's details, the order's day file items and the shipped templates.
#include "print/receivable_bills.h"

#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "print/report_lines.h"
#include "print/templates.h"
#include "store/job.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace qd::print {
namespace {

using store::Table;

// The fixture sets up one customer, the order history and customer tables, and a day file for
// 2026-03-09 holding the first order's TSD12 item. Of the four history rows, one was paid on
// 2026.03.10. The row paid "0000.00.00" is still billed, so March owes 12,000 + 5,000 + 7,000 =
// 24,000.
class Bills : public ::testing::Test {
protected:
    Bills() {
        Customer c;
        c.SLM05 = "1";
        c.SLM01 = "가나상사";
        c.SLM24 = "총무부";
        // The blanks are dropped in print, which gives "02-123-4567".
        c.SLM34 = "02  -123-4567";
        c.SLM35 = "010-1111-2222";
        number_ = office_.addCustomer(c);
        openTable(tsh_, TableId::OrderHistory, office_.data(), false);
        openTable(tbm_, TableId::Customers, office_.data(), false);
        Table day;
        openDay(day, office_.data(), false, Date{2026, 3, 9});
        day.appendBlank();
        // The day record is written under writeLocked on the row just appended, and the history
        // rows are written the same way.
        writeLocked(day, day.recNo(), [&] {
            replaceCut(day, "TSD00", "260309-0001");
            replaceCut(day, "TSD12", "3층 접수처");
        });
        history("260309-0001", "2026.03.09", 12000, 12000, "");
        history("260309-0002", "2026.03.09", 8000, 8000, "2026.03.10");  // paid
        history("260310-0001", "2026.03.10", 5000, 5000, "0000.00.00");
        history("260311-0001", "2026.03.11", 7000, 7000, "");
    }
    void history(const char* no, const char* date, long long fare, long long owed, const char* paid) {
        tsh_.appendBlank();
        writeLocked(tsh_, tsh_.recNo(), [&] {
            replaceCut(tsh_, "TSH00", no);
            replaceCut(tsh_, "TSH01", date);
            replaceCut(tsh_, "TSH03", number_);
            replaceCut(tsh_, "TSH16", "서울특별시 강남구 테헤란로 152 강남파이낸스센터");
            tsh_.replaceInteger("TSH07", fare);
            tsh_.replaceInteger("TSH09", owed);
            replaceCut(tsh_, "TSH11", paid);
        });
    }
    // Bundles both tables, the data folder, the customer number, the chosen records, and the
    // office's name, address and phone.
    BillData data(std::vector<int> recNos) {
        return {&tsh_, &tbm_, office_.data(), number_, std::move(recNos),
                {"도담퀵", "서울 중구", "02-555-1234", ""}};
    }
    // Runs a list job on a page of pageLines usable lines and requires it to finish.
    void run(ListReport& r, PageRecorder& pages, int pageLines = 200, int reserve = 7) {
        PageLayout l = tall();
        l.maxLine = l.usableLines = pageLines;
        PrintOutput out(OutputMode::Preview, l, &pages);
        ListReportJob job(r, out, "t", reserve);
        ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    }
    const DateRange march_{DateRange::Month, "2026.03", ""};
    qdtest::Office office_;
    std::string number_;
    Table tsh_, tbm_;
};

TEST_F(Bills, LayoutsOneAndTwoWithSeparatorsOnlyBetweenRecordsOfAPage) {
    const auto recs = billRecords(tsh_, number_, march_);
    ASSERT_EQ(recs.size(), 3u);  // the paid order is not billed
    const auto lines = marked(18, {{1, ".TITLE"}, {5, ".CODE .TELE"}, {7, ".ONAME .OTEL"},
                                   {13, ".SEQ .TSH01      .TSH09    "},
                                   {14, ".TSH16_28"}, {16, ".SUM07 .SUM09"}});
    MisuOneSettings s;
    auto bill = makeBillReport(s, lines, billTitle(s, march_), data(recs));
    PageRecorder pages;
    run(*bill, pages);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L13 L14 L12 L13 L14 L12 L13 L14 "
                            "L15 L16 L17 L18");
    // The title is centred in 40 columns and trimmed on the right.
    EXPECT_EQ(lineOf(pages, "L1"), "L1 " + trimRight(centre("미수금 청구서  ( 월별: 2026.03 )", 40)));
    EXPECT_EQ(lineOf(pages, "L5"), "L5 가나상사 ( 1 ) 02-123-4567 / 010-1111-2222");
    EXPECT_EQ(lineOf(pages, "L7"), "L7 도담퀵 02-555-1234");
    EXPECT_EQ(lineOf(pages, "L13", 2), "L13    2 2026.03.10      5,000");
    // 28 columns, never half a character.
    EXPECT_EQ(lineOf(pages, "L14"), "L14 서울특별시 강남구 테헤란로 1");
    EXPECT_EQ(lineOf(pages, "L16"), "L16      24,000      24,000");

    // Pages of 17 lines: the header (11) and one record fill a page; the
    // next page starts without a separator; every other page ends on 17.
    PageRecorder paged;
    run(*bill, paged, 17);
    EXPECT_EQ(roles(paged), "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L13 L14 L17 L18 | "
                            "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L13 L14 L17 L18 | "
                            "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L13 L14 L15 L16 L17 L18");
    EXPECT_EQ(lineOf(paged, "L2", 2), "L2");

    // RNOLINE drops the separator line between records.
    s.RNOLINE = true;
    auto noLines = makeBillReport(s, lines, "t", data(recs));
    PageRecorder plain;
    run(*noLines, plain);
    EXPECT_EQ(roles(plain).find("L12"), std::string::npos);
}

TEST_F(Bills, LayoutThreeCarriesItsOwnTitle) {
    MisuOneSettings s;
    s.RFORM = 3;
    const auto lines = marked(23, {{1, ".TITLE"}, {19, ".SEQ .TSH09    "}, {21, ".SUM09"}});
    auto bill = makeBillReport(s, lines, billTitle(s, march_), data(billRecords(tsh_, number_, march_)));
    PageRecorder pages;
    run(*bill, pages);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12 L13 L14 L15 L16 L17 "
                            "L19 L18 L19 L18 L19 L20 L21 L22 L23");
    EXPECT_EQ(lineOf(pages, "L1"), "L1");
    EXPECT_EQ(lineOf(pages, "L19", 3), "L19    3     7,000");
    EXPECT_EQ(lineOf(pages, "L21"), "L21      24,000");
}

// The statement also lists the paid order, with 0 owed. TSD12 comes from the day file of the
// order's date. The fares sum to 12,000 + 8,000 = 20,000, and the amount owed is 12,000.
TEST_F(Bills, StatementListsEveryOrderOfThePeriodWithItsDayFileItems) {
    const DateRange day{DateRange::Day, "2026.03.09", ""};
    const auto recs = statementRecords(tsh_, number_, day);
    ASSERT_EQ(recs.size(), 2u);
    const auto lines = marked(19, {{1, ".TITLE"}, {13, ".SEQ .TSH09     .TSD12"},
                                   {16, ".SUM07 .SUM09"}});
    auto st = makeStatementReport(lines, statementTitle(day), data(recs));
    PageRecorder pages;
    run(*st, pages, 200, statementDef().footerReserve);
    EXPECT_EQ(roles(pages), "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L13 L14 L12 L13 L14 "
                            "L15 L16 L17 L18 L19");
    EXPECT_EQ(lineOf(pages, "L13", 1), "L13    1    12,000  3층 접수처");
    EXPECT_EQ(lineOf(pages, "L13", 2), "L13    2         0");  // paid: owes nothing
    EXPECT_EQ(lineOf(pages, "L16"), "L16     20,000     12,000");
}

// Each shipped template has its declared line count. Its first page shows the office, the customer
// and the 24,000 total, with no unfilled ".TSH" or ".SUM" item left.
TEST_F(Bills, ShippedTemplatesHoldTheirLinesAndPrint) {
    std::map<std::string, std::string> texts;
    for (const ShippedTemplate& t : shippedTemplates()) texts[t.file] = t.text;
    for (const BillDef* d : {&billDef(1), &billDef(2), &billDef(3), &statementDef()}) {
        SCOPED_TRACE(d->key);
        ASSERT_TRUE(texts.count(d->file));
        std::vector<std::string> lines;
        std::istringstream in(texts[d->file]);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        EXPECT_EQ(int(lines.size()), d->lines);
        MisuOneSettings s;
        s.RFORM = d == &billDef(2) ? 2 : d == &billDef(3) ? 3 : 1;
        auto r = d == &statementDef()
                     ? makeStatementReport(lines, statementTitle(march_),
                                           data(statementRecords(tsh_, number_, march_)))
                     : makeBillReport(s, lines, billTitle(s, march_),
                                      data(billRecords(tsh_, number_, march_)));
        PageRecorder pages;
        run(*r, pages, 200, d->footerReserve);
        std::string all;
        for (const std::string& l : pages.pageText(1)) all += l + "\n";
        EXPECT_NE(all.find("도담퀵"), std::string::npos) << all;
        EXPECT_NE(all.find("가나상사"), std::string::npos) << all;
        EXPECT_NE(all.find("24,000"), std::string::npos) << all;
        EXPECT_EQ(all.find(".TSH"), std::string::npos) << all;
        EXPECT_EQ(all.find(".SUM"), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace qd::print
