// The board's rules without a display: inks and field texts of the driver
// lists, the dispatch window's form and its settings.
#include "drivers/board.h"
#include "orders/board_dispatch.h"

#include "orders/dayfile.h"
#include "orders/dispatch.h"
#include "orders/progress.h"
#include "store/openers.h"
#include "support/office.h"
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

// Before the dispatch window opens the board reads the order and the driver
// again: an order gone, cancelled or given to another driver meanwhile, or a
// driver no longer there, stops with its message; otherwise the form.
TEST(BoardDispatchStart, OrderAndDriverReadAgainBeforeTheWindowOpens) {
    qdtest::Office office;
    store::Table day, tbd;
    openDay(day, office.data(), false, Date{2024, 1, 5});
    openTable(tbd, TableId::Drivers, office.data(), false);
    const auto addOrder = [&](const std::string& number, const std::string& driver,
                              const std::string& mark) {
        day.appendBlank();
        day.replace("TSD00", number);
        day.replace("TSD05", driver);
        day.replace("TSD47", mark);
        day.replaceInteger("TSD10", 12000);
        day.replace("TSD11", "사무실");
        day.unlock(day.recNo());
        day.commit();
    };
    addOrder("20240105001", "", "");
    addOrder("20240105002", "", "D");
    addOrder("20240105003", "박기사", "");
    tbd.appendBlank();
    tbd.replace("TBD01", "김기사");
    tbd.replace("TBD03", "010-1111-2222");
    tbd.unlock(tbd.recNo());
    tbd.commit();

    struct Case {
        std::string number, dailyDriver, chosen;
        std::string message;  // "" when the form comes
        bool refreshDaily;
    };
    const Case cases[] = {
        {"20240105001", "", "김기사", "", false},
        {"20240105001", " ", " 김기사 ", "", false},  // blanks around names do not count
        {"20240105009", "", "김기사", outcomeMessage(Outcome::Missing), false},
        {"", "", "김기사", outcomeMessage(Outcome::Missing), false},
        {"20240105002", "", "김기사", outcomeMessage(Outcome::Cancelled), false},
        {"20240105003", "", "김기사", outcomeMessage(Outcome::DriverChanged, "박기사"), true},
        {"20240105001", "", "김기", "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.", false},
        {"20240105001", "", "", "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.", false},
    };
    for (const Case& c : cases) {
        const BoardDispatchStart got =
            startBoardDispatch(day, tbd, c.number, c.dailyDriver, c.chosen, {}, 0);
        EXPECT_EQ(got.message, c.message) << c.number << "/" << c.chosen;
        EXPECT_EQ(got.refreshDaily, c.refreshDaily) << c.number;
        ASSERT_EQ(got.form.has_value(), c.message.empty()) << c.number;
        if (!got.form) continue;
        EXPECT_EQ(got.form->order.number, "20240105001");
        EXPECT_EQ(got.form->order.recNo, 1);
        EXPECT_EQ(got.form->driver, "김기사");
        EXPECT_EQ(got.form->mobile, "010-1111-2222");
        EXPECT_EQ(got.form->fare, 12000);
    }
}

TEST(BoardOrderCells, PhonesAmountsAndTexts) {
    qdtest::Office office;
    store::Table day;
    openDay(day, office.data(), false, Date{2024, 1, 5});
    day.appendBlank();
    day.replace("TSD00", "20240105001");
    day.replace("TSD13", "02  -123-4567");
    day.replaceInteger("TSD08", 3000);
    day.replaceInteger("TSD10", 1234567);
    day.replaceInteger("TSD30", 12);
    day.replace("TSD11", "  사무실");
    day.unlock(day.recNo());
    day.commit();
    day.goTop();
    const std::pair<std::string, std::string> cases[] = {
        {"TSD13", "02-123-4567"}, {"TSD08", "3,000"}, {"TSD10", "1,234,567"},
        {"TSD30", "12"},          {"TSD11", "사무실"}, {"TSD05", ""},
    };
    for (const auto& [field, want] : cases) EXPECT_EQ(boardOrderCell(day, field), want) << field;
}

}  // namespace
