/*
 * Exercises the openers against real files in folders supplied by qdtest::Office. The openers set
 * up a data folder, find catalogue tables regardless of letter case, check and rebuild indexes,
 * and create day-order, driver and day-note tables on demand. The OpenersTest fixture gives the
 * data and program folders, plus helpers to write settings files, count tables and list tag names.
 * Settings the openers read are written under the program folder before the call that reads them.
 * Several tests run two threads at the same new table or day to check that concurrent creation
 * yields one file or one record.
 */
#include "store/catalog.h"
#include "store/changelog.h"
#include "store/daynotes.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using qd::TableId;
using qd::store::EngineError;
using qd::store::IndexState;
using qd::store::Table;

namespace {

class OpenersTest : public ::testing::Test {
protected:
    // A fatal assertion inside a helper returns only from the helper, so a failed set-up shows up
    // again in the caller's own checks.
    void initData() { ASSERT_NO_THROW(qd::initDataFolder(data_)); }
    static void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        // Parent folders are made first, and binary mode keeps the \r\n line ends of settings text
        // as written.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts only .DBF and .dbf files, so index files beside them are not counted.
    static int tablesIn(const std::string& folder) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".DBF" || e.path().extension() == ".dbf") ++n;
        return n;
    }
    static std::vector<std::string> tagNames(const Table& t) {
        std::vector<std::string> out;
        for (const auto& tag : t.tags()) out.push_back(tag.name);
        return out;
    }
    // office_ must stay declared before data_ and prog_. Members are initialised in declaration
    // order, and those two read from it.
    qdtest::Office office_{{.data = false, .logFolder = false}};
    std::string data_ = office_.data(), prog_ = office_.prog();
};

