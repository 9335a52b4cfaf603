// The report engine without windows: filling items, templates, font codes,
// page layout, the output's pages and sheet rows, the two report drivers,
// shipped templates and the raw printer sink.
#include "print/direct.h"
#include "print/fontcodes.h"
#include "print/output.h"
#include "print/page.h"
#include "print/printer_sink.h"
#include "print/report_job.h"
#include "print/template.h"
#include "print/templates.h"
#include "store/codec.h"
#include "store/job.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qd::print {
namespace {

using namespace std::string_literals;

// Reads in binary mode so that CR LF pairs and CP949 bytes compare byte for byte.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(FillItems, ReplacesItemsInOnePass) {
    struct Case {
        const char* name;
        const char* line;
        PrintItems items;
        const char* want;
    };
    const Case cases[] = {
        {"same width", "[.AB]", {{".AB", "xyz", ""}}, "[xyz]"},
        {"shorter is padded", "[.ABCD]", {{".ABCD", "x", ""}}, "[x    ]"},
        {"empty blanks the item", "[.ABCD]", {{".ABCD", "", ""}}, "[     ]"},
        {"longer takes the blanks after", "[.AB    |", {{".AB", "123456", ""}}, "[123456 |"},
        {"longer without blanks moves right", "[.AB |", {{".AB", "123456", ""}}, "[123456 |"},
        {"longer, blanks short by one", "[.AB  |", {{".AB", "123456", ""}}, "[123456  |"},
        {"Hangul counts two columns", "[.AB   |", {{".AB", "홍길", ""}}, "[홍길  |"},
        {"Hangul takes blanks by columns", "[.AB   |", {{".AB", "홍길동", ""}}, "[홍길동|"},
        {"Hangul short of blanks moves right", "[.AB  |", {{".AB", "홍길동", ""}}, "[홍길동  |"},
        {"any letter case", "[.tsd05]", {{".TSD05", "KIM", ""}}, "[KIM   ]"},
        {"variant listed first", ".TSD04_1 .TSD04",
         {{".TSD04_1", "A", ""}, {".TSD04", "B", ""}}, "A        B     "},
        {"variant listed after is eaten", ".TSD04_1",
         {{".TSD04", "B", ""}, {".TSD04_1", "A", ""}}, "B     _1"},
        {"every occurrence", ".A.A", {{".A", "x", ""}}, "x x "},
        {"value naming its own item stays", ".SLM01 ", {{".SLM01", ".SLM01", ""}}, ".SLM01 "},
        {"value naming another item stays", ".MEMO  .SUM09",
         {{".MEMO", ".SUM09", ""}, {".SUM09", "12", ""}}, ".SUM09 12    "},
        {"control words in data stay data", ".MEMO", {{".MEMO", ".EOF.CUT", ""}}, ".EOF.CUT"},
        {"no items", "plain 한글", {}, "plain 한글"},
    };
    // Replaced text is not scanned again. That is why values spelling item names or control words
    // come out unchanged.
    for (const Case& c : cases) EXPECT_EQ(fillItems(c.line, c.items), c.want) << c.name;
}

// parseTemplate returns exactly the asked number of lines and pads with empty ones. It accepts CR
// LF or LF endings. It cuts each line at 254 bytes, or at 253 when byte 254 would split a two-byte
// character.
TEST(Template, ReadsLinesCutsAndMovesCutMarks) {
    const std::string l300(300, 'x');
    // 253 ASCII bytes and a Hangul syllable: byte 254 would split it.
    const std::string split = std::string(253, 'y') + codec::toCp949("한");
    const std::string text = "one\r\n" + l300 + "\r\n" + split + "\nfour";
    const std::vector<std::string> lines = parseTemplate(text, 6);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], std::string(254, 'x'));
    EXPECT_EQ(lines[2], std::string(253, 'y'));
    EXPECT_EQ(lines[3], "four");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "");

    std::string marks;
    for (int i = 1; i <= 10; ++i) marks += i == 3 ? "a.fcutb\r\n" : i == 4 ? ".WCUT\r\n" : "L\r\n";
    const std::vector<std::string> m = parseTemplate(marks, 10);
    EXPECT_EQ(m[2], "ab");
    EXPECT_EQ(m[3], "");
    EXPECT_EQ(m[6], "L");
    EXPECT_EQ(m[7], "L#FCUT#WCUT");  // .FCUT of line 3 and .WCUT of line 4 both cut after line 8
    const std::vector<std::string> w = parseTemplate("x\r\nx\r\n.WCUT\r\nx\r\nx\r\nx\r\nx\r\n", 7);
    EXPECT_EQ(w[6], "x#WCUT");
    // A target beyond the lines read is left alone.
    EXPECT_EQ(parseTemplate("x\r\n.FCUT\r\nx\r\nx\r\nx\r\nx", 6)[1], "");
}

