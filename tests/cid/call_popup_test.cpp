#include "cid/call_popup.h"
#include "store/folders.h"
#include "store/ini.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace qd::cid;

namespace {

const std::string kInfo =
    " 고객번호 : 101\r\n 고객성명 : 대한상사  \r\n 고객정보 : 총무과\r\n 위치설명 : 역 앞\r\n"
    "            1층\r\n 전화번호 : 031-123-4567\r\n            ";

TEST(PopUpTexts, NameAndDetailsComeFromTheirLabels) {
    struct Case {
        std::string summary, name, details;
    } cases[] = {
        {kInfo, "대한상사", "총무과"},
        {" 업 체 명 : 한빛:물류\r\n", "한빛물류", ""},
        {" 고 객 명: 김철수\r\n\r\n 문자 내용", "김철수", ""},
        // "고객성명" wins over the other labels wherever it stands.
        {" 업 체 명 : 가\r\n 고객성명 : 나", "나", ""},
        {"스팸", "", ""},
        {"", "", ""},
        // The label at the very end leaves nothing.
        {" 고객정보", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popUpName(c.summary), c.name) << c.summary;
        EXPECT_EQ(popUpDetails(c.summary), c.details) << c.summary;
    }
}

TEST(PopUpTexts, CallerTextFollowsTheOptions) {
    const std::string head = popUpHeadline("  031 -123-4567 ", "대한상사");
    EXPECT_EQ(head, "031 -123-4567\r\n대한상사");
    EXPECT_EQ(popUpHeadline("010-1234-5678", ""), "010-1234-5678\r\n");
    EXPECT_EQ(popUpCallerText(head, "총무과", " 수원시 1층 ", false, false),
              "\r\n031 -123-4567\r\n대한상사");
    EXPECT_EQ(popUpCallerText(head, "총무과", " 수원시 1층 ", true, false),
              "\r\n031 -123-4567\r\n대한상사\r\n총무과");
    EXPECT_EQ(popUpCallerText(head, "총무과", " 수원시 1층 ", true, true),
              "031 -123-4567\r\n대한상사\r\n총무과\r\n수원시 1층");
    EXPECT_EQ(popUpCallerText(head, "총무과", " 수원시 1층 ", false, true),
              "031 -123-4567\r\n대한상사\r\n수원시 1층");
}

void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(PopUpPicture, FileAndKeyByMode) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/";
    qd::ensureFolder(data, "IMAGE");
    const std::string img = data + "IMAGE/";

    // Nothing there: the first form, so a new picture is saved there.
    PicturePlace p = popUpPicture(data, "       101", "P");
    EXPECT_EQ(p.path, img + "M101.OLE");
    EXPECT_EQ(p.key, "101");
    EXPECT_FALSE(p.exists);

    touch(img + "MP101.OLE");
    p = popUpPicture(data, "101", "P");
    EXPECT_EQ(p.path, img + "MP101.OLE");
    EXPECT_EQ(p.key, "P101");
    EXPECT_TRUE(p.exists);

    touch(img + "M101.OLE");
    p = popUpPicture(data, "101", "P");
    EXPECT_EQ(p.path, img + "M101.OLE");
    EXPECT_EQ(p.key, "101");

    // Mode C has one form only.
    p = popUpPicture(data, "101", "C");
    EXPECT_EQ(p.path, img + "MC101.OLE");
    EXPECT_EQ(p.key, "C101");
    EXPECT_FALSE(p.exists);

    qd::ini::writeValue(img + "SLIMAGE.INI", "STAT", "101", "S");
    qd::ini::writeValue(img + "SLIMAGE.INI", "STAT", "P101", "C");
    EXPECT_TRUE(pictureStretched(data, "101"));
    EXPECT_FALSE(pictureStretched(data, "P101"));
    EXPECT_FALSE(pictureStretched(data, "C101"));  // not set: clipped
}

TEST(PopUpPicture, NumbersThatCannotNameAFileHaveNoPicture) {
    for (const char* n : {"", "   ", "../101", "1/2", "a\\b", "x\x01y"}) {
        EXPECT_EQ(pictureNumber(n), "") << n;
        EXPECT_EQ(popUpPicture("/tmp/", n, "P").path, "") << n;
    }
    EXPECT_EQ(pictureNumber("  A-17 "), "A-17");
}

TEST(PopUpSettingsFile, DefaultsAndRoundTripInTheDataLog) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/";
    PopUpSettings s = readPopUpSettings(data);
    EXPECT_FALSE(s.INF || s.ADR || s.TIM || s.PIC);
    EXPECT_EQ(s.FNameTop, "굴림체");
    EXPECT_EQ(s.FSizeCenter, 36);
    EXPECT_EQ(s.FormWidth, 800);

    s.ADR = true;
    s.TIM = true;
    s.FNameCenter = "나눔고딕";
    s.FSizeCenter = 48;
    s.FormTop = 33;
    savePopUpSettings(data, s);
    EXPECT_EQ(qd::ini::readValue(data + "LOG/SLCALLER.INI", "BIG", "ADR"), "Y");
    EXPECT_EQ(qd::ini::readValue(data + "LOG/SLCALLER.INI", "BIG", "INF"), "N");
    const PopUpSettings back = readPopUpSettings(data);
    EXPECT_TRUE(back.ADR && back.TIM && !back.PIC);
    EXPECT_EQ(back.FNameCenter, "나눔고딕");
    EXPECT_EQ(back.FSizeCenter, 48);
    EXPECT_EQ(back.FormTop, 33);

    // Unreadable numbers fall back to the defaults.
    qd::ini::writeValue(data + "LOG/SLCALLER.INI", "BIG", "FormWidth", "wide");
    qd::ini::writeValue(data + "LOG/SLCALLER.INI", "BIG", "FSizeTop", "0");
    EXPECT_EQ(readPopUpSettings(data).FormWidth, 800);
    EXPECT_EQ(readPopUpSettings(data).FSizeTop, 28);
}