// Every table the set-up makes, opened through its opener: its fields and
// its tags in creation order.
TEST_F(OpenersTest, InitDataMakesEveryTableWithItsLayoutAndTags) {
    initData();
    struct Expect {
        TableId id;
        const char* first;
        const char* last;
        std::size_t fieldCount;
        std::vector<std::string> tags;
        int order;
    };
    // Each row gives the field count, first and last field names, tags in creation order and the
    // order the opener selects. FamousPlaces has a tag yet order 0, so the order is set per table,
    // not by whether tags exist.
    const Expect expected[] = {
        {TableId::Customers, "SLM01", "SLM83", 40,
         {"SLM01", "SLM24", "SLM05", "SLM07", "SLM31", "SLM32", "TBM05", "TBM04", "TBM10", "TBM06",
          "TBM07", "SLM65", "SLM66", "SLM67", "SLM65P"},
         1},
        {TableId::OrderHistory, "TSH00", "TSH38", 24,
         {"TSH00", "TSH01", "TSH03", "TSH04", "TSH05", "TSH08", "TSH09", "TSH65"}, 1},
        {TableId::Drivers, "TBD01", "SLM88", 24, {"TBD01", "TBD09"}, 1},
        {TableId::RouteFares, "DRA12", "DRA07", 7, {"DRA12", "DRA1U", "DRA22", "DRA2U"}, 1},
        {TableId::DriverTemplate, "DRMON01", "D31", 36, {}, 0},
        {TableId::Gifts, "POINT", "NAME", 2, {"POINT"}, 1},
        {TableId::CustomerCategories, "SEQ", "NAME", 2, {"SEQ"}, 1},
        {TableId::DeliveryItems, "SEQ", "NAME", 2, {"SEQ"}, 1},
        {TableId::MainPartners, "TSRECOM01", "TSRECOM04", 4, {"TSRECOM01", "TSRECOM03"}, 1},
        {TableId::FamousPlaces, "TSFAMOUS01", "TSFAMOUS05", 5, {"TSFAMOUS01"}, 0},
        {TableId::ExtraFares, "TSACOST01", "TSACOST02", 2, {}, 0},
        {TableId::CallLog, "CIDDATE", "CIDSNUM", 13, {"CIDDATE", "CIDSERI", "CIDSNUM"}, 1},
        {TableId::OldCallLog, "CIDDATE", "CIDSNUM", 13, {"CIDDATE", "CIDSERI", "CIDSNUM"}, 1},
        {TableId::SmsTexts, "SMSGRP", "SMSMEM", 3, {"SMSGRP"}, 1},
        {TableId::Consultations, "SLFRONT01", "SLFRONT99", 20,
         {"SLFRONT01", "SLFRONT03", "SLFRONT10", "SLFRONT04", "SLFRONT09", "SLFRONT77"}, 1},
        {TableId::Anniversaries, "SLMS00", "SLDM49", 30,
         {"SLMS00", "SLMS02", "SLMS06", "SLMS04", "SLMS08", "SLDM12", "SLDM05", "SLMS02M",
          "SLMS01"},
         1},
        {TableId::Documents, "SLDOC01", "SLDOC92", 20, {"SLDOC01"}, 1},
        {TableId::BusinessRegs, "ASDOC01", "ASDOC65", 16, {"ASDOC01", "ASDOC03"}, 1},
        {TableId::ChangeLog, "SLEVENT01", "SLEVENT07", 7, {"SLEVENT01", "SLEVENT05"}, 1},
        {TableId::Phrases, "ASM19", "SLFRONT16", 9, {}, 0},
    };
    int made = 0;
    // Counting installed catalogue entries keeps this list complete: a table newly marked
    // installed makes this fail until a row is added here.
    for (const auto& def : qd::tableCatalog()) made += def.installed ? 1 : 0;
    EXPECT_EQ(made, static_cast<int>(std::size(expected)));

    for (const Expect& e : expected) {
        const auto& def = qd::tableDef(e.id);
        SCOPED_TRACE(def.file);
        Table t;
        ASSERT_NO_THROW(qd::openTable(t, e.id, data_, true));
        ASSERT_EQ(t.fields().size(), e.fieldCount);
        EXPECT_EQ(t.fields().front().name, e.first);
        EXPECT_EQ(t.fields().back().name, e.last);
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            EXPECT_EQ(t.fields()[i].name, def.fields[i].name);
            EXPECT_EQ(t.fields()[i].type, def.fields[i].type) << def.fields[i].name;
            // Memo widths are skipped; only their type is compared.
            if (def.fields[i].type != 'M') {
                EXPECT_EQ(t.fields()[i].width, def.fields[i].width) << def.fields[i].name;
            }
        }
        EXPECT_EQ(tagNames(t), e.tags);
        EXPECT_EQ(t.order(), e.order);
        EXPECT_EQ(t.access(), qd::store::Access::Shared);
        // The set-up leaves every table empty.
        EXPECT_EQ(t.count(), 0);
        // A table without tags must leave no index file behind.
        if (e.tags.empty()) {
            EXPECT_FALSE(fs::exists(qd::indexPathOf(t.path())));
        }
    }

    Table tbm;
    qd::openTable(tbm, TableId::Customers, data_, true);
    int descending = 0;
    for (const auto& tag : tbm.tags()) descending += tag.descending ? 1 : 0;
    // Five of the fifteen customer tags are descending.
    EXPECT_EQ(descending, 5);
    Table dra;
    qd::openTable(dra, TableId::RouteFares, data_, true);
    EXPECT_TRUE(dra.tags()[1].unique);
    // The first route fare tag indexes the compound key DRA12+DRA22, and the second tag is unique.
    EXPECT_EQ(dra.tags()[0].key, "DRA12+DRA22");

    for (const char* sub : {"DATA", "GOON", "MEMO", "IMAGE", "sys", "TIME", "LOG"})
        EXPECT_TRUE(fs::is_directory(data_ + sub)) << sub;
}

