// The receivables prints from the history windows through the report
// engine's outputs: the ageing view to text, PDF and a sheet, every line
// within the page; "현재위치" told instead of printing nothing.
#include "print/ui/bill_run.h"

#include "print/ui/pagesetup.h"
#include "store/codec.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qd::print::ui {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Two customers, one with a long name and amounts in the billions, and the
// office's total.
AgeingView sampleView() {
    AgeingView v;
    AgeRow a;
    a.number = "0000000031";
    a.name = "한결물산주식회사서울강남지점영업부";  // longer than its column
    a.owed = {9'999'999'999, 1'000'000'000, 5'000, 0};
    a.total = 10'999'004'999;
    a.orders = 12345;
    AgeRow b;
    b.number = "0000000032";
    b.name = "두번째";
    b.owed = {0, 0, 0, 4'000};
    b.total = 4'000;
    b.orders = 1;
    v.rows = {a, b};
    v.office.owed = {9'999'999'999, 1'000'000'000, 5'000, 4'000};
    v.office.total = 11'000'008'999 - 4'000;
    v.office.orders = 12346;
    return v;
}

TEST(AgeingPrint, EveryLineFitsThePageToTextPdfAndSheet) {
    qdtest::Office office;
    auto report = ageingReport(sampleView(), "미수연령분석 ( 2026.03.31 )");
    const std::string txt = office.root() + "/ageing.txt";
    OutputRun text(*report, PageSetup{}, OutputKind::Text, txt);
    ASSERT_EQ(text.runToEnd(), "");
    std::istringstream lines(readFile(txt));
    int count = 0;
    bool header = false;
    for (std::string l; std::getline(lines, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == '\f')) l.pop_back();
        EXPECT_LE(codec::columns(l), 110) << "'" << l << "'";
        header = header || l.find("페이지 :") != std::string::npos;
        ++count;
    }
    EXPECT_TRUE(header);
    EXPECT_GE(count, 8);

    // Printed landscape, as the print dialog requires it: a line is whole.
    const DialogOptions opt = printableDialogOptions({office.prog(), office.data(), false}, kAgeingKey, "");
    EXPECT_TRUE(opt.required.landscape);
    const std::string pdf = office.root() + "/ageing.pdf";
    OutputRun toPdf(*report, applyRequirements(PageSetup{}, opt.required), OutputKind::Pdf, pdf);
    ASSERT_EQ(toPdf.runToEnd(), "");
    EXPECT_GE(toPdf.layout().maxChar, 110);
    EXPECT_EQ(toPdf.pages(), 1);
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

    OutputRun sheet(*report, PageSetup{}, OutputKind::Sheet);
    ASSERT_EQ(sheet.runToEnd(), "");
    ASSERT_EQ(sheet.rows().rows.size(), 3u);  // two customers and the total
    EXPECT_EQ(sheet.rows().header.size(), 8u);
    for (const auto& row : sheet.rows().rows) ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(sheet.rows().rows[0][2], "9,999,999,999");
    EXPECT_EQ(sheet.rows().rows[2][6], "11,000,004,999");
}

// "현재위치" has no record to print for these reports: the operator is told
// and the print dialog comes back, instead of nothing happening.
TEST(AgeingPrint, TheCurrentRangeIsToldAndTheDialogComesBack) {
    qdtest::Office office;
    TFormPrtPageSetUp::setPrinterNames([] { return QStringList(); });
    auto report = ageingReport(sampleView(), "미수연령분석");
    int step = 0, dialogs = 0;
    QString told;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        if (auto* d = qobject_cast<TFormPrtPageSetUp*>(m)) {
            if (step == 0) {
                ++dialogs;
                step = 1;
                d->ComboRange->setCurrentIndex(d->ComboRange->findText(QString::fromUtf8(kRangeCurrent)));
                d->BitBtnPreview->click();
            } else if (step == 2) {
                ++dialogs;
                step = 3;
                d->BitBtnCancel->click();
            }
        } else if (step == 1) {
            told = qdtest::labelsOf(m);
            step = 2;
            m->close();
        }
    });
    driver.start(10);
    runPrintable(nullptr, *report, {office.prog(), office.data(), false}, kAgeingKey, "");
    driver.stop();
    TFormPrtPageSetUp::setPrinterNames({});
    EXPECT_EQ(step, 3);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(told.contains(QStringLiteral("현재위치"))) << told.toStdString();
}

}  // namespace
}  // namespace qd::print::ui
