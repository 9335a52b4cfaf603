// The attendance report through the report engine's outputs: a PDF of a
// month's listed rows in landscape, the month's rows read once, and a
// missing template told instead of printing.
#include "print/ui/attendance_run.h"

#include "drivers/attendance.h"
#include "drivers/driver_master.h"
#include "print/templates.h"
#include "store/openers.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qd::print::ui {
namespace {

TEST(AttendanceReportRun, PdfOfTheMonthAndMissingTemplateTold) {
    qdtest::Office office;
    {
        store::Table tbd, month;
        openTable(tbd, TableId::Drivers, office.data(), false);
        for (const char* n : {"김철", "김철수"}) {
            DriverMaster d;
            d.TBD01 = n;
            d.TBD17 = "1";
            ASSERT_EQ(addDriver(tbd, nullptr, d), DriverWrite::Done);
        }
        openAttendanceMonth(month, office.data(), false, 2100, 2);
        syncMonth(month, tbd, {});
        setMark(month, 2100, 2, findRowByName(month, "김철수"), 28, "2");
    }
    const ReportPlace place{office.prog(), office.data(), false};
    // Without the template nothing prints and the operator is told where it should be.
    try {
        AttendanceReport r(place, 2100, 2);
        FAIL() << "printed without a template";
    } catch (const ReportError& e) {
        EXPECT_NE(std::string(e.what()).find("DRPRT#05.txt"), std::string::npos) << e.what();
    }
    installTemplates(office.data());
    AttendanceReport report(place, 2100, 2);
    EXPECT_EQ(report.recordCount(), 2);
    EXPECT_EQ(report.title(), "기사님 근태현황 ( 2100년 02월 )");
    const DialogOptions opt = attendanceDialogOptions(place);
    EXPECT_TRUE(opt.required.landscape);
    EXPECT_TRUE(opt.keepRange);
    PageSetup setup = applyRequirements(PageSetup{}, opt.required);
    const std::string pdf = office.root() + "/drprt05.pdf";
    OutputRun run(report, setup, OutputKind::Pdf, pdf);
    EXPECT_EQ(run.runToEnd(), "");
    EXPECT_GT(run.layout().maxChar, 183);  // a whole row fits one line
    EXPECT_EQ(run.pages(), 1);
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
    if (const char* dir = std::getenv("QD_GRAB_DIR"))
        std::filesystem::copy_file(pdf, std::string(dir) + "/drprt05.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace qd::print::ui