TEST_F(OpenersTest, InitDataRefusesAFolderHoldingTables) {
    for (const char* existing : {"tbm.dbf", "DATA/T240101.DBF"}) {
        // Each round starts from an empty folder, so only that round's file can cause the refusal.
        fs::remove_all(data_);
        write(data_ + existing, "not a table");
        try {
            qd::initDataFolder(data_);
            ADD_FAILURE() << "accepted a folder with " << existing;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("already holds tables"), std::string::npos);
        }
        // Refusal comes before anything is made: neither another table nor a subfolder appears.
        EXPECT_FALSE(fs::exists(data_ + "TSH.DBF"));
        EXPECT_FALSE(fs::exists(data_ + "GOON"));
    }
}

TEST_F(OpenersTest, MissingOrForeignIndexIsRebuiltByTheOpener) {
    initData();
    // One index is deleted and another is replaced by foreign bytes. Both openers must rebuild,
    // customers back to 15 tags at order 1 and history to 8 tags.
    fs::remove(data_ + "TBM.NSX");
    write(data_ + "TSH.NSX", "written by some other program");
    {
        Table t;
        qd::openTable(t, TableId::Customers, data_, true);
        EXPECT_EQ(t.tags().size(), 15u);
        EXPECT_EQ(t.order(), 1);
        Table h;
        qd::openTable(h, TableId::OrderHistory, data_, true);
        EXPECT_EQ(h.tags().size(), 8u);
        EXPECT_TRUE(h.tags()[6].descending);
    }
    // Valid here shows the rebuilt indexes were written to disk, not only kept by the handles.
    EXPECT_EQ(Table::indexState(data_ + "TBM.DBF"), IndexState::Valid);
    EXPECT_EQ(Table::indexState(data_ + "TSH.DBF"), IndexState::Valid);

    // Asked to, the business registration opener rebuilds an index that is fine.
    Table a;
    qd::openBusinessRegs(a, data_, true, true);
    EXPECT_EQ(tagNames(a), (std::vector<std::string>{"ASDOC01", "ASDOC03"}));
}

// An index made before a tag joined the catalogue gets it from the first
// opener that finds the table free; while another handle has the table open
// the opener leaves the index as it is and opens the table all the same.
TEST_F(OpenersTest, AnIndexLackingACatalogueTagGetsItWhenTheTableIsFree) {
    initData();
    fs::remove(data_ + "TBM.NSX");
    {
        // Tags whose digits member is set are left out, giving an index as it was before those
        // tags joined the catalogue.
        std::vector<qd::store::TagSpec> older;
        for (const auto& t : qd::tableDef(TableId::Customers).tags)
            if (!t.digits) older.push_back(t);
        Table t;
        // Exclusive access, and tags made directly through Table, so the opener plays no part in
        // this older index.
        t.open(data_ + "TBM.DBF", qd::store::Access::Exclusive);
        t.createTags(older);
    }
    {
        Table other;
        // This second handle keeps the table in use. The opener must then leave the index alone,
        // so SLM65P reports area 0.
        other.open(data_ + "TBM.DBF", qd::store::Access::Shared);
        Table t;
        ASSERT_NO_THROW(qd::openTable(t, TableId::Customers, data_, true));
        EXPECT_EQ(t.tagArea("SLM65P"), 0);
        EXPECT_EQ(t.order(), 1);
    }
    Table t;
    qd::openTable(t, TableId::Customers, data_, true);
    // With the table free the opener adds SLM65P, the 15th and last customer tag, so its area is
    // 15.
    EXPECT_EQ(t.tagArea("SLM65P"), 15);
    EXPECT_EQ(Table::lockTimeoutMs(), 2000);
    EXPECT_TRUE(t.verify().empty());
}

