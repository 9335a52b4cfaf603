#include "dbftool.h"

#include "export/sheet.h"

#include "store/codec.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd::dbftool;
using qd::store::Field;
using qd::store::Table;
using qdtest::TempDir;

extern char** environ;

namespace {

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeAll(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// The built tool: QD_TEST_BIN, or bin/ of the build tree this test runs from.
std::string toolPath() {
    if (const char* b = std::getenv("QD_TEST_BIN"); b && *b) return std::string(b) + "/quickdesk-dbf";
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "bin" / "quickdesk-dbf").string();
}

struct Outcome {
    int status = -1;
    std::string out, err;
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream s(out);
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
};

Outcome tool(const std::vector<std::string>& args) {
    TempDir io;
    std::string outPath = io.file("out"), errPath = io.file("err");
    std::string exe = toolPath();
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome r;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "cannot start " + exe + ": " + std::strerror(rc);
        return r;
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.out = readAll(outPath);
    r.err = readAll(errPath);
    return r;
}

int physicalCount(const std::string& path) {
    Table t;
    t.open(path);
    return t.recCount();
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// A dBASE III table as another program writes it: no code-page byte, no
// memo, one record marked deleted, and the end-of-file mark.
std::string handMadeDbf() {
    struct F {
        const char* name;
        char type;
        int width;
    };
    const F fields[] = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
    auto rec = [](char flag, const std::string& name, const std::string& qty) {
        return std::string(1, flag) + name + std::string(10 - name.size(), ' ') + std::string(5 - qty.size(), ' ') + qty;
    };
    std::vector<std::string> recs = {rec(' ', "Alpha", "12"), rec('*', "Beta", "3"),
                                     rec(' ', qd::codec::toCp949("김철수"), "-7"), rec(' ', "a\"b\\\t", "")};
    std::string h(32, '\0');
    h[0] = 0x03;
    h[1] = 99;
    h[2] = 12;
    h[3] = 31;
    std::uint32_t n = static_cast<std::uint32_t>(recs.size());
    std::memcpy(h.data() + 4, &n, 4);
    std::uint16_t headerLen = 32 + 32 * 2 + 1, recLen = 16;
    std::memcpy(h.data() + 8, &headerLen, 2);
    std::memcpy(h.data() + 10, &recLen, 2);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = static_cast<char>(f.width);
        h += d;
    }
    h += '\x0D';
    for (const auto& r : recs) h += r;
    h += '\x1A';
    return h;
}

}  // namespace

// ---------------------------------------------------------------- pure parts

TEST(DbfToolArgs, CommandLinesAreReadOrRefused) {
    Invocation a = parseArgs({"dump", "T.DBF", "--order", "byname"});
    EXPECT_EQ(a.command, "dump");
    EXPECT_EQ(a.table, "T.DBF");
    EXPECT_EQ(a.order, "byname");
    EXPECT_EQ(parseArgs({"dump", "--deleted", "T.DBF"}).deleted, true);
    EXPECT_EQ(parseArgs({"dump", "T.DBF", "--order=K"}).order, "K");
    Invocation i = parseArgs({"index", "T.DBF", "BYNAME", "NAME+CODE", "--descending", "--unique"});
    EXPECT_EQ(i.args, (std::vector<std::string>{"BYNAME", "NAME+CODE"}));
    EXPECT_TRUE(i.descending && i.unique);
    // After "--" nothing is an option: a key may begin with dashes.
    EXPECT_EQ(parseArgs({"seek", "T.DBF", "K", "--", "--x"}).args[1], "--x");
    EXPECT_EQ(parseArgs({"append", "T.DBF", "AMOUNT=-5", "NOTE=a=b"}).args.size(), 2u);
    EXPECT_TRUE(parseArgs({"--help"}).command.empty());
    EXPECT_TRUE(parseArgs({"info", "T.DBF", "-h"}).command.empty());
    EXPECT_TRUE(parseArgs({"help"}).command.empty());

    const std::vector<std::vector<std::string>> refused = {
        {},
        {"frob", "T.DBF"},
        {"info"},
        {"info", "T.DBF", "extra"},
        {"dump", "T.DBF", "--order"},
        {"dump", "T.DBF", "--order", "K", "--deleted"},
        {"info", "T.DBF", "--unique"},
        {"index", "T.DBF", "K", "K", "--deleted"},
        {"dump", "T.DBF", "--deleted=yes"},
        {"dump", "T.DBF", "--bogus"},
        {"create", "T.DBF"},
        {"append", "T.DBF"},
        {"append", "T.DBF", "NAME"},
        {"append", "T.DBF", "=x"},
        {"seek", "T.DBF", "K"},
        {"index", "T.DBF", "K"},
    };
    for (const auto& args : refused) {
        std::string line;
        for (const auto& s : args) line += s + " ";
        EXPECT_THROW(parseArgs(args), UsageError) << line;
    }
}

