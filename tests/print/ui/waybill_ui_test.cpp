// The three-part waybill: the order's page through the report engine to PDF
// (its text read back with pdftotext) and to the preview (looked at as a
// picture), with hostile data and an order without driver.
#include "print/report_office.h"
#include "print/ui/pagesetup.h"
#include "print/ui/prtboard.h"
#include "print/ui/waybill_run.h"
#include "store/table.h"
#include "support/modal.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qd::print::ui {
namespace {

using qdtest::kReportDay;

// Checks the three-part waybill of one order through the report engine, reading the PDF back as
// text with pdftotext and the preview as placed lines and pictures. The fixture appends order 5 to
// the kReportDay table, with font codes and an escape byte in its text, and writes the office
// record whose name, address and phone make each panel's footer. Tests load the order with
// loadWaybill or waybillToPdf, run an OutputRun to preview, and count how often each value
// appears, expecting it once per panel. The logo cases rewrite the office record and its sys file
// before each load, so each case sees only its own logo.
std::string command(const std::string& cmd) {
    std::string out;
    // The output of the shell command is gathered in 4096-byte reads; if popen fails, the result
    // is empty.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    // Searching resumes after each match, so matches never overlap: count("aaaa", "aa") is 2.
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
        // Font codes in the place text must reach the page as plain text.
        o.TSD11 = "강남역 #B20큰글씨#L";
        o.TSD12 = "2번 출구";
        o.TSD21 = "시청 별관";
        o.TSD23 = "010-1111-2222";
        // The escape byte must be dropped from the page, while the "@" after it stays.
        o.TSD31 = "홍길동\x1b@";
        o.TSD42 = "서류";
        o.TSD04 = "계약서 원본";
        o.TSD88 = 5;
        // The blank record is filled by storeOrder and then unlocked, so later loads of the day
        // can read it.
        day.appendBlank();
        storeOrder(day, o);
        day.unlock(day.recNo());
        // The office's logo name is left empty here; the logo tests set it through putLogo.
        writeOffice(office.office.data(), {"번개퀵서비스", "서울 중구 세종대로 1", "02-777-8888", ""});
    }
    ReportPlace place() const { return {office.office.prog(), office.office.data(), false}; }
    qdtest::ReportOffice office;
};

TEST_F(Waybill, PdfHoldsThreePanelsOfTheOrderWithTheOfficeFooter) {
    const std::string pdf = office.office.root() + "/waybill.pdf";
    // waybillToPdf returns "" on success and a message otherwise.
    ASSERT_EQ(waybillToPdf(place(), office.number(5), "2026.12.13", pdf), "");
    const std::string text = command("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils, installed by scripts/deps) gave nothing";
    // pdftotext ends each page with a form feed, so a single "\f" means one page.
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
    // Each value appears three times, once in each panel.
    for (const auto& e : each) EXPECT_EQ(count(text, e.what), 3) << e.what << "\n" << text;
    // "홍길동@" above and no escape byte here show that the control byte was removed and the text
    // around it kept.
    EXPECT_EQ(count(text, "\x1b"), 0);
}

TEST_F(Waybill, AnOrderWithoutDriverShowsEmptyDriverFieldsAndAMissingOrderIsRefused) {
    WaybillReport report(loadWaybill(place(), office.number(5), "2026.12.13"));
    OutputRun run(report, waybillSetup(office.office.prog()), OutputKind::Preview);
    // runToEnd prepares, runs and finishes the job in one call and returns "" on success.
    ASSERT_EQ(run.runToEnd(), "");
    ASSERT_EQ(run.preview().pageCount(), 1);
    std::string all;
    for (const auto& l : run.preview().pageText(1)) all += l + "\n";
    // All three panels have the driver label, but none has 김기사 after it.
    EXPECT_EQ(count(all, "기사명:"), 3);
    EXPECT_EQ(count(all, "기사명: 김기사"), 0);
    // Every panel starts at its own place across the page.
    const PageLayout& layout = run.layout();
    std::vector<int> starts;
    for (const auto& l : run.preview().pages()[0])
        if (l.text.rfind("배차증:", 0) == 0) starts.push_back(l.column);
    ASSERT_EQ(starts.size(), 3u);
    // The panels start at 7, 367 and 732 on a scale of 1047, converted to columns and counted from
    // 1: with maxChar 150 they fall at 2, 53 and 105.
    EXPECT_EQ(starts[0], 1 + int(7.0 / 1047 * layout.maxChar));
    EXPECT_EQ(starts[1], 1 + int(367.0 / 1047 * layout.maxChar));
    EXPECT_EQ(starts[2], 1 + int(732.0 / 1047 * layout.maxChar));
    // No line may fall below the page's usable lines.
    for (const auto& l : run.preview().pages()[0]) EXPECT_LE(l.line, layout.usableLines) << l.text;

    TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup());
    board.resize(1200, 800);
    board.show();
    QApplication::processEvents();
    // Events are processed so that the board is painted before it is grabbed.
    EXPECT_TRUE(board.grab().save(QStringLiteral("/tmp/waybill_preview.png")));

    // Order 9 is not in the table: loadWaybill throws, while waybillToPdf returns a message
    // instead.
    EXPECT_THROW(loadWaybill(place(), office.number(9), "2026.12.13"), ReportError);
    EXPECT_NE(waybillToPdf(place(), office.number(9), "2026.12.13", office.office.root() + "/x.pdf"), "");
}