TEST_F(OpenersTest, TablesAreFoundWithoutRegardToLetterCase) {
    initData();
    // Lower-case names on disk for the table, its index and the day folder.
    fs::rename(data_ + "TBM.DBF", data_ + "tbm.dbf");
    fs::rename(data_ + "TBM.NSX", data_ + "tbm.nsx");
    fs::rename(data_ + "DATA", data_ + "data");
    // The data folder named in this PC's settings with Windows separators.
    std::string stored = data_;
    // The setting stores backslashes; dataFolder must turn them into forward slashes to equal
    // data_.
    std::replace(stored.begin(), stored.end(), '/', '\\');
    write(prog_ + "log/SLUser.ini", "[SERVER]\r\nServerName=" + stored + "\r\n");
    ASSERT_EQ(qd::dataFolder(), data_);
    Table t;
    ASSERT_NO_THROW(qd::openTable(t, TableId::Customers, qd::dataFolder(), true));
    // The opener uses the existing lower-case file and its index rather than creating TBM.DBF.
    EXPECT_EQ(t.path(), data_ + "tbm.dbf");
    EXPECT_EQ(t.tags().size(), 15u);
    Table d;
    ASSERT_NO_THROW(qd::openDayOrders(d, data_, true, "T240101"));
    EXPECT_EQ(d.path(), data_ + "data/T240101.DBF");
    // On a case-sensitive file system this shows no second, upper-case DATA folder was made.
    EXPECT_FALSE(fs::exists(data_ + "DATA"));
}

TEST_F(OpenersTest, MissingSharedTableIsNotCreated) {
    // Without initData only GOON exists: no shared tables and no driver template.
    fs::create_directories(data_ + "GOON");
    Table t;
    EXPECT_THROW(qd::openTable(t, TableId::OrderHistory, data_, true), EngineError);
    EXPECT_FALSE(fs::exists(data_ + "TSH.DBF"));
    // Without the template no driver table can be made.
    EXPECT_THROW(qd::openDriverTable(t, data_, true, "G202401"), EngineError);
    EXPECT_FALSE(fs::exists(data_ + "GOON/G202401.DBF"));
    // A day that cannot be made (no DATA folder) fails; it is never taken as done.
    EXPECT_THROW(qd::openDayOrders(t, data_, true, "T240101"), EngineError);
    EXPECT_FALSE(t.isOpen());
}

TEST_F(OpenersTest, DayOrderNamesAreCleanedAndChecked) {
    initData();
    Table t;
    // The day name T240315 maps to DATA/T240315.DBF with 38 fields and three tags.
    qd::openDayOrders(t, data_, true, "T240315");
    EXPECT_EQ(t.fields().size(), 38u);
    EXPECT_EQ(tagNames(t), (std::vector<std::string>{"TSD00", "TSD78", "TSD88"}));
    EXPECT_EQ(t.order(), 1);
    t.close();
    // The extension's letter case and surrounding blanks are ignored, so all three reopen the one
    // file.
    for (const char* same : {"T240315.dbf", " T240315.DBF ", "T240315.Dbf"}) {
        qd::openDayOrders(t, data_, true, same);
        EXPECT_EQ(t.path(), data_ + "DATA/T240315.DBF") << same;
    }
    EXPECT_EQ(tablesIn(data_ + "DATA"), 1);
    // Both the day and driver openers refuse these names and create nothing for them. They are an
    // empty name, a bare extension, parent or subfolder references, either slash, and a control
    // character.
    for (const char* bad : {"", "  .DBF", "../TBM", "..", "A/B", "A\\B", "T24\x01"}) {
        EXPECT_THROW(qd::openDayOrders(t, data_, true, bad), EngineError) << bad;
        EXPECT_THROW(qd::openDriverTable(t, data_, true, bad), EngineError) << bad;
    }
    EXPECT_EQ(tablesIn(data_ + "DATA"), 1);
}