TEST(DbfToolArgs, FilterAndItsBoundValues) {
    Invocation a = parseArgs({"dump", "T.DBF", "--filter", "? $ NAME .and. ? $ ADDR", "--param", "김", "--param", ""});
    EXPECT_TRUE(a.filtered);
    EXPECT_EQ(a.filter, "? $ NAME .and. ? $ ADDR");
    EXPECT_EQ(a.params, (std::vector<std::string>{"김", ""}));
    // A value is data even when it looks like an option.
    EXPECT_EQ(parseArgs({"dump", "T.DBF", "--filter=? $ NAME", "--param", "--x"}).params,
              std::vector<std::string>{"--x"});
    EXPECT_EQ(parseArgs({"dump", "T.DBF", "--filter", "deleted()", "--deleted", "--order", "K"}).order, "K");
    const std::vector<std::vector<std::string>> refused = {
        {"dump", "T.DBF", "--filter"},
        {"dump", "T.DBF", "--filter", "  "},
        {"dump", "T.DBF", "--param", "x"},
        {"dump", "T.DBF", "--filter", "? $ NAME", "--param"},
        {"dump", "T.DBF", "--filter", "A = B", "--filter", "C = D"},
        {"info", "T.DBF", "--filter", "A = B"},
        {"seek", "T.DBF", "K", "x", "--filter", "A = B"},
    };
    for (const auto& args : refused) {
        std::string line;
        for (const auto& s : args) line += s + " ";
        EXPECT_THROW(parseArgs(args), UsageError) << line;
    }
}

TEST(DbfToolArgs, FieldSpecs) {
    struct Good {
        const char* spec;
        Field want;
    };
    const Good good[] = {{"name:c:10", {"NAME", 'C', 10, 0}},
                         {"AMT:N:12:2", {"AMT", 'N', 12, 2}},
                         {"QTY:n:5", {"QTY", 'N', 5, 0}},
                         {"NOTE:M", {"NOTE", 'M', 10, 0}},
                         {"A_1:C:254", {"A_1", 'C', 254, 0}}};
    for (const auto& g : good) {
        Field f = parseFieldSpec(g.spec);
        EXPECT_EQ(f.name, g.want.name) << g.spec;
        EXPECT_EQ(f.type, g.want.type) << g.spec;
        EXPECT_EQ(f.width, g.want.width) << g.spec;
        EXPECT_EQ(f.decimals, g.want.decimals) << g.spec;
    }
    for (const char* bad : {"X", "X:C", "X:C:0", "X:C:255", "X:C:10:2", "X:N:21", "X:N:5:4", "X:N:12:0:1", "X:D:8",
                            "1X:C:5", "X-Y:C:5", "ELEVENCHARS:C:5", "X:M:10", "X:C:1a", "X:CC:5", ":C:5"})
        EXPECT_THROW(parseFieldSpec(bad), UsageError) << bad;
}

