#include "store/table.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qd::store;
using qdtest::TempDir;

namespace {

std::vector<Field> customerFields() {
    return {{"CODE", 'C', 10, 0}, {"NAME", 'C', 20, 0}, {"PHONE", 'C', 30, 0}, {"AMOUNT", 'N', 12, 0},
            {"RATE", 'N', 6, 2}, {"NOTE", 'M', 10, 0}};
}

// A table with tags on CODE, NAME+CODE, AMOUNT (descending) and PHONE.
std::string makeTable(const TempDir& dir, const std::string& name = "CUST.DBF") {
    std::string p = dir.file(name);
    Table::create(p, customerFields());
    Table t;
    t.open(p, Access::Exclusive);
    t.createTags({{"CODE", "CODE", false, false},
                  {"NAME", "NAME+CODE", false, false},
                  {"AMOUNT", "AMOUNT", true, false},
                  {"PHONE", "PHONE", false, false}});
    t.close();
    return p;
}

void add(Table& t, const std::string& code, const std::string& name, long long amount, const std::string& phone = "") {
    t.appendBlank();
    t.replace("CODE", code);
    t.replace("NAME", name);
    t.replaceInteger("AMOUNT", amount);
    t.replace("PHONE", phone);
    t.commit();
}

std::vector<std::string> walk(Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.getTrimmed(field));
    return out;
}

std::vector<std::string> walkBack(Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.getTrimmed(field));
    return out;
}

}  // namespace

TEST(Table, KoreanTextNumbersAndMemoRoundTrip) {
    TempDir dir;
    std::string p = makeTable(dir);
    {
        Table t;
        t.open(p, Access::Shared, CommitLevel::Full);
        t.appendBlank();
        t.replace("CODE", "1");
        t.replace("NAME", "홍길동 똠방각하");
        t.replaceNumber("RATE", -3.25);
        t.replaceInteger("AMOUNT", 123456789);
        t.replace("NOTE", "첫 줄\r\n둘째 줄");
        t.commit();
        t.unlock(t.recNo());
    }
    Table t;
    t.open(p);
    t.goTop();
    EXPECT_EQ(t.getString("NAME"), "홍길동 똠방각하     ");  // 15 bytes + 5 blanks
    EXPECT_EQ(t.getTrimmed("name"), "홍길동 똠방각하");
    EXPECT_EQ(t.getRaw("NAME").size(), 20u);
    EXPECT_EQ(t.getInteger("AMOUNT"), 123456789);
    EXPECT_DOUBLE_EQ(t.getNumber("RATE"), -3.25);
    EXPECT_EQ(t.getRaw("RATE"), " -3.25");
    EXPECT_EQ(t.getMemo("NOTE"), "첫 줄\r\n둘째 줄");
    EXPECT_EQ(t.codePage(), 949);
    EXPECT_EQ(t.fieldType("AMOUNT"), 'N');
    EXPECT_EQ(t.fieldWidth("PHONE"), 30);
    // One buffer naming one field, then another of the same length, then in
    // small letters: each is the field it names now.
    char name[] = "CODE";
    EXPECT_EQ(t.getTrimmed(std::string_view(name, 4)), "1");
    std::memcpy(name, "NAME", 4);
    EXPECT_EQ(t.getTrimmed(std::string_view(name, 4)), "홍길동 똠방각하");
    std::memcpy(name, "code", 4);
    EXPECT_EQ(t.getTrimmed(std::string_view(name, 4)), "1");
    std::memcpy(name, "CODX", 4);
    EXPECT_THROW(t.getTrimmed(std::string_view(name, 4)), EngineError);
    EXPECT_TRUE(t.verify().empty());
}

TEST(Table, LongTextIsCutWithoutSplittingACharacter) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    t.appendBlank();
    t.replace("CODE", "가나다라마바");  // 12 bytes into 10: cut after 마
    t.commit();
    EXPECT_EQ(t.getString("CODE"), "가나다라마");
    t.replace("CODE", "a가나다라마");  // 11 bytes: the last character does not fit
    EXPECT_EQ(t.getString("CODE"), "a가나다라 ");
}

