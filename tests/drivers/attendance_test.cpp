// The monthly attendance on a data folder, from two handles and two
// processes as two PCs: month files made from the template, whole-name rows,
// marks written cell by cell under the row's lock, the month's real length
// and the working day.
#include "drivers/attendance.h"

#include "drivers/driver_master.h"
#include "store/openers.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace qd;

struct Pc {
    store::Table drivers, month;
    Pc(const std::string& data, int year, int mon) {
        openTable(drivers, TableId::Drivers, data, false);
        openAttendanceMonth(month, data, false, year, mon);
    }
};

void addDrivers(const std::string& data, const std::vector<std::string>& names,
                const std::string& status = "1") {
    store::Table t;
    openTable(t, TableId::Drivers, data, false);
    for (const std::string& n : names) {
        DriverMaster d;
        d.TBD01 = n;
        d.TBD17 = status;
        d.TBD77 = "L";
        ASSERT_EQ(addDriver(t, nullptr, d), DriverWrite::Done) << n;
    }
}

std::vector<std::string> rowNames(store::Table& month, bool listedOnly = true) {
    std::vector<std::string> names;
    for (const AttendanceRow& r : readMonth(month, listedOnly)) names.push_back(r.name);
    return names;
}

TEST(Attendance, MonthFileIsMadeFromTheTemplateOnceForTwoPcs) {
    qdtest::Office office;
    Pc a(office.data(), 2100, 2), b(office.data(), 2100, 2);
    EXPECT_TRUE(std::filesystem::exists(office.data() + "GOON/G210002.DBF"));
    EXPECT_EQ(attendanceTableName(2009, 1), "G200901");
    addDrivers(office.data(), {"박기사"});
    syncMonth(a.month, a.drivers, {});
    EXPECT_EQ(rowNames(b.month), std::vector<std::string>{"박기사"});

    // Without the template no month can be made.
    std::filesystem::remove(office.data() + "GOON/DRMON.DBF");
    store::Table t;
    EXPECT_THROW(openAttendanceMonth(t, office.data(), false, 2100, 3), store::EngineError);
    EXPECT_THROW(openAttendanceMonth(t, office.data(), false, 2100, 13), store::EngineError);
}

TEST(Attendance, TypedCellsBecomeMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"0", ""},   {" 0", ""},  {"1", "지"}, {"1 ", "지"}, {"2", "결"}, {"3", "3"},
        {"지", "지"}, {"결", "결"}, {"", ""},   {"abc", "ab"}, {"지각", "지"}, {"a지", "a"},
    };
    for (const auto& [typed, mark] : cases) EXPECT_EQ(markFromTyped(typed), mark) << typed;
}

TEST(Attendance, MonthLengthIsGregorian) {
    qdtest::Office office;
    addDrivers(office.data(), {"박기사"});
    struct Case {
        int year, month, day;
        MarkWrite expected;
    };
    const Case cases[] = {
        {2100, 2, 28, MarkWrite::Done},  {2100, 2, 29, MarkWrite::PastMonthEnd},
        {2000, 2, 29, MarkWrite::Done},  {2024, 2, 29, MarkWrite::Done},
        {2023, 2, 29, MarkWrite::PastMonthEnd}, {2024, 4, 31, MarkWrite::PastMonthEnd},
        {2024, 1, 31, MarkWrite::Done},  {2024, 1, 0, MarkWrite::PastMonthEnd},
        {2024, 1, 32, MarkWrite::PastMonthEnd},
    };
    for (const Case& c : cases) {
        Pc pc(office.data(), c.year, c.month);
        syncMonth(pc.month, pc.drivers, {});
        const int rec = findRowByName(pc.month, "박기사");
        ASSERT_GT(rec, 0);
        const AttendanceRow before = *readRow(pc.month, rec);
        const MarkResult r = setMark(pc.month, c.year, c.month, rec, c.day, "1");
        EXPECT_EQ(r.outcome, c.expected) << c.year << "." << c.month << "." << c.day;
        // Nothing written past the month's end.
        const AttendanceRow after = *readRow(pc.month, rec);
        EXPECT_EQ(after.late, before.late + (c.expected == MarkWrite::Done ? 1 : 0));
        EXPECT_EQ(after.marks, r.outcome == MarkWrite::Done ? r.row->marks : before.marks);
    }
}