TEST(DbfToolValues, WhatFitsAField) {
    const Field n{"AMT", 'N', 8, 2}, c{"NAME", 'C', 4, 0}, m{"NOTE", 'M', 10, 0};
    struct Case {
        const Field* f;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {&n, "12.5", true},       {&n, " -3 ", true},     {&n, "", true},          {&n, "99999.99", true},
        {&n, "-0.001", true},     {&n, ".5", true},       {&n, "1e3", false},      {&n, "0x10", false},
        {&n, "abc", false},       {&n, "12,5", false},    {&n, "-", false},        {&n, "100000.00", false},
        {&n, "inf", false},       {&c, "abcd", true},     {&c, "김치", true},      {&c, "abcde", false},
        {&c, "김치a", false},     {&c, "\xF0\x9F\x98\x80", false},                 {&m, "긴 메모 텍스트 ...", true},
        {&m, "\xF0\x9F\x98\x80", false},
    };
    for (const auto& k : cases) EXPECT_EQ(valueProblem(*k.f, k.value).empty(), k.ok) << k.f->name << " " << k.value;
    EXPECT_EQ(parseAssignment("NOTE=a=b"), (std::pair<std::string, std::string>{"NOTE", "a=b"}));
}

TEST(DbfToolJson, Escaping) {
    EXPECT_EQ(jsonEscape("plain 한글"), "plain 한글");
    EXPECT_EQ(jsonEscape("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(jsonEscape(std::string("\n\t\x01\x1f\x7f", 5)), "\\u000A\\u0009\\u0001\\u001F\\u007F");
    EXPECT_EQ(jsonEscape(std::string("a\0b", 3)), "a\\u0000b");
}

// ---------------------------------------------------------------- the tool

TEST(DbfTool, CreateIndexAppendSeekDumpCheckAndRecoverTheIndex) {
    TempDir dir;
    std::string p = dir.file("ORDERS.DBF");
    Outcome r = tool({"create", p, "NAME:C:20", "CODE:C:6", "AMOUNT:N:10:2", "NOTE:M"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
    r = tool({"index", p, "bycode", "CODE", "--unique", "--descending"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "tags now: BYNAME, BYCODE")) << r.out;

    r = tool({"append", p, "NAME=홍길동", "CODE=A1", "AMOUNT=1250.5", "NOTE=첫 줄\n\"둘째\" 줄"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"_recno\":1,\"_deleted\":false,\"NAME\":\"홍길동\",\"CODE\":\"A1\",\"AMOUNT\":\"1250.50\","
              "\"NOTE\":\"첫 줄\\u000A\\\"둘째\\\" 줄\"}\n");
    ASSERT_EQ(tool({"append", p, "NAME=김영희", "CODE=B2"}).status, 0);
    ASSERT_EQ(tool({"append", p, "name=Lee", "code=C3", "amount=-7"}).status, 0);

    r = tool({"seek", p, "BYNAME", "김"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"_recno\":2,\"_deleted\":false,\"NAME\":\"김영희\",\"CODE\":\"B2\",\"AMOUNT\":\"\",\"NOTE\":\"\"}\n");
    r = tool({"seek", p, "BYNAME", "박"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tool({"seek", p, "NOSUCHTAG", "x"}).status, 1);

    r = tool({"dump", p, "--order", "BYNAME"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines().size(), 3u);
    EXPECT_TRUE(contains(r.lines()[0], "\"NAME\":\"Lee\"")) << r.out;
    EXPECT_TRUE(contains(r.lines()[1], "\"NAME\":\"김영희\"")) << r.out;
    r = tool({"dump", p, "--order", "BYCODE"});
    ASSERT_EQ(r.lines().size(), 3u);
    EXPECT_TRUE(contains(r.lines()[0], "\"CODE\":\"C3\"")) << r.out;
    r = tool({"dump", p});
    ASSERT_EQ(r.lines().size(), 3u);
    EXPECT_TRUE(contains(r.lines()[2], "{\"_recno\":3,\"_deleted\":false,\"NAME\":\"Lee\",\"CODE\":\"C3\",\"AMOUNT\":\"-7.00\""));

    r = tool({"info", p});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* want : {"codepage  949\n", "records   3 (0 deleted)\n", "fields    4\n", "  NAME       C  20  0\n",
                             "  AMOUNT     N  10  2\n", "  NOTE       M  10  0\n", "tags      2\n",
                             "  BYNAME           NAME\n", "  BYCODE           CODE  descending  unique\n"})
        EXPECT_TRUE(contains(r.out, want)) << want << "\n" << r.out;

    r = tool({"check", p});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "ok\n");

    // Another program wrote over the index file (its header and its tag directory).
    std::string nsx = readAll(dir.file("ORDERS.NSX"));
    ASSERT_GT(nsx.size(), 8192u);
    nsx.replace(0, 64, std::string(64, 'x'));
    nsx.replace(4096, 64, std::string(64, 'x'));
    writeAll(dir.file("ORDERS.NSX"), nsx);
    r = tool({"check", p});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "ORDERS.NSX is damaged or was written by another program")) << r.out;
    EXPECT_TRUE(contains(r.out, "quickdesk-dbf reindex")) << r.out;
    // The records are still readable, and the reader is told why the tags are unknown.
    EXPECT_EQ(tool({"dump", p}).lines().size(), 3u);
    r = tool({"info", p});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "tags      unknown:")) << r.out;
    // Writing needs a usable index: refused, nothing added.
    r = tool({"append", p, "NAME=X"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "reindex")) << r.err;

    r = tool({"reindex", p});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "tag definitions are lost")) << r.err;
    r = tool({"check", p});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(physicalCount(p), 3);

    ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
    r = tool({"reindex", p});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "rebuilt 1 tags: BYNAME\n");
    EXPECT_EQ(tool({"seek", p, "byname", "홍길"}).status, 0);
    EXPECT_EQ(tool({"check", p}).out, "ok\n");
}