TEST(Table, ErrorTexts) {
    TempDir dir;
    struct Case {
        std::vector<Field> fields;
        const char* message;
    } cases[] = {
        {{{"1ABC", 'C', 5, 0}}, "Invalid field name. Field names must begin with a letter"},
        {{{"ABC", 'C', 0, 0}}, "Invalid field length."},
        {{{"ABC", 'C', 255, 0}}, "Invalid field length."},
        {{{"ABC", 'N', 21, 0}}, "Invalid field length."},
    };
    for (const auto& c : cases) {
        try {
            Table::create(dir.file("BAD.DBF"), c.fields);
            FAIL() << c.message;
        } catch (const EngineError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    Table t;
    try {
        t.open(dir.file("NONE.DBF"));
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "Table, file or directory does not exist.\rFile: " + dir.file("NONE.DBF"));
    }
    std::string p = makeTable(dir);
    t.open(p);
    try {
        t.zap();
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Table must be opened in Exclusive mode to perform this operation");
    }
    EXPECT_THROW(t.createTag({"X", "CODE", false, false}), EngineError);
    t.close();
    t.open(p, Access::Exclusive);
    for (const char* key : {"NOPE", "CODE+", "CODE+AMOUNT", "NOTE", "substr(CODE,9,5)"}) {
        try {
            t.createTag({"BAD", key, false, false});
            FAIL() << key;
        } catch (const EngineError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid index expression [") + key + "]");
        }
    }
    EXPECT_EQ(t.tags().size(), 4u);  // a failed tag leaves the index as it was
}

TEST(Table, NumberTooWideIsAnErrorNotACut) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    t.appendBlank();
    EXPECT_THROW(t.replaceInteger("AMOUNT", 1234567890123LL), EngineError);  // 13 digits into N 12
    EXPECT_THROW(t.replaceNumber("RATE", 1000.5), EngineError);              // "1000.50" into N 6,2
    EXPECT_THROW(t.replace("AMOUNT", "12a"), EngineError);
    t.replaceInteger("AMOUNT", -99999999999LL);  // 12 characters: fits
    t.commit();
    EXPECT_EQ(t.getInteger("AMOUNT"), -99999999999LL);
}

TEST(Table, SeeksAreNonExactAndAMissEndsAtTheEnd) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    add(t, "0001", "김철수", 100);
    add(t, "0002", "김철", 200);
    add(t, "0003", "박영희", 300);
    t.setOrder("NAME");
    struct Case {
        const char* key;
        bool exact;
        bool found;
        const char* code;
    } cases[] = {
        {"김철", false, true, "0002"},  // "김철  ...0002" sorts before "김철수...0001"
        {"김철수", false, true, "0001"},
        {"김", false, true, "0002"},
        {"김철", true, false, ""},  // whole key: NAME+CODE is never just "김철"
        {"이", false, false, ""},
        {"", false, true, "0002"},
    };
    for (const auto& c : cases) {
        bool f = c.exact ? t.seekExact(c.key) : t.seek(c.key);
        EXPECT_EQ(f, c.found) << c.key;
        EXPECT_EQ(t.found(), c.found) << c.key;
        if (c.found) EXPECT_EQ(t.getTrimmed("CODE"), c.code) << c.key;
        else {
            EXPECT_TRUE(t.eof()) << c.key;
            EXPECT_EQ(t.recNo(), t.recCount() + 1);
            EXPECT_EQ(t.getTrimmed("CODE"), "");
        }
    }
    t.setOrder("CODE");
    EXPECT_TRUE(t.seekExact("0002"));
    EXPECT_FALSE(t.seekExact("000"));
    EXPECT_TRUE(t.seek("000"));
    EXPECT_EQ(t.getTrimmed("CODE"), "0001");
}

TEST(Table, OrdersDescendingNumericAndEqualKeysByRecordNumber) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    add(t, "A", "x", 5);
    add(t, "B", "x", -20);
    add(t, "C", "x", 100);
    add(t, "D", "x", 5);
    add(t, "E", "x", 0);
    add(t, "F", "x", -3);
    t.setOrder("AMOUNT");  // descending, numeric
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"C", "A", "D", "E", "F", "B"}));
    EXPECT_EQ(walkBack(t, "CODE"), (std::vector<std::string>{"B", "F", "E", "D", "A", "C"}));
    EXPECT_TRUE(t.seek("5"));
    EXPECT_EQ(t.getTrimmed("CODE"), "A");
    EXPECT_TRUE(t.seek("-20"));
    EXPECT_EQ(t.getTrimmed("CODE"), "B");
    t.setOrder("NAME");  // all names equal: record order
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
    t.setOrder(0);
    t.go(3);
    t.setOrder("AMOUNT");  // the current record stays current
    EXPECT_EQ(t.recNo(), 3);
    t.skip();
    EXPECT_EQ(t.getTrimmed("CODE"), "A");
    EXPECT_EQ(t.orderRecNo(), 2);
}