TEST(PopUpScreen, KeptWhollyOnAScreen) {
    const std::vector<qd::ScreenArea> screens{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    struct Case {
        PopUpRect in, out;
    } cases[] = {
        {{10, 10, 600, 800}, {10, 10, 600, 800}},              // fits: kept
        {{-20, -5, 600, 800}, {0, 0, 600, 800}},               // negatives become 0
        {{500, 700, 600, 800}, {424, 480, 600, 800}},          // over the edge: moved in
        {{100, 1500, 600, 800}, {100, 1500, 600, 800}},        // on the second screen
        {{0, 0, 1500, 1200}, {0, 0, 1024, 1200}},              // higher than its screen
        {{0, 0, 1500, 2500}, {0, 1280, 1080, 1920}},           // mostly on the larger screen
        {{3000, 9000, 600, 800}, {424, 480, 600, 800}},        // saved on a screen now gone
    };
    for (const Case& c : cases) {
        const PopUpRect r = keepPopUpOnScreen(c.in, screens);
        EXPECT_EQ(r.top, c.out.top) << c.in.top << "," << c.in.left;
        EXPECT_EQ(r.left, c.out.left) << c.in.top << "," << c.in.left;
        EXPECT_EQ(r.height, c.out.height);
        EXPECT_EQ(r.width, c.out.width);
    }
}

// The stored size is the outer one: PCs with different window frames take
// turns with the pop-up and neither shifts its size, and a window as large
// as the screen keeps its border and title on it.
TEST(PopUpScreen, StoredPlaceIsTheOuterWindowWhateverTheFrame) {
    const std::vector<qd::ScreenArea> screens{{0, 0, 1280, 1024}};
    const WindowFrame pcA{8, 31}, pcB{2, 24};
    PopUpSettings s;  // 800 x 600 at 10, 10
    for (int turn = 0; turn < 3; ++turn) {
        for (const WindowFrame& f : {pcA, pcB}) {
            const PopUpRect inner = popUpInnerPlace(s, screens, f);
            EXPECT_EQ(inner.width, 800 - f.width);
            EXPECT_EQ(inner.height, 600 - f.height);
            EXPECT_EQ(inner.left, 10);
            storePopUpPlace(s, inner, f);  // closed unchanged
            EXPECT_EQ(s.FormWidth, 800);
            EXPECT_EQ(s.FormHeight, 600);
            EXPECT_EQ(s.FormTop, 10);
        }
    }
    s.FormHeight = 2000;
    s.FormWidth = 3000;
    const PopUpRect full = popUpInnerPlace(s, screens, pcA);
    EXPECT_EQ(full.width + pcA.width, 1280);
    EXPECT_EQ(full.height + pcA.height, 1024);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.left, 0);
}

// A window manager may tell the frame only after the show. Whenever it comes
// (at a later move, only by the close, never), a pop-up left alone keeps its
// stored outer size; one resized by the operator stores its new outer size.
TEST(PopUpScreen, FrameToldAfterTheShowDoesNotGrowThePopUp) {
    const std::vector<qd::ScreenArea> screens{{0, 0, 1280, 1024}};
    const WindowFrame none{0, 0}, frame{8, 31};
    struct Case {
        const char* what;
        WindowFrame atShow;
        bool toldAtAMove;  // told (and the place given again) before the close
        WindowFrame atClose;
        int resizeBy;  // the operator widens the window
        int storedWidth, storedHeight;
    } cases[] = {
        {"known at show", frame, false, frame, 0, 800, 600},
        {"told only by the close", none, false, frame, 0, 800, 600},
        {"told at a move", none, true, frame, 0, 800, 600},
        {"never told: no frame", none, false, none, 0, 800, 600},
        {"resized before the frame was told", none, false, frame, 100, 908, 631},
        {"resized after it was told", none, true, frame, 100, 900, 600},
    };
    for (const Case& c : cases) {
        PopUpSettings s;  // 800 x 600 at 10, 10
        for (int showing = 0; showing < 3; ++showing) {
            PopUpPlacer placer;
            PopUpRect inner = placer.show(s, screens, c.atShow);
            if (c.toldAtAMove) {
                const auto again = placer.frameMeasured(c.atClose);
                ASSERT_TRUE(again) << c.what;
                inner = *again;
                EXPECT_FALSE(placer.frameMeasured(c.atClose)) << "given again once";
            }
            EXPECT_FALSE(placer.frameMeasured(none)) << c.what;
            if (showing == 0) inner.width += c.resizeBy;
            placer.close(s, inner, c.atClose);
            EXPECT_EQ(s.FormWidth, c.storedWidth) << c.what << " showing " << showing;
            EXPECT_EQ(s.FormHeight, c.storedHeight) << c.what << " showing " << showing;
            EXPECT_EQ(s.FormTop, 10) << c.what;
        }
    }
}

}  // namespace