// Two PCs opening the same new table at once: one file, both open it.
TEST_F(OpenersTest, SelfCreatingOpenersRaceSafely) {
    initData();
    struct Case {
        const char* name;
        std::function<void(Table&, int)> open;
        std::function<std::string(int)> file;
        const char* folder;
        int tablesBefore;
    };
    // tablesBefore is what each folder holds after initData, one table in GOON and none elsewhere.
    // Each round adds one table, hence the +5 check.
    const Case cases[] = {
        {"day orders",
         [&](Table& t, int i) { qd::openDayOrders(t, data_, true, "T2401" + std::to_string(10 + i)); },
         [&](int i) { return data_ + "DATA/T2401" + std::to_string(10 + i) + ".DBF"; }, "DATA", 0},
        {"driver tables",
         [&](Table& t, int i) { qd::openDriverTable(t, data_, true, "G2024" + std::to_string(10 + i)); },
         [&](int i) { return data_ + "GOON/G2024" + std::to_string(10 + i) + ".DBF"; }, "GOON", 1},
        {"day notes", [&](Table& t, int i) { qd::openDayNotes(t, data_, true, 2030 + i); },
         [&](int i) { return data_ + "TIME/SL" + std::to_string(2030 + i) + ".DBF"; }, "TIME", 0},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            Table a, b;
            std::string errA, errB;
            // The latch releases both threads together so their opens overlap.
            std::latch start(2);
            auto run = [&](Table& t, std::string& err) {
                start.arrive_and_wait();
                try {
                    c.open(t, round);
                } catch (const std::exception& e) {
                    err = e.what();
                }
            };
            std::thread ta(run, std::ref(a), std::ref(errA));
            std::thread tb(run, std::ref(b), std::ref(errB));
            ta.join();
            tb.join();
            EXPECT_EQ(errA, "");
            EXPECT_EQ(errB, "");
            ASSERT_TRUE(a.isOpen() && b.isOpen());
            EXPECT_EQ(a.path(), c.file(round));
            EXPECT_EQ(b.path(), c.file(round));
            // Day order tables carry three tags; driver and day-note tables carry one.
            EXPECT_EQ(a.tags().size(), 1u + (c.folder == std::string("DATA") ? 2u : 0u));
            EXPECT_EQ(Table::indexState(c.file(round)), IndexState::Valid);
        }
        EXPECT_EQ(tablesIn(data_ + c.folder), c.tablesBefore + 5) << c.name;
    }
}

TEST_F(OpenersTest, DayNotesOfANewYearAreCreatedWithTheirFolder) {
    initData();
    // Removing TIME makes the opener create the folder as well as the year file.
    fs::remove_all(data_ + "TIME");
    Table t;
    qd::openDayNotes(t, data_, true, 2031);
    EXPECT_EQ(t.path(), data_ + "TIME/SL2031.DBF");
    // Of the 65 fields, index 4 is the memo MEMO1, index 5 begins with H01, and indexes 35 to 64
    // hold T01 to T30.
    ASSERT_EQ(t.fields().size(), 65u);
    EXPECT_EQ(t.fields()[4].name, "MEMO1");
    EXPECT_EQ(t.fields()[4].type, 'M');
    EXPECT_EQ(t.fields()[5].name, "H01");
    EXPECT_EQ(t.fields()[35].name, "T01");
    EXPECT_EQ(t.fields()[64].name, "T30");
    EXPECT_EQ(tagNames(t), std::vector<std::string>{"DATE"});
    EXPECT_TRUE(fs::exists(data_ + "TIME/SL2031.NSX"));
}

TEST_F(OpenersTest, DayNoteLinesAreAddedAndRemovedWhole) {
    initData();
    // Whatever the callback returns is what LUNAR holds for the day.
    auto lunar = [](const std::string&) { return std::string("2015.03.15"); };
    const std::string day = "2015.05.03";
    qd::addDayNoteLine(data_, day, "(생일)가나", lunar);
    qd::addDayNoteLine(data_, day, "(생일)가나다", lunar);
    qd::addDayNoteLine(data_, day, "(결혼/양력)라마", lunar);

    // Reopens the year table for each read, so every value comes from the file.
    auto read = [&](std::string field) {
        Table t;
        qd::openDayNotes(t, data_, false, 2015);
        if (!t.seek(day) || !t.found()) return std::string("<none>");
        return field == "MEMO1" ? t.getMemo(field) : t.getTrimmed(field);
    };
    // MEMO1 joins the lines with CRLF and STR1 with commas, in the order they were added.
    EXPECT_EQ(read("MEMO1"), "(생일)가나\r\n(생일)가나다\r\n(결혼/양력)라마");
    EXPECT_EQ(read("STR1"), "(생일)가나,(생일)가나다,(결혼/양력)라마");
    EXPECT_EQ(read("LUNAR"), "2015.03.15");

    // Removing a line leaves a longer line that begins with it untouched.
    qd::removeDayNoteLine(data_, day, "(생일)가나");
    EXPECT_EQ(read("MEMO1"), "(생일)가나다\r\n(결혼/양력)라마");
    EXPECT_EQ(read("STR1"), "(생일)가나다,(결혼/양력)라마");
    qd::removeDayNoteLine(data_, day, "(생일)가나다");
    qd::removeDayNoteLine(data_, day, "(결혼/양력)라마");
    // Once the last line goes, the day's record is removed rather than left empty, as the count of
    // 0 below confirms.
    EXPECT_EQ(read("MEMO1"), "<none>");
    Table t;
    qd::openDayNotes(t, data_, false, 2015);
    EXPECT_EQ(t.count(), 0);
}