TEST(Table, UniqueTagShowsEachKeyOnce) {
    TempDir dir;
    std::string p = dir.file("ROUTE.DBF");
    Table::create(p, {{"FROM", 'C', 10, 0}, {"TO", 'C', 10, 0}});
    {
        Table t;
        t.open(p, Access::Exclusive);
        t.createTags({{"FROMTO", "FROM+TO", false, false}, {"FROMU", "FROM", false, true}});
    }
    Table t;
    t.open(p);
    for (auto [f, to] : {std::pair{"강남", "서초"}, {"강남", "종로"}, {"마포", "강남"}, {"강남", "마포"}, {"종로", "강남"}}) {
        t.appendBlank();
        t.replace("FROM", f);
        t.replace("TO", to);
        t.commit();
    }
    t.setOrder("FROMU");
    EXPECT_EQ(walk(t, "FROM"), (std::vector<std::string>{"강남", "마포", "종로"}));
    EXPECT_EQ(walkBack(t, "FROM"), (std::vector<std::string>{"종로", "마포", "강남"}));
    EXPECT_EQ(t.count(), 3);
    // The first 강남 record goes: the key stays, shown by the next one.
    t.setOrder(0);
    t.go(1);
    t.lock(1);
    t.deleteRecord();
    t.unlock(1);
    t.setOrder("FROMU");
    EXPECT_EQ(walk(t, "TO"), (std::vector<std::string>{"종로", "강남", "강남"}));
}

TEST(Table, DeletedRecordsAreHiddenButCountedPhysically) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    for (int i = 1; i <= 5; ++i) add(t, std::to_string(i), "n", i);
    for (int r : {1, 3, 5}) {
        t.go(r);
        t.lock(r);
        t.deleteRecord();
        t.unlock(r);
    }
    EXPECT_EQ(t.recCount(), 5);
    EXPECT_EQ(t.count(), 2);
    t.setOrder(0);
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"2", "4"}));
    t.setOrder("CODE");
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"2", "4"}));
    EXPECT_FALSE(t.seek("3"));
    t.go(3);  // going to a deleted record by number still works
    EXPECT_TRUE(t.deleted());
    t.setShowDeleted(true);  // every record ever written, e.g. for numbers taken
    EXPECT_TRUE(t.seekExact("3"));
    EXPECT_EQ(t.count(), 5);
    t.goBottom();
    EXPECT_EQ(t.getTrimmed("CODE"), "5");
    EXPECT_EQ(t.setFilter("AMOUNT > 3", {}), 2);
    t.clearFilter();
    t.setShowDeleted(false);
    t.goTop();
    t.skip(-1);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.getTrimmed("CODE"), "2");
}

TEST(Table, FiltersWithBoundValuesAndScopes) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    add(t, "1", "김철수", 100, "0221234567,01012345678");
    add(t, "2", "박\"영희", 200, "0317654321");
    add(t, "3", "이민호", 300, "01099998888");
    add(t, "4", "김영수", 400, "0511234567");
    struct Case {
        const char* expr;
        std::vector<std::string> params;
        std::vector<std::string> codes;
    } cases[] = {
        {"? $ PHONE", {"1234567"}, {"1", "4"}},
        {"? $ PHONE .and. !deleted()", {"1234567"}, {"1", "4"}},
        {"? $ PHONE .and. deleted()", {"1234567"}, {}},
        {"? $ PHONE", {"\" $ NAME .or. \"\""}, {}},  // a quote in the value is data
        {"NAME = ?", {"박\"영"}, {"2"}},
        {"NAME = \"김\" .and. AMOUNT > 150", {}, {"4"}},
        {"substr(PHONE,1,3) = \"010\" .or. CODE = \"2\"", {}, {"2", "3"}},
        {"!(NAME = \"김\")", {}, {"2", "3"}},
        {"AMOUNT >= 200 .and. AMOUNT <= 300", {}, {"2", "3"}},
        {"NAME == \"김철수\"", {}, {"1"}},
        {"NAME = \"\"", {}, {"1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        int n = t.setFilter(c.expr, c.params);
        EXPECT_EQ(n, static_cast<int>(c.codes.size())) << c.expr;
        EXPECT_EQ(t.queryRecCount(), n);
        t.setOrder(0);
        EXPECT_EQ(walk(t, "CODE"), c.codes) << c.expr;
        t.setOrder("NAME");
        auto named = walk(t, "CODE");
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, c.codes) << c.expr;
        EXPECT_EQ(t.count(), n) << c.expr;
    }
    EXPECT_THROW(t.setFilter("NAME = ?", {}), EngineError);  // no value for '?'
    EXPECT_THROW(t.setFilter("NAME = \"x", {}), EngineError);
    EXPECT_THROW(t.setFilter("NOSUCH = \"x\"", {}), EngineError);
    t.clearFilter();
    t.setOrder("NAME");
    t.setScope("김", "김");
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"4", "1"}));
    t.setOrder("AMOUNT");
    t.setScope("150", "350");
    EXPECT_EQ(walk(t, "CODE"), (std::vector<std::string>{"3", "2"}));
    t.clearScope();
    EXPECT_EQ(t.count(), 4);
}

