// The drivers' master data on a data folder, from two handles as two PCs:
// names unique and whole, master fields changed under the lock without
// touching the run, deletions, and the change log.
#include "drivers/driver_master.h"

#include "orders/drivers.h"
#include "store/openers.h"
#include "support/changelog_rows.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace qd;

struct Pc {
    store::Table tbd, log;
    explicit Pc(const std::string& data) {
        openTable(tbd, TableId::Drivers, data, false);
        openTable(log, TableId::ChangeLog, data, false);
    }
};

DriverMaster named(const std::string& name, const std::string& mobile = "") {
    DriverMaster d;
    d.TBD01 = name;
    d.TBD03 = mobile;
    d.TBD17 = "1";
    d.TBD77 = "L";
    return d;
}

TEST(DriverMasterData, NamesAreUniqueWholeAndNeverCut) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    DriverMaster kim = named("김철수", "010-1234-5678");
    ASSERT_EQ(addDriver(a.tbd, &a.log, kim), DriverWrite::Done);

    struct Case {
        std::string name;
        DriverWrite expected;
    };
    const Case cases[] = {
        {"김철수", DriverWrite::NameTaken},   // the same name from the other PC
        {" 김철수 ", DriverWrite::NameTaken}, // blanks around it do not count
        {"김철", DriverWrite::Done},          // a prefix of a name is another name
        {"김철수2", DriverWrite::Done},       // a longer name too
        {"", DriverWrite::BlankName},
        {"   ", DriverWrite::BlankName},
        {"가나다라마바", DriverWrite::NameTooLong},  // 12 columns in a 10-column key
        {"abcdefghijk", DriverWrite::NameTooLong},
        {"\xF0\x9F\x98\x80", DriverWrite::BadText},  // no CP949 form
    };
    for (const Case& c : cases) {
        DriverMaster d = named(c.name);
        EXPECT_EQ(addDriver(b.tbd, &b.log, d), c.expected) << c.name;
    }
    std::vector<std::string> names;
    for (const DriverMaster& d : listDrivers(a.tbd)) names.push_back(d.TBD01);
    EXPECT_EQ(names, (std::vector<std::string>{"김철", "김철수", "김철수2"}));
    EXPECT_EQ(findDriverByName(a.tbd, "김철"), findDriverByName(b.tbd, "김철"));
    EXPECT_EQ(findDriverByName(a.tbd, "김"), 0);
}

TEST(DriverMasterData, NewDriverWaitsWithNoRuns) {
    qdtest::Office office;
    Pc a(office.data());
    DriverMaster d = named("박기사", "010-2222-3333");
    ASSERT_EQ(addDriver(a.tbd, &a.log, d), DriverWrite::Done);
    a.tbd.go(d.recNo);
    const DriverRecord run = loadDriver(a.tbd);
    EXPECT_EQ(run.TBD12, kDriverWaiting);
    EXPECT_EQ(run.TBD13, 0);
    EXPECT_EQ(run.TBD03, "010-2222-3333");
    EXPECT_EQ(run.TBD17, "1");
}

TEST(DriverMasterData, ChangeKeepsTheRunAnotherPcWrote) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    DriverMaster d = named("이기사", "010-1111-1111");
    ASSERT_EQ(addDriver(a.tbd, &a.log, d), DriverWrite::Done);
    DriverMaster shown = listDrivers(a.tbd).front();  // the window's copy

    // Meanwhile the board on PC b gives the driver two runs.
    b.tbd.go(d.recNo);
    b.tbd.lock(d.recNo);
    b.tbd.replace("TBD12", " → ");
    b.tbd.replaceInteger("TBD13", 2);
    b.tbd.replaceInteger("TBD14", 24000);
    b.tbd.unlock(d.recNo);
    b.tbd.commit();

    shown.TBD03 = "010-9999-8888";
    shown.TBD04 = "관리";
    shown.SLM88 = "오토바이 번호 1234";
    shown.TBD12 = "대기";  // read-only here: never written
    shown.TBD13 = 0;
    ASSERT_EQ(changeDriver(a.tbd, &a.log, shown), DriverWrite::Done);

    const DriverMaster now = listDrivers(b.tbd).front();
    EXPECT_EQ(now.TBD03, "010-9999-8888");
    EXPECT_EQ(now.TBD04, "관리");
    EXPECT_EQ(now.SLM88, "오토바이 번호 1234");
    EXPECT_EQ(now.TBD12, " →");
    EXPECT_EQ(now.TBD13, 2);
    EXPECT_EQ(now.TBD14, 24000);

    // A rename onto another driver's name is refused; onto its own is fine.
    DriverMaster other = named("최기사");
    ASSERT_EQ(addDriver(b.tbd, &b.log, other), DriverWrite::Done);
    shown.TBD01 = "최기사";
    EXPECT_EQ(changeDriver(a.tbd, &a.log, shown), DriverWrite::NameTaken);
    shown.TBD01 = "이기사";
    EXPECT_EQ(changeDriver(a.tbd, &a.log, shown), DriverWrite::Done);
}

