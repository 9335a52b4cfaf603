// The driver board's rules on driver records: the day of the counters,
// status keys and buttons with their undo, the recount, the stop list.
#include "drivers/driver_day.h"
#include "orders/driver_runs.h"

#include "orders/daily.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qd;

DriverRecord busyDriver(const std::string& day) {
    DriverRecord d;
    d.TBD01 = "김기사";
    d.TBD05 = day;
    d.TBD06 = "09:10";
    d.TBD07 = "09:20";
    d.TBD08 = day;
    d.TBD09 = "09:40";
    d.TBD10 = "강남역";
    d.TBD11 = "시청";
    d.TBD12 = " ← ";
    d.TBD13 = 7;
    d.TBD14 = 84000;
    d.TBD16 = "마포구";
    d.TBD20 = "역삼동";
    d.TBD21 = "서초동";
    d.TBD22 = " → ";
    d.TBD23 = 6;
    d.TBD29 = "09:00";
    return d;
}

TEST(DriverDay, ADriverOfAnEarlierDayStartsTheDayWithEveryCounterCleared) {
    for (const char* day : {"2024.01.04", "", "2023.12.31"}) {
        SCOPED_TRACE(day);
        DriverRecord d = busyDriver(day);
        ASSERT_TRUE(rollDriverDay(d, "2024.01.05"));
        EXPECT_EQ(d.TBD05, "2024.01.05");
        EXPECT_EQ(d.TBD13, 0);
        EXPECT_EQ(d.TBD14, 0) << "the fare total is a day counter too";
        EXPECT_EQ(d.TBD12, "대기");
        EXPECT_EQ(d.TBD11, " * ");
        for (const std::string* f : {&d.TBD06, &d.TBD07, &d.TBD08, &d.TBD09, &d.TBD10, &d.TBD20,
                                     &d.TBD21, &d.TBD22, &d.TBD29})
            EXPECT_EQ(*f, "");
        EXPECT_EQ(d.TBD23, 0);
        EXPECT_EQ(d.TBD16, "마포구") << "master data stays";
        EXPECT_FALSE(rollDriverDay(d, "2024.01.05")) << "once a day";
    }
    DriverRecord today = busyDriver("2024.01.05");
    EXPECT_FALSE(rollDriverDay(today, "2024.01.05"));
    EXPECT_EQ(today.TBD13, 7);
}

TEST(DriverStatus, KeysChangeTheStatusOnlyAndButtonsKeepTheStateForOneUndo) {
    struct Case {
        StatusChange change;
        std::string status, origin, destination, time;
        bool undoable;
    };
    const Case cases[] = {
        {StatusChange::Key1, "대기", "강남역", "시청", "09:40", false},
        {StatusChange::Key2, "왕복", "강남역", "시청", "09:40", false},
        {StatusChange::Key3, "출근", "", "마포구", "10:30:15", false},
        {StatusChange::Key4, "퇴근", "강남역", "시청", "09:40", false},
        {StatusChange::Waiting, "대기", " ＊ ", " ＊ ", "10:30:15", true},
        {StatusChange::RoundTrip, "왕복", "강남역", "시청", "09:40", true},
        {StatusChange::ClockIn, "출근", "", "마포구", "10:30:15", true},
        {StatusChange::GoingHome, "퇴근", "강남역", "시청", "09:40", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status + (k.undoable ? " button" : " key"));
        const StatusResult r =
            changeStatus(busyDriver("2024.01.05"), k.change, "2024.01.05", "10:30:15", "2024.01.05");
        EXPECT_EQ(r.driver.TBD12, k.status);
        EXPECT_EQ(r.driver.TBD10, k.origin);
        EXPECT_EQ(r.driver.TBD11, k.destination);
        EXPECT_EQ(r.driver.TBD09, k.time);
        EXPECT_EQ(r.driver.TBD13, 7);
        ASSERT_EQ(r.undo.has_value(), k.undoable);
        if (!k.undoable) {
            EXPECT_EQ(r.driver.TBD22, " → ") << "a key keeps nothing";
            continue;
        }
        EXPECT_EQ(r.driver.TBD22, " ← ");
        // The undo gives back exactly what the button changed.
        const auto back = undoDriver(r.driver, *r.undo, "2024.01.05");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->TBD12, " ← ");
        EXPECT_EQ(back->TBD10, "강남역");
        EXPECT_EQ(back->TBD11, "시청");
        EXPECT_EQ(back->TBD09, "09:40");
        // Not once another change came in between, nor on another day.
        DriverRecord keyed = r.driver;
        keyed.TBD12 = "퇴근";
        if (k.status != "퇴근") {
            EXPECT_FALSE(undoDriver(keyed, *r.undo, "2024.01.05"));
        }
        EXPECT_FALSE(undoDriver(r.driver, *r.undo, "2024.01.06"));
    }
}

