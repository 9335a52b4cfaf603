// Labels: the label types and their caller partners, the items (widths in
// columns, blanks removed, the origin phone's fall-back), the receipt
// printer's exact bytes with hostile data, the page layouts, the label job
// over a day's orders, and the printer ports and plain sinks.
#include "customers/companion.h"
#include "print/labels.h"
#include "print/printer_sinks.h"
#include "print/report_office.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/ini.h"
#include "store/job.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qd::print {
namespace {

// cp turns a UTF-8 literal into CP949 through codec::toCp949, so the expected receipt bytes use
// the same encoding the writer sends; ASCII parts of an expectation are joined without it, since
// they are written as plain bytes.
std::string cp(const char* utf8) { return codec::toCp949(utf8); }

// A sink that keeps what it was given (and can refuse to open).
class MemorySink : public PrinterSink {
public:
    // When refuse is set, open fails and error returns a non-empty message, so a test can check
    // that a label stops before any byte is written.
    bool refuse = false;
    // bytes holds every write in order for the sink's whole life, so one string collects all the
    // labels of a job.
    std::string bytes;
    // opens and closes count the calls, so a test can check that one receipt opens and closes the
    // sink once.
    int opens = 0, closes = 0;
    bool open() override {
        ++opens;
        return !refuse;
    }
    // write always succeeds, so any byte missing from bytes was never sent by the writer.
    bool write(std::string_view b) override {
        bytes.append(b);
        return true;
    }
    bool close() override {
        ++closes;
        return true;
    }
    std::string error() const override { return refuse ? "장치가 없습니다" : ""; }
};

// ---- types ----

TEST(LabelTypes, PlansByTemplateNameAndCallerPartner) {
    // setting is the configured template name, and fromCaller asks for that label's caller-ID
    // partner.
    struct Case {
        const char* setting;
        bool fromCaller;
        const char* templ;  // nullptr: refused
        LabelWay way;
    };
    // Without fromCaller the setting itself is the template: an empty setting falls back to L1,
    // and an unlisted name such as OWN.TXT is Generic. With fromCaller the plan moves to the
    // partner (L7 to L8, L4 to L5, LD to LE, LL to LM, LB to LC), and a setting with no partner,
    // such as L5, L1 or Li, is refused.
    const Case cases[] = {
        {"", false, "TSPRT#L1.TXT", LabelWay::Generic},
        {"TSPRT#L3.TXT", false, "TSPRT#L3.TXT", LabelWay::FormA},
        {"TSPRT#L6.TXT", false, "TSPRT#L6.TXT", LabelWay::FormB},
        {"TSPRT#Lk.TXT", false, "TSPRT#Lk.TXT", LabelWay::FormC},
        {"TSPRT#LK.TXT", false, "TSPRT#LK.TXT", LabelWay::Generic},  // names compare exactly
        {"TSPRT#L7.TXT", false, "TSPRT#L7.TXT", LabelWay::RawReceipt},
        {"TSPRT#Lj.TXT", false, "TSPRT#Lj.TXT", LabelWay::RawReceipt},
        {"TSPRT#L5.TXT", false, "TSPRT#L5.TXT", LabelWay::CallerPage},
        {"TSPRT#L7.TXT", true, "TSPRT#L8.TXT", LabelWay::RawCaller},
        {"TSPRT#L4.TXT", true, "TSPRT#L5.TXT", LabelWay::CallerPage},
        {"TSPRT#LD.TXT", true, "TSPRT#LE.TXT", LabelWay::CallerPage},
        {"TSPRT#LL.TXT", true, "TSPRT#LM.TXT", LabelWay::RawCaller},
        {"TSPRT#LB.TXT", true, "TSPRT#LC.TXT", LabelWay::RawCaller},
        {"TSPRT#L5.TXT", true, nullptr, LabelWay::Generic},
        {"TSPRT#L1.TXT", true, nullptr, LabelWay::Generic},
        {"TSPRT#Li.TXT", true, nullptr, LabelWay::Generic},
        {"OWN.TXT", false, "OWN.TXT", LabelWay::Generic},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing row, because all rows share one EXPECT.
        SCOPED_TRACE(std::string(c.setting) + (c.fromCaller ? " from caller" : ""));
        const std::optional<LabelPlan> p = planLabel(c.setting, c.fromCaller);
        if (!c.templ) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->templateName, c.templ);
        EXPECT_EQ(p->way, c.way);
    }
    // The table numbers its 24 types from 1: number 18 is the Li file, number 24 is the Board way,
    // and 25 is past the end, so the lookup returns null.
    EXPECT_EQ(labelTypes().size(), 24u);
    EXPECT_EQ(labelTypeByNumber(18)->file, std::string("TSPRT#Li.TXT"));
    EXPECT_EQ(labelTypeByNumber(24)->way, LabelWay::Board);
    EXPECT_EQ(labelTypeByNumber(25), nullptr);
}

