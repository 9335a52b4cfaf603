// The board's rules without a display: inks and field texts of the driver
// lists, the dispatch window's form and its settings.
#include "drivers/board.h"
#include "drivers/board_dispatch.h"

#include "orders/dispatch.h"
#include "store/folders.h"
#include "store/ini.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qd;

DriverRecord driver(const std::string& status, const std::string& kept = "") {
    DriverRecord d;
    d.TBD01 = "김기사";
    d.TBD12 = status;
    d.TBD22 = kept;
    return d;
}

TEST(BoardInk, StatusAndOriginColumnsFollowTheDriversState) {
    struct Case {
        std::string status, kept;
        Ink status_ink, origin_ink;
    };
    const Case cases[] = {
        {"결근", "", Ink::Green, Ink::Default},  {"지각", "", Ink::Blue, Ink::Default},
        {"출근", "", Ink::Red, Ink::Default},    {" ←", "", Ink::Red, Ink::Default},
        {" → ", "", Ink::Default, Ink::Default}, {"왕복", "", Ink::Default, Ink::Red},
        {" → ", "왕복", Ink::Default, Ink::Red}, {"대기", "왕복", Ink::Default, Ink::Black},
        {"", "", Ink::Default, Ink::Default},
    };
    for (const Case& c : cases) {
        const DriverRecord d = driver(c.status, c.kept);
        EXPECT_EQ(statusInk(d), c.status_ink) << "[" << c.status << "]";
        EXPECT_EQ(originInk(d), c.origin_ink) << "[" << c.status << "/" << c.kept << "]";
    }
}

TEST(BoardFields, TimeCutToFiveCountsAndFaresWithTheirPictures) {
    DriverRecord d;
    d.TBD09 = "10:31:45";
    d.TBD13 = 12;
    d.TBD14 = 1234567;
    EXPECT_EQ(driverFieldText(d, "TBD09"), "10:31");
    EXPECT_EQ(driverFieldText(d, "TBD13"), "12");
    EXPECT_EQ(driverFieldText(d, "TBD14"), "1,234,567");
    d.TBD14 = 0;
    EXPECT_EQ(driverFieldText(d, "TBD14"), "0");
    EXPECT_EQ(driverFieldText(d, "NOPE"), "");
    d.TBD02 = "02  -4226-5943";
    d.TBD03 = "010-1234-5678 ";
    EXPECT_EQ(driverFieldText(d, "TBD02"), "02-4226-5943");
    EXPECT_EQ(driverFieldText(d, "TBD03"), "010-1234-5678");
    EXPECT_EQ(statusKey("3"), StatusChange::Key3);
    EXPECT_EQ(statusKey("5"), std::nullopt);
}

OrderRecord order(long long fare, long long allowance = 0, const std::string& mark = "") {
    OrderRecord o;
    o.TSD00 = "240105-0001";
    o.TSD02 = "한빛상사";
    o.TSD05 = "이기사 ";
    o.TSD08 = allowance;
    o.TSD10 = fare;
    o.TSD11 = "사무실";
    o.TSD21 = "서울역";
    o.TSD46 = "메모 ";
    o.TSD47 = mark;
    return o;
}

TEST(BoardDispatchForm, AllowanceDefaultsPercentageFirstThenTheLastOne) {
    DriverRecord d;
    d.TBD01 = "김기사";
    d.TBD03 = "010-1111-2222";
    struct Case {
        BoardDispatchSettings s;
        long long fare, stored, last, expected;
    };
    const Case cases[] = {
        {{false, false, true, 10}, 12345, 0, 700, 1234},  // percentage
        {{false, true, true, 10}, 12345, 0, 700, 1234},   // percentage wins
        {{false, true, true, 10}, 9, 0, 700, 700},        // percentage gives 0: the last one
        {{false, true, false, 0}, 12345, 0, 700, 700},
        {{false, true, true, 10}, 12345, 2000, 700, 2000},  // a stored allowance stays
        {{false, false, false, 0}, 12345, 0, 700, 0},
    };
    for (const Case& c : cases) {
        const BoardDispatchForm f = loadBoardDispatch(order(c.fare, c.stored), 3, d, c.s, c.last);
        EXPECT_EQ(f.allowance, c.expected) << c.fare << " " << c.stored;
    }
}

TEST(BoardDispatchForm, RequestCarriesTheBoxesAndTheDriverAsSeen) {
    DriverRecord d;
    d.TBD01 = "김기사";
    d.TBD03 = "010-1111-2222";
    BoardDispatchForm f = loadBoardDispatch(order(12000, 0, "3"), 7, d, {true, false, false, 0}, 0);
    EXPECT_TRUE(f.allowanceLocked);
    EXPECT_EQ(f.sendMode, "3");
    EXPECT_EQ(f.memo, "메모");
    EXPECT_EQ(f.seenDriver, "이기사");
    EXPECT_EQ(loadBoardDispatch(order(1, 0, "D"), 7, d, {}, 0).sendMode, "1");
    f.allowance = 2500;
    f.payDate = "2024.01.31";
    const DispatchRequest q = boardDispatchRequest(f);
    EXPECT_EQ(q.order.number, "240105-0001");
    EXPECT_EQ(q.order.recNo, 7);
    EXPECT_EQ(q.seenDriver, "이기사");
    EXPECT_EQ(q.mode, DispatchMode::Board);
    EXPECT_EQ(q.driver, "김기사");
    EXPECT_EQ(q.mobile, "010-1111-2222");
    EXPECT_EQ(q.allowance, 2500);
    EXPECT_EQ(q.payDate, "2024.01.31");
    EXPECT_EQ(q.memo, "메모");
    EXPECT_EQ(q.sendMode, "3");
}

TEST(BoardDispatchSettings, WrittenSettingsAndTheLastAllowanceReadBack) {
    qdtest::TempDir dir;
    const std::string prog = dir.path() + "/";
    writeBoardDispatchSettings(prog, {true, true, false, 0}, "15");
    const BoardDispatchSettings s = readBoardDispatchSettings(prog);
    EXPECT_TRUE(s.noAllowance);
    EXPECT_TRUE(s.lastAllowance);
    EXPECT_FALSE(s.percentOfFare);
    EXPECT_EQ(s.percent, 15);
    EXPECT_EQ(ini::readValue(programLog(prog) + "TSTYPE.INI", "TSDayBDMan", "TSD10"), "N");

    EXPECT_EQ(readLastAllowance(programLog(prog)), 0);
    writeLastAllowance(programLog(prog), "3,500");
    EXPECT_EQ(readLastAllowance(programLog(prog)), 3500);
}

}  // namespace