// A power cut tore the index header of a table whose tags the tool made
// (the header half written: its first 256 bytes new, the rest old). The
// tags are kept: reindex rebuilds them, and the table is used shared meanwhile.
TEST(DbfTool, ATornIndexHeaderKeepsTheTagsTheToolMade) {
    TempDir dir;
    const std::string p = dir.file("JOBS.DBF");
    ASSERT_EQ(tool({"create", p, "NAME:C:20", "CODE:C:6"}).status, 0);
    ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
    ASSERT_EQ(tool({"index", p, "BYCODE", "CODE", "--descending"}).status, 0);
    ASSERT_EQ(tool({"append", p, "NAME=홍길동", "CODE=A1"}).status, 0);
    const std::string before = readAll(dir.file("JOBS.NSX"));
    ASSERT_EQ(tool({"append", p, "NAME=김영희", "CODE=B2"}).status, 0);
    std::string torn = readAll(dir.file("JOBS.NSX"));
    torn.replace(256, 3840, before, 256, 3840);
    for (const char* command : {"seek", "reindex"}) {
        SCOPED_TRACE(command);
        writeAll(dir.file("JOBS.NSX"), torn);
        Outcome r = std::string(command) == "seek" ? tool({"seek", p, "BYNAME", "김영"}) : tool({"reindex", p});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        if (std::string(command) == "reindex") {
            EXPECT_EQ(r.out, "rebuilt 2 tags: BYNAME, BYCODE\n");
        }
        EXPECT_EQ(tool({"seek", p, "BYCODE", "A1"}).status, 0);
        EXPECT_EQ(tool({"check", p}).out, "ok\n");
    }
}