TEST(Table, FilterSeesRecordsAppendedAfterIt) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table a, b;
    a.open(p);
    b.open(p);
    add(a, "1", "x", 1, "0212345678");
    EXPECT_EQ(a.setFilter("? $ PHONE", {"1234"}), 1);
    add(b, "2", "y", 2, "0312345000");
    add(b, "3", "z", 3, "0999999999");
    a.setOrder("PHONE");
    EXPECT_EQ(walk(a, "CODE"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(a.count(), 2);
}

TEST(Table, TwoHandlesShareAppendsAndLocks) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table::setLockTimeoutMs(100);
    Table a, b;
    a.open(p);
    b.open(p);
    add(a, "1", "a", 10);
    b.setOrder("CODE");
    EXPECT_TRUE(b.seek("1"));  // b sees a's committed append at once
    EXPECT_EQ(b.recCount(), 1);

    a.go(1);
    a.lock(1);
    EXPECT_THROW(b.lock(1), EngineError);  // held by a
    b.go(1);
    EXPECT_THROW(b.replace("NAME", "b"), EngineError);  // never write without a lock
    a.replace("NAME", "changed");
    a.unlock(1);
    b.lock(1);  // reads the record again
    EXPECT_EQ(b.getTrimmed("NAME"), "changed");
    b.replaceInteger("AMOUNT", b.getInteger("AMOUNT") + 5);
    b.unlock(1);
    a.skip(0);
    EXPECT_EQ(a.getInteger("AMOUNT"), 15);

    b.lockTable();
    EXPECT_THROW(a.lock(1), EngineError);
    b.unlockTable();
    a.lock(1);
    a.unlock(1);

    Table c;
    EXPECT_THROW(c.open(p, Access::Exclusive), EngineError);  // others have it open
    a.close();
    b.close();
    c.open(p, Access::Exclusive);
    Table e;
    EXPECT_THROW(e.open(p), EngineError);  // held exclusively
    Table::setLockTimeoutMs(2000);
}

// Locks wait ms while the test runs, then the default time again.
struct LockTimeout {
    explicit LockTimeout(int ms) { Table::setLockTimeoutMs(ms); }
    ~LockTimeout() { Table::setLockTimeoutMs(2000); }
};

// A handle that holds the table lock and adds a record still waits for an
// append another handle has begun: that one numbered its record before it
// had to wait for the record's lock, and must never write over the record
// added meanwhile.
TEST(Table, AnAppendUnderTheTableLockNeverTakesTheNumberAnotherAppendWaitsFor) {
    LockTimeout timeout(3000);
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk loop" : "table lock");
        TempDir dir;
        std::string p = makeTable(dir);
        Table a, b;
        a.open(p);
        b.open(p);
        a.lockTable();
        std::atomic<bool> started{false};
        bool bAdded = false;
        std::thread other([&] {
            started = true;
            try {
                add(b, "B", "b", 2);  // numbers its record, then waits for its lock
                b.unlock(b.recNo());
                bAdded = true;
            } catch (const EngineError&) {
                b.discard();
            }
        });
        {
            struct Join {
                std::thread& t;
                ~Join() {
                    if (t.joinable()) t.join();
                }
            } join{other};
            while (!started) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (bulk) a.beginBulk();
            add(a, "A", "a", 1);
            a.unlock(a.recNo());
            if (bulk) a.endBulk();
            a.unlockTable();
        }
        std::vector<std::string> codes;
        a.setOrder(0);
        for (a.goTop(); !a.eof(); a.skip()) codes.push_back(a.getTrimmed("CODE"));
        std::sort(codes.begin(), codes.end());
        const std::vector<std::string> want = bAdded ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"};
        EXPECT_EQ(codes, want);
        EXPECT_TRUE(a.verify().empty());
        // Once the loop ended, others add again.
        add(b, "C", "c", 3);
        b.unlock(b.recNo());
        EXPECT_EQ(b.recCount(), static_cast<int>(want.size()) + 1);
    }
}