TEST_F(OpenersTest, TwoPcsAddingTheFirstNoteOfADayMakeOneRecord) {
    initData();
    auto lunar = [](const std::string&) { return std::string(); };
    for (int round = 0; round < 5; ++round) {
        // Each round uses a new day, so both threads race to add that day's first note.
        const std::string day = "2016.01.1" + std::to_string(round);
        std::latch start(2);
        std::string errA, errB;
        auto add = [&](const char* line, std::string& err) {
            start.arrive_and_wait();
            try {
                qd::addDayNoteLine(data_, day, line, lunar);
            } catch (const std::exception& e) {
                err = e.what();
            }
        };
        std::thread a(add, "(A)", std::ref(errA));
        std::thread b(add, "(B)", std::ref(errB));
        a.join();
        b.join();
        EXPECT_EQ(errA + errB, "");
        Table t;
        qd::openDayNotes(t, data_, false, 2016);
        // setFilter returns the number of matching records. 1 means the two adds made a single
        // record holding both lines.
        EXPECT_EQ(t.setFilter("DATE = ?", {day}), 1) << day;
        t.goTop();
        const std::string memo = t.getMemo("MEMO1");
        EXPECT_TRUE(memo == "(A)\r\n(B)" || memo == "(B)\r\n(A)") << memo;
    }
}

TEST_F(OpenersTest, ChangeLogAppend) {
    initData();
    Table log;
    qd::openTable(log, TableId::ChangeLog, data_, true);
    // tm_mon counts from 0, so 2 is March, and tm_isdst -1 lets mktime decide daylight time. The
    // stored date and time are therefore 2024.03.05 and 09:07.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_isdst = -1;
    qd::appendChangeLog(log, "TBM", qd::kLogEdited, "        12", "        13", "KIM", std::mktime(&tm));

    // The second entry passes no user and no time. The user id then comes from this settings file,
    // and the date is taken at the call, in its 10-character form.
    write(prog_ + "LOG/SLSTRING.INI", "[PASS]\r\nID=lee\r\n");
    qd::appendChangeLog(log, "TBM", qd::kLogDeleted, "         7", "");

    Table other;  // what another PC sees
    qd::openTable(other, TableId::ChangeLog, data_, true);
    // Order 0 reads records in the order they were appended, so goTop lands on the first entry.
    other.setOrder(0);
    ASSERT_EQ(other.count(), 2);
    other.goTop();
    EXPECT_EQ(other.getString("SLEVENT01"), "2024.03.05");
    EXPECT_EQ(other.getString("SLEVENT02"), "09:07");
    EXPECT_EQ(other.getString("SLEVENT03"), "TBM");
    EXPECT_EQ(other.getString("SLEVENT04"), "수정");
    EXPECT_EQ(other.getString("SLEVENT05"), "        12");
    EXPECT_EQ(other.getString("SLEVENT06"), "        13");
    EXPECT_EQ(other.getTrimmed("SLEVENT07"), "KIM");
    // Another handle can lock the appended record, showing that appendChangeLog released its lock.
    EXPECT_NO_THROW(other.lock(other.recNo()));  // the writer let go of it
    other.unlock(other.recNo());
    other.skip();
    EXPECT_EQ(other.getTrimmed("SLEVENT04"), "삭제");
    EXPECT_EQ(other.getTrimmed("SLEVENT06"), "");
    // The id from the settings file is stored upper-cased.
    EXPECT_EQ(other.getTrimmed("SLEVENT07"), "LEE");
    EXPECT_EQ(other.getTrimmed("SLEVENT01").size(), 10u);
}