TEST(DriverMasterData, ChangeWaitsForTheLockOfAnotherPc) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    DriverMaster d = named("정기사");
    ASSERT_EQ(addDriver(a.tbd, &a.log, d), DriverWrite::Done);
    b.tbd.go(d.recNo);
    b.tbd.lock(d.recNo);
    const int was = store::Table::lockTimeoutMs();
    store::Table::setLockTimeoutMs(100);
    d.TBD03 = "010-5555-5555";
    EXPECT_THROW(changeDriver(a.tbd, &a.log, d), store::EngineError);
    store::Table::setLockTimeoutMs(was);
    b.tbd.unlock(d.recNo);
    EXPECT_FALSE(a.tbd.isLocked(d.recNo));
    EXPECT_EQ(changeDriver(a.tbd, &a.log, d), DriverWrite::Done);
}

TEST(DriverMasterData, TwoPcsRenamingToOneNameAtOnceLeaveOneDriverWithIt) {
    qdtest::Office office;
    Pc setup(office.data());
    DriverMaster x = named("기사가"), y = named("기사나");
    ASSERT_EQ(addDriver(setup.tbd, &setup.log, x), DriverWrite::Done);
    ASSERT_EQ(addDriver(setup.tbd, &setup.log, y), DriverWrite::Done);
    auto renamed = [](DriverMaster d) {
        d.TBD01 = "같은기사";
        return d;
    };
    // A third PC holds B's driver for a moment: B, already past its first
    // look at the names, waits, and A renames its driver to the same name.
    Pc c(office.data());
    c.tbd.go(y.recNo);
    c.tbd.lock(y.recNo);
    const int timeout = store::Table::lockTimeoutMs();
    store::Table::setLockTimeoutMs(10000);
    DriverWrite gotA{}, gotB{};
    std::thread b([&] {
        Pc pc(office.data());
        gotB = changeDriver(pc.tbd, &pc.log, renamed(y));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::thread a([&] {
        Pc pc(office.data());
        gotA = changeDriver(pc.tbd, &pc.log, renamed(x));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.tbd.unlock(y.recNo);
    a.join();
    b.join();
    store::Table::setLockTimeoutMs(timeout);
    int same = 0;
    for (const DriverMaster& d : listDrivers(setup.tbd)) same += d.TBD01 == "같은기사";
    EXPECT_EQ(same, 1);
    EXPECT_EQ(int(gotA == DriverWrite::Done) + int(gotB == DriverWrite::Done), 1);
    EXPECT_EQ(int(gotA == DriverWrite::NameTaken) + int(gotB == DriverWrite::NameTaken), 1);
}

TEST(DriverMasterData, DeletedDriverLeavesTheListButKeepsItsName) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    DriverMaster d = named("한기사");
    ASSERT_EQ(addDriver(a.tbd, &a.log, d), DriverWrite::Done);
    ASSERT_EQ(deleteDriver(b.tbd, &b.log, d.recNo), DriverWrite::Done);
    EXPECT_TRUE(listDrivers(a.tbd).empty());
    ASSERT_EQ(listDrivers(a.tbd, true).size(), 1u);
    EXPECT_TRUE(listDrivers(a.tbd, true).front().deleted);
    // Deleted twice, or changed after the other PC deleted it.
    EXPECT_EQ(deleteDriver(a.tbd, &a.log, d.recNo), DriverWrite::Gone);
    d.TBD03 = "010";
    EXPECT_EQ(changeDriver(a.tbd, &a.log, d), DriverWrite::Gone);
    DriverMaster again = named("한기사");
    EXPECT_EQ(addDriver(a.tbd, &a.log, again), DriverWrite::NameTaken);

    EXPECT_EQ(qdtest::changeLogRows(a.log), (std::vector<std::string>{"TBD|입력||한기사", "TBD|삭제|한기사|"}));
}

}  // namespace