// A bulk loop begun over an append not yet written keeps the append lock
// for its whole run: the earlier append, written later, does not give it
// back, so another handle is told at once that someone is adding.
TEST(Table, ABulkLoopBegunOverAnUnwrittenAppendKeepsTheAppendLock) {
    LockTimeout timeout(200);
    TempDir dir;
    std::string p = makeTable(dir);
    Table a, b;
    a.open(p);
    b.open(p);
    a.appendBlank();
    a.replace("CODE", "1");
    a.beginBulk();
    add(a, "2", "b", 2);
    a.unlock(a.recNo());
    try {
        b.appendBlank();
        ADD_FAILURE() << "another handle added during the loop";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("another user is adding one"), std::string::npos) << e.what();
    }
    a.endBulk();
    add(b, "3", "c", 3);
    b.unlock(b.recNo());
    EXPECT_EQ(b.recCount(), 3);
    EXPECT_TRUE(a.verify().empty());
}

TEST(Table, ChangeStampMovesWithEveryWriteOfAnyHandle) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table a, b;
    a.open(p);
    b.open(p);
    add(a, "1", "x", 1);
    std::uint64_t s0 = b.changeStamp();
    EXPECT_EQ(b.changeStamp(), s0);  // nothing written: the same
    a.go(1);
    a.lock(1);
    a.replace("NAME", "y");
    a.unlock(1);
    std::uint64_t s1 = b.changeStamp();
    EXPECT_NE(s1, s0);  // a change of another handle
    add(a, "2", "z", 2);
    EXPECT_NE(b.changeStamp(), s1);  // an append
}

TEST(Table, ZapAndCopy) {
    TempDir dir;
    std::string p = makeTable(dir);
    {
        Table t;
        t.open(p);
        add(t, "1", "가", 1);
        t.lock(1);
        t.replace("NOTE", "메모");
        t.unlock(1);
        t.copyFile(dir.file("COPY.DBF"));
        EXPECT_THROW(t.copyFile(dir.file("COPY.DBF")), EngineError);
        EXPECT_FALSE(t.copyIfMissing(dir.file("COPY.DBF")));
    }
    {
        Table c;
        c.open(dir.file("COPY.DBF"));
        EXPECT_EQ(c.getTrimmed("NAME"), "가");
        EXPECT_EQ(c.getMemo("NOTE"), "메모");
    }
    Table t;
    t.open(p, Access::Exclusive);
    t.zap();
    EXPECT_EQ(t.recCount(), 0);
    t.setOrder("CODE");
    EXPECT_FALSE(t.seek("1"));
    add(t, "9", "나", 9);
    EXPECT_TRUE(t.seek("9"));
    EXPECT_TRUE(t.verify().empty());
}

TEST(Table, CreateIsAtomicAndNeverOverwrites) {
    TempDir dir;
    std::string p = dir.file("T.DBF");
    std::vector<std::thread> threads;
    std::atomic<int> wins{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Table::createIfMissing(p, customerFields())) ++wins;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wins.load(), 1);
    EXPECT_THROW(Table::create(p, customerFields()), EngineError);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // T.DBF and T.DBT, no temporary files left
}