TEST(LabelTypes, PageRequirements) {
    // required carries the page settings a template asks for. L2 and L3 give font size, lines per
    // inch and characters per inch, while L4 carries -1 margins, a value kept apart from the 0
    // that L3 and L1 give.
    const LabelPlan l2 = *planLabel("TSPRT#L2.TXT", false);
    EXPECT_EQ(l2.required.fontSize, 20);
    EXPECT_EQ(l2.required.lpi, 4);
    EXPECT_EQ(l2.required.cpi, "15");
    const LabelPlan l3 = *planLabel("TSPRT#L3.TXT", false);
    EXPECT_EQ(l3.required.fontSize, 9);
    EXPECT_EQ(l3.required.lpi, 8);
    EXPECT_EQ(l3.required.cpi, "12");
    EXPECT_EQ(l3.required.topMargin, 0);
    const LabelPlan l4 = *planLabel("TSPRT#L4.TXT", false);
    EXPECT_EQ(l4.required.topMargin, -1);
    EXPECT_EQ(l4.required.leftMargin, -1);
    EXPECT_EQ(l4.required.bottomMargin, -1);
    EXPECT_EQ(planLabel("TSPRT#L1.TXT", false)->required.leftMargin, 0);
}

// ---- items ----

TEST(LabelItems, SplitCountsColumnsNotBytesAboveZ) {
    // "똠" is 8C 63: its second byte is the letter "c", so counting bytes
    // above "z" would cut the 15th character in half.
    std::string ttom;
    for (int i = 0; i < 16; ++i) ttom += "똠";
    // With 16 two-column syllables and a limit of 30, the head holds 15 syllables, and head plus
    // rest gives back the input byte for byte.
    auto [a, b] = splitAtColumns(ttom, 30);
    EXPECT_EQ(codec::columns(a), 30);
    EXPECT_EQ(a + b, ttom);
    // 29 ASCII columns then a Hangul syllable: the syllable goes to the rest.
    auto [c, d] = splitAtColumns(std::string(29, 'x') + "가나", 30);
    EXPECT_EQ(c, std::string(29, 'x'));
    EXPECT_EQ(d, "가나");
    // Line ends take no column; the rest loses its leading line end.
    auto [e, f] = splitAtColumns("ab\r\ncd", 4);
    // Neither line end is counted, so "ab" and "cd" fill exactly 4 columns and nothing is left for
    // the rest.
    EXPECT_EQ(e, "ab\r\ncd");
    EXPECT_EQ(f, "");
    // "abcd" fills the 4 columns, so the split falls at the newline, and the newline is dropped
    // from the start of the rest.
    auto [g, h] = splitAtColumns("abcd\nef", 4);
    EXPECT_EQ(g, "abcd");
    EXPECT_EQ(h, "ef");
}