TEST(Attendance, TwoPcsMarkingOneRowKeepBothMarks) {
    qdtest::Office office;
    addDrivers(office.data(), {"박기사", "이기사"});
    Pc a(office.data(), 2024, 3), b(office.data(), 2024, 3);
    syncMonth(a.month, a.drivers, {});
    // Both windows read the month before either marks.
    const std::vector<AttendanceRow> seenA = readMonth(a.month), seenB = readMonth(b.month);
    const int rec = seenA.front().recNo;
    ASSERT_EQ(seenB.front().recNo, rec);

    ASSERT_EQ(setMark(a.month, 2024, 3, rec, 3, "1").outcome, MarkWrite::Done);
    const MarkResult r = setMark(b.month, 2024, 3, rec, 5, "2");
    ASSERT_EQ(r.outcome, MarkWrite::Done);
    EXPECT_EQ(r.row->marks[2], "지");  // a's mark, read again under b's lock
    EXPECT_EQ(r.row->marks[4], "결");
    EXPECT_EQ(r.row->late, 1);
    EXPECT_EQ(r.row->absent, 1);

    // A clears its mark; b's stays and the counters follow.
    const MarkResult cleared = setMark(a.month, 2024, 3, rec, 3, "0");
    EXPECT_EQ(cleared.row->marks[2], "");
    EXPECT_EQ(cleared.row->marks[4], "결");
    EXPECT_EQ(cleared.row->late, 0);
    EXPECT_EQ(cleared.row->absent, 1);
    // Other text stays as typed and counts as neither.
    const MarkResult other = setMark(b.month, 2024, 3, rec, 6, "3");
    EXPECT_EQ(other.row->marks[5], "3");
    EXPECT_EQ(other.row->late + other.row->absent, 1);
    // The other driver's row was never touched.
    const AttendanceRow lee = readMonth(a.month).back();
    EXPECT_EQ(lee.name, "이기사");
    EXPECT_EQ(lee.late + lee.absent, 0);

    // A row deleted on one PC is not marked on the other.
    ASSERT_TRUE(deleteRow(a.month, rec));
    EXPECT_FALSE(deleteRow(b.month, rec));
    EXPECT_EQ(setMark(b.month, 2024, 3, rec, 7, "1").outcome, MarkWrite::Gone);
    EXPECT_EQ(setMark(b.month, 2024, 3, 0, 7, "1").outcome, MarkWrite::Gone);
    EXPECT_EQ(setMark(b.month, 2024, 3, rec, 7, "\xF0\x9F\x98\x80").outcome, MarkWrite::BadText);
    // The next synchronisation gives the driver a new, empty row.
    syncMonth(b.month, b.drivers, {});
    EXPECT_EQ(rowNames(a.month), (std::vector<std::string>{"박기사", "이기사"}));
    EXPECT_NE(findRowByName(a.month, "박기사"), rec);
}

TEST(Attendance, WholeNamesNeverTakeOrRenameAnotherRow) {
    qdtest::Office office;
    addDrivers(office.data(), {"김철수"});
    Pc pc(office.data(), 2024, 5);
    syncMonth(pc.month, pc.drivers, {});
    const int kimcs = findRowByName(pc.month, "김철수");
    ASSERT_EQ(setMark(pc.month, 2024, 5, kimcs, 1, "2").outcome, MarkWrite::Done);

    addDrivers(office.data(), {"김철"});
    const SyncResult s = syncMonth(pc.month, pc.drivers, {});
    EXPECT_EQ(s.added, 1);
    EXPECT_EQ(rowNames(pc.month), (std::vector<std::string>{"김철", "김철수"}));
    EXPECT_EQ(findRowByName(pc.month, "김철수"), kimcs);
    EXPECT_EQ(readRow(pc.month, kimcs)->marks[0], "결");
    EXPECT_EQ(findRowByName(pc.month, "김"), 0);

    // The today mark goes to the driver of exactly that name.
    EXPECT_TRUE(copyTodayMark(pc.drivers, {}, "김철", "지"));
    EXPECT_FALSE(copyTodayMark(pc.drivers, {}, "김", "결"));
    EXPECT_FALSE(copyTodayMark(pc.drivers, {}, "", "결"));
    pc.drivers.setOrder("TBD01");
    ASSERT_TRUE(pc.drivers.seekExact("김철"));
    EXPECT_EQ(pc.drivers.getTrimmed("TBD15"), "지");
    ASSERT_TRUE(pc.drivers.seekExact("김철수"));
    EXPECT_EQ(pc.drivers.getTrimmed("TBD15"), "");
}