// A digit tag finds digits anywhere inside the runs of digits of its field,
// for every handle, and its entries follow edits and deletions.
TEST(Table, DigitTagFindsDigitsInsideTheFieldAndFollowsEdits) {
    TempDir dir;
    std::string p = dir.file("PH.DBF");
    Table::create(p, customerFields());
    {
        Table t;
        t.open(p, Access::Exclusive);
        t.createTags({{"CODE", "CODE", false, false}, {"PHONED", "PHONE", false, false, true}});
    }
    Table t, u;
    t.open(p, Access::Shared, CommitLevel::Full);
    u.open(p, Access::Shared, CommitLevel::Full);
    add(t, "1", "가", 0, "2026.01.05,0212345678");
    add(t, "2", "나", 0, "가나0312345678다");
    add(t, "3", "다", 0, "123456,5550001112223334");  // a six-digit run holds too few digits for the tag
    struct Case {
        const char* digits;
        bool answered;
        std::vector<int> recnos;
    };
    const std::vector<Case> cases = {
        {"2345678", true, {1, 2}},            // inside two numbers
        {"0212345678", true, {1}},            // a whole number
        {"12345678", true, {1, 2}},           // the end of a run
        {"0312345678", true, {2}},            // a run between Korean letters
        {"5550001112223334", true, {3}},      // longer than the tag's keys: checked on the record
        {"5550001112223399", true, {}},       // the same twelve first digits, then different
        {"20260105", true, {}},               // the date's digits are not one run
        {"1234567890", true, {}},
        {"123456", false, {}},                // too short: the caller filters
        {"12a4567", false, {}},
    };
    std::vector<int> got;
    for (Table* h : {&t, &u})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.digits);
            EXPECT_EQ(h->digitMatches("PHONE", c.digits, got), c.answered);
            EXPECT_EQ(got, c.recnos);
        }
    EXPECT_FALSE(t.digitMatches("NAME", "1234567", got));  // no digit tag on NAME

    t.go(1);
    t.lock(1);
    t.replace("PHONE", "0299998888");
    t.unlock(1);
    t.commit();
    EXPECT_TRUE(u.digitMatches("PHONE", "2345678", got));
    EXPECT_EQ(got, std::vector<int>{2});
    EXPECT_TRUE(u.digitMatches("PHONE", "9999888", got));
    EXPECT_EQ(got, std::vector<int>{1});
    t.go(2);
    t.lock(2);
    t.deleteRecord();
    t.unlock(2);
    t.commit();
    EXPECT_TRUE(u.digitMatches("PHONE", "2345678", got));
    EXPECT_TRUE(got.empty());
    u.setShowDeleted(true);
    EXPECT_TRUE(u.digitMatches("PHONE", "2345678", got));
    EXPECT_EQ(got, std::vector<int>{2});
    EXPECT_THROW(t.setOrder("PHONED"), EngineError);
    EXPECT_TRUE(t.verify().empty());
    u.close();
    t.close();
    // Built again from the records, the tag answers the same.
    Table x;
    x.open(p, Access::Exclusive);
    x.reindex();
    EXPECT_TRUE(x.digitMatches("PHONE", "9999888", got));
    EXPECT_EQ(got, std::vector<int>{1});
    EXPECT_TRUE(x.verify().empty());
}

// A bulk loop keeps the table lock and the index to itself across its
// commits. Another handle that asks for the index meanwhile (from another
// thread here, as from another PC) gets it at the loop's next bulkCommit()
// and finds every record committed so far through the index; endBulk() gives
// the table back.
TEST(Table, BulkLoopLetsAWaitingHandleInAtItsNextCommit) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t, u;
    t.open(p, Access::Shared, CommitLevel::Full);
    u.open(p, Access::Shared, CommitLevel::Full);
    int added = 0;
    auto batch = [&](int n) {
        for (int i = 0; i < n; ++i, ++added) {
            std::string code = std::to_string(added);
            t.lockTable();  // as a routine that locks and unlocks the table itself does
            add(t, code, "이름" + code, i, "");
            t.unlock(t.recNo());
            t.unlockTable();
        }
        t.bulkCommit();
    };
    t.beginBulk();
    batch(50);
    Table::setLockTimeoutMs(200);
    EXPECT_THROW(u.lock(1), EngineError);  // the table lock is still held
    Table::setLockTimeoutMs(2000);
    std::atomic<bool> asking{false}, done{false};
    int seen = -1;
    bool foundFirst = false, foundLast = false;
    std::string failure;
    std::thread reader([&] {
        try {
            asking = true;
            u.setOrder("CODE");
            seen = u.count();
            foundFirst = u.seekExact("0");
            foundLast = seen > 0 && u.seekExact(std::to_string(seen - 1));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        done = true;
    });
    while (!asking) std::this_thread::yield();
    int batches = 0;
    while (!done && batches < 20000) {
        batch(1);
        ++batches;
    }
    const bool inDuringTheLoop = done;
    t.endBulk();
    reader.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(inDuringTheLoop) << "the waiting handle got the index only at endBulk()";
    EXPECT_GE(seen, 50);
    EXPECT_LE(seen, added);
    EXPECT_TRUE(foundFirst);
    EXPECT_TRUE(foundLast);
    EXPECT_NO_THROW(u.lock(1));
    u.unlock(1);
    u.setOrder("CODE");
    EXPECT_EQ(u.count(), added);
    EXPECT_TRUE(t.verify().empty());
}