TEST_F(OpenersTest, CommitLevelFollowsAutoSaveMode) {
    // With no setting the argument decides: true gives Full, false gives Normal. AutoSaveMode=0
    // turns true into Normal.
    EXPECT_EQ(qd::commitLevel(true), qd::store::CommitLevel::Full);
    EXPECT_EQ(qd::commitLevel(false), qd::store::CommitLevel::Normal);
    write(prog_ + "LOG/SLUSER.INI", "[SERVER]\r\nAutoSaveMode=0\r\n");
    EXPECT_EQ(qd::commitLevel(true), qd::store::CommitLevel::Normal);
}

// This PC's index cache bound reaches the engine with the next table opened.
TEST_F(OpenersTest, OpeningATableAppliesTheIndexCacheSetting) {
    // Restores the process-wide cache size on exit, so later tests start from the value they had.
    struct Restore {
        std::size_t was = Table::indexCacheBytes();
        ~Restore() { Table::setIndexCacheBytes(was); }
    } restore;
    initData();
    write(prog_ + "LOG/SLUSER.INI", "[SERVER]\r\nIndexCacheMB=3\r\n");
    Table t;
    qd::openTable(t, TableId::Customers, data_, true);
    // IndexCacheMB=3 becomes 3 << 20 = 3,145,728 bytes once the next table is opened.
    EXPECT_EQ(Table::indexCacheBytes(), std::size_t(3) << 20);
    write(prog_ + "LOG/SLUSER.INI", "[SERVER]\r\nAutoSaveMode=1\r\n");
    qd::openTable(t, TableId::Customers, data_, true);
    // With IndexCacheMB gone, reopening sets 64 << 20 = 67,108,864 bytes.
    EXPECT_EQ(Table::indexCacheBytes(), std::size_t(64) << 20);
}

TEST_F(OpenersTest, PostcodesComeFromTheProgramFolderWhenRoadNamesAreInstalled) {
    const auto& postcodes = qd::tableDef(TableId::Postcodes);
    fs::create_directories(data_);
    // With only the data folder's POSTCODE.DBF present, the opener uses it and gives it ZIPCODE
    // and ETC tags.
    Table::create(data_ + "POSTCODE.DBF", postcodes.fields);
    Table t;
    qd::openPostcodes(t, prog_, data_);
    EXPECT_EQ(t.path(), data_ + "POSTCODE.DBF");
    EXPECT_EQ(tagNames(t), (std::vector<std::string>{"ZIPCODE", "ETC"}));

    fs::create_directories(prog_ + "zipcode");
    Table::create(prog_ + "zipcode/ZIPCODE.DBF", qd::tableDef(TableId::RoadPostcodes).fields);
    Table::create(prog_ + "zipcode/postcode.dbf", postcodes.fields);
    Table::create(prog_ + "zipcode/ZIPSW.DBF", qd::tableDef(TableId::RoadRegion).fields);
    // Once the program's zipcode folder holds these three tables, postcodes are opened from there,
    // and the lower-case file is found.
    qd::openPostcodes(t, prog_, data_);
    EXPECT_EQ(t.path(), prog_ + "zipcode/postcode.dbf");
    // Region names are matched regardless of case, and a name reaching outside the zipcode folder
    // is refused.
    qd::openRoadRegion(t, prog_, "zipsw");
    EXPECT_EQ(tagNames(t), std::vector<std::string>{"ETC"});
    EXPECT_THROW(qd::openRoadRegion(t, prog_, "../ZIPSW"), EngineError);
}

}  // namespace
