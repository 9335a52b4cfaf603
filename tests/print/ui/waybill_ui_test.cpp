// The three-part waybill: the order's page through the report engine to PDF
// (its text read back with pdftotext) and to the preview (looked at as a
// picture), with hostile data and an order without driver.
#include "print/report_office.h"
#include "print/ui/prtboard.h"
#include "print/ui/waybill_run.h"
#include "store/table.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace qd::print::ui {
namespace {

using qdtest::kReportDay;

std::string command(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

class Waybill : public ::testing::Test {
protected:
    Waybill() {
        store::Table day;
        openDay(day, office.office.data(), false, kReportDay);
        OrderRecord o;
        o.TSD00 = office.number(5);
        o.TSD01 = office.kim;
        o.TSD03 = "10:15";
        o.TSD36 = 1234567;
        o.TSD37 = 0;
        o.TSD11 = "강남역 #B20큰글씨#L";
        o.TSD12 = "2번 출구";
        o.TSD21 = "시청 별관";
        o.TSD23 = "010-1111-2222";
        o.TSD31 = "홍길동\x1b@";
        o.TSD42 = "서류";
        o.TSD04 = "계약서 원본";
        o.TSD88 = 5;
        day.appendBlank();
        storeOrder(day, o);
        day.unlock(day.recNo());
        writeOffice(office.office.data(), {"번개퀵서비스", "서울 중구 세종대로 1", "02-777-8888", ""});
    }
    ReportPlace place() const { return {office.office.prog(), office.office.data(), false}; }
    qdtest::ReportOffice office;
};

TEST_F(Waybill, PdfHoldsThreePanelsOfTheOrderWithTheOfficeFooter) {
    const std::string pdf = office.office.root() + "/waybill.pdf";
    ASSERT_EQ(waybillToPdf(place(), office.number(5), "2026.12.13", pdf), "");
    const std::string text = command("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    if (text.empty()) GTEST_SKIP() << "pdftotext gave nothing";
    EXPECT_EQ(count(text, "\f"), 1) << "one page";
    for (const char* title : kWaybillPanelTitles) EXPECT_EQ(count(text, title), 1) << title;
    struct Three {
        std::string what;
    } each[] = {{office.number(5)}, {"2026.12.13"}, {"10:15"}, {"1,234,567"}, {"(추가요금: 0)"},
                {"가나상사"}, {"총무부"}, {"02-123-4567"}, {"2번 출구"}, {"시청 별관"},
                {"010-1111-2222"}, {"서류"}, {"계약서 원본"}, {"(서명)"}, {"번개퀵서비스"},
                {"서울 중구 세종대로 1"}, {"02-777-8888"},
                // data with font codes and control bytes stays text
                {"#B20큰글씨#L"}, {"홍길동@"}};
    for (const auto& e : each) EXPECT_EQ(count(text, e.what), 3) << e.what << "\n" << text;
    EXPECT_EQ(count(text, "\x1b"), 0);
}

TEST_F(Waybill, AnOrderWithoutDriverShowsEmptyDriverFieldsAndAMissingOrderIsRefused) {
    WaybillReport report(loadWaybill(place(), office.number(5), "2026.12.13"));
    OutputRun run(report, waybillSetup(office.office.prog()), OutputKind::Preview);
    ASSERT_EQ(run.runToEnd(), "");
    ASSERT_EQ(run.preview().pageCount(), 1);
    std::string all;
    for (const auto& l : run.preview().pageText(1)) all += l + "\n";
    EXPECT_EQ(count(all, "기사명:"), 3);
    EXPECT_EQ(count(all, "기사명: 김기사"), 0);
    // Every panel starts at its own place across the page.
    const PageLayout& layout = run.layout();
    std::vector<int> starts;
    for (const auto& l : run.preview().pages()[0])
        if (l.text.rfind("배차증:", 0) == 0) starts.push_back(l.column);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], 1 + int(7.0 / 1047 * layout.maxChar));
    EXPECT_EQ(starts[1], 1 + int(367.0 / 1047 * layout.maxChar));
    EXPECT_EQ(starts[2], 1 + int(732.0 / 1047 * layout.maxChar));
    for (const auto& l : run.preview().pages()[0]) EXPECT_LE(l.line, layout.usableLines) << l.text;

    TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup());
    board.resize(1200, 800);
    board.show();
    QApplication::processEvents();
    EXPECT_TRUE(board.grab().save(QStringLiteral("/tmp/waybill_preview.png")));

    EXPECT_THROW(loadWaybill(place(), office.number(9), "2026.12.13"), ReportError);
    EXPECT_NE(waybillToPdf(place(), office.number(9), "2026.12.13", office.office.root() + "/x.pdf"), "");
}

}  // namespace
}  // namespace qd::print::ui