// itemValue returns the first item with that name. A missing item records a failure before
// returning empty, so it cannot pass as an expected empty value.
std::string itemValue(const PrintItems& items, const std::string& item) {
    for (const PrintItem& it : items)
        if (it.item == item) return it.value;
    ADD_FAILURE() << "no item " << item;
    return {};
}

TEST(LabelItems, FullListValues) {
    LabelData d;
    Customer c;
    // Leading blanks are trimmed, so the .SLM05 item is "17".
    c.SLM05 = "        17";
    c.SLM01 = "가나상사";
    c.SLM34 = "02 123 4567";
    c.SLM12 = "010 1234 5678";
    c.TBM11 = 12345;
    c.TBM21 = "  역 앞  ";
    d.customer = c;
    OrderRecord o;
    o.TSD00 = "7";
    // The first 29 columns are single-width letters, so "가" would cross column 30; it and the rest
    // go to .TSD04_2.
    o.TSD04 = std::string(29, 'a') + "가나다";
    o.TSD10 = 1234567;
    o.TSD41 = "  둘째 줄 ";
    d.order = o;
    d.dateText = "2026.12.13";
    d.billMemo = {"첫째"};
    // fullLabelItems builds the name and value list that a template's item words are replaced
    // from.
    const PrintItems items = fullLabelItems(d);
    struct Case {
        const char* item;
        std::string value;
    };
    // Worked values: phone spaces are removed, amounts get thousands separators (1234567 becomes
    // 1,234,567), TSD00 "7" is zero-padded to "007", and text fields are trimmed. The date
    // "2026.12.13" is split into year, month and day. .TMEM-01 takes the single bill memo line, so
    // .TMEM-02 is empty.
    const Case cases[] = {
        {".SLM05", "17"},
        {".SLM34", "021234567"},
        {".SLM12", "01012345678"},
        {".TELE", "021234567"},
        {".TSD13", "021234567"},  // blank origin phone: the customer's first
        {".TSD00", "007"},
        {".TSD04_1", std::string(29, 'a')},
        {".TSD04_2", "가나다"},
        {".TSD10", "1,234,567"},
        {".TSD41", "둘째 줄"},
        {".TBM21", "역 앞"},
        {".TBM11", "12,345"},
        {".YYYY", "2026"},
        {".MM", "12"},
        {".DD", "13"},
        {".TMEM-01", "첫째"},
        {".TMEM-02", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(itemValue(items, k.item), k.value) << k.item;

    // A short first phone: the mobile. No customer: customer items empty,
    // the order's still there.
    d.customer->SLM34 = "12";
    EXPECT_EQ(itemValue(fullLabelItems(d), ".TELE"), "01012345678");
    // Without a customer every customer item is still listed with an empty value, so template
    // words are still replaced; order items such as .TSD00 keep their values.
    d.customer.reset();
    const PrintItems none = fullLabelItems(d);
    EXPECT_EQ(itemValue(none, ".SLM01"), "");
    EXPECT_EQ(itemValue(none, ".TELE"), "");
    EXPECT_EQ(itemValue(none, ".TSD00"), "007");
    // The variant is listed before the plain item.
    std::size_t v = 0, p = 0;
    // .TSD04_1 begins with the text .TSD04, and the test requires the longer name to come first in
    // the list.
    for (std::size_t i = 0; i < none.size(); ++i) {
        if (none[i].item == ".TSD04_1") v = i;
        if (none[i].item == ".TSD04") p = i;
    }
    EXPECT_LT(v, p);
}

TEST(LabelItems, CallerList) {
    LabelData d;
    d.orderNo = "";
    d.dateText = "2026.12.13";
    d.timeText = "10:30";
    d.phoneText = "0212345678";
    Customer c;
    c.SLM05 = "         3";
    // 39 single-column letters then Hangul: the item is cut by columns, so the syllables that do
    // not fit are dropped and only the x run remains.
    c.TBM21 = std::string(39, 'x') + "가나";
    d.customer = c;
    const PrintItems items = callerLabelItems(d);
    // Here .SLM34 comes from phoneText rather than the customer, and it is shown with dashes:
    // 0212345678 becomes 02-1234-5678.
    EXPECT_EQ(itemValue(items, ".SLM34"), "02-1234-5678");
    EXPECT_EQ(itemValue(items, ".SLM05"), "3");
    EXPECT_EQ(itemValue(items, ".TBM21"), std::string(39, 'x'));
    EXPECT_EQ(itemValue(items, ".YYYYMMDD"), "2026.12.13");
}

TEST(LabelItems, EndsOnTheTemplateLineOnly) {
    struct Case {
        const char* line;
        int memoLines;
        bool ends;
    };
    // A line ends the label when it holds .EOF, or when it holds .TMEM-n with n one more than
    // memoLines, in any letter case. With 1 memo line, .TMEM-02 ends it but .TMEM-01 does not;
    // with 19 lines, .TMEM-20 ends it.
    const Case cases[] = {
        {".EOF", 0, true},
        {"text .TMEM-01", 0, true},
        {"text .tmem-01", 0, true},
        {"text .TMEM-01", 1, false},
        {".TMEM-01 .TMEM-02", 1, true},
        {".TMEM-20", 19, true},
        {".TMEM-21", 0, false},  // no such item
        {".TSD04", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(endsLabel(c.line, c.memoLines), c.ends) << c.line;
}

// ---- receipt bytes ----

TEST(Receipt, ExactBytesWithHostileData) {
    // In the first line, .TSD00 plus its six following blanks is 12 columns wide, so the
    // 11-character order number is printed with one blank after it. The size words on either side
    // of it become commands.
    const std::vector<std::string> lines = {
        ".R2C2.TSD00      .R1C1",  // size words of the template become commands
        "고객 .SLM01",
        ".CUT",
        ".MEMO",
        "메모 .TMEM-01",
        "끝 .TMEM-02",  // only one memo line: the label ends here
        "never printed",
    };
    LabelData d;
    Customer c;
    c.SLM05 = "1";
    c.SLM01 = ".EOF\x1b@.R2C2";  // data: printed as text, no command
    d.customer = c;
    OrderRecord o;
    o.TSD00 = "261213-0001";
    d.order = o;
    // Command words and control bytes placed in data: the control bytes are dropped, and the words
    // print as ordinary text.
    d.billMemo = {".CUT \x1dV\x01 .EOF"};
    // Empty and all-blank memo lines are skipped, a trailing control byte is removed, and the #
    // sequence prints as written.
    d.memo = {"첫 메모\x1b", "", "  ", "둘째 #B20x#L"};
    MemorySink sink;
    RawWriter w(sink);
    // writeReceipt opens the sink once, puts esc::kStart before the lines and esc::kEnd after
    // them, and closes the sink. The line that ends the label is not printed itself.
    writeReceipt(w, lines, d);
    // In order: the sized number line; the customer line with ESC removed; the cut, which adds no
    // line end; the .MEMO line replaced by the two memo lines that survive; then the .TMEM-01 line
    // holding the cleaned bill memo.
    const std::string expected = esc::kStart +                                    //
                                 esc::kSizeR2C2 + "261213-0001 " + esc::kSizeR1C1 + "\r\n" +  //
                                 cp("고객 ") + ".EOF@.R2C2" + "\r\n" +             //
                                 esc::kCut +                                       //
                                 cp("첫 메모") + "\r\n" + cp("둘째 #B20x#L") + "\r\n" +  //
                                 cp("메모 ") + ".CUT V .EOF" + "\r\n" +            //
                                 esc::kEnd;
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_EQ(sink.opens, 1);
    EXPECT_EQ(sink.closes, 1);
}

TEST(Receipt, CutMarksAndCallerLayout) {
    // ".FCUT" on line 1 puts the cut command at the end of line 6.
    std::vector<std::string> lines =
        parseTemplate(cp(".FCUT\n1\n2\n3\n4\n5 .TSD03\n.EOF\n"), kLabelLines);
    LabelData d;
    OrderRecord o;
    o.TSD03 = "09:05";
    d.order = o;
    MemorySink sink;
    RawWriter w(sink);
    writeReceipt(w, lines, d);
    EXPECT_EQ(sink.bytes, esc::kStart + "\r\n1\r\n2\r\n3\r\n4\r\n5 09:05 " + esc::kFormCut + "\r\n" + esc::kEnd);

    // A value longer than its item takes the blank after it.
    const std::vector<std::string> caller = {".R1C2.YYYYMMDD  .TSD03", ".SLM34", ".SLM01", ".EOF", "x"};
    LabelData cd;
    cd.dateText = "2026.12.13";
    cd.timeText = "10:30";
    cd.phoneText = "01012345678";
    MemorySink s2;
    RawWriter w2(s2);
    // Trace: .YYYYMMDD is 9 columns and "2026.12.13" is 10, so the value uses one of the two
    // blanks after it, and .TSD03 then prints as "10:30 ". With no customer, .SLM01 becomes six
    // blanks, and "x" after .EOF is never printed.
    writeCallerReceipt(w2, caller, cd);
    EXPECT_EQ(s2.bytes, esc::kStart + esc::kSizeR1C2 + "2026.12.13 10:30 \r\n" + "010-1234-5678\r\n" +
                            std::string(6, ' ') + "\r\n" + esc::kEnd);
}

TEST(Receipt, TestPrintBytes) {
    MemorySink sink;
    RawWriter w(sink);
    writeTestPrint(w);
    // The test print starts with esc::kStart but does not end with esc::kEnd; its own final bytes
    // close it.
    EXPECT_EQ(sink.bytes, esc::kStart + std::string("\x1d!\x12", 3) + cp("세로2배+가로2배확대") +
                              "\r\n\r\n" + std::string("\x1d!\x02", 3) + cp("세로2배확대") + "\r\n\r\n" +
                              std::string("\x1d!\x10", 3) + cp("가로2배확대") + "\r\n\r\n" +
                              std::string("\x1d!\x00", 3) + cp(" 정상크기") +
                              "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\x1dV\x01");
}

TEST(Receipt, FailingSinkStopsTheLabel) {
    MemorySink sink;
    sink.refuse = true;
    RawWriter w(sink);
    // The failed open throws PrinterError. MemorySink appends on every write, so an empty bytes
    // shows that write was never called.
    EXPECT_THROW(writeReceipt(w, {"x"}, LabelData{}), PrinterError);
    EXPECT_TRUE(sink.bytes.empty());
}

// ---- pages ----

std::vector<std::string> pageLines(LabelWay way, const std::vector<std::string>& lines,
                                   const LabelData& d, PageRecorder& rec) {
    // pageLines renders a label in preview on a page of 200 lines and 80 columns, large enough
    // that no test spills past page 1, whose text it returns.
    PageLayout l;
    l.maxLine = 200;
    l.usableLines = 200;
    l.maxChar = 80;
    PrintOutput out(OutputMode::Preview, l, &rec);
    printLabelPage(out, way, lines, d);
    return rec.pageText(1);
}

TEST(LabelPages, GenericMemoLinesAndLabelMemoEnd) {
    std::vector<std::string> lines = {"고객 .SLM01", ".MEMO", "x", "y", "메모 .TMEM-01", "둘 .TMEM-02",
                                      "never"};
    LabelData d;
    Customer c;
    c.SLM01 = "가나.EOF";
    d.customer = c;
    for (int i = 1; i <= 10; ++i) d.memo.push_back(i == 3 ? "" : "m" + std::to_string(i));
    d.billMemo = {"한 줄 .EOF"};
    PageRecorder rec;
    // Memo lines replace .MEMO: the empty third memo is skipped and all the others are printed.
    // ".EOF" inside data prints as text, and the line holding .TMEM-02 ends the label, so "never"
    // is not printed.
    const std::vector<std::string> text = pageLines(LabelWay::Generic, lines, d, rec);
    std::vector<std::string> expected = {"고객 가나.EOF"};
    for (int i = 1; i <= 10; ++i)
        if (i != 3) expected.push_back("m" + std::to_string(i));
    expected.insert(expected.end(), {"x", "y", "메모 한 줄 .EOF"});
    EXPECT_EQ(text, expected);
}

TEST(LabelPages, FormLayoutsMoveTheirLines) {
    std::vector<std::string> lines(60, "");
    lines[0] = "첫 .TSD00";
    lines[33] = "34번";
    lines[49] = "50번";
    lines[50] = "51번 not printed by form A";
    LabelData d;
    OrderRecord o;
    o.TSD00 = "261213-0001";
    d.order = o;
    PageRecorder rec;
    pageLines(LabelWay::FormA, lines, d, rec);
    const auto& page = rec.pages().at(0);
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page[0].line, 1);
    EXPECT_DOUBLE_EQ(page[0].lineFraction, -0.5);
    EXPECT_EQ(page[0].text, "첫 261213-0001");
    EXPECT_DOUBLE_EQ(page[33].lineFraction, 0.7);
    EXPECT_DOUBLE_EQ(page[49].lineFraction, 0);

    lines[5] = ".EOF";
    PageRecorder rec2;
    pageLines(LabelWay::FormC, lines, d, rec2);
    const auto& c = rec2.pages().at(0);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_DOUBLE_EQ(c[0].lineFraction, 0.5);
    EXPECT_DOUBLE_EQ(c[2].lineFraction, -0.3);
}

TEST(LabelPages, CallerLayoutPrintsEachLineAtItsNumber) {
    const std::vector<std::string> lines = {".YYYYMMDD  .TSD03", "", "전화 .SLM34", ".EOF", "never"};
    LabelData d;
    d.dateText = "2026.12.13";
    d.timeText = "10:30";
    d.phoneText = "0311234567";
    d.memo = {"not on a caller label"};
    PageRecorder rec;
    pageLines(LabelWay::CallerPage, lines, d, rec);
    const auto& page = rec.pages().at(0);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].line, 1);
    EXPECT_EQ(page[0].text, "2026.12.13 10:30 ");
    EXPECT_EQ(page[2].line, 3);
    EXPECT_EQ(page[2].text, "전화 031-123-4567");
}

TEST(LabelRange, AutoStartPrintsTheCurrentOrderOnly) {
    LabelFields f;
    f.keepRange = true;
    // keepRange alone passes the requested range through unchanged.
    EXPECT_EQ(labelRange(f, kRangeAll), kRangeAll);
    f.autoStart = true;
    // Once autoStart is set, any requested range becomes kRangeCurrent.
    EXPECT_EQ(labelRange(f, kRangeAll), kRangeCurrent);
    EXPECT_EQ(labelRange(f, kRangeFromCurrent), kRangeCurrent);
}

// ---- the job over a day ----

TEST(LabelJob, RangePrintsEachOrderWithItsOwnCustomer) {
    qdtest::ReportOffice r;
    Customer other;
    other.SLM05 = "5";
    other.SLM01 = "다라상회";
    const std::string otherNo = r.office.addCustomer(other);
    // The saved memo's CRLF splits it into two lines, and its ESC byte is dropped on printing,
    // which leaves "@둘째".
    saveMemo(r.office.data(), otherNo, "메모 한 줄\r\n\x1b@둘째");
    store::Table day, tbm;
    openDay(day, r.office.data(), false, qdtest::kReportDay);
    r.addOrder(day, 5, otherNo, "최기사", 7000, 0, "");
    openTable(tbm, TableId::Customers, r.office.data(), false);
    std::vector<int> recNos;
    // Ordering by TSD88 before the walk fixes the order of recNos, which the expected bytes
    // follow. Rows whose TSD47 is "D" are left out.
    day.setOrder("TSD88");
    for (day.goTop(); !day.eof(); day.skip(1))
        if (day.getString("TSD47") != "D") recNos.push_back(day.recNo());

    LabelFields f;
    f.customerNo = r.kim;  // the caller's current order; a range uses each order's own
    f.dateText = "2026.12.13";
    TTSPrt3L::Source src{&tbm, &day, recNos, r.office.data()};
    MemorySink sink;
    // Each record in recNos is printed as its own receipt, wrapped in esc::kStart and esc::kEnd.
    // The customer is looked up from each order, not from f.customerNo.
    TTSPrt3L label(*planLabel("TSPRT#L7.TXT", false), {".TSD00 .SLM01", ".MEMO", ".EOF"}, f, src, &sink);
    DirectReportJob job(label, "영수증라벨", 0, false);
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    std::string expected;
    for (int n : {1, 2, 3, 5}) {
        // Each label begins with the order number and one blank from the ".TSD00 " item. The
        // expected output has no label for order 4.
        expected += esc::kStart + r.number(n) + " ";
        if (n == 5)
            expected += cp("다라상회") + "\r\n" + cp("메모 한 줄") + "\r\n" + cp("@둘째") + "\r\n";
        else if (n == 2)
            expected += std::string(6, ' ') + "\r\n";  // a deleted customer is not found
        else
            expected += cp("가나상사") + "\r\n";
        expected += esc::kEnd;
    }
    EXPECT_EQ(sink.bytes, expected);
}

// ---- ports and sinks ----

TEST(PrinterPorts, Settings) {
    struct Case {
        const char* value;
        bool ok;
        PrinterPort::Kind kind;
        const char* name;
        int port;
    };
    // cups: matches in any case and needs a queue name without a slash. Device paths are trimmed.
    // A tcp: port of 0 or 70000 is refused, and an IPv6 host is written in brackets. COM ports are
    // upper-cased, and COM31, LPT1 and lp0 are refused.
    const Case cases[] = {
        {"cups:RECEIPT", true, PrinterPort::Kind::Cups, "RECEIPT", 0},
        {"CUPS:Star_TSP", true, PrinterPort::Kind::Cups, "Star_TSP", 0},
        {"cups:", false, {}, "", 0},
        {"cups:a/b", false, {}, "", 0},
        {"/dev/usb/lp0", true, PrinterPort::Kind::Device, "/dev/usb/lp0", 0},
        {" /dev/lp0 ", true, PrinterPort::Kind::Device, "/dev/lp0", 0},
        {"tcp:192.168.0.50:9100", true, PrinterPort::Kind::Tcp, "192.168.0.50", 9100},
        {"tcp:[::1]:9100", true, PrinterPort::Kind::Tcp, "::1", 9100},
        {"tcp:printer:0", false, {}, "", 0},
        {"tcp:printer:70000", false, {}, "", 0},
        {"tcp:printer", false, {}, "", 0},
        {"com3", true, PrinterPort::Kind::Serial, "COM3", 0},
        {"COM31", false, {}, "", 0},
        {"LPT1", false, {}, "", 0},
        {"lp0", false, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string why;
        const auto p = parsePrinterPort(c.value, &why);
        // ASSERT stops the row before p is dereferenced when the result disagrees with ok.
        ASSERT_EQ(p.has_value(), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->tcpPort, c.port);
    }
}

TEST(PrinterPorts, FromThisPcsSettings) {
    qdtest::TempDir dir;
    const std::string prog = dir.path() + "/";
    // With no LOG/TSTYPE.INI in the program folder, the port is kDefaultLabelPort.
    EXPECT_EQ(labelPort(prog).text(), kDefaultLabelPort);
    std::filesystem::create_directories(prog + "LOG");
    ini::writeValue(prog + "LOG/TSTYPE.INI", "PORTS", "LPT1", "tcp:10.0.0.9:9100");
    EXPECT_EQ(labelPort(prog).text(), "tcp:10.0.0.9:9100");
    ini::writeValue(prog + "LOG/TSTYPE.INI", "PORTS", "LPT1", "PRN");
    // A configured value that does not parse throws instead of falling back to the default.
    EXPECT_THROW(labelPort(prog), std::runtime_error);
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // The whole file is read in binary mode, so the ESC bytes are compared exactly; a missing file
    // gives an empty string.
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(PrinterSinks, DeviceNeverBecomesAFile) {
    qdtest::TempDir dir;
    const std::string missing = dir.path() + "/lp0";
    DevicePrinterSink absent(missing);
    // A missing device path fails to open, the error names the path, and a later write fails too.
    EXPECT_FALSE(absent.open());
    EXPECT_NE(absent.error().find(missing), std::string::npos);
    EXPECT_FALSE(absent.write("x"));
    EXPECT_FALSE(std::filesystem::exists(missing));

    // An existing file (an office collecting the bytes) gets them appended.
    { std::ofstream(missing, std::ios::binary) << "A"; }
    DevicePrinterSink there(missing);
    ASSERT_TRUE(there.open());
    EXPECT_TRUE(there.write(std::string("\x1bG\x01", 3)));
    EXPECT_TRUE(there.close());
    EXPECT_EQ(readFile(missing), std::string("A\x1bG\x01", 4));

    // A directory is refused as a device.
    DevicePrinterSink folder(dir.path());
    EXPECT_FALSE(folder.open());
}

TEST(PrinterSinks, CupsWithoutAServerSaysSo) {
    qdtest::TempDir dir;
    const std::string socket = dir.path() + "/no-cups.sock";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    // CUPS_SERVER points at a socket path that does not exist, so no server is reachable. EXPECT
    // rather than ASSERT keeps the test running to the unsetenv.
    CupsPrinterSink sink("RECEIPT", "영수증라벨");
    EXPECT_FALSE(sink.open());
    EXPECT_NE(sink.error().find("RECEIPT"), std::string::npos) << sink.error();
    EXPECT_NE(sink.error().find("CUPS"), std::string::npos) << sink.error();
    EXPECT_FALSE(sink.write("x"));
    ::unsetenv("CUPS_SERVER");
}

TEST(PrinterSinks, TcpRefusedIsTold) {
    // A port nobody listens on: bind one, close it, connect there.
    TcpPrinterSink sink("127.0.0.1", 1, 2000);
    EXPECT_FALSE(sink.open());
    EXPECT_NE(sink.error().find("127.0.0.1:1"), std::string::npos) << sink.error();
    EXPECT_FALSE(sink.write("x"));
    // A host under .invalid never resolves, so open fails before any connect.
    TcpPrinterSink nowhere("no-such-host.invalid", 9100, 2000);
    EXPECT_FALSE(nowhere.open());
}

TEST(PrinterSinks, TcpPrinterThatTakesNothingIsNotAPrint) {
    // A listener that never reads: the bytes back up and the sink gives up
    // after its time instead of reporting a print.
    const int l = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(l, 0);
    int small = 4096;
    ::setsockopt(l, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(l, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    TcpPrinterSink sink("127.0.0.1", ntohs(a.sin_port), 300);
    ASSERT_TRUE(sink.open()) << sink.error();
    // Small enough for this side's buffer, too much for the printer's window.
    const bool wrote = sink.write(std::string(12 << 10, 'x'));
    const bool closed = sink.close();
    // Either write or close may be the call that times out, so only that both succeed is ruled
    // out.
    EXPECT_FALSE(wrote && closed);
    EXPECT_NE(sink.error().find("시간 초과"), std::string::npos) << sink.error();
    ::close(l);
}

}  // namespace
}  // namespace qd::print