// loadTemplate yields nothing for a missing file. safeFileName accepts only a plain name: it
// refuses an empty name, either path separator, "..", a drive prefix and a tab.
TEST(Template, MissingFileAndNamesOutsideTheFolder) {
    qdtest::TempDir dir;
    EXPECT_FALSE(loadTemplate(dir.file("none.txt"), 15));
    EXPECT_NE(missingTemplateText("/x/sys/A.txt").find("출력양식이 존재하지않습니다: /x/sys/A.txt"),
              std::string::npos);
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {{"TsPrt#07.txt", true}, {"TSPRT#L1.TXT", true}, {"", false},
                          {"../TBM.DBF", false},  {"a/b.txt", false},     {"a\\b.txt", false},
                          {"..", false},          {"C:x.txt", false},     {"a\tb", false}};
    for (const Case& c : cases) EXPECT_EQ(safeFileName(c.name), c.ok) << c.name;
    // templatePath looks in the "sys" folder, matches letter case loosely, adds ".TXT" when the
    // name has no extension, and refuses names that leave the folder.
    EXPECT_FALSE(templatePath(dir.path(), "../../etc/passwd"));
    std::filesystem::create_directories(dir.file("sys"));
    std::ofstream(dir.file("sys/TSPRT#03.TXT")) << "x";
    EXPECT_EQ(templatePath(dir.path(), "TsPrt#03.txt"), dir.file("sys/TSPRT#03.TXT"));
    EXPECT_EQ(templatePath(dir.path(), "tsprt#03"), dir.file("sys/TSPRT#03.TXT"));
}

// Span columns count only text, since codes take none. "합계" fills columns 0 to 3, "  12,000"
// starts at 4, and "원" starts at 4 + 8 = 12. "#F", "#B", "#J" and "#U" carry two size digits,
// "#WOC" carries none, and "#L" ends a span.
TEST(FontCodes, SpansAndStripping) {
    const std::vector<TextSpan> s = fontSpans("합계#F14  12,000#L원");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].text, "합계");
    EXPECT_EQ(s[1].text, "  12,000");
    EXPECT_EQ(s[1].style, SpanStyle::SizeOnly);
    EXPECT_EQ(s[1].pointSize, 14);
    EXPECT_EQ(s[1].column, 4);
    EXPECT_EQ(s[2].text, "원");
    EXPECT_EQ(s[2].column, 12);

    const std::vector<TextSpan> b = fontSpans("#B12xyz#L");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].style, SpanStyle::Bold);
    EXPECT_EQ(fontSpans("#WOCab#L")[0].style, SpanStyle::BoldUnderline);
    EXPECT_TRUE(fontSpans("#WOCab#L")[0].ocr);

    struct Case {
        const char* line;
        const char* stripped;
    };
    // stripFontCodes keeps the width by turning each code into blanks: "#B12" becomes four and
    // "#L" two. A "#F" with one digit, or a code with no closing "#L", leaves the whole line
    // untouched.
    const Case cases[] = {
        {"#B12xyz#L", "    xyz  "},
        {"a#J09b#Lc#U20d#L", "a    b  c    d  "},
        {"SLPRT#F1 #F12x#L", "SLPRT#F1 #F12x#L"},  // a quoted file name: no #F codes
        {"#F1x#L", "#F1x#L"},                      // one size digit is not a code
        {"#F12 without end", "#F12 without end"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripFontCodes(c.line), c.stripped) << c.line;
    EXPECT_EQ(fontSpans("SLPRT#F1 #F12x#L").size(), 1u);
}

