#include "store/winsettings.h"

#include "store/codec.h"
#include "store/ini.h"

#include <gtest/gtest.h>

#include <tuple>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace qd;

namespace {

class WinSettings : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qd_winsettings_" + std::to_string(std::random_device{}()));
        fs::create_directories(root);
        log = (root / "LOG").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes a settings file as the program finds it on disk: CP949, CR LF.
    void writeFile(const std::string& name, const std::string& utf8) {
        fs::create_directories(log);
        std::ofstream(fs::path(log) / name, std::ios::binary) << codec::toCp949(utf8);
    }
    std::string value(const std::string& file, const char* section, const char* key) {
        return ini::readValue((fs::path(log) / file).string(), section, key, "<absent>");
    }

    fs::path root;
    std::string log;
};

}  // namespace

TEST_F(WinSettings, OptionsReadUpperCasedWithBlankDefaultsAndSortRule) {
    writeFile("slstring.ini",
              "[TSGuestMain3]\r\nSORT=0\r\n[TSDAY5]\r\nAutoSMS=y\r\n"
              "[Namoo]\r\nSENDMESS0=똠방 quick 서비스\r\nSENDFROM=02-123\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expect;
    } cases[] = {
        {"TSGuestMain3", "SORT", "1", "1"},     // stored "0" reads as "1"
        {"tsguestmain3", "sort", "1", "1"},     // names match in any letter case
        {"TSDAY5", "AutoSMS", "N", "Y"},        // upper-cased
        {"TSDAY5", "AutoBIL", "n", "N"},        // the default too
        {"Namoo", "SENDMESS0", "", "똠방 QUICK 서비스"},  // Korean kept, ASCII upper-cased
        {"Namoo", "SENDMESS1", "", "_"},        // blank default
        {"Namoo", "SENDMESS2", "    .  .  ", "_"},  // empty date mask
        {"SLFrontx2", "FRONT77", "all", "ALL"},
        {"TSDayBD", "VAL08", "0", "0"},         // "0" stays "0" for other keys
    };
    for (const Case& c : cases)
        EXPECT_EQ(readOption(log, c.section, c.key, c.def), c.expect)
            << c.section << "/" << c.key;
}

TEST_F(WinSettings, OptionWriteKeepsKoreanAndFindsTheFileInAnyCase) {
    writeFile("slstring.ini", "[PASS]\r\nNAME=홍길동\r\n");
    writeOption(log, "Namoo", "SENDFROM", "퀵서비스 02-555-1234");
    EXPECT_FALSE(fs::exists(fs::path(log) / "SLSTRING.INI"));  // the existing file was used
    EXPECT_EQ(readOption(log, "Namoo", "SENDFROM", ""), "퀵서비스 02-555-1234");
    EXPECT_EQ(readOption(log, "PASS", "NAME", "사용자"), "홍길동");
}

TEST_F(WinSettings, OptionsCreateTheLogFolder) {
    EXPECT_EQ(readOption(log, "SLTable", "NOSEEK", "N"), "N");
    EXPECT_TRUE(fs::is_directory(log));
    fs::remove_all(log);
    writeOption(log, "TSDAY5", "First", "20240101");
    EXPECT_EQ(readOption(log, "TSDAY5", "First", "YYYYMMDD"), "20240101");
}

TEST_F(WinSettings, PositionDefaultsWithAndWithoutLogFolder) {
    // No LOG folder: the caller's defaults and the designed size.
    auto p = readPosition(log, "TSDAY5", 30, 40);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->top, 30);
    EXPECT_EQ(p->left, 40);
    EXPECT_FALSE(p->height);
    EXPECT_FALSE(p->width);

    // LOG folder but nothing saved for the window: 1022 x 640.
    writeFile("SLPOSITION.INI", "[Other]\r\nTOP=5\r\n[TSDAY5]\r\nLEFT=77\r\n");
    p = readPosition(log, "TSDAY5", 30, 40);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->top, 30);
    EXPECT_EQ(p->left, 77);
    EXPECT_EQ(p->height, 640);
    EXPECT_EQ(p->width, 1022);
}

TEST_F(WinSettings, PositionRoundTripAndBadValue) {
    savePosition(log, "TSGuestMain3", 120, -8, 500, 800);
    auto p = readPosition(log, "TSGuestMain3", 0, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->top, 120);
    EXPECT_EQ(p->left, -8);
    EXPECT_EQ(p->height, 500);
    EXPECT_EQ(p->width, 800);

    writeFile("SLPOSITION.INI", "[TSGuestMain3]\r\nTOP=12x\r\n");
    EXPECT_FALSE(readPosition(log, "TSGuestMain3", 0, 0));
}