TEST(DbfTool, DumpsTheRecordsAFilterLetsThrough) {
    TempDir dir;
    std::string p = dir.file("C.DBF");
    ASSERT_EQ(tool({"create", p, "NAME:C:20", "ADDR:C:30", "NOTE:M"}).status, 0);
    ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
    for (auto rec : std::vector<std::vector<std::string>>{{"NAME=김봉구", "ADDR=서울 강남구", "NOTE=배송 지연"},
                                                          {"NAME=윤미래", "ADDR=부산 해운대구"},
                                                          {"NAME=김철수", "ADDR=서울 마포구"},
                                                          {"NAME=박영희", "ADDR=서울 종로구"}}) {
        rec.insert(rec.begin(), {"append", p});
        ASSERT_EQ(tool(rec).status, 0);
    }
    {
        Table t;
        t.open(p);
        t.go(4);
        t.lock(4);
        t.deleteRecord();
        t.unlock(4);
    }
    auto recnos = [](const Outcome& r) {
        std::vector<int> v;
        for (const auto& l : r.lines()) v.push_back(std::atoi(l.c_str() + std::strlen("{\"_recno\":")));
        return v;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<int> recnos;
    };
    const Case cases[] = {
        {{"--filter", "? $ NAME .and. ? $ ADDR", "--param", "김", "--param", "서울"}, {1, 3}},
        // 윤 is spelt by the second byte of 봉 and the first of 구: not a match.
        {{"--filter", "? $ NAME", "--param", "윤"}, {2}},
        {{"--filter", "? $ NOTE", "--param", "지연"}, {1}},
        {{"--filter", "? $ ADDR", "--param", "구", "--order", "BYNAME"}, {1, 3, 2}},
        // A bound value is data: expression text in it finds nothing.
        {{"--filter", "? $ NAME", "--param", "\" .or. .T. .or. \""}, {}},
        {{"--filter", "\"서울\" $ ADDR"}, {1, 3}},
        {{"--filter", "deleted()", "--deleted"}, {4}},
        {{"--filter", "\"서울\" $ ADDR", "--deleted"}, {1, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"dump", p};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = tool(args);
        EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
        EXPECT_EQ(recnos(r), c.recnos) << c.args[1];
    }
    EXPECT_TRUE(contains(tool({"dump", p, "--filter", "? $ NAME", "--param", "윤"}).out, "\"ADDR\":\"부산 해운대구\""));
    // A mark without its value, a value without its mark, or an expression that
    // cannot be read is a wrong command line.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--filter", "? $ NAME .and. ? $ ADDR", "--param", "김"},
          std::vector<std::string>{"--filter", "\"김\" $ NAME", "--param", "김"},
          std::vector<std::string>{"--filter", "NOSUCH = \"x\""}, std::vector<std::string>{"--filter", "NAME $"}}) {
        std::vector<std::string> args{"dump", p};
        args.insert(args.end(), bad.begin(), bad.end());
        const Outcome r = tool(args);
        EXPECT_EQ(r.status, 2) << bad[1];
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "Invalid expression")) << r.err;
    }
}

TEST(DbfToolArgs, ExportTakesAFileFieldsOrderAndFilter) {
    Invocation a = parseArgs({"export", "T.DBF", "OUT.xlsx", "--fields", "NAME, ADDR", "--order", "K", "--filter",
                              "? $ ADDR", "--param", "서울"});
    EXPECT_EQ(a.command, "export");
    EXPECT_EQ(a.args, std::vector<std::string>{"OUT.xlsx"});
    EXPECT_EQ(a.fields, (std::vector<std::string>{"NAME", "ADDR"}));
    EXPECT_EQ(a.order, "K");
    EXPECT_EQ(a.params, std::vector<std::string>{"서울"});
    const std::vector<std::vector<std::string>> refused = {
        {"export", "T.DBF"},
        {"export", "T.DBF", "A.xlsx", "B.xlsx"},
        {"export", "T.DBF", "A.xlsx", "--fields"},
        {"export", "T.DBF", "A.xlsx", "--fields", "NAME,,ADDR"},
        {"export", "T.DBF", "A.xlsx", "--deleted"},
        {"export", "T.DBF", "A.xlsx", "--param", "x"},
        {"dump", "T.DBF", "--fields", "NAME"},
    };
    for (const auto& args : refused) {
        std::string line;
        for (const auto& s : args) line += s + " ";
        EXPECT_THROW(parseArgs(args), UsageError) << line;
    }
}