// Font codes are decided on the template: a value holding one is printed as
// typed in text output and painted in the line's own font.
TEST(FontCodes, ComeFromTheTemplateNeverFromData) {
    struct Case {
        const char* name;
        const char* line;
        const char* value;
        const char* text;  // the text file's line
        std::vector<std::pair<SpanStyle, std::string>> spans;
    };
    const Case cases[] = {
        {"a code in data stays data", "[.NAME  ]", "#B20x#L", "[#B20x#L]",
         {{SpanStyle::Plain, "[#B20x#L]"}}},
        {"a code end in data ends no span", "#B12.NAME #L!", "a#Lb#L", "    a#Lb#L  !",
         {{SpanStyle::Bold, "a#Lb#L"}, {SpanStyle::Plain, "!"}}},
        {"a file name in data keeps the template's codes", "#F14.NAME   #L", "SLPRT#F1", "    SLPRT#F1",
         {{SpanStyle::SizeOnly, "SLPRT#F1"}}},
    };
    // Each case fills the template line and checks two things. In the text file line, the
    // template's codes become blanks while codes from the value stay. The painted spans are
    // checked as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string filled = fillItems(c.line, {{".NAME", c.value, ""}});
        TextLines text;
        text.printLine({1, 1, filled, 0, 0});
        EXPECT_EQ(text.text(), std::string(c.text) + "\n");
        std::vector<std::pair<SpanStyle, std::string>> spans;
        for (const TextSpan& s : fontSpans(filled)) spans.emplace_back(s.style, s.text);
        EXPECT_EQ(spans, c.spans);
    }
}

// The expectations divide the 6744 by 4676 page by 600 per inch. Lines are 11.24 × 8, held as 90,
// and 90 − 2 top margin lines leaves 88 usable. Characters are 12 × 7.79 = 93.5, held as 93.
TEST(PageLayout, LinesAndColumnsFromLpiAndCpi) {
    PageSetup s;  // 8 LPI, 12 CPI, margins 2 / 2 / 0
    const LayoutResult r = computeLayout(s, noPrinterGeometry(false));
    ASSERT_TRUE(r.layout) << r.message;
    EXPECT_EQ(r.layout->maxLine, 90);   // 6744 / 600 * 8
    EXPECT_EQ(r.layout->maxChar, 93);   // 12 * 4676 / 600
    EXPECT_EQ(r.layout->usableLines, 88);
    // Line 1 lands below the top margin; the last usable line still on paper.
    EXPECT_EQ(lineY(*r.layout, 1), 6744 * 2 / 90);
    EXPECT_LT(lineY(*r.layout, r.layout->usableLines + 1), 6744 + 1);
    EXPECT_EQ(columnX(*r.layout, 1), int(4676.0 * 2 / 93));
    EXPECT_EQ(lineY(*r.layout, 1, -0.5), 6744 * 2 / 90 - int(6744 * 0.5 / 90));

    // The landscape geometry gives a wider line, so maxChar grows.
    const LayoutResult land = computeLayout(s, noPrinterGeometry(true));
    ASSERT_TRUE(land.layout);
    EXPECT_GT(land.layout->maxChar, r.layout->maxChar);

    struct Case {
        const char* name;
        PageSetup setup;
    };
    auto with = [](auto change) {
        PageSetup p;
        change(p);
        return p;
    };
    // Each refused setup returns no layout and a non-empty message. In "margins eat the page", 60
    // + 30 margin lines take all 90 lines. A left margin of 93 equals maxChar.
    const Case refused[] = {
        {"no lines per inch", with([](PageSetup& p) { p.lpi = 0; })},
        {"negative lines per inch", with([](PageSetup& p) { p.lpi = -8; })},
        {"no characters per inch", with([](PageSetup& p) { p.cpi = "0"; })},
        {"characters per inch not a number", with([](PageSetup& p) { p.cpi = "12x"; })},
        {"empty characters per inch", with([](PageSetup& p) { p.cpi = ""; })},
        {"no font size", with([](PageSetup& p) { p.fontSize = 0; })},
        {"margins eat the page", with([](PageSetup& p) { p.topMargin = 60, p.bottomMargin = 30; })},
        {"left margin past the line", with([](PageSetup& p) { p.leftMargin = 93; })},
        {"negative margin", with([](PageSetup& p) { p.leftMargin = -1; })},
    };
    for (const Case& c : refused) {
        const LayoutResult x = computeLayout(c.setup, noPrinterGeometry(false));
        EXPECT_FALSE(x.layout) << c.name;
        EXPECT_FALSE(x.message.empty()) << c.name;
    }
    // A default-constructed geometry is refused as well.
    EXPECT_FALSE(computeLayout(s, PageGeometry{}).layout);
    PageSetup fine;
    // Fractional characters per inch are accepted: 13.5 × 4676 / 600 = 105.2, held as 105.
    fine.cpi = "13.5";
    EXPECT_EQ(computeLayout(fine, noPrinterGeometry(false)).layout->maxChar, 105);
}