TEST(DriverStatus, AnyChangeOnANewDayStartsTheDayFirst) {
    const StatusResult r = changeStatus(busyDriver("2024.01.04"), StatusChange::RoundTrip,
                                        "2024.01.05", "07:00:00", "2024.01.05");
    EXPECT_EQ(r.driver.TBD05, "2024.01.05");
    EXPECT_EQ(r.driver.TBD13, 0);
    EXPECT_EQ(r.driver.TBD12, "왕복");
    EXPECT_EQ(r.driver.TBD22, "대기");
}

OrderRecord dayOrder(const std::string& number, const std::string& driver, long long fare,
                     const std::string& delivered, const std::string& mark = "") {
    OrderRecord o;
    o.TSD00 = number;
    o.TSD03 = number.substr(9) + ":00";
    o.TSD05 = driver;
    o.TSD06 = delivered.empty() ? "" : "2024.01.05";
    o.TSD07 = delivered;
    o.TSD10 = fare;
    o.TSD11 = "출발" + number.substr(9);
    o.TSD21 = "도착" + number.substr(9);
    o.TSD47 = mark;
    return o;
}

TEST(Recount, CountsLiveOrdersOnlyAndTheLastOneIsTheRun) {
    const std::vector<OrderRecord> orders = {
        dayOrder("240105-0001", "김기사", 10000, "09:30"),
        dayOrder("240105-0002", "이기사", 20000, ""),
        dayOrder("240105-0003", "김기사", 15000, "", "D"),  // cancelled: never run
        dayOrder("240105-0004", "김기사", 12000, ""),
        dayOrder("240105-0005", "", 9000, ""),
    };
    DriverRecord kim = busyDriver("2024.01.05");
    const DriverRecord r = recountDriver(kim, orders, "2024.01.05");
    EXPECT_EQ(r.TBD13, 2);
    EXPECT_EQ(r.TBD14, 22000);
    EXPECT_EQ(r.TBD10, "출발04");
    EXPECT_EQ(r.TBD11, "도착04");
    EXPECT_EQ(r.TBD12, "") << "not delivered: on the run";
    EXPECT_EQ(r.TBD20, "출발01");
    EXPECT_EQ(r.TBD22, "대기");
    EXPECT_EQ(r.TBD23, 1);
    EXPECT_EQ(r.TBD05, "2024.01.05");

    DriverRecord nobody = busyDriver("2024.01.05");
    nobody.TBD01 = "박기사";
    const DriverRecord n = recountDriver(nobody, orders, "2024.01.05");
    EXPECT_EQ(n.TBD13, 0);
    EXPECT_EQ(n.TBD14, 0);
    EXPECT_EQ(n.TBD10, "");
    EXPECT_EQ(n.TBD12, "");
}

TEST(Stops, NineOpenOrdersAtMostOrderedByPlaceAndTheChosenOneGetsPlaceZero) {
    std::vector<NumberedOrder> orders;
    for (int i = 1; i <= 13; ++i) {
        const std::string n = (i < 10 ? "240105-000" : "240105-00") + std::to_string(i);
        OrderRecord o = dayOrder(n, "김기사", 1000, i == 2 ? "09:00" : "");
        o.TSD21 = "도착" + std::to_string(i);
        orders.push_back({i, o});
    }
    const std::vector<Stop> stops = listStops(orders);
    ASSERT_EQ(stops.size(), 9u);
    EXPECT_EQ(stops.front().destination, "도착1");
    EXPECT_EQ(stops.back().destination, "도착10") << "the delivered one is no stop";
    const auto captions = stopCaptions(stops);
    EXPECT_EQ(captions[2], "3  도착4");

    const auto choice = chooseStop(stops, 3);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->destination, "도착4");
    std::vector<std::string> places(14);
    for (const auto& m : choice->marks) places[static_cast<std::size_t>(m.stop.recNo)] = m.place;
    EXPECT_EQ(places[4], "0");
    EXPECT_EQ(places[1], "1");
    EXPECT_EQ(places[3], "2");
    EXPECT_EQ(places[5], "4");
    EXPECT_EQ(places[10], "9");
    EXPECT_EQ(places[11], "") << "beyond nine stops";
    EXPECT_FALSE(chooseStop(stops, 10));
    EXPECT_FALSE(chooseStop({}, 1)) << "an empty list writes nothing";

    // The places written come back as the order of the next list.
    for (const auto& m : choice->marks)
        orders[static_cast<std::size_t>(m.stop.recNo - 1)].order.TSD48 = m.place;
    const std::vector<Stop> again = listStops(orders);
    EXPECT_EQ(again.front().destination, "도착4");
    EXPECT_EQ(again[1].destination, "도착1");
}