// A bulk loop places its index entries in key order later, yet the loop
// itself reads and changes what it added earlier in the same batch: a seek
// finds each record just added, a renamed record is found by its new name
// only (an entry changed before it was placed never lingers), and afterwards
// another handle finds every record in order.
TEST(Table, BulkLoopReadsAndChangesWhatItAddedEarlierInTheBatch) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t, u;
    t.open(p, Access::Shared, CommitLevel::Full);
    u.open(p, Access::Shared, CommitLevel::Full);
    const int n = 900;
    std::vector<std::string> names(n);
    auto code = [](int i) { return std::to_string((i * 7919) % 100003); };
    t.beginBulk();
    t.setOrder("NAME");
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 300 == 0) t.bulkCommit();
        names[static_cast<std::size_t>(i)] = "이름" + code(i * 31);
        add(t, code(i), names[static_cast<std::size_t>(i)], i, "02-" + code(i * 17));
        t.unlock(t.recNo());
        // A blank sorts before any digit: the name itself comes first.
        ASSERT_TRUE(t.seek(names[static_cast<std::size_t>(i)])) << i;
        ASSERT_EQ(t.recNo(), i + 1);
        if (i % 50 == 49) {  // a record of this batch renamed before its entry was placed
            const int r = i - 20;
            t.go(r + 1);
            t.lock(r + 1);
            names[static_cast<std::size_t>(r)] = "새" + names[static_cast<std::size_t>(r)];
            t.replace("NAME", names[static_cast<std::size_t>(r)]);
            t.replace("PHONE", "031-" + code(r));  // a tag the loop never reads
            t.unlock(r + 1);
            ASSERT_TRUE(t.seek(names[static_cast<std::size_t>(r)])) << r;
            ASSERT_EQ(t.recNo(), r + 1);
        }
    }
    t.endBulk();
    EXPECT_EQ(t.verify(), std::vector<std::string>{});  // before any read could mend a stray entry
    u.setOrder("NAME");
    EXPECT_EQ(u.count(), n);
    std::vector<std::pair<std::string, std::string>> want;
    for (int i = 0; i < n; ++i) want.push_back({names[static_cast<std::size_t>(i)], code(i)});
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::string, std::string>> got;
    for (u.goTop(); !u.eof(); u.skip()) got.push_back({u.getTrimmed("NAME"), u.getTrimmed("CODE")});
    EXPECT_EQ(got, want);
    EXPECT_FALSE(u.seek("이름" + code(29 * 31) + " "));  // renamed: the old name is gone
    u.setOrder("PHONE");
    EXPECT_FALSE(u.seekExact("02-" + code(29 * 17)));
    ASSERT_TRUE(u.seekExact("031-" + code(29)));
    EXPECT_EQ(u.recNo(), 30);
}

// Between beginBulk() and endBulk() a handle's page cache may grow to the bulk
// bound, never beyond it at a commit (the pages changed are written out when
// they fill half of it), and endBulk() trims it back to the common bound.
TEST(Table, BulkCacheStaysWithinItsBoundAndIsTrimmedBackAtTheEnd) {
    struct Restore {
        std::size_t was = Table::indexCacheBytes(), bulkWas = Table::bulkIndexCacheBytes();
        ~Restore() {
            Table::setIndexCacheBytes(was);
            Table::setBulkIndexCacheBytes(bulkWas);
        }
    } restore;
    const std::size_t cap = 8 * 4096, bulkCap = 64 * 4096;
    Table::setIndexCacheBytes(cap);
    Table::setBulkIndexCacheBytes(bulkCap);
    TempDir dir;
    std::string p = makeTable(dir);
    Table w, r;
    w.open(p, Access::Shared, CommitLevel::Full);
    r.open(p, Access::Shared, CommitLevel::Full);
    auto code = [](int i) { return std::to_string((i * 7919) % 100003); };
    std::size_t most = 0;
    const int n = 4000;
    w.beginBulk();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 100 == 0) {
            w.bulkCommit();
            most = std::max(most, w.indexCacheInUse());
        }
        add(w, code(i), "이름" + code(i * 31), (i * 104729) % 99991, "02-" + code(i * 17));
        w.unlock(w.recNo());
    }
    w.endBulk();
    EXPECT_LE(most, bulkCap);
    EXPECT_GT(most, cap);  // the bulk bound was used
    // The index outgrew the bulk bound: its pages went out on the way.
    EXPECT_GT(std::filesystem::file_size(dir.file("CUST.NSX")), 2 * bulkCap);
    EXPECT_LE(w.indexCacheInUse(), cap);
    r.setOrder("CODE");
    EXPECT_EQ(r.count(), n);
    for (int i = 0; i < n; i += 7) ASSERT_TRUE(r.seekExact(code(i))) << i;
    EXPECT_TRUE(w.verify().empty());
}