TEST(WinSettingsScreen, KeepOnScreen) {
    const std::vector<ScreenArea> one = {{0, 0, 1280, 1024}};
    const std::vector<ScreenArea> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    struct Case {
        const std::vector<ScreenArea>* screens;
        int top, left, expectTop, expectLeft;
    } cases[] = {
        {&one, 100, 200, 100, 200},
        {&one, 984, 1270, 984, 1270},  // exactly at the limits
        {&one, 985, 1271, 100, 10},    // below and right of the screen
        {&one, -20, -5, 0, 0},
        {&two, 50, 2000, 50, 2000},    // on the second screen
        {&two, 50, 3300, 50, 10},      // right of both screens
        {&two, 1050, 2000, 100, 10},   // below the second screen: back to the first
    };
    for (const Case& c : cases) {
        WindowPlacement p{c.top, c.left, 640, 1022};
        keepOnScreen(p, *c.screens);
        EXPECT_EQ(p.top, c.expectTop) << c.top << "," << c.left;
        EXPECT_EQ(p.left, c.expectLeft) << c.top << "," << c.left;
    }
}

TEST(WinSettingsScreen, FitOnScreenPutsTheWholeFrameOnItsScreen) {
    // A laptop's 1366x768 with a 32-pixel panel at the bottom, and a monitor
    // to its right.
    const std::vector<ScreenArea> areas = {{0, 0, 1366, 736}, {1366, 0, 1920, 1050}};
    struct Case {
        const char* what;
        ScreenArea frame;
        bool resizable;
        ScreenArea expect;
    } cases[] = {
        {"inside: kept", {100, 50, 600, 400}, true, {100, 50, 600, 400}},
        {"bottom past the panel: moved up", {160, 210, 1029, 770}, false, {160, 0, 1029, 770}},
        {"too high, resizable: shrinks to the area", {160, 210, 1029, 770}, true, {160, 0, 1029, 736}},
        {"order window 1029x720 at y=230: lifted", {160, 230, 1029, 720}, false, {160, 16, 1029, 720}},
        {"right edge past the screen: moved left", {1000, 100, 600, 400}, true, {766, 100, 600, 400}},
        {"title above the screen: moved down", {100, -30, 600, 400}, true, {100, 0, 600, 400}},
        {"mostly on the second screen: kept there", {1300, 100, 800, 600}, true, {1366, 100, 800, 600}},
        {"off every screen: the nearest one", {5000, 200, 800, 600}, true, {2486, 200, 800, 600}},
        {"wider than its screen, fixed: left edge shown", {-50, 10, 1500, 700}, false, {0, 10, 1500, 700}},
    };
    for (const Case& c : cases) {
        const ScreenArea got = fitOnScreen(c.frame, areas, c.resizable);
        EXPECT_EQ(std::tie(got.x, got.y, got.width, got.height),
                  std::tie(c.expect.x, c.expect.y, c.expect.width, c.expect.height))
            << c.what << ": " << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
    EXPECT_EQ(screenOf({0, 0, 10, 10}, {}), -1);
    const ScreenArea same = fitOnScreen({5, 5, 10, 10}, {}, true);
    EXPECT_EQ(same.x, 5);
}

TEST(WinSettingsScreen, PlaceBesideLeavesTheOtherWindowVisibleWhereTheScreenAllows) {
    const ScreenArea wide{0, 0, 1920, 1050}, laptop{0, 0, 1366, 736};
    struct Case {
        const char* what;
        ScreenArea moving, keep, area;
        int expectX, expectY;
    } cases[] = {
        {"room on the right", {100, 100, 600, 500}, {0, 90, 1000, 640}, wide, 1000, 90},
        {"room only on the left", {900, 100, 600, 500}, {700, 90, 1200, 640}, wide, 100, 90},
        {"no room: flush right, covering least", {100, 100, 1176, 660}, {0, 90, 1268, 660}, laptop, 190, 76},
        {"no room, more on the left: flush left", {700, 100, 900, 500}, {600, 0, 1000, 500}, wide, 0, 0},
        {"not overlapping: unchanged", {1300, 100, 500, 400}, {0, 0, 1200, 640}, wide, 1300, 100},
    };
    for (const Case& c : cases) {
        const ScreenArea got = placeBeside(c.moving, c.keep, c.area);
        EXPECT_EQ(got.x, c.expectX) << c.what;
        EXPECT_EQ(got.y, c.expectY) << c.what;
        EXPECT_EQ(got.width, c.moving.width) << c.what;
    }
}

namespace {
GridLayout designed() {
    return GridLayout{{{"TSD00", 80, Align::Centre},
                       {"TSD11", 120, Align::Left},
                       {"TSD30", 70, Align::Right}},
                      10,
                      "Sans"};
}
}  // namespace

TEST_F(WinSettings, LayoutRoundTrip) {
    // Nothing saved: the designed columns, the default font, and the file marked.
    GridLayout first = applyLayout(log, "TSDAY5", designed());
    EXPECT_EQ(first.columns[0].field, "TSD00");
    EXPECT_EQ(first.fontName, "굴림체");
    EXPECT_EQ(first.fontSize, 10);
    EXPECT_EQ(value("TSDAY5.INI", "VAR", "STA"), "GO");

    GridLayout saved{{{"TSD30", 55, Align::Left},
                      {"TSD00", 90, Align::Right},
                      {"TSD11", 140, Align::Centre}},
                     12,
                     "나눔고딕"};
    saveLayout(log, "TSDAY5", saved);
    GridLayout back = applyLayout(log, "TSDAY5", designed());
    ASSERT_EQ(back.columns.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.columns[i].field, saved.columns[i].field) << i;
        EXPECT_EQ(back.columns[i].width, saved.columns[i].width) << i;
        EXPECT_EQ(back.columns[i].align, saved.columns[i].align) << i;
    }
    EXPECT_EQ(back.fontSize, 12);
    EXPECT_EQ(back.fontName, "나눔고딕");

    // Reset: the designed columns come back, the font stays, the next show marks GO.
    resetLayout(log, "TSDAY5");
    EXPECT_EQ(value("TSDAY5.INI", "VAR", "STA"), "NO");
    GridLayout reset = applyLayout(log, "TSDAY5", designed());
    EXPECT_EQ(reset.columns[0].field, "TSD00");
    EXPECT_EQ(reset.columns[0].width, 80);
    EXPECT_EQ(reset.fontName, "나눔고딕");
    EXPECT_EQ(value("TSDAY5.INI", "VAR", "STA"), "GO");
}

