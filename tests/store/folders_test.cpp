#include "store/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using qd::dataFolderOf;
using qd::findPath;
using qd::fullCommitOf;

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qd-folders-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        home_ = dir_ + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& rel, const std::string& text) {
        fs::path p = fs::path(dir_) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string dir_, home_;
};

TEST(ProgramFolder, ArgumentThenEnvironmentThenExecutableThenHome) {
    struct Case {
        std::optional<std::string> arg, env;
        std::string exe;
        bool exeWritable;
        std::string home, expected;
    };
    const Case cases[] = {
        {"/opt/qd", "/env/qd", "/opt/bin", true, "/home/u", "/opt/qd/"},
        {"/opt/qd/", std::nullopt, "/opt/bin", false, "/home/u", "/opt/qd/"},
        {"  ", "/env/qd", "/opt/bin", true, "/home/u", "/env/qd/"},
        {std::nullopt, "", "/opt/quick", true, "/home/u", "/opt/quick/"},
        {std::nullopt, std::nullopt, "/opt/quick", false, "/home/u", "/home/u/.local/share/quickdesk/"},
        {std::nullopt, std::nullopt, "/opt/quick", false, "/home/u/", "/home/u/.local/share/quickdesk/"},
        {std::nullopt, std::nullopt, "/opt/quick", false, "", "/opt/quick/"},
        // An installed program: root may write to /usr/bin, yet the folder is never used.
        {std::nullopt, std::nullopt, "/usr/bin", true, "/root", "/root/.local/share/quickdesk/"},
        {std::nullopt, std::nullopt, "/usr/local/bin", true, "/home/u", "/home/u/.local/share/quickdesk/"},
        {std::nullopt, std::nullopt, "/bin", true, "/home/u", "/home/u/.local/share/quickdesk/"},
        {std::nullopt, std::nullopt, "/usr/bin", false, "", "/usr/bin/"},
    };
    for (const Case& c : cases) {
        std::string got = qd::resolveProgramFolder(
            c.arg, c.env, c.exe, [&](const std::string&) { return c.exeWritable; }, c.home);
        EXPECT_EQ(got, c.expected) << c.arg.value_or("-") << " " << c.env.value_or("-") << " " << c.exe;
    }
}

TEST_F(FoldersTest, DataFolderResolution) {
    struct Case {
        const char* name;
        const char* iniPath;  // nullptr: no LOG folder at all
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"no LOG folder", nullptr, "", home_},
        {"LOG without settings", "LOG/OTHER.INI", "", home_},
        {"no ServerName", "LOG/SLUSER.INI", "[SERVER]\r\nAutoSaveMode=1\r\n", home_},
        {"empty", "LOG/SLUSER.INI", "[SERVER]\r\nServerName=\r\n", home_},
        {"blanks", "LOG/SLUSER.INI", "[SERVER]\r\nServerName=   \r\n", home_},
        {"date mask", "LOG/SLUSER.INI", "[SERVER]\r\nServerName=    .  .  \r\n", home_},
        {"case kept", "LOG/SLUSER.INI", "[server]\r\nservername=/mnt/Office/Quick\r\n",
         "/mnt/Office/Quick/"},
        {"backslashes", "LOG/SLUSER.INI", "[SERVER]\r\nServerName=\\mnt\\office\\data\\\r\n",
         "/mnt/office/data/"},
        {"lower-case file names", "log/sluser.ini", "[SERVER]\r\nServerName=/srv/qd/\r\n",
         "/srv/qd/"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.iniPath) write(c.iniPath, c.text);
        EXPECT_EQ(dataFolderOf(dir_), c.expected) << c.name;
    }
}

TEST_F(FoldersTest, FullCommitUnlessAutoSaveModeIsZero) {
    struct Case {
        const char* text;  // nullptr: no LOG folder
        bool expected;
    };
    const Case cases[] = {
        {nullptr, true},
        {"[SERVER]\r\nServerName=\r\n", true},
        {"[SERVER]\r\nAutoSaveMode=1\r\n", true},
        {"[SERVER]\r\nAutoSaveMode=0\r\n", false},
        {"[server]\r\nautosavemode = 0 \r\n", false},
        {"[SERVER]\r\nAutoSaveMode=00\r\n", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.text) write("LOG/SLUSER.INI", c.text);
        EXPECT_EQ(fullCommitOf(dir_), c.expected) << (c.text ? c.text : "no LOG");
    }
}

TEST_F(FoldersTest, IndexCacheBoundFromTheSettingOrTheDefault) {
    struct Case {
        const char* text;  // nullptr: no LOG folder
        std::size_t mb;
    };
    const Case cases[] = {
        {nullptr, 64},
        {"[SERVER]\r\nAutoSaveMode=1\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=256\r\n", 256},
        {"[server]\r\nindexcachemb = 8 \r\n", 8},
        {"[SERVER]\r\nIndexCacheMB=1\r\n", 1},
        {"[SERVER]\r\nIndexCacheMB=65536\r\n", 65536},
        {"[SERVER]\r\nIndexCacheMB=0\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=65537\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=-5\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=12MB\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=99999999999999999999\r\n", 64},
        {"[SERVER]\r\nIndexCacheMB=\r\n", 64},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.text) write("LOG/SLUSER.INI", c.text);
        EXPECT_EQ(qd::indexCacheBytesOf(dir_), c.mb << 20) << (c.text ? c.text : "no LOG");
    }
    // The bulk bound is a setting of its own with its own default.
    const Case bulk[] = {
        {nullptr, 1024},
        {"[SERVER]\r\nIndexCacheMB=256\r\n", 1024},
        {"[SERVER]\r\nBulkIndexCacheMB=300\r\n", 300},
        {"[SERVER]\r\nBulkIndexCacheMB=0\r\n", 1024},
    };
    for (const Case& c : bulk) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.text) write("LOG/SLUSER.INI", c.text);
        EXPECT_EQ(qd::bulkIndexCacheBytesOf(dir_), c.mb << 20) << (c.text ? c.text : "no LOG");
    }
}

TEST_F(FoldersTest, FindPathIgnoresLetterCaseAndAcceptsBothSeparators) {
    write("tbm.dbf", "x");
    write("data/T240101.dbf", "x");
    struct Case {
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        {"TBM.DBF", home_ + "tbm.dbf"},
        {"tbm.dbf", home_ + "tbm.dbf"},
        {"DATA/T240101.DBF", home_ + "data/T240101.dbf"},
        {"DATA\\t240101.DBF", home_ + "data/T240101.dbf"},
        {"DATA/T240102.DBF", home_ + "data/T240102.DBF"},  // missing file keeps its spelling
        {"GOON/DRMON.DBF", home_ + "GOON/DRMON.DBF"},      // missing folder too
    };
    for (const Case& c : cases) EXPECT_EQ(findPath(dir_, c.relative), c.expected) << c.relative;
    // A folder given with or without its trailing separator.
    EXPECT_EQ(findPath(home_, "TBM.DBF"), home_ + "tbm.dbf");
}

}  // namespace