// The office names a logo file in its "sys" folder, written as given.
void putLogo(const std::string& data, const std::string& name, const std::string& bytes) {
    // Empty bytes leave the file unwritten, which gives the case of a logo that is named but
    // missing.
    writeOffice(data, {"번개퀵서비스", "서울 중구 세종대로 1", "02-777-8888", name});
    if (bytes.empty()) return;
    std::filesystem::create_directories(data + "/sys");
    std::ofstream(data + "/sys/" + name, std::ios::binary) << bytes;
}

std::string pngBytes() {
    // Draws a 120 × 60 white picture with a dark blue box, saves it to a temporary PNG and returns
    // its bytes, so the tests have a valid PNG.
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(10, 10, 100, 40, Qt::darkBlue);
    p.end();
    const std::string path = std::filesystem::temp_directory_path() / "qd_logo_probe.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Waybill, TheLogoStandsInEachFooterOrIsLeftOutAndToldWithoutFailingThePrint) {
    const std::string data = office.office.data(), png = pngBytes();
    ASSERT_GT(png.size(), 8u);
    // The first 8 bytes of a real PNG followed by 200 'x', so the file looks like a PNG but cannot
    // be decoded.
    std::string corrupt = png.substr(0, 8) + std::string(200, 'x');  // a PNG's start, then rubbish
    struct Case {
        const char* what;
        std::string name, bytes;
        bool shown;
        const char* told;  // part of the notice; "" for none
    } cases[] = {
        {"no logo named", "", "", false, ""},
        {"a PNG", "LOGO.PNG", png, true, ""},
        {"named in another letter case", "logo2.png", png, true, ""},
        {"missing file", "NONE.PNG", "", false, "로고 그림 파일이 없습니다"},
        {"not a PNG", "TEXT.PNG", "just text", false, "PNG 그림이 아닙니다"},
        {"a broken PNG", "BROKEN.PNG", corrupt, false, "로고 그림을 읽을 수 없습니다"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putLogo(data, c.name, c.bytes);
        if (std::string(c.what) == "named in another letter case")
            std::filesystem::rename(data + "/sys/logo2.png", data + "/sys/LOGO2.PNG");
        WaybillReport report(loadWaybill(place(), office.number(5), "2026.12.13"));
        // The logo bytes are loaded exactly when the case expects the logo to be shown.
        EXPECT_EQ(report.data().logo.empty(), !c.shown);
        if (*c.told)
            EXPECT_NE(report.notice().find(c.told), std::string::npos) << report.notice();
        else
            EXPECT_EQ(report.notice(), "");
        OutputRun run(report, waybillSetup(office.office.prog()), OutputKind::Preview);
        ASSERT_EQ(run.runToEnd(), "");
        ASSERT_EQ(run.preview().pictures().size(), 1u);
        const auto& pictures = run.preview().pictures()[0];
        // One picture list per page; three pictures, one per panel, when shown, and none
        // otherwise.
        ASSERT_EQ(pictures.size(), c.shown ? 3u : 0u);
        // Each in its panel's footer, left of the office's name, which moves
        // right to make room.
        std::vector<int> nameColumns;
        int footerLine = 0;
        for (const auto& l : run.preview().pages()[0])
            if (l.text.find("번개퀵서비스") != std::string::npos) {
                nameColumns.push_back(l.column);
                footerLine = l.line;
            }
        // The office name is found in each of the three footers; footerLine keeps the line of the
        // last one found.
        ASSERT_EQ(nameColumns.size(), 3u);
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            const PlacedPicture& pic = pictures[p];
            EXPECT_EQ(pic.bytes, png);
            EXPECT_GT(pic.widthColumns, 0);
            EXPECT_GT(pic.heightLines, 0);
            EXPECT_LE(pic.line, footerLine);
            // The picture's bottom, its line plus its fraction plus its height, stays within the
            // usable lines.
            EXPECT_LE(pic.line + pic.lineFraction + pic.heightLines, run.layout().usableLines);
            EXPECT_GE(nameColumns[p], pic.column + int(pic.widthColumns));
        }
        // The PDF prints either way; the logo goes in as an image.
        const std::string pdf = office.office.root() + "/logo.pdf";
        ASSERT_EQ(waybillToPdf(place(), office.number(5), "2026.12.13", pdf), "");
        // Counts image objects in the raw PDF bytes, so a logo that is left out must add none.
        EXPECT_EQ(count(fileBytes(pdf), "/Subtype /Image") > 0, c.shown);
        const std::string text = command("pdftotext -layout '" + pdf + "' - 2>/dev/null");
        // The text check is skipped when pdftotext gives no output.
        if (!text.empty()) {
            EXPECT_EQ(count(text, "번개퀵서비스"), 3) << text;
        }
        // Only the plain LOGO.PNG case is grabbed, with the text at 4 points.
        if (c.shown && std::string(c.name) == "LOGO.PNG") {
            TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup(), nullptr,
                                run.preview().pictures());
            board.setTextPoints(4);
            board.show();
            QApplication::processEvents();
            EXPECT_TRUE(board.View->grab().save(QStringLiteral("/tmp/waybill_logo_preview.png")));
        }
    }
}