TEST(Attendance, SyncListsExcludedDriversNotAndRecountsRows) {
    qdtest::Office office;
    addDrivers(office.data(), {"가기사", "나기사"});
    addDrivers(office.data(), {"다기사"}, kExcludedStatus);
    Pc pc(office.data(), 2024, 6);
    AttendanceFields fields;  // as the board gives them
    fields.status = "TBD04";  // a field that can hold "제외"
    {
        store::Table t;
        openTable(t, TableId::Drivers, office.data(), false);
        ASSERT_GT(findDriverByName(t, "다기사"), 0);
        t.go(findDriverByName(t, "다기사"));
        t.lock(t.recNo());
        t.replace("TBD04", kExcludedStatus);
        t.unlock(t.recNo());
        t.commit();
    }
    syncMonth(pc.month, pc.drivers, fields);
    EXPECT_EQ(rowNames(pc.month), (std::vector<std::string>{"가기사", "나기사"}));
    EXPECT_EQ(rowNames(pc.month, false), (std::vector<std::string>{"가기사", "나기사", "다기사"}));
    // From the board the status field is TBD17, which never reads "제외".
    syncMonth(pc.month, pc.drivers, {});
    EXPECT_EQ(rowNames(pc.month).size(), 3u);

    // Counters written wrong elsewhere are counted again from the marks.
    const int rec = findRowByName(pc.month, "가기사");
    setMark(pc.month, 2024, 6, rec, 10, "1");
    setMark(pc.month, 2024, 6, rec, 11, "1");
    pc.month.go(rec);
    pc.month.lock(rec);
    pc.month.replaceInteger("DRMON03", 9);
    pc.month.replaceInteger("DRMON04", 9);
    pc.month.unlock(rec);
    pc.month.commit();
    syncMonth(pc.month, pc.drivers, {});
    EXPECT_EQ(readRow(pc.month, rec)->late, 2);
    EXPECT_EQ(readRow(pc.month, rec)->absent, 0);
}

TEST(Attendance, TwoProcessesSynchronisingAtOnceMakeOneRowPerDriver) {
    qdtest::Office office;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("기사" + std::to_string(10 + i));
    addDrivers(office.data(), names);
    pid_t kids[2];
    for (pid_t& kid : kids) {
        kid = fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            int code = 0;
            try {
                Pc pc(office.data(), 2024, 7);
                syncMonth(pc.month, pc.drivers, {});
            } catch (...) {
                code = 1;
            }
            _exit(code);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Pc pc(office.data(), 2024, 7);
    EXPECT_EQ(rowNames(pc.month), names);
}

TEST(Attendance, WorkingDayFollowsTheClock) {
    struct Case {
        DateTime now;
        Date expected;
    };
    const Case cases[] = {
        {{2024, 3, 1, 9, 59}, {2024, 2, 29}},
        {{2024, 3, 1, 10, 0}, {2024, 3, 1}},
        {{2100, 3, 1, 9, 0}, {2100, 2, 28}},
        {{2025, 1, 1, 0, 0}, {2024, 12, 31}},
        {{2024, 12, 31, 23, 59}, {2024, 12, 31}},
    };
    for (const Case& c : cases) {
        const Date d = workingDay(c.now);
        EXPECT_EQ(d, c.expected) << c.now.year << "." << c.now.month << "." << c.now.day << " "
                                 << c.now.hour << ":" << c.now.minute;
    }
    // The day whose marks go to the drivers' table, by processing month.
    EXPECT_EQ(todayMarkDay({2024, 2, 29}, 2024, 2), std::optional<int>(29));
    EXPECT_EQ(todayMarkDay({2024, 2, 29}, 2024, 3), std::nullopt);
    EXPECT_EQ(todayMarkDay({2024, 2, 29}, 2023, 2), std::nullopt);

    int y = 2024, m = 1;
    previousMonth(y, m);
    EXPECT_EQ(y * 100 + m, 202312);
    nextMonth(y, m);
    nextMonth(y, m);
    EXPECT_EQ(y * 100 + m, 202402);
}

}  // namespace