// With no file, readPageSetup gives the defaults. writePageSetup stores a section per report,
// matched in any letter case, and an empty report name maps to the "NORVEX" section.
TEST(PageSetupFile, SectionPerReportWithDefaultsAndRequirements) {
    qdtest::TempDir dir;
    const std::string ini = dir.file("LOG/SLPRINT.INI");
    const PageSetup d = readPageSetup(ini, "TSPRT#03");
    EXPECT_EQ(d.lpi, 8);
    EXPECT_EQ(d.cpi, "12");
    EXPECT_EQ(d.fontName, "굴림체");
    EXPECT_EQ(d.range, kRangeAll);
    PageSetup s = d;
    s.lpi = 6;
    s.printerName = "Office-Laser";
    s.landscape = true;
    s.loopMenu = true;
    writePageSetup(ini, "tsprt#03", s);
    const PageSetup back = readPageSetup(ini, "TSPRT#03");
    EXPECT_EQ(back.lpi, 6);
    EXPECT_EQ(back.printerName, "Office-Laser");
    EXPECT_TRUE(back.landscape);
    EXPECT_TRUE(back.loopMenu);
    EXPECT_EQ(readPageSetup(ini, "TSPRT#07").lpi, 8);  // other reports keep their own
    EXPECT_EQ(sectionOf(""), "NORVEX");

    // applyRequirements takes the requested font size and lines and characters per inch. A top
    // margin of −1 comes out as 0. Fields not requested, such as the left margin, keep their
    // earlier values.
    PageRequirements req;
    req.fontSize = 20;
    req.lpi = 4;
    req.cpi = "15";
    req.topMargin = -1;
    const PageSetup r = applyRequirements(back, req);
    EXPECT_EQ(r.fontSize, 20);
    EXPECT_EQ(r.lpi, 4);
    EXPECT_EQ(r.cpi, "15");
    EXPECT_EQ(r.topMargin, 0);
    EXPECT_EQ(r.leftMargin, back.leftMargin);
}

// A page of `usable` lines with no margin lines and 80 columns, on the portrait geometry used
// without a printer.
PageLayout smallPage(int usable) {
    PageLayout l;
    l.page = noPrinterGeometry(false);
    l.maxLine = usable;
    l.maxChar = 80;
    l.usableLines = usable;
    return l;
}