TEST_F(Waybill, ThePreviewSaysWhyTheLogoIsLeftOut) {
    // With no printers, the page setup dialog can only go to preview.
    TFormPrtPageSetUp::setPrinterNames([] { return QStringList(); });
    putLogo(office.office.data(), "NONE.PNG", "");
    QString note;
    bool noteShown = false;
    qdtest::onModal([&](QWidget* m) {
        auto* d = qobject_cast<TFormPrtPageSetUp*>(m);
        ASSERT_NE(d, nullptr);
        // The inner handler closes any box that is not the board; on the board it reads the note
        // and then closes the board.
        qdtest::onModalMessage([&](QWidget* b) {
            auto* board = qobject_cast<TFormPrtBoard*>(b);
            if (!board) {
                b->close();
                return;
            }
            note = board->LabelNote->text();
            noteShown = board->LabelNote->isVisible();
            board->close();
        });
        d->BitBtnPreview->click();
    });
    // printWaybill returns false because the waybill was only previewed, never printed.
    EXPECT_FALSE(printWaybill(nullptr, place(), office.number(5), "2026.12.13"));
    // The stub is reset before the checks, so later tests see the printer list again.
    TFormPrtPageSetUp::setPrinterNames({});
    EXPECT_TRUE(noteShown);
    EXPECT_TRUE(note.contains(QStringLiteral("로고 그림 파일이 없습니다"))) << note.toStdString();
    // The note names both the reason and the missing file.
    EXPECT_TRUE(note.contains(QStringLiteral("NONE.PNG"))) << note.toStdString();
}

}  // namespace
}  // namespace qd::print::ui
