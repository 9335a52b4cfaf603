// Report output with windows offscreen: a day report painted into a PDF file
// and through a QPrinter writing a file (both read back with pdftotext), the
// headless renderer to text, PDF and .xlsx, the print dialog's refusals and
// settings, the preview and the driver range dialog.
#include "export/sheet.h"
#include "print/templates.h"
#include "print/ui/pagesetup.h"
#include "print/ui/prtboard.h"
#include "print/ui/report_run.h"
#include "print/ui/scope31.h"
#include "print/report_office.h"
#include "store/ini.h"
#include "store/job.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qd::print::ui {
namespace {

using qdtest::kReportDay;

// Drives the report output code end to end with windows offscreen and checks each result from
// outside the program. The fixture installs the templates, adds orders to the kReportDay table
// until the day report needs a second page, and stubs the printer list to empty so the print
// dialog finds no printer; its destructor clears that stub. Report tests build a report from the
// catalogue or through the headless entry point and run an OutputRun through prepare, runJob and
// finish in that order. Output is read back with pdftotext, pdfinfo, the sheet reader or python's
// openpyxl. Dialog tests register an onModal handler before the click that opens a message box, so
// the handler is in place when the box appears.
std::string command(const std::string& cmd) {
    std::string out;
    // popen runs the command through the shell and its stdout is read in 4096-byte chunks until
    // fread returns 0; if popen fails the result is empty, so the callers' find checks fail
    // instead of the test crashing.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// -layout keeps each printed line's columns together, so a title such as the date header comes
// back as one run; "-" sends the text to stdout, where command collects it.
std::string pdfText(const std::string& path) { return command("pdftotext -layout '" + path + "' -"); }
int pdfPages(const std::string& path) {
    // pdfinfo prints a "Pages:" field; for a missing or unreadable file its stdout is empty and
    // the result is 0, which fails every page-count comparison.
    const std::string info = command("pdfinfo '" + path + "'");
    const std::size_t at = info.find("Pages:");
    // 6 is the length of "Pages:"; stoi skips the spaces before the number and stops at the line
    // end.
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes as written; a missing file yields an empty string.
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class ReportWindows : public ::testing::Test {
protected:
    ReportWindows() {
        installTemplates(office.office.data());
        // Enough orders for a second page of the day report.
        store::Table day;
        openDay(day, office.office.data(), false, kReportDay);
        // n from 5 to 60 adds 56 orders for 최기사 at 1000 each; together with the three orders the
        // office already holds, the day has the 59 records asserted below, and its total gains 56
        // × 1,000.
        for (int n = 5; n <= 60; ++n) office.addOrder(day, n, office.kim, "최기사", 1000, 500, "");
        // An empty printer list makes the print dialog refuse to print, which the dialog test
        // relies on.
        TFormPrtPageSetUp::setPrinterNames([] { return QStringList(); });
    }
    // Resets the printer-name source with an empty function, so later tests in the same process do
    // not inherit the stub from the constructor.
    ~ReportWindows() override { TFormPrtPageSetUp::setPrinterNames({}); }
    ReportPlace place() const { return {office.office.prog(), office.office.data(), false}; }
    // Every output file lands under the office's root folder, which belongs to this test's office.
    std::string file(const std::string& name) const { return office.office.root() + "/" + name; }

    qdtest::ReportOffice office;
};

TEST_F(ReportWindows, DayReportToPdfAndThroughAPrinterWritingAFile) {
    // Orders07 is the day order report; 59 records means every order of kReportDay is in it.
    auto report = CatalogueReport::forDay(place(), ReportKind::Orders07, kReportDay, nullptr);
    ASSERT_EQ(report->recordCount(), 59);
    PageSetup setup;  // the defaults: 8 LPI, 12 CPI, 7 point 굴림체
    const std::string pdf = file("day.pdf");
    OutputRun run(*report, setup, OutputKind::Pdf, pdf);
    // prepare returns "" on success and a message otherwise; the job is only started after it
    // succeeds, and finish closes the output after the job has ended.
    ASSERT_EQ(run.prepare(), "");
    ASSERT_EQ(runJob(run.job()).end, JobEnd::Finished);
    ASSERT_EQ(run.finish(), "");
    EXPECT_GE(run.pages(), 2);
    // The page count the run reports must match what pdfinfo finds in the written file.
    EXPECT_EQ(pdfPages(pdf), run.pages());
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("금일 주문내역서 ( 2026.12.13 )"), std::string::npos) << text;
    EXPECT_NE(text.find("261213-0001"), std::string::npos);
    EXPECT_NE(text.find("가나상사"), std::string::npos);
    EXPECT_NE(text.find("261213-0060"), std::string::npos);
    EXPECT_NE(text.find("10,070,999"), std::string::npos);  // 12,000 + 9,999,999 + 3,000 + 56 x 1,000

    // A QPrinter in PDF format writes to a file, so the printer path can be read back with the
    // same tools and needs no real printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string printed = file("printer.pdf");
    printer.setOutputFileName(QString::fromStdString(printed));
    // The Printer kind is given no file name; the pages go through the QPrinter pointer instead.
    OutputRun toPrinter(*report, setup, OutputKind::Printer, {}, &printer);
    ASSERT_EQ(toPrinter.prepare(), "");
    ASSERT_EQ(runJob(toPrinter.job()).end, JobEnd::Finished);
    ASSERT_EQ(toPrinter.finish(), "");
    EXPECT_EQ(pdfPages(printed), toPrinter.pages());
    EXPECT_GE(toPrinter.pages(), 2);
    const std::string ptext = pdfText(printed);
    EXPECT_NE(ptext.find("금일 주문내역서 ( 2026.12.13 )"), std::string::npos);
    EXPECT_NE(ptext.find("10,070,999"), std::string::npos);

    // A set-up that cannot make a page never starts a job.
    setup.lpi = 0;
    OutputRun refused(*report, setup, OutputKind::Pdf, file("never.pdf"));
    // A non-empty message from prepare is the refusal; the job is never run.
    EXPECT_NE(refused.prepare(), "");
}

TEST_F(ReportWindows, HeadlessTextPdfAndSpreadsheet) {
    const std::string prog = office.office.prog();
    // Writes SLUSER.INI with CRLF line ends, naming the data folder for the headless runs, which
    // receive only the program folder.
    std::ofstream(prog + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << office.office.data() << "\r\n";
    std::string message;
    const std::string txt = file("day.txt");
    // reportWithoutWindows returns 0 on success and 1 on refusal, with the reason in message; the
    // output format follows the target's extension. The key is given here in lower case, and the
    // other runs use "TSPRT".
    ASSERT_EQ(reportWithoutWindows(prog, "tsprt#04", "2026.12.13", txt, message), 0) << message;
    const std::string text = readFile(txt);
    EXPECT_NE(text.find("배달자별 배달내역서 ( 2026.12.13 )"), std::string::npos);
    EXPECT_NE(text.find("최기사"), std::string::npos);
    // "56 건" is 최기사's 56 deliveries, counted by the per-driver report.
    EXPECT_NE(text.find("56 건"), std::string::npos);

    {  // a place that looks like a formula
        // The table is opened in a block, so it is closed before the headless run reads record 1;
        // the change is made between lock and unlock.
        store::Table day;
        openDay(day, office.office.data(), false, kReportDay);
        day.go(1);
        day.lock(1);
        day.replace("TSD11", "=1+2");
        day.unlock(1);
    }
    const std::string xlsx = file("day.xlsx");
    ASSERT_EQ(reportWithoutWindows(prog, "TSPRT#07", "2026.12.13", xlsx, message), 0) << message;
    const sheet::SheetData rows = sheet::readSheet(xlsx);
    // 60 rows: one header row and the day's 59 orders.
    ASSERT_EQ(rows.rows.size(), 60u);
    EXPECT_EQ(rows.text(0, 0), "일련번호");
    EXPECT_EQ(rows.text(1, 0), "261213-0001");
    // The cells follow the export's rules for a report's rows, as the export
    // window writes them: a report's time in quotes, a formula never.
    std::size_t timeCol = 0, placeCol = 0;
    // Headers are matched by prefix because a header carries a field suffix after its title (see
    // "고객성명.SLM01" below); rfind(x, 0) == 0 tests "starts with".
    for (std::size_t c = 0; c < rows.rows[0].size(); ++c) {
        if (rows.text(0, c).rfind("접수시간", 0) == 0) timeCol = c;
        if (rows.text(0, c).rfind("출발지1", 0) == 0) placeCol = c;
    }
    // 0 stays when no header matches, so these checks also prove that both columns were found and
    // that neither one is the first column.
    ASSERT_GT(timeCol, 0u);
    ASSERT_GT(placeCol, 0u);
    EXPECT_EQ(rows.text(1, timeCol), "\"09:01\"");
    // The leading space turns "=1+2" into text, so a spreadsheet shows it and does not compute it.
    EXPECT_EQ(rows.text(1, placeCol), " =1+2");
    // openpyxl reports data type "s" (string) for the place cell, and the stored value keeps the
    // leading space.
    EXPECT_EQ(command("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                      "c=ws.cell(2," + std::to_string(placeCol + 1) + "); print(c.data_type, repr(c.value))\" '" +
                      xlsx + "'"),
              "s ' =1+2'\n");
    // An independent reader (Debian's openpyxl) agrees.
    const std::string py = command(
        "/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
        "print(ws.max_row, ws.cell(1,16).value, ws.cell(2,1).value)\" '" + xlsx + "'");
    // Column 16 of the header row and column 1 of the first order, read by openpyxl, must match
    // what the sheet reader saw.
    EXPECT_EQ(py, "60 고객성명.SLM01 261213-0001\n");

    const std::string pdf = file("cards.pdf");
    // The customer card report takes no date, hence the empty string.
    ASSERT_EQ(reportWithoutWindows(prog, "TSPRT#01", "", pdf, message), 0) << message;
    EXPECT_EQ(pdfPages(pdf), 1);  // one live customer
    EXPECT_NE(pdfText(pdf).find("가나상사"), std::string::npos);

    // One driver's deliveries: the driver named on the command line.
    const std::string one = file("driver.txt");
    // The trailing argument names the driver whose deliveries report #03 lists.
    ASSERT_EQ(reportWithoutWindows(prog, "TSPRT#03", "2026.12.13", one, message, "김기사"), 0) << message;
    const std::string kims = readFile(one);
    EXPECT_NE(kims.find("금일 배달내역서 ( 2026.12.13 / 김기사 )"), std::string::npos) << kims;
    EXPECT_NE(kims.find("261213-0001"), std::string::npos);
    EXPECT_NE(kims.find("261213-0003"), std::string::npos);
    EXPECT_EQ(kims.find("261213-0005"), std::string::npos);  // 최기사's

    struct Case {
        const char* key;
        const char* date;
        const char* to;
        const char* driver;
    };
    // Each case must be refused: an unknown key, an impossible date, an unsupported extension, a
    // spreadsheet for the card report, #03 with no driver or only blanks, and #07 given a driver.
    const Case refused[] = {{"TSPRT#99", "", "x.pdf", ""},
                            {"TSPRT#07", "2026.13.40", "x.pdf", ""},
                            {"TSPRT#07", "", "x.doc", ""},
                            {"TSPRT#01", "", "x.xlsx", ""},
                            {"TSPRT#03", "", "x.pdf", ""},     // whose deliveries?
                            {"TSPRT#03", "", "x.pdf", "  "},
                            {"TSPRT#07", "", "x.pdf", "김기사"}};  // a driver where none is taken
    for (const Case& c : refused) {
        EXPECT_EQ(reportWithoutWindows(prog, c.key, c.date, file(c.to), message, c.driver), 1) << c.key;
        EXPECT_FALSE(message.empty());
        // A refusal must leave no partly written file behind.
        EXPECT_FALSE(std::filesystem::exists(file(c.to))) << c.key;
    }
    // A missing template is told, not printed.
    std::filesystem::remove(office.office.data() + "sys/TSPRT#11.txt");
    // A directory with the template's name makes the path exist without being a readable template
    // file.
    std::filesystem::create_directories(office.office.data() + "sys/TSPRT#11.txt");
    EXPECT_EQ(reportWithoutWindows(prog, "TSPRT#11", "2026.12.13", file("c.pdf"), message), 1);
    EXPECT_NE(message.find("출력양식이 존재하지않습니다"), std::string::npos) << message;
}

TEST_F(ReportWindows, PrintDialogRefusesWhatCannotPrintAndKeepsTheSettings) {
    DialogOptions opt;
    opt.programFolder = office.office.prog();
    opt.dataFolder = office.office.data();
    opt.reportKey = "TSPRT#07";
    opt.templateFile = "TsPrt#07.txt";
    {
        // Each dialog lives in its own block, so it is destroyed before the settings file is read
        // below.
        TFormPrtPageSetUp d(opt);
        EXPECT_EQ(d.windowTitle(), QStringLiteral(" 인쇄작업 TSPRT#07"));
        EXPECT_TRUE(d.BitBtnForm->isEnabled());
        QString told;
        // The handler records the text of the message box's labels and closes the box, so the
        // click returns.
        qdtest::onModal([&](QWidget* w) {
            told = qdtest::labelsOf(w);
            w->close();
        });
        d.BitBtnPrint->click();  // no printer installed
        EXPECT_TRUE(told.contains(QString::fromUtf8(kNoPrinterText)));
        // After the refusal the dialog's mode is Exit, not Print.
        EXPECT_EQ(d.mode(), DialogMode::Exit);
    }
    {
        TFormPrtPageSetUp d(opt);
        // CPI "0" cannot give a page, so Preview is refused with a message that names CPI.
        d.EditCpi->setText("0");
        QString told;
        qdtest::onModal([&](QWidget* w) {
            told = qdtest::labelsOf(w);
            w->close();
        });
        d.BitBtnPreview->click();
        EXPECT_TRUE(told.contains(QStringLiteral("CPI"))) << told.toStdString();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.EditCpi->setText("15");
        d.SpinLpi->setValue(6);
        d.CheckLoop->setChecked(true);
        // With valid values Preview is accepted, and the dialog's setup holds the CPI as typed.
        d.BitBtnPreview->click();
        EXPECT_EQ(d.mode(), DialogMode::Preview);
        EXPECT_EQ(d.setup().cpi, "15");
    }
    // The values accepted with Preview were written to the print settings file under the report's
    // key.
    const PageSetup saved = readPageSetup(printSettingsPath(office.office.prog()), "TSPRT#07");
    EXPECT_EQ(saved.cpi, "15");
    EXPECT_EQ(saved.lpi, 6);
    EXPECT_TRUE(saved.loopMenu);
    // A required value is shown greyed and wins over the saved one.
    opt.required.lpi = 4;
    TFormPrtPageSetUp r(opt);
    EXPECT_EQ(r.SpinLpi->value(), 4);
    EXPECT_FALSE(r.SpinLpi->isEnabled());
    // The printer is kept by name; an older index is read as a fallback.
    ini::writeValue(printSettingsPath(office.office.prog()), "TSPRT#03", "PRINTERINDEX", "1");
    TFormPrtPageSetUp::setPrinterNames([] { return QStringList{"Laser-A", "Laser-B"}; });
    opt.reportKey = "TSPRT#03";
    opt.required = {};
    TFormPrtPageSetUp p(opt);
    EXPECT_EQ(p.ComboPrinter->currentText(), QStringLiteral("Laser-B"));
    p.ComboPrinter->setCurrentIndex(1);
    p.BitBtnCancel->click();
    EXPECT_EQ(readPageSetup(printSettingsPath(office.office.prog()), "TSPRT#03").printerName,
              "Laser-A");
}

TEST_F(ReportWindows, PreviewPagesAndItsGrab) {
    auto report = CatalogueReport::forDay(place(), ReportKind::Drivers04, kReportDay, nullptr);
    // Preview output needs no file name; its pages stay in memory in run.preview().
    OutputRun run(*report, PageSetup{}, OutputKind::Preview);
    ASSERT_EQ(run.prepare(), "");
    runJob(run.job());
    // The board is built from the preview's pages together with the layout and set-up used to make
    // them.
    TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup());
    const int n = run.pages();
    ASSERT_GE(n, 2);
    EXPECT_EQ(board.pageCount(), n);
    // The page label has the form "Page: current / total" and starts on page 1.
    EXPECT_EQ(board.LabelPage->text(), QStringLiteral("Page: 1 / %1").arg(n));
    board.BitBtnLast->click();
    EXPECT_EQ(board.currentPage(), n);
    EXPECT_EQ(board.LabelPage->text(), QStringLiteral("Page: %1 / %1").arg(n));
    board.BitBtnFirst->click();
    board.BitBtnLarge->click();
    // Scale is read after Large so that Smaller can be shown to reduce it.
    const double large = board.View->scale();
    board.BitBtnSmaller->click();
    EXPECT_LT(board.View->scale(), large);
    board.BitBtnNormal->click();
    // Screenshots are saved only when QD_GRAB_DIR names a folder, so normal runs write no images.
    if (const char* dir = std::getenv("QD_GRAB_DIR")) {
        board.View->grab().save(QString::fromUtf8(dir) + "/preview.png");
        board.resize(1000, 800);
        board.grab().save(QString::fromUtf8(dir) + "/preview_window.png");
    }
}

TEST_F(ReportWindows, DriverRangeDialog) {
    std::string askedWith;
    // The picker receives the typed text and returns a driver name; the trailing space in "김기사 "
    // is trimmed away by driver().
    TFormTSScope31 d(office.office.prog(), [&](QWidget*, const std::string& text) {
        askedWith = text;
        return std::optional<std::string>("김기사 ");
    });
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" 범위설정"));
    // Enter in the empty box calls the picker with no text.
    QTest::keyClick(d.EditDriver, Qt::Key_Return);  // Enter in the empty box picks
    EXPECT_EQ(d.driver(), "김기사");
    d.EditDriver->setText("이");
    // Typing "?" calls the picker with the text typed so far, here "이".
    QTest::keyClicks(d.EditDriver, "?");
    EXPECT_EQ(askedWith, "이");
    // BitBtnNone clears the chosen driver.
    d.BitBtnNone->click();
    EXPECT_EQ(d.driver(), "");
}

}  // namespace
}  // namespace qd::print::ui
