// Choosing this PC's data folder from the program: an existing folder is
// taken only when it holds the tables, a new one is made only where there are
// none, and the choice lands in LOG/SLUSER.INI ServerName without losing the
// file's other keys.
#include "shell/dataplace.h"

#include "shell/startup.h"
#include "store/folders.h"
#include "store/ini.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace qd;
using namespace qd::shell;

TEST(DataPlace, UseAndMakeRefuseWhatWouldGoWrong) {
    qdtest::Office office({.data = false});
    const std::string prog = office.prog();
    const std::string sluser = programLog(prog) + "SLUSER.INI";
    ini::writeValue(sluser, "SERVER", "AutoSaveMode", "0");
    const std::string empty = office.root() + "/empty";
    std::filesystem::create_directories(empty);

    struct Case {
        bool make;
        std::string dir;
        DataPlaceOutcome expected;
    };
    const std::string fresh = office.root() + "/new/office";
    const Case cases[] = {
        {false, "   ", DataPlaceOutcome::Blank},
        {false, office.root() + "/nowhere", DataPlaceOutcome::NotAFolder},
        {false, empty, DataPlaceOutcome::NoTables},  // an empty folder is no data folder
        {true, fresh, DataPlaceOutcome::Done},       // made, parents too
        {true, fresh, DataPlaceOutcome::HasTables},  // never made twice over an office's data
        {false, fresh, DataPlaceOutcome::Done},
    };
    for (const Case& c : cases) {
        const DataPlaceResult r = c.make ? makeDataFolder(prog, c.dir) : useDataFolder(prog, c.dir);
        EXPECT_EQ(r.outcome, c.expected) << c.make << " " << c.dir;
        if (r.outcome != DataPlaceOutcome::Done) EXPECT_FALSE(dataPlaceText(r).empty());
    }
    EXPECT_EQ(dataFolderOf(prog), withSlash(fresh));
    EXPECT_TRUE(MainTables::dataFolderHasTables(dataFolderOf(prog)));
    EXPECT_TRUE(missingDataTables(fresh).empty());
    EXPECT_FALSE(missingDataTables(empty).empty());
    EXPECT_EQ(ini::readValue(sluser, "SERVER", "AutoSaveMode"), "0");
}

TEST(DataPlace, SecondPcUsesTheFolderTheFirstMade) {
    qdtest::Office pc1({.data = false});
    const std::string pc2 = pc1.root() + "/pc2/";
    std::filesystem::create_directories(pc2);  // no LOG folder yet
    const std::string shared = pc1.root() + "/shared";
    ASSERT_EQ(makeDataFolder(pc1.prog(), shared).outcome, DataPlaceOutcome::Done);
    const DataPlaceResult r = useDataFolder(pc2, shared);
    ASSERT_EQ(r.outcome, DataPlaceOutcome::Done);
    EXPECT_EQ(dataFolderOf(pc2), dataFolderOf(pc1.prog()));
    // A partly copied folder is refused with the tables it lacks.
    std::filesystem::remove(shared + "/TBD.DBF");
    const DataPlaceResult partial = useDataFolder(pc2, shared);
    EXPECT_EQ(partial.outcome, DataPlaceOutcome::NoTables);
    EXPECT_EQ(partial.missing, std::vector<std::string>{"TBD.DBF"});
}

}  // namespace
