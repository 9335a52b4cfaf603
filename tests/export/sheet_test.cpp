#include "export/export_job.h"
#include "export/sheet.h"
#include "store/codec.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qd::sheet;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a script with the system Python (where Debian puts openpyxl and
// xlwt); its standard output.
std::string python(const std::string& script, const std::string& path) {
    qdtest::TempDir dir;
    spit(dir.file("s.py"), script);
    std::string cmd = "/usr/bin/python3 " + dir.file("s.py") + " '" + path + "' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Every cell of the first sheet as "row,col,type,value" lines, read by openpyxl.
std::string openpyxlCells(const std::string& path) {
    return python(R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print("%d,%d,%s,%s" % (c.row, c.column, c.data_type, c.value))
)", path);
}

std::vector<std::vector<std::string>> texts(const SheetData& s) {
    std::vector<std::vector<std::string>> out;
    for (const Row& r : s.rows) {
        out.emplace_back();
        for (const Cell& c : r) out.back().push_back(c.text);
    }
    return out;
}

using Texts = std::vector<std::vector<std::string>>;

TEST(SheetWriter, CellsReadBackByOurReaderAndOpenpyxlAreTextNeverFormulas) {
    qdtest::TempDir dir;
    const std::string path = dir.file("out.xlsx");
    SheetWriter w;
    w.open(path);
    w.addRow(std::vector<std::string>{"이름", "금액", "메모"});
    w.addRow(std::vector<std::string>{"=SUM(1)", "@cmd", "+1+2"});
    w.addRow(Row{{"-3", false, 0}, {"", false, 0}, {"1500", true, 1500}});
    w.addRow(std::vector<std::string>{"김봉구 똠양꿍", "a&b<c>\"d\"", "줄1\n줄2"});
    w.finish();
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const Texts expect = {{"이름", "금액", "메모"},
                          {"=SUM(1)", "@cmd", "+1+2"},
                          {"-3", "", "1500"},
                          {"김봉구 똠양꿍", "a&b<c>\"d\"", "줄1\n줄2"}};
    SheetData back = readXlsx(path);
    EXPECT_EQ(texts(back), expect);
    EXPECT_FALSE(back.rows[1][0].number);
    EXPECT_FALSE(back.rows[2][0].number);
    EXPECT_TRUE(back.rows[2][2].number);

    // An independent reader: strings stay strings ('s'), the number is 'n'.
    EXPECT_EQ(openpyxlCells(path),
              "1,1,s,이름\n1,2,s,금액\n1,3,s,메모\n"
              "2,1,s,=SUM(1)\n2,2,s,@cmd\n2,3,s,+1+2\n"
              "3,1,s,-3\n3,3,n,1500\n"
              "4,1,s,김봉구 똠양꿍\n4,2,s,a&b<c>\"d\"\n4,3,s,줄1\n줄2\n");
}

TEST(SheetWriter, AnAbandonedFileLeavesTheOldFileAndNoLeftovers) {
    qdtest::TempDir dir;
    const std::string path = dir.file("keep.xlsx");
    spit(path, "old");
    {
        SheetWriter w;
        w.open(path);
        w.addRow(std::vector<std::string>{"new"});
        w.abandon();
    }
    {
        SheetWriter w;  // dropped without finishing
        w.open(path);
        w.addRow(std::vector<std::string>{"new"});
    }
    EXPECT_EQ(slurp(path), "old");
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SheetReader, ReadsXlsxWrittenByOpenpyxlWithGapsNumbersAndSharedStrings) {
    qdtest::TempDir dir;
    const std::string path = dir.file("in.xlsx");
    python(R"(import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = "고객명"; ws["C1"] = "전화"
ws["A3"] = "홍길동"; ws["B3"] = 12; ws["C3"] = 0.5; ws["D3"] = "홍길동"
ws2 = wb.create_sheet("other"); ws2["A1"] = "not this one"
wb.save(sys.argv[1])
)", path);
    SheetData s = readSheet(path);
    EXPECT_EQ(texts(s), (Texts{{"고객명", "", "전화"}, {}, {"홍길동", "12", "0.5", "홍길동"}}));
    EXPECT_TRUE(s.rows[2][1].number);
    EXPECT_DOUBLE_EQ(s.rows[2][2].value, 0.5);
}

// Line breaks, tabs, control characters and texts that look like the
// format's escapes come back byte for byte, from our own file and from a
// file written as Excel writes them (CR as "_x000D_", an underscore that
// begins an escape-like text as "_x005F_").
TEST(SheetReader, EscapedTextsComeBackByteForByte) {
    const std::vector<std::string> cells = {
        "첫 줄\r\n둘째 줄\r\n",  "a\tb\tc",     "줄\n바꿈",       "\r",          "_x000D_",
        "_x005F_",              "_X000d_",    "x_x0041_y_",     "_x12_",       "끝_x",
        "_x005F_x000D_",        "a\x01" "b",  "_xD83D__xDE00_", "메모_xABCD_", "__x0020__",
    };
    qdtest::TempDir dir;
    const std::string path = dir.file("round.xlsx");
    {
        SheetWriter w;
        w.open(path);
        w.addRow(cells);
        w.finish();
    }
    SheetData s = readSheet(path);
    ASSERT_EQ(s.rows.size(), 1u);
    ASSERT_EQ(s.rows[0].size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(s.rows[0][i].text, cells[i]) << i;

    // Shared strings as Excel saves them, with an inline string beside.
    const std::string excel = dir.file("excel.xlsx");
    python(R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>one_x000D_\ntwo</t></si><si><t>_x005F_x0041_ and _x0041_</t></si><si><r><t>rich_x000d_</t></r><r><t xml:space="preserve">_x0009_run</t></r></si></sst>')
z.writestr("xl/worksheets/sheet1.xml", '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="inlineStr"><is><t>in_x000A_line</t></is></c></row></sheetData></worksheet>')
z.close()
)", excel);
    s = readSheet(excel);
    EXPECT_EQ(texts(s), (Texts{{"one\r\ntwo", "_x0041_ and A", "rich\r\trun", "in\nline"}}));
}

TEST(SheetReader, ReadsXlsWrittenByXlwt) {
    qdtest::TempDir dir;
    const std::string path = dir.file("in.XLS");
    std::string made = python(R"(import sys, xlwt
wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("S")
ws.write(0, 0, "상담일자"); ws.write(0, 1, "고객")
ws.write(2, 0, "2024.01.05"); ws.write(2, 1, "똠양꿍"); ws.write(2, 3, 42); ws.write(2, 4, 1.25)
wb.save(sys.argv[1])
)", path);
    ASSERT_TRUE(std::filesystem::exists(path)) << made;
    SheetData s = readSheet(path);
    EXPECT_EQ(texts(s), (Texts{{"상담일자", "고객"}, {}, {"2024.01.05", "똠양꿍", "", "42", "1.25"}}));
    EXPECT_TRUE(s.rows[2][3].number);
}

TEST(SheetReader, DateCellsReadAsDatesAndFormulaCellsAsTheirSavedValue) {
    struct Case {
        const char* what;
        const char* epoch;  // openpyxl's calendar of the workbook
    };
    for (const Case& c : {Case{"1900", "CALENDAR_WINDOWS_1900"}, Case{"1904", "CALENDAR_MAC_1904"}}) {
        qdtest::TempDir dir;
        const std::string path = dir.file("dates.xlsx");
        const std::string made = python(std::string(R"(import sys, datetime, openpyxl
from openpyxl.utils.datetime import )") + c.epoch + R"(
wb = openpyxl.Workbook(); wb.epoch = )" + c.epoch + R"(; ws = wb.active
ws["A1"] = datetime.date(2024, 1, 5)
ws["B1"] = datetime.datetime(2026, 3, 9, 10, 30)
ws["C1"] = datetime.time(7, 5, 9)
ws["D1"] = datetime.date(2025, 12, 9); ws["D1"].number_format = 'yyyy"년" mm"월" dd"일"'
ws["E1"] = datetime.date(2023, 2, 1); ws["E1"].number_format = "mm-dd-yy"
ws["F1"] = 45296; ws["F1"].number_format = '"day"0.00'
ws["G1"] = 1.5; ws["G1"].number_format = "[h]:mm"
wb.save(sys.argv[1])
)", path);
        ASSERT_TRUE(std::filesystem::exists(path)) << made;
        const SheetData s = readSheet(path);
        EXPECT_EQ(texts(s), (Texts{{"2024-01-05", "2026-03-09 10:30:00", "07:05:09", "2025-12-09", "2023-02-01",
                                    "45296", "1.5"}}))
            << c.what;
        ASSERT_EQ(s.rows.size(), 1u);
        EXPECT_TRUE(s.rows[0][0].date && !s.rows[0][0].number) << c.what;
        EXPECT_TRUE(s.rows[0][5].number && !s.rows[0][5].date) << c.what;
    }

    // Formulas as a spreadsheet program saves them: the formula and the value
    // it had then; merged cells listed.
    qdtest::TempDir dir;
    const std::string path = dir.file("formulas.xlsx");
    python(R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w")
z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
  '<row r="1"><c r="A1"><f>1+2</f><v>3</v></c><c r="B1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>'
  '<c r="C1" t="b"><f>1=1</f><v>1</v></c><c r="D1" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>'
  '</sheetData><mergeCells count="2"><mergeCell ref="A1:B1"/><mergeCell ref="C1:C3"/></mergeCells></worksheet>')
z.close()
)", path);
    const SheetData s = readSheet(path);
    EXPECT_EQ(texts(s), (Texts{{"3", "ab", "TRUE", "#DIV/0!"}}));
    EXPECT_TRUE(s.rows[0][0].number);
    EXPECT_EQ(s.merged, (std::vector<std::string>{"A1:B1", "C1:C3"}));
}

TEST(SheetReader, CsvInUtf8OrCp949WithQuotedCells) {
    const std::string body = "이름,메모\r\n\"김,철수\",\"말하길 \"\"안녕\"\"\n둘째 줄\"\r\n\r\n똠,=1\n";
    const Texts expect = {{"이름", "메모"}, {"김,철수", "말하길 \"안녕\"\n둘째 줄"}, {}, {"똠", "=1"}};
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8", body},
        {"utf-8 with mark", "\xEF\xBB\xBF" + body},
        {"cp949", qd::codec::toCp949(body)},
        {"no final line end", body.substr(0, body.size() - 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(parseCsv(c.bytes)), expect) << c.what;

    qdtest::TempDir dir;
    spit(dir.file("a.CSV"), qd::codec::toCp949(body));
    EXPECT_EQ(texts(readSheet(dir.file("a.CSV"))), expect);
}

TEST(SheetReader, RefusesWhatItCannotRead) {
    qdtest::TempDir dir;
    spit(dir.file("bad.xlsx"), "not a zip");
    spit(dir.file("bad.xls"), "not a workbook");
    spit(dir.file("a.doc"), "x");
    for (const char* name : {"bad.xlsx", "bad.xls", "a.doc", "missing.csv"})
        EXPECT_THROW(readSheet(dir.file(name)), SheetError) << name;
}

TEST(ExportRules, CellTextsAndColumnChoice) {
    struct CellCase {
        const char* in;
        SourceKind kind;
        const char* out;
    };
    const CellCase cells[] = {
        {"  =SUM(1)  ", SourceKind::Dbf, " =SUM(1)"},  // the blank survives the trim
        {"@x", SourceKind::Adv, " @x"},
        {" +1 ", SourceKind::Dbf, "+1"},
        {"09:30", SourceKind::Sdf, "\"09:30\""},
        {"09:30", SourceKind::Dbf, "09:30"},
        {"9:30", SourceKind::Sdf, "9:30"},
        {"오전:30", SourceKind::Sdf, "오전:30"},
        {"홍길동   ", SourceKind::Dbf, "홍길동"},
    };
    for (const CellCase& c : cells) EXPECT_EQ(exportCell(c.in, c.kind), c.out) << c.in;

    const std::vector<std::string> titles = {"번호", "이름", "전화", "이름"};
    auto choice = [](std::vector<std::string> lists) {
        Choice c;
        c.fill("_");
        for (std::size_t i = 0; i < lists.size(); ++i) c[i] = lists[i];
        return c;
    };
    struct ChoiceCase {
        std::vector<std::string> lists;
        std::vector<int> columns;
    };
    const ChoiceCase choices[] = {
        {{}, {0, 1, 2, 3}},                            // nothing chosen: every column
        {{"전화", "", "번호"}, {2, 0}},                // A and C chosen: two columns, gap closed
        {{"이름", " 이름 ", "없는것", "_"}, {1, 1}},  // same column twice; unknown skipped
    };
    for (const ChoiceCase& c : choices) EXPECT_EQ(chosenColumns(choice(c.lists), titles), c.columns);

    EXPECT_EQ(listCaption(0), "A");
    EXPECT_EQ(listCaption(25), "Z");
    EXPECT_EQ(listCaption(26), "AA");
    EXPECT_EQ(listCaption(39), "AN");
}

TEST(ExportRules, ChoiceIsKeptUnderTheKeyCutAtItsDot) {
    qdtest::TempDir dir;
    Choice c;
    c.fill("");
    c[0] = "고객명";
    c[2] = "전화";
    saveChoice(dir.path(), "SLPRT#L1.TXT", c);
    Choice back = readChoice(dir.path(), "SLPRT#L1");
    EXPECT_EQ(back[0], "고객명");
    EXPECT_EQ(back[1], "");
    EXPECT_EQ(back[2], "전화");
    EXPECT_EQ(readChoice(dir.path(), "Other")[0], "_");
    EXPECT_NE(slurp(choiceFile(dir.path())).find("[SLPRT#L1]"), std::string::npos);
}

// A small table of customers for the table exports.
struct Customers {
    qdtest::TempDir dir;
    std::string path = dir.file("TBM.DBF");
    qd::store::Table t;
    explicit Customers(int n) {
        qd::store::Table::create(path, {{"NO", 'C', 5}, {"NAME", 'C', 20}, {"AMT", 'N', 10}});
        t.open(path, qd::store::Access::Exclusive);
        t.createTag({"NAME", "NAME"});
        for (int i = 1; i <= n; ++i) add(t, i);
        t.commit();
    }
    static void add(qd::store::Table& t, int i) {
        t.appendBlank();
        t.replace("NO", std::to_string(i));
        t.replace("NAME", i == 2 ? "=HYPERLINK(\"x\")" : "고객" + std::to_string(100 - i));
        t.replaceInteger("AMT", i * 1000);
        t.commit();
    }
    std::vector<TableColumn> columns() const { return {{"NO", "번호"}, {"NAME", "고객명"}, {"AMT", "금액"}, {"", "끝"}}; }
};

Choice none() {
    Choice c;
    c.fill("_");
    return c;
}

TEST(ExportJob, TableInItsOrderToTheEndThenBackOnItsRecord) {
    Customers c(5);
    c.t.setOrder("NAME");
    c.t.go(3);
    TableSource source(c.t, c.columns());
    ASSERT_EQ(source.titles(), (std::vector<std::string>{"번호", "고객명", "금액"}));
    Choice pick = none();
    pick[0] = "고객명";
    pick[1] = "금액";
    const std::string out = c.dir.file("out.xlsx");
    ExportJob job(source, pick, out);
    EXPECT_EQ(job.total(), 5);
    qd::JobOutcome r = qd::runJob(job);
    EXPECT_EQ(r.end, qd::JobEnd::Finished);
    EXPECT_TRUE(job.fileDone());
    EXPECT_EQ(c.t.recNo(), 3);
    EXPECT_EQ(texts(readXlsx(out)), (Texts{{"고객명", "금액"},
                                           {" =HYPERLINK(\"x\")", "2000"},
                                           {"고객95", "5000"},
                                           {"고객96", "4000"},
                                           {"고객97", "3000"},
                                           {"고객99", "1000"}}));
}

TEST(ExportJob, RecordsAddedAfterTheCountAreTakenAndTheRowLimitHolds) {
    Customers c(3);
    qd::store::Table other;  // another PC adds records while the export runs
    c.t.close();
    c.t.open(c.path);
    other.open(c.path);
    TableSource source(c.t, c.columns());
    {
        ExportJob job(source, none(), c.dir.file("all.xlsx"));
        EXPECT_EQ(job.total(), 3);
        ASSERT_TRUE(job.step());
        Customers::add(other, 4);
        Customers::add(other, 5);
        qd::runJob(job);
        EXPECT_EQ(job.rowsWritten(), 5);
        EXPECT_FALSE(job.rowsLeftOut());
        EXPECT_EQ(readXlsx(c.dir.file("all.xlsx")).rows.size(), 6u);
    }
    ExportJob job(source, none(), c.dir.file("cut.xlsx"), 4);
    qd::runJob(job);
    EXPECT_EQ(job.rowsWritten(), 4);
    EXPECT_TRUE(job.rowsLeftOut());
    EXPECT_EQ(readXlsx(c.dir.file("cut.xlsx")).rows.size(), 5u);
}

TEST(ExportJob, ACancelKeepsTheRowsWrittenOrLeavesTheOldFile) {
    Customers c(10);
    TableSource source(c.t, c.columns());
    const std::string out = c.dir.file("out.xlsx");
    spit(out, "old");
    auto stopAt = [](ExportJob& job, int n) { return [&job, n] { return job.done() >= n; }; };
    {
        ExportJob job(source, none(), out);
        EXPECT_EQ(qd::runJob(job, stopAt(job, 4)).end, qd::JobEnd::Cancelled);
        job.abandon();
    }
    EXPECT_EQ(slurp(out), "old");
    ExportJob job(source, none(), out);
    EXPECT_EQ(qd::runJob(job, stopAt(job, 4)).end, qd::JobEnd::Cancelled);
    job.keepPartial();
    EXPECT_EQ(qd::runJob(job).end, qd::JobEnd::Finished);
    SheetData back = readXlsx(out);
    ASSERT_EQ(back.rows.size(), 5u);
    EXPECT_EQ(back.text(4, 0), "4");
}

TEST(ExportJob, ReportRowsQuoteTimesAndGridRowsDoNot) {
    qdtest::TempDir dir;
    const std::vector<std::vector<std::string>> rows = {{" 시간 ", "이름"}, {"09:30", "=A1"}, {"10:05", "김"}};
    for (SourceKind kind : {SourceKind::Sdf, SourceKind::Adv}) {
        RowsSource source(kind, rows);
        const std::string out = dir.file(kind == SourceKind::Sdf ? "sdf.xlsx" : "adv.xlsx");
        ExportJob job(source, none(), out);
        qd::runJob(job);
        const std::string q = kind == SourceKind::Sdf ? "\"" : "";
        EXPECT_EQ(texts(readXlsx(out)),
                  (Texts{{"시간", "이름"}, {q + "09:30" + q, " =A1"}, {q + "10:05" + q, "김"}}));
    }
}

}  // namespace