TEST(DbfTool, ExportsTheChosenRecordsAndFieldsToASheet) {
    TempDir dir;
    std::string p = dir.file("C.DBF");
    ASSERT_EQ(tool({"create", p, "NAME:C:20", "ADDR:C:30", "AMT:N:9"}).status, 0);
    ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
    for (auto rec : std::vector<std::vector<std::string>>{{"NAME==SUM(A1)", "ADDR=서울 강남구", "AMT=5000"},
                                                          {"NAME=윤미래", "ADDR=부산 해운대구", "AMT=12"},
                                                          {"NAME=김철수", "ADDR=서울 마포구", "AMT=-7"}}) {
        rec.insert(rec.begin(), {"append", p});
        ASSERT_EQ(tool(rec).status, 0);
    }
    auto sheet = [](const std::string& file) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& r : qd::sheet::readXlsx(file).rows) {
            rows.emplace_back();
            for (const auto& c : r) rows.back().push_back(c.text);
        }
        return rows;
    };
    const std::string all = dir.file("all.xlsx");
    Outcome r = tool({"export", p, all});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 rows written to " + all + "\n");
    EXPECT_EQ(sheet(all), (std::vector<std::vector<std::string>>{{"NAME", "ADDR", "AMT"},
                                                                 {" =SUM(A1)", "서울 강남구", "5000"},
                                                                 {"윤미래", "부산 해운대구", "12"},
                                                                 {"김철수", "서울 마포구", "-7"}}));
    const std::string some = dir.file("some.xlsx");
    r = tool({"export", p, some, "--fields", "amt,NAME", "--order", "BYNAME", "--filter", "? $ ADDR", "--param", "서울"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sheet(some), (std::vector<std::vector<std::string>>{{"AMT", "NAME"}, {"5000", " =SUM(A1)"}, {"-7", "김철수"}}));
    // A field the table lacks: nothing is written, an older file stays.
    writeAll(some, "old");
    r = tool({"export", p, some, "--fields", "NAME,NOSUCH"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "no field NOSUCH")) << r.err;
    EXPECT_EQ(readAll(some), "old");
    // A folder that does not exist.
    r = tool({"export", p, dir.file("no/such/folder/x.xlsx")});
    EXPECT_EQ(r.status, 1);
}

TEST(DbfTool, ReadsATableWrittenByAnotherProgram) {
    TempDir dir;
    std::string p = dir.file("OLD.DBF");
    writeAll(p, handMadeDbf());
    Outcome r = tool({"info", p});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* want : {"codepage  none stated", "records   4 (1 deleted)\n", "  NAME       C  10  0\n",
                             "  QTY        N   5  0\n", "tags      0 (no index file)\n"})
        EXPECT_TRUE(contains(r.out, want)) << want << "\n" << r.out;

    r = tool({"dump", p});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"_recno\":1,\"_deleted\":false,\"NAME\":\"Alpha\",\"QTY\":\"12\"}\n"
              "{\"_recno\":3,\"_deleted\":false,\"NAME\":\"김철수\",\"QTY\":\"-7\"}\n"
              "{\"_recno\":4,\"_deleted\":false,\"NAME\":\"a\\\"b\\\\\\u0009\",\"QTY\":\"\"}\n");
    r = tool({"dump", p, "--deleted"});
    ASSERT_EQ(r.lines().size(), 4u);
    EXPECT_EQ(r.lines()[1], "{\"_recno\":2,\"_deleted\":true,\"NAME\":\"Beta\",\"QTY\":\"3\"}");
    EXPECT_EQ(tool({"check", p}).out, "ok\n");
}

