// A long sheet read is stopped through its watch: the read ends within a
// piece of the flag being set, with the stopped message naming the file;
// unstopped, its progress runs up to the whole.
#include "export/sheet.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace qd::sheet;

namespace {

constexpr int kRows = 40000;

std::string rowText(int i) { return "장소" + std::to_string(i) + " 서울시 강남구 역삼동"; }

void makeCsv(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kRows; ++i) out << rowText(i) << ',' << i << ",메모\n";
}

void makeXlsx(const std::string& path) {
    SheetWriter w;
    w.open(path);
    for (int i = 0; i < kRows; ++i) w.addRow({rowText(i), std::to_string(i), "메모"});
    w.finish();
}

// An .xls by the system Python's xlwt (at most 65,536 rows).
void makeXls(const std::string& path) {
    qdtest::TempDir dir;
    std::ofstream(dir.file("make.py")) << "import sys, xlwt\n"
                                          "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                                          "for i in range(" << kRows << "):\n"
                                          "    ws.write(i, 0, 'place %d' % i); ws.write(i, 1, i)\n"
                                          "wb.save(sys.argv[1])\n";
    const std::string cmd = "/usr/bin/python3 " + dir.file("make.py") + " '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

struct Format {
    const char* file;
    std::function<void(const std::string&)> make;
};

const Format kFormats[] = {{"big.csv", makeCsv}, {"big.xlsx", makeXlsx}, {"big.xls", makeXls}};

}  // namespace

TEST(SheetWatch, AStopSetMidReadEndsTheReadAtTheNextPiece) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.file);
        qdtest::TempDir dir;
        const std::string path = dir.file(f.file);
        f.make(path);
        if (::testing::Test::HasFatalFailure()) return;

        // Unstopped: the whole sheet, and progress up to the total.
        std::size_t lastDone = 0, lastTotal = 0;
        ReadWatch whole;
        whole.progress = [&](std::size_t d, std::size_t t) { lastDone = d, lastTotal = t; };
        const SheetData all = readSheet(path, whole);
        ASSERT_EQ(all.rows.size(), static_cast<std::size_t>(kRows));
        EXPECT_GT(lastTotal, 0u);
        EXPECT_EQ(lastDone, lastTotal);

        // Stopped a quarter of the way through the part that holds the rows.
        std::atomic<bool> stop{false};
        std::size_t stoppedAt = 0, total = 0, afterStop = 0;
        ReadWatch watch;
        watch.stop = &stop;
        watch.progress = [&](std::size_t d, std::size_t t) {
            if (stop) ++afterStop;
            if (t == lastTotal && d >= t / 4 && !stop) stop = true, stoppedAt = d, total = t;
        };
        try {
            readSheet(path, watch);
            ADD_FAILURE() << "read to the end although stopped";
        } catch (const SheetStopped& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("중단"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(stop);
        EXPECT_LT(stoppedAt, total);
        EXPECT_EQ(afterStop, 0u) << "a piece was read after the stop";
    }
}

TEST(SheetWatch, AStopSetBeforeTheReadReadsNothing) {
    qdtest::TempDir dir;
    const std::string path = dir.file("big.csv");
    makeCsv(path);
    std::atomic<bool> stop{true};
    int calls = 0;
    ReadWatch watch;
    watch.stop = &stop;
    watch.progress = [&](std::size_t, std::size_t) { ++calls; };
    EXPECT_THROW(readSheet(path, watch), SheetStopped);
    EXPECT_EQ(calls, 0);
}