TEST_F(WinSettings, LayoutMissingEntriesKeepTheGridsAndFontSizeIsBounded) {
    writeFile("TSFamous.INI",
              "[VAR]\r\nSTA=GO\r\nFSIZE=30\r\n[FLD]\r\n0=TSD11\r\n[LEN]\r\n0=99\r\n1=abc\r\n"
              "[ALI]\r\n0=x\r\n");
    GridLayout g = applyLayout(log, "TSFamous", designed());
    EXPECT_EQ(g.columns[0].field, "TSD11");
    EXPECT_EQ(g.columns[0].width, 99);
    EXPECT_EQ(g.columns[0].align, Align::Centre);  // anything but L and R
    EXPECT_EQ(g.columns[1].field, "TSD11");        // no entry: current
    EXPECT_EQ(g.columns[1].width, 120);            // not a number: current
    EXPECT_EQ(g.columns[1].align, Align::Left);
    EXPECT_EQ(g.columns[2].align, Align::Right);
    EXPECT_EQ(g.fontSize, 9);

    for (auto [size, expect] : {std::pair{"7", 9}, {"8", 8}, {"20", 20}, {"21", 9}}) {
        writeFile("TSFamous.INI", std::string("[VAR]\r\nFSIZE=") + size + "\r\n");
        EXPECT_EQ(applyLayout(log, "TSFamous", designed()).fontSize, expect) << size;
    }
}

TEST_F(WinSettings, SearchFieldRoundTrip) {
    EXPECT_EQ(readSearchField(log, "TSGuestSeek2"), 0);
    writeSearchField(log, "TSGuestSeek2", 3);
    writeSearchField(log, "SLFrontSeek", 1);
    EXPECT_EQ(readSearchField(log, "TSGuestSeek2"), 3);
    EXPECT_EQ(readSearchField(log, "SLFrontSeek"), 1);
}

TEST_F(WinSettings, WindowColour) {
    EXPECT_EQ(windowColour(log), (Rgb{255, 255, 255}));  // nothing saved: ColorUser white

    writeFile("SLCOLOR.INI", "[COLOR]\r\nColorMode=3\r\nColorUser=" +
                                 std::to_string(0x204080) + "\r\n");
    EXPECT_EQ(windowColour(log), (Rgb{0x80, 0x40, 0x20}));  // red in the low byte

    writeFile("SLCOLOR.INI", "[COLOR]\r\nColorMode=2\r\nColor=12\r\n");
    EXPECT_EQ(windowColour(log), paletteColour(1));
    EXPECT_EQ(value("SLCOLOR.INI", "COLOR", "Color"), "1");
    EXPECT_EQ(windowColour(log), (Rgb{215, 208, 183}));
    EXPECT_EQ(value("SLCOLOR.INI", "COLOR", "Color"), "2");

    writeFile("SLCOLOR.INI", "[COLOR]\r\nColorMode=2\r\nColor=40\r\n");  // out of range
    EXPECT_EQ(windowColour(log), paletteColour(1));

    writeFile("SLCOLOR.INI", "[COLOR]\r\nColorMode=1\r\n");
    EXPECT_EQ(windowColour(log), (Rgb{235, 235, 235}));
}