// With three usable lines, the fourth printNext starts page 2.
TEST(PrintOutput, BreaksPagesAndCollectsSheetRows) {
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, smallPage(3), &pages);
    for (int i = 1; i <= 5; ++i) out.printNext("line " + std::to_string(i));
    EXPECT_EQ(out.pageNo(), 2);
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_EQ(pages.pageText(1), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
    EXPECT_EQ(pages.pageText(2), (std::vector<std::string>{"line 4", "line 5"}));

    PageRecorder raw;
    PrintOutput fixed(OutputMode::Preview, smallPage(3), &raw);
    fixed.setNoAutoBreak(true);
    fixed.printLine(7, 3, "x#B12y#L");
    EXPECT_EQ(raw.pageCount(), 1);
    EXPECT_EQ(raw.pageText(1)[6], "  x    y  ");

    TextLines text;
    // Text output drops trailing blanks, so "#F14a#L  " becomes four blanks and "a".
    PrintOutput t(OutputMode::Text, smallPage(60), &text);
    t.printLine(1, 1, "#F14a#L  ");
    t.printLine(2, 3, "b");
    EXPECT_EQ(text.text(), "    a\n  b\n");

    // Sheet output prints no lines. Each writeSheetRow adds one row of trimmed values, and the
    // header is taken only once. Of these items, only the customer name and the fare become
    // columns.
    PrintOutput sheet(OutputMode::Sheet, smallPage(60), nullptr);
    sheet.printNext("not printed");
    const PrintItems items = {{".SEQ", "   1", "순번"},       {".TSD04_1", "x", "내역1"},
                              {".TSD02", " 홍길동 ", "고객성명"}, {".TSD10", "  12,000", "배달운임"},
                              {".PG", "1", ""},             {"", "x", "빈 항목"}};
    sheet.writeSheetRow(items);
    sheet.writeSheetRow(items);
    EXPECT_EQ(sheet.sheet().header, (std::vector<std::string>{"고객성명", "배달운임"}));
    ASSERT_EQ(sheet.sheet().rows.size(), 2u);
    EXPECT_EQ(sheet.sheet().rows[0], (std::vector<std::string>{"홍길동", "12,000"}));
    // Outside sheet mode, writeSheetRow adds nothing.
    PrintOutput notSheet(OutputMode::Preview, smallPage(60), &pages);
    notSheet.writeSheetRow(items);
    EXPECT_TRUE(notSheet.sheet().rows.empty());
}

// A list of n records of two lines each, recording what the driver asked.
class FakeList : public ListReport {
public:
    explicit FakeList(int n) : n_(n) {}
    int recordCount() const override { return n_; }
    void onInit(PrintOutput&) override { calls.push_back("init"); }
    void onPageHeader(PrintOutput& out) override {
        calls.push_back("header");
        out.printNext("H1");
        out.printNext("H2");
    }
    void onRecord(PrintOutput& out, int index) override {
        calls.push_back("r" + std::to_string(index));
        out.printNext("R" + std::to_string(index) + "a");
        out.printNext("R" + std::to_string(index) + "b");
    }
    void onPageFooter(PrintOutput& out, bool atEnd) override {
        calls.push_back(atEnd ? "end" : "footer");
        out.printNext(atEnd ? "TOTAL" : "F");
    }
    // Holds each hook in call order, with "r" plus the index for records.
    std::vector<std::string> calls;

private:
    int n_;
};

// Joins with single spaces and no leading space.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Before each record the driver breaks once the lines used pass the usable lines minus the footer
// reserve. The footer with atEnd prints only after the last record, and the whole run repeats for
// each copy. In "breaks", the 6 lines used exceed 8 − 3 before r2. In the last case the header's 2
// lines already exceed 5 − 4, yet each page still takes one record.
TEST(ListReportJob, BreaksBeforeTheFooterReserveAndPrintsTotalsOnce) {
    struct Case {
        const char* name;
        int records, usable, reserve, start, copies;
        const char* calls;
        int pages;
    };
    const Case cases[] = {
        {"one page", 2, 20, 3, 0, 1, "init header r0 r1 end", 1},
        // After header (2) + r0 (4) + r1 (6): 6 > 8 - 3 breaks before r2.
        {"breaks", 3, 8, 3, 0, 1, "init header r0 r1 footer header r2 end", 2},
        {"no records", 0, 8, 3, 0, 1, "init header end", 1},
        {"from the current record", 3, 20, 3, 1, 1, "init header r1 r2 end", 1},
        {"two copies", 1, 20, 3, 0, 2, "init header r0 end init header r0 end", 2},
        // The header alone passes the reserve: one record per page, no endless breaking.
        {"page shorter than the reserve", 2, 5, 4, 0, 1, "init header r0 footer header r1 end", 2},
    };
    for (const Case& c : cases) {
        FakeList list(c.records);
        PageRecorder pages;
        PrintOutput out(OutputMode::Preview, smallPage(c.usable), &pages);
        ListReportJob job(list, out, "title", c.reserve, c.start, c.copies);
        const JobOutcome o = runJob(job);
        EXPECT_EQ(o.end, JobEnd::Finished) << c.name;
        EXPECT_EQ(joined(list.calls), c.calls) << c.name;
        // The page number counts pages across all copies.
        EXPECT_EQ(out.pageNo(), c.pages) << c.name << ": " << joined(pages.pageText(out.pageNo()));
        EXPECT_EQ(job.done(), job.total()) << c.name;
    }
}