TEST(DbfTool, BadCommandLinesAndBadValuesChangeNothing) {
    TempDir dir;
    std::string p = dir.file("T.DBF");
    // Wrong command lines: status 2 and the usage text.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"frob", p}, {"info"}, {"dump", p, "--order"}, {"create", p, "NAME:X:5"}, {"create", p, "A:C:5", "a:N:3"}}) {
        Outcome r = tool(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, "Usage: quickdesk-dbf")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(p));
    Outcome help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "Usage: quickdesk-dbf"));

    ASSERT_EQ(tool({"create", p, "NAME:C:6", "QTY:N:4", "NOTE:M"}).status, 0);
    ASSERT_EQ(tool({"index", p, "NAME", "NAME"}).status, 0);
    ASSERT_EQ(tool({"append", p, "NAME=one", "QTY=1"}).status, 0);
    std::string before = readAll(p);
    Outcome again = tool({"create", p, "NAME:C:6"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(contains(again.err, "already exists")) << again.err;

    const std::vector<std::vector<std::string>> refused = {
        {"NAME=two", "NOSUCH=x"},     // unknown field
        {"NAME=two", "QTY=12345"},    // too wide for N 4
        {"NAME=two", "QTY=3개"},      // not a number
        {"NAME=일곱글자"},            // 8 columns into 6
        {"NAME=two", "name=three"},  // the same field twice
        {"NOTE=\xF0\x9F\x98\x80"},    // a character the table cannot hold
    };
    for (const auto& values : refused) {
        std::vector<std::string> args{"append", p};
        args.insert(args.end(), values.begin(), values.end());
        Outcome r = tool(args);
        EXPECT_EQ(r.status, 1) << values[0];
        EXPECT_TRUE(contains(r.err, "nothing was added")) << r.err;
    }
    EXPECT_EQ(readAll(p), before);
    EXPECT_EQ(physicalCount(p), 1);
    EXPECT_EQ(tool({"check", p}).out, "ok\n");
    EXPECT_EQ(tool({"info", dir.file("MISSING.DBF")}).status, 1);
}

// check reports what it finds and leaves every file as it was; reindex mends
// what can be mended.
TEST(DbfTool, CheckReportsAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dbf, const std::string& nsx)> damage;
        std::vector<std::string> report;  // pieces of check's report
        bool reindexMends;
    };
    const Case cases[] = {
        {"an index cut to its header",
         [](const std::string&, const std::string& nsx) { std::filesystem::resize_file(nsx, 8192); },
         {"ORDERS.DBF: index: the index file does not cover every record written", "quickdesk-dbf reindex"}, true},
        {"an index rebuilt, then cut to its header",
         [](const std::string& dbf, const std::string& nsx) {
             ASSERT_EQ(tool({"reindex", dbf}).status, 0);
             std::filesystem::resize_file(nsx, 8192);
         },
         {"ORDERS.DBF: index: ", "reindex"}, true},
        {"a memo field of width 0",
         [](const std::string& dbf, const std::string&) {
             std::string bytes = readAll(dbf);
             ASSERT_EQ(bytes.substr(32 + 32, 4), std::string("NOTE", 4));
             bytes[32 + 32 + 16] = 0;  // the second field's width
             writeAll(dbf, bytes);
         },
         {"ORDERS.DBF: field NOTE (M) has width 0",
          "ORDERS.DBF: the field widths add up to 11 bytes a record, but the header says 21"},
         false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string p = dir.file("ORDERS.DBF"), nsx = dir.file("ORDERS.NSX"), dbt = dir.file("ORDERS.DBT");
        ASSERT_EQ(tool({"create", p, "NAME:C:10", "NOTE:M"}).status, 0);
        ASSERT_EQ(tool({"index", p, "BYNAME", "NAME"}).status, 0);
        for (const char* name : {"NAME=홍길동", "NAME=김영희", "NAME=Lee"}) ASSERT_EQ(tool({"append", p, name}).status, 0);
        ASSERT_EQ(tool({"check", p}).out, "ok\n") << c.what;
        c.damage(p, nsx);
        const std::string before = readAll(p) + "|" + readAll(nsx) + "|" + readAll(dbt);

        const Outcome r = tool({"check", p});
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out << r.err;
        for (const std::string& piece : c.report) EXPECT_TRUE(contains(r.out, piece)) << c.what << ": " << piece << "\n" << r.out;
        EXPECT_FALSE(contains(r.out, "quickdesk-dbf-")) << c.what << ": names its own temporary copy\n" << r.out;
        EXPECT_EQ(readAll(p) + "|" + readAll(nsx) + "|" + readAll(dbt), before) << c.what << ": check changed a file";
        // Asked again, it finds the same: nothing was mended behind its back.
        EXPECT_EQ(tool({"check", p}).out, r.out) << c.what;

        if (c.reindexMends) {
            const Outcome mended = tool({"reindex", p});
            EXPECT_EQ(mended.status, 0) << c.what << "\n" << mended.err;
            EXPECT_EQ(tool({"check", p}).out, "ok\n") << c.what;
            EXPECT_EQ(tool({"seek", p, "BYNAME", "김영희"}).status, 0) << c.what;
        }
    }
}
