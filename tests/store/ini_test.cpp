#include "store/ini.h"

#include "store/codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using qd::ini::IniFile;

namespace {

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qd-ini-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    static void put(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

}  // namespace

TEST(Ini, ReadsNamesWithoutRegardToCaseAndTrimsValues) {
    const std::string text = qd::codec::toCp949(
        "; settings of this PC\r\n"
        "[SERVER]\r\n"
        "ServerName =  \\\\office\\data\\  \r\n"
        "AutoSaveMode=0\r\n"
        "\r\n"
        "[Pass]\r\n"
        "ID=\t홍길동 \r\n"
        "Empty=\r\n");
    IniFile f = IniFile::parse(text);
    struct Case { const char* section; const char* key; const char* expect; } cases[] = {
        {"SERVER", "ServerName", "\\\\office\\data\\"},
        {"server", "SERVERNAME", "\\\\office\\data\\"},
        {"Server", "autosavemode", "0"},
        {"PASS", "id", "홍길동"},
        {"pass", "Empty", ""},
        {"PASS", "Missing", "default"},
        {"NoSuch", "ID", "default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.value(c.section, c.key, "default"), c.expect) << c.section << "/" << c.key;
    EXPECT_TRUE(f.has("pass", "EMPTY"));
    EXPECT_FALSE(f.has("SERVER", "ID"));
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"SERVER", "Pass"}));
    EXPECT_EQ(f.keys("server"), (std::vector<std::string>{"ServerName", "AutoSaveMode"}));
}

TEST(Ini, LfAndCrLfFilesParseAlikeAndWriteCrLf) {
    IniFile lf = IniFile::parse("[A]\nx=1\ny=2");
    IniFile crlf = IniFile::parse("[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(lf.value("A", "y"), "2");
    EXPECT_EQ(crlf.value("A", "y"), "2");
    EXPECT_EQ(lf.text(), "[A]\r\nx=1\r\ny=2\r\n");
    EXPECT_EQ(crlf.text(), lf.text());
}

TEST(Ini, ChangesKeepUnknownLinesAndOrder) {
    const std::string original =
        "; top comment\r\n"
        "odd line without equals\r\n"
        "[One]\r\n"
        "  Alpha = 1\r\n"
        "; comment inside\r\n"
        "Beta=2\r\n"
        "\r\n"
        "; belongs to Two\r\n"
        "[Two]\r\n"
        "Gamma=3\r\n";
    IniFile f = IniFile::parse(original);
    EXPECT_EQ(f.text(), original);  // nothing changed: byte for byte the same

    f.setValue("ONE", "alpha", "10");   // existing key keeps its spelling and place
    f.setValue("one", "Delta", "4");    // new key after the section's last key
    f.setValue("Three", "Eps", " 5 ");  // new section at the end
    f.remove("two", "GAMMA");
    EXPECT_EQ(f.text(),
              "; top comment\r\n"
              "odd line without equals\r\n"
              "[One]\r\n"
              "Alpha=10\r\n"
              "; comment inside\r\n"
              "Beta=2\r\n"
              "Delta=4\r\n"
              "\r\n"
              "; belongs to Two\r\n"
              "[Two]\r\n"
              "[Three]\r\n"
              "Eps= 5 \r\n");
    EXPECT_EQ(f.value("three", "eps"), "5");
}

TEST(Ini, RefusesWhatTheFileCannotHold) {
    IniFile f;
    EXPECT_THROW(f.setValue("A", "k", "two\r\nlines"), std::invalid_argument);
    EXPECT_THROW(f.setValue("A", "k=v", "1"), std::invalid_argument);
    EXPECT_THROW(f.setValue("A]", "k", "1"), std::invalid_argument);
    EXPECT_THROW(f.setValue("A", " ", "1"), std::invalid_argument);
    EXPECT_THROW(f.setValue("A", "k", "😀"), std::invalid_argument);
    EXPECT_EQ(f.text(), "");  // nothing half-written
}

TEST_F(IniFiles, StoresCp949AndCreatesTheFolder) {
    std::string p = path("LOG/SLUSER.INI");
    EXPECT_EQ(qd::ini::readValue(p, "SERVER", "ServerName", "none"), "none");  // missing file
    qd::ini::writeValue(p, "SERVER", "ServerName", "똠방각하");
    EXPECT_EQ(get(p), "[SERVER]\r\nServerName=" + qd::codec::toCp949("똠방각하") + "\r\n");
    EXPECT_EQ(qd::ini::readValue(p, "server", "servername"), "똠방각하");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "LOG"))
        if (e.path().filename() != "SLUSER.INI.lock") ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(IniFiles, SaveReplacesTheWholeFileAndUnreadableFilesThrow) {
    std::string p = path("a.ini");
    put(p, "[A]\nx=1\n");
    IniFile f = IniFile::load(p);
    f.setValue("A", "x", "2");
    f.save(p);
    EXPECT_EQ(get(p), "[A]\r\nx=2\r\n");
    EXPECT_THROW(IniFile::load(dir_.string()), std::runtime_error);  // a folder, not a file
}

// Two processes, each writing 100 keys of its own into one file at once:
// with a read-modify-write under the lock neither loses a key.
TEST_F(IniFiles, TwoProcessesWritingDifferentKeysLoseNothing) {
    std::string p = path("LOG/SHARED.INI");
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            int rc = 0;
            try {
                for (int i = 0; i < 100; ++i)
                    qd::ini::writeValue(p, "S", "P" + std::to_string(k) + "K" + std::to_string(i),
                                        std::to_string(i));
            } catch (...) {
                rc = 1;
            }
            _exit(rc);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IniFile f = IniFile::load(p);
    EXPECT_EQ(f.keys("S").size(), 200u);
    std::string lost;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 100; ++i) {
            std::string key = "P" + std::to_string(k) + "K" + std::to_string(i);
            if (f.value("S", key) != std::to_string(i)) lost += key + " ";
        }
    EXPECT_EQ(lost, "");
}

TEST_F(IniFiles, TwoThreadsWritingDifferentKeysLoseNothing) {
    std::string p = path("T.INI");
    auto writer = [&](int k) {
        for (int i = 0; i < 100; ++i)
            qd::ini::writeValue(p, "S", "T" + std::to_string(k) + "K" + std::to_string(i), "v");
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(IniFile::load(p).keys("S").size(), 200u);
}