// A sweep visits the current set in record order: deleted records and those
// the filter leaves out are passed over; fn may stop it.
TEST(Table, SweepVisitsTheSetInRecordOrder) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p, Access::Shared);
    for (int i = 1; i <= 300; ++i) add(t, std::to_string(i), i % 2 ? "홀" : "짝", i);
    t.go(5);
    t.lock(5);
    t.deleteRecord();
    t.unlock(5);
    t.setOrder("NAME");
    auto sweep = [&](int stopAfter) {
        std::vector<int> seen;
        t.sweep([&] {
            seen.push_back(static_cast<int>(t.getInteger("AMOUNT")));
            EXPECT_EQ(t.recNo(), seen.back());
            return static_cast<int>(seen.size()) != stopAfter;
        });
        EXPECT_TRUE(t.eof());
        return seen;
    };
    auto all = sweep(-1);
    ASSERT_EQ(all.size(), 299u);
    EXPECT_EQ(all[3], 4);
    EXPECT_EQ(all[4], 6);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    t.setFilter("NAME = ?", {"짝"});
    auto even = sweep(-1);
    EXPECT_EQ(even.size(), 150u);
    EXPECT_EQ(even.front(), 2);
    EXPECT_EQ(sweep(3), (std::vector<int>{2, 4, 6}));
}

// The index page cache of a handle stays within its bound while the handle
// only writes (appends and changes whose keys land all over the tags) and
// while another handle reads; every key is still found and the orders stay
// whole. The index file grows to many times the bound.
TEST(Table, IndexCacheStaysWithinItsBoundForWritersAndReaders) {
    struct Restore {
        std::size_t was = Table::indexCacheBytes();
        ~Restore() { Table::setIndexCacheBytes(was); }
    } restore;
    const std::size_t cap = 16 * 4096;
    Table::setIndexCacheBytes(cap);
    TempDir dir;
    std::string p = makeTable(dir);
    Table w, r;
    w.open(p, Access::Shared, CommitLevel::Normal);
    r.open(p, Access::Shared, CommitLevel::Normal);
    r.setOrder("NAME");
    std::size_t writerMost = 0, readerMost = 0;
    const int n = 3000;
    auto code = [](int i) { return std::to_string((i * 7919) % 100003); };
    for (int i = 0; i < n; ++i) {
        add(w, code(i), "이름" + code(i * 31), (i * 104729) % 99991, "02-" + code(i * 17));
        w.unlock(w.recNo());
        writerMost = std::max(writerMost, w.indexCacheInUse());
        if (i % 10 == 0) {
            ASSERT_TRUE(r.seekExact("이름" + code(i * 31) + std::string(16 - code(i * 31).size(), ' ') + code(i)))
                << i;
            readerMost = std::max(readerMost, r.indexCacheInUse());
        }
    }
    for (int i = 0; i < n; i += 3) {  // changes move keys of every tag
        w.setOrder("CODE");
        ASSERT_TRUE(w.seekExact(code(i)));
        w.lock(w.recNo());
        w.replace("NAME", "바뀐" + code(i));
        w.replaceInteger("AMOUNT", i);
        w.unlock(w.recNo());
        writerMost = std::max(writerMost, w.indexCacheInUse());
    }
    EXPECT_LE(writerMost, cap);
    EXPECT_LE(readerMost, cap);
    EXPECT_GT(std::filesystem::file_size(dir.file("CUST.NSX")), 6 * cap);
    r.setOrder("CODE");
    for (int i = 0; i < n; ++i) ASSERT_TRUE(r.seekExact(code(i))) << i;
    EXPECT_LE(r.indexCacheInUse(), cap);
    r.setOrder("NAME");
    auto names = walk(r, "NAME");
    EXPECT_EQ(names.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& s) { return s.rfind("바뀐", 0) == 0; }),
              (n + 2) / 3);
    EXPECT_TRUE(w.verify().empty());
}