TEST(DailyWindow, CaptionAndListModes) {
    EXPECT_EQ(dayCaption(Date{2024, 1, 5}), "2024.01.05 (금)  ");
    EXPECT_EQ(dayCaption(Date{2024, 3, 3}), "2024.03.03 (일)  ");
    EXPECT_EQ(dayCaption(Date{2000, 2, 29}), "2000.02.29 (화)  ");
    ListMode m = ListMode::All;
    std::string seen;
    for (int i = 0; i < 4; ++i, m = nextListMode(m)) seen += listModeCaption(m);
    EXPECT_EQ(seen, "전체미배차진행완료");
    EXPECT_EQ(m, ListMode::All);
}

TEST(BoardLists, SearchTextIsABoundValueAndAttendanceMarksMapToStatuses) {
    const BoundFilter f = driverSearchFilter("  kim\" .or. .t. ");
    EXPECT_EQ(f.expression, "( ? $ TBD01 )");
    EXPECT_EQ(f.params, std::vector<std::string>{"KIM\" .OR. .T."});
    EXPECT_TRUE(driverSearchFilter("   ").expression.empty());
    EXPECT_EQ(driverOrdersFilter("김기사").params.at(0), "김기사    ");
    EXPECT_EQ(attendanceStatus("결"), std::optional<std::string>("결근"));
    EXPECT_EQ(attendanceStatus("지"), std::optional<std::string>("지각"));
    EXPECT_FALSE(attendanceStatus("x"));
}

}  // namespace

TEST(DriverDay, BothWaysOfWritingTheDayAreReadAndAnyOtherDayIsOver) {
    struct Case {
        const char* stored;
        bool over;
    } cases[] = {
        {"2024.01.05", false}, {"20240105", false}, {" 20240105 ", false},
        {"20240104", true},    {"2024.01.04", true}, {"20240106", true},
        {"2024.01.06", true},  {"", true},           {"2024-01-05", true},
        {"YYYYMMDD", true},
    };
    for (const Case& c : cases) {
        qd::DriverRecord d;
        d.TBD05 = c.stored;
        d.TBD13 = 5;
        EXPECT_EQ(qd::driverDayIsOver(d, "2024.01.05"), c.over) << c.stored;
        EXPECT_EQ(qd::rollDriverDay(d, "2024.01.05"), c.over) << c.stored;
        EXPECT_EQ(d.TBD13, c.over ? 0 : 5) << c.stored;
    }
}

TEST(DriverUndo, WithNothingRememberedTheKeptStateComesBack) {
    qd::DriverRecord d;
    d.TBD01 = "김기사";
    d.TBD05 = "2024.01.05";
    d.TBD09 = "10:40";
    d.TBD10 = "강남역";
    d.TBD11 = "시청";
    d.TBD12 = " ← ";
    d.TBD13 = 4;
    d.TBD14 = 40000;
    d.TBD20 = "역삼동";
    d.TBD21 = "서초동";
    d.TBD22 = " → ";
    d.TBD29 = "09:15";
    const auto back = qd::restoreKeptState(d, "2024.01.05");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->TBD09, "09:15");
    EXPECT_EQ(back->TBD10, "역삼동");
    EXPECT_EQ(back->TBD11, "서초동");
    EXPECT_EQ(back->TBD12, " → ");
    EXPECT_EQ(back->TBD13, 4);
    EXPECT_EQ(back->TBD14, 40000);

    qd::DriverRecord fresh = d;  // a new day keeps nothing
    fresh.TBD20 = fresh.TBD21 = fresh.TBD22 = fresh.TBD29 = "";
    EXPECT_FALSE(qd::restoreKeptState(fresh, "2024.01.05"));
    EXPECT_FALSE(qd::restoreKeptState(d, "2024.01.06")) << "yesterday's state is not today's";
    EXPECT_FALSE(qd::restoreKeptState(*back, "2024.01.05")) << "given back already";
}