// The cancel callback returns true from its fifth call on. Records printed until then stay, and
// the status line still names page 1.
TEST(ListReportJob, CancelKeepsWhatWasPrinted) {
    FakeList list(100);
    PageRecorder pages;
    PrintOutput out(OutputMode::Preview, smallPage(50), &pages);
    ListReportJob job(list, out, "title", 5);
    int steps = 0;
    const JobOutcome o = runJob(job, [&] { return ++steps > 4; });
    EXPECT_EQ(o.end, JobEnd::Cancelled);
    EXPECT_EQ(joined(list.calls), "init header r0 r1 r2");
    EXPECT_EQ(job.line(), "현재 인쇄중인 페이지 : 1");
}

class FakePages : public PageReport {
public:
    explicit FakePages(int n) : n_(n) {}
    int recordCount() const override { return n_; }
    // Prints "card" and the record index on the first line of its page.
    void onRecord(PrintOutput& out, int index) override {
        out.printLine(1, 1, "card " + std::to_string(index));
    }

private:
    int n_;
};

// start picks the first record, one restricts the run to that record, and copies repeats the run.
// The first line of each page shows the order.
TEST(PageReportJob, OnePagePerRecordAndTheCurrentRecordPerCopy) {
    struct Case {
        const char* name;
        int records, start;
        bool one;
        int copies;
        std::vector<std::string> firstLines;
    };
    const Case cases[] = {
        {"from the first", 3, 0, false, 1, {"card 0", "card 1", "card 2"}},
        {"from the current", 3, 1, false, 1, {"card 1", "card 2"}},
        {"the current, three copies", 3, 1, true, 3, {"card 1", "card 1", "card 1"}},
        {"range twice", 2, 0, false, 2, {"card 0", "card 1", "card 0", "card 1"}},
        {"nothing", 0, 0, false, 1, {}},
    };
    for (const Case& c : cases) {
        FakePages report(c.records);
        PageRecorder pages;
        PrintOutput out(OutputMode::Preview, smallPage(20), &pages);
        PageReportJob job(report, out, "cards", c.start, c.one, c.copies);
        runJob(job);
        std::vector<std::string> first;
        for (int p = 1; p <= pages.pageCount(); ++p) first.push_back(pages.pageText(p).at(0));
        EXPECT_EQ(first, c.firstLines) << c.name;
    }
}

// installTemplates writes each shipped template whose name is not in "sys" in any letter case, and
// returns the names it wrote. A second call writes nothing.
TEST(ShippedTemplates, InstalledWhereMissingNeverOverwritten) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.file("sys"));
    // The office's own form under another letter case stays.
    std::ofstream(dir.file("sys/TSPRT#07.TXT"), std::ios::binary) << "own";
    const std::vector<std::string> written = installTemplates(dir.path());
    EXPECT_EQ(written.size(), shippedTemplates().size() - 1);
    EXPECT_EQ(readFile(dir.file("sys/TSPRT#07.TXT")), "own");
    EXPECT_FALSE(std::filesystem::exists(dir.file("sys/TsPrt#07.txt")));
    EXPECT_TRUE(installTemplates(dir.path()).empty());
    // Templates are CP949 and read back with their items.
    const auto lines = loadTemplate(dir.file("sys/TsPrt#03.txt"), 15);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1], ".TITLE");
    EXPECT_NE((*lines)[8].find(".TSD00"), std::string::npos);
    EXPECT_NE((*lines)[11].find(".SUM08"), std::string::npos);
    const std::string bytes = readFile(dir.file("sys/TsPrt#03.txt"));
    EXPECT_NE(bytes.find(codec::toCp949("출력일자")), std::string::npos);
    // No temporary file is left behind.
    int files = 0;
    // Counting the entries shows that only the shipped templates are there.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("sys"))) (void)e, ++files;
    EXPECT_EQ(files, int(shippedTemplates().size()));
}

