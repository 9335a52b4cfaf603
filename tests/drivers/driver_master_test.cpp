// The drivers' master data on a data folder, from two handles as two PCs:
// names unique and whole, master fields changed under the lock without
// touching the run, deletions, and the change log.
#include "drivers/driver_master.h"

#include "drivers/driver_day.h"
#include "store/openers.h"
#include "support/changelog_rows.h"
#include "support/office.h"

#include <gtest/gtest.h>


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

}

TEST(DriverMasterData, AChangeNeverRenamesTheDriver) {
    qdtest::Office office;
    Pc a(office.data()), b(office.data());
    DriverMaster lee = named("이기사", "010-1111-1111"), choi = named("최기사");
    ASSERT_EQ(addDriver(a.tbd, &a.log, lee), DriverWrite::Done);
    ASSERT_EQ(addDriver(a.tbd, &a.log, choi), DriverWrite::Done);

    struct Case {
        std::string name;
        DriverWrite expected;
    };
    const Case cases[] = {
        {"최기사", DriverWrite::NameFixed},    // another driver's name
        {"이기사2", DriverWrite::NameFixed},   // a name nobody has
        {"이기", DriverWrite::NameFixed},      // a prefix of his own
        {"", DriverWrite::BlankName},
        {" 이기사 ", DriverWrite::Done},       // his own, blanks around it aside
        {"이기사", DriverWrite::Done},
    };
    for (const Case& c : cases) {
        DriverMaster d = listDrivers(b.tbd).front();  // 이기사, as a window read him
        ASSERT_EQ(d.TBD01, "이기사");
        d.TBD01 = c.name;
        d.TBD03 = "010-2222-" + std::to_string(int(&c - cases));
        EXPECT_EQ(changeDriver(b.tbd, &b.log, d), c.expected) << c.name;
        const DriverMaster now = listDrivers(a.tbd).front();
        EXPECT_EQ(now.TBD01, "이기사") << c.name;
        // A refused change writes nothing at all.
        if (c.expected != DriverWrite::Done) EXPECT_NE(now.TBD03, d.TBD03) << c.name;
        else EXPECT_EQ(now.TBD03, d.TBD03) << c.name;
    }
    EXPECT_EQ(listDrivers(a.tbd).size(), 2u);
    EXPECT_FALSE(driverWriteText(DriverWrite::NameFixed).empty());
    EXPECT_EQ(qdtest::changeLogRows(a.log),
              (std::vector<std::string>{"TBD|입력||이기사", "TBD|입력||최기사", "TBD|수정|이기사|이기사",
                                        "TBD|수정|이기사|이기사"}));
}

TEST(DriverMasterData, AnEditKeepsTheNameAndThePhonesAsStoredUntilRetyped) {
    DriverMaster stored = named("이기사");
    stored.recNo = 4;
    stored.TBD02 = "02  -123-4567";
    stored.TBD03 = "010-1111-2222";
    struct Case {
        std::string name, phone, mobile;
        std::string wantPhone, wantMobile;
    };
    const Case cases[] = {
        {"이기사", "02-123-4567", "010-1111-2222", "02  -123-4567", "010-1111-2222"},  // as shown
        {"김기사", " 02-555-1234 ", "", "02-555-1234", ""},                          // retyped, cleared
        {"", "02  -123-4567", "01011112222", "02  -123-4567", "01011112222"},
    };
    for (const Case& c : cases) {
        DriverMaster typed = named(c.name);
        typed.TBD02 = c.phone;
        typed.TBD03 = c.mobile;
        const DriverMaster d = editedDriver(stored, typed);
        EXPECT_EQ(d.recNo, 4);
        EXPECT_EQ(d.TBD01, "이기사") << c.name;
        EXPECT_EQ(d.TBD02, c.wantPhone) << c.phone;
        EXPECT_EQ(d.TBD03, c.wantMobile) << c.mobile;
    }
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