// The file sink receives command bytes and CP949 text unchanged. A sink on a missing folder fails
// to open, refuses writes, and names the folder in error().
TEST(PrinterSink, FileGetsTheExactBytes) {
    qdtest::TempDir dir;
    FilePrinterSink sink(dir.file("lp0"));
    ASSERT_TRUE(sink.open());
    const std::string bytes = std::string("\x1bG\x01", 3) + codec::toCp949("홍길동") + "\r\n";
    EXPECT_TRUE(sink.write(bytes));
    EXPECT_TRUE(sink.close());
    EXPECT_EQ(readFile(dir.file("lp0")), bytes);
    FilePrinterSink bad(dir.file("no/such/folder/lp0"));
    EXPECT_FALSE(bad.open());
    EXPECT_FALSE(bad.write("x"));
    EXPECT_NE(bad.error().find("no/such/folder"), std::string::npos);
    // withoutControls drops control bytes, including ESC, CR, LF and DEL, and keeps everything
    // else.
    EXPECT_EQ(withoutControls("A\x1b\x1d!\x12홍\r\n\x7f"), "A!홍");
}

// A receipt per record over a list of names, sent raw: the start command,
// one filled line, the cut. Data holding printer commands, a font code or a
// character CP949 lacks goes out as text only.
class ReceiptReport : public DirectReport {
public:
    ReceiptReport(PrinterSink& sink, std::vector<std::string> names)
        : out_(sink), names_(std::move(names)) {}
    int recordCount() const override { return int(names_.size()); }
    void onRecord(int index) override {
        out_.command("\x1bG\x01");
        // The ".NAME" field is 10 columns wide, and each name is padded to fill it.
        out_.line("[.NAME     ] #B12끝#L", {{".NAME", names_[std::size_t(index)], ""}});
        out_.command("\x1dVB\x00"s);
    }
    void finish() { out_.close(); }

private:
    RawWriter out_;
    std::vector<std::string> names_;
};

// The second name loses its control bytes and becomes "Am!B", the font code stays as data, and the
// emoji, which CP949 lacks, becomes "?". The first job starts at index 1 and sends four receipts.
// The second job sends only record 4, twice, so "마지막" appears three times and "가나" never does.
TEST(DirectReport, EachRecordGoesRawThroughTheSink) {
    qdtest::TempDir dir;
    FilePrinterSink sink(dir.file("lp0"));
    ReceiptReport report(sink, {"가나", "A\x1bm\x1d!\x12" "B", "#B20x#L", "😀", "마지막"});
    // From the second record on ("현재이하"); then the current record only
    // ("현재위치"), two copies.
    DirectReportJob job(report, "영수증", 1, false);
    ASSERT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
    EXPECT_EQ(job.done(), 4);
    DirectReportJob again(report, "영수증", 4, true, 2);
    ASSERT_EQ(qd::runJob(again).end, qd::JobEnd::Finished);
    report.finish();
    auto receipt = [](const std::string& cp949Name) {
        return "\x1bG\x01[" + cp949Name + "] #B12" + codec::toCp949("끝") + "#L\r\n" + "\x1dVB\x00"s;
    };
    const std::string want = receipt("Am!B      ") + receipt("#B20x#L   ") + receipt("?        ") +
                             receipt(codec::toCp949("마지막") + "    ") +  // the first job's last
                             receipt(codec::toCp949("마지막") + "    ") +  // and its two copies
                             receipt(codec::toCp949("마지막") + "    ");
    EXPECT_EQ(readFile(dir.file("lp0")), want);
}

// The job ends as Failed, carries the sink's error, and counts no record as done.
TEST(DirectReport, AFailingSinkStopsTheJobWithItsReason) {
    qdtest::TempDir dir;
    FilePrinterSink sink(dir.file("no/such/folder/lp0"));
    ReceiptReport report(sink, {"가나", "다라"});
    DirectReportJob job(report, "영수증", 0, false);
    const qd::JobOutcome out = qd::runJob(job);
    EXPECT_EQ(out.end, qd::JobEnd::Failed);
    EXPECT_NE(out.message.find("no/such/folder"), std::string::npos) << out.message;
    EXPECT_EQ(out.done, 0);
}

}  // namespace
}  // namespace qd::print
