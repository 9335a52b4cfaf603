#include "orders/settings.h"
#include "store/codec.h"
#include "store/folders.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using qd::FareLearning;
using qd::TTSSet;

namespace {

TTSSet parse(const std::string& utf8) {
    return qd::parseTTSSet(qd::ini::IniFile::parse(qd::codec::toCp949(utf8)));
}

TEST(TTSSet, MissingFileGivesTheDefaultsAndMakesTheLogFolder) {
    qdtest::TempDir dir;
    const std::string prog = dir.path() + "/";
    const TTSSet s = qd::readTTSSet(prog);
    EXPECT_TRUE(qd::folderExists(prog + "LOG"));

    EXPECT_FALSE(s.TSS_SEQNO);
    EXPECT_FALSE(s.TSS_PRTON);
    EXPECT_TRUE(s.TSS_SUMOK);
    EXPECT_TRUE(s.TSS_BAEDAL);
    EXPECT_EQ(s.TSS_ISCOST, "MANU");
    EXPECT_TRUE(s.TSS_BDTime);
    EXPECT_EQ(s.TSS_ISKnow, "2");
    EXPECT_FALSE(s.TSS_AutoAddr);
    EXPECT_FALSE(s.TSS_HisOn);
    EXPECT_FALSE(s.TSS_AssOff);
    EXPECT_TRUE(s.TSS_DupeOn);
    EXPECT_TRUE(s.TSS_FromOk);
    EXPECT_EQ(s.TSS_From, "사무실");
    EXPECT_FALSE(s.TSS_BaseOk);
    EXPECT_EQ(s.TSS_Base, "0");
    EXPECT_FALSE(s.TSS_TabOK || s.TSS_GAutoGo || s.TSS_SMS2Gisa || s.TSS_NoAlarm);
    EXPECT_EQ(s.TSS_GMessage,
              ".고객성명 고객님이 의뢰하신 물품이 안전하게 배달되었습니다 (노르벡스퀵서비스)");
    EXPECT_FALSE(s.TSS_GMessageOK || s.TSS_GoMemo);
    EXPECT_TRUE(s.TSS_TSD38OK);
    EXPECT_FALSE(s.TSS_SLM31OK);
    EXPECT_EQ(s.TSS_BChaMode, "2");
    EXPECT_FALSE(s.TSS_BilOK || s.TSS_BMessageOK || s.TSS_AllOK);
    EXPECT_EQ(s.TSS_BMessage, ".고객성명/.고객정보,.출발지1/.도착지1,.출발지전화/.배달내역1 [.배달운임]");
    EXPECT_EQ(s.TSS_BFTelMode, "1");
    EXPECT_FALSE(s.TSS_BFTelNo.empty());
    EXPECT_FALSE(s.TSS_PR1ON || s.TSS_PR2ON || s.TSS_2ndSave || s.TSS_3ndSave || s.TSS_2ndAddr ||
                 s.TSS_2ndUse || s.TSS_3ndUse || s.TSS_AddPic);
    EXPECT_EQ(s.TSS_SForm, "0");

    EXPECT_TRUE(s.routeFaresUsed());
    EXPECT_TRUE(s.routeLookupOn());
    EXPECT_EQ(s.fareLearning(), FareLearning::OnlyZero);
    EXPECT_EQ(s.fixedBaseFare(), 0);
}

TEST(TTSSet, ValuesAreReadFromTheSetSection) {
    struct Case {
        const char* what;
        const char* text;
        std::function<bool(const TTSSet&)> holds;
    } cases[] = {
        {"flag on", "[SET]\nTSS_SEQNO=Y\n", [](auto& s) { return s.TSS_SEQNO; }},
        {"keys in any letter case", "[set]\ntss_seqno=Y\nTss_PrtOn=Y\n",
         [](auto& s) { return s.TSS_SEQNO && s.TSS_PRTON; }},
        {"lower-case y is off", "[SET]\nTSS_SEQNO=y\n", [](auto& s) { return !s.TSS_SEQNO; }},
        {"blanks around Y", "[SET]\nTSS_SEQNO = Y \n", [](auto& s) { return s.TSS_SEQNO; }},
        {"default-on flag turned off", "[SET]\nTSS_SUMOK=N\nTSS_DupeOn=x\n",
         [](auto& s) { return !s.TSS_SUMOK && !s.TSS_DupeOn && s.TSS_TSD38OK; }},
        {"an empty value is off", "[SET]\nTSS_FromOk=\n", [](auto& s) { return !s.TSS_FromOk; }},
        {"other sections are not read", "[OTHER]\nTSS_SEQNO=Y\nTSS_ISCOST=NONE\n",
         [](auto& s) { return !s.TSS_SEQNO && s.routeFaresUsed(); }},
        {"NONE switches the route table off", "[SET]\nTSS_ISCOST=NONE\nTSS_ISKnow=3\n",
         [](auto& s) {
             return !s.routeFaresUsed() && !s.routeLookupOn() &&
                    s.fareLearning() == FareLearning::Never;
         }},
        {"any other fare source uses it", "[SET]\nTSS_ISCOST=none\n",
         [](auto& s) { return s.routeFaresUsed() && s.TSS_ISCOST == "none"; }},
        {"fixed base fare", "[SET]\nTSS_BaseOk=Y\nTSS_Base=3,000\nTSS_ISKnow=3\n",
         [](auto& s) {
             return s.routeFaresUsed() && !s.routeLookupOn() && s.fixedBaseFare() == 3000 &&
                    s.fareLearning() == FareLearning::Never;
         }},
        {"learning never", "[SET]\nTSS_ISKnow=1\n",
         [](auto& s) { return s.fareLearning() == FareLearning::Never; }},
        {"learning always", "[SET]\nTSS_ISKnow=3\n",
         [](auto& s) { return s.fareLearning() == FareLearning::Always; }},
        {"learning unknown value", "[SET]\nTSS_ISKnow=4\n",
         [](auto& s) { return s.fareLearning() == FareLearning::Never; }},
        {"Korean text", "[SET]\nTSS_From=강남역 2번 출구\nTSS_BChaMode=1\n",
         [](auto& s) { return s.TSS_From == "강남역 2번 출구" && s.TSS_BChaMode == "1"; }},
        {"printing keys", "[SET]\nTSS_SForm=24\nTSS_P1Port=COM3\nTSS_P1Baud=9600\nTSS_AddPic=Y\n",
         [](auto& s) {
             return s.TSS_SForm == "24" && s.TSS_P1Port == "COM3" && s.TSS_P1Baud == "9600" &&
                    s.TSS_AddPic;
         }},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.holds(parse(c.text))) << c.what;
}

TEST(TTSSet, ReadFromThisPcsLogFolderInAnyLetterCase) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/log");
    {
        std::ofstream f(dir.path() + "/log/tstype.ini", std::ios::binary);
        f << qd::codec::toCp949("[Set]\r\nTSS_From=시청\r\nTSS_HisOn=Y\r\n");
    }
    const TTSSet s = qd::readTTSSet(dir.path());
    EXPECT_EQ(s.TSS_From, "시청");
    EXPECT_TRUE(s.TSS_HisOn);
    EXPECT_FALSE(qd::folderExists(dir.path() + "/LOG"));  // the existing folder is used
}

// Every key written and read back: each flag the other way round from its
// default and each text a value of its own.
TEST(TTSSet, WrittenKeysReadBackAndOtherLinesStay) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/LOG");
    {
        std::ofstream f(dir.path() + "/LOG/TSTYPE.INI", std::ios::binary);
        f << qd::codec::toCp949("; 사무실 설정\r\n[SET]\r\nTSS_Mine=그대로\r\nTSS_SumOk=Y\r\n"
                                "\r\n[PORTS]\r\nLPT1=cups:receipt\r\n");
    }
    TTSSet s;
    bool TTSSet::*flags[] = {
        &TTSSet::TSS_SEQNO,    &TTSSet::TSS_PRTON,     &TTSSet::TSS_SUMOK,   &TTSSet::TSS_BAEDAL,
        &TTSSet::TSS_BDTime,   &TTSSet::TSS_AutoAddr,  &TTSSet::TSS_HisOn,   &TTSSet::TSS_AssOff,
        &TTSSet::TSS_DupeOn,   &TTSSet::TSS_FromOk,    &TTSSet::TSS_BaseOk,  &TTSSet::TSS_TabOK,
        &TTSSet::TSS_GAutoGo,  &TTSSet::TSS_SMS2Gisa,  &TTSSet::TSS_NoAlarm, &TTSSet::TSS_GMessageOK,
        &TTSSet::TSS_GoMemo,   &TTSSet::TSS_TSD38OK,   &TTSSet::TSS_SLM31OK, &TTSSet::TSS_BilOK,
        &TTSSet::TSS_BMessageOK, &TTSSet::TSS_AllOK,   &TTSSet::TSS_PR1ON,   &TTSSet::TSS_PR2ON,
        &TTSSet::TSS_2ndSave,  &TTSSet::TSS_3ndSave,   &TTSSet::TSS_2ndAddr, &TTSSet::TSS_2ndUse,
        &TTSSet::TSS_3ndUse,   &TTSSet::TSS_AddPic};
    for (auto f : flags) s.*f = !(s.*f);
    std::string TTSSet::*texts[] = {
        &TTSSet::TSS_ISCOST, &TTSSet::TSS_ISKnow,   &TTSSet::TSS_From,   &TTSSet::TSS_Base,
        &TTSSet::TSS_GMessage, &TTSSet::TSS_BChaMode, &TTSSet::TSS_BMessage, &TTSSet::TSS_BFTelMode,
        &TTSSet::TSS_BFTelNo, &TTSSet::TSS_SForm,   &TTSSet::TSS_SFormName, &TTSSet::TSS_P1Name,
        &TTSSet::TSS_P1Port, &TTSSet::TSS_P1Baud,   &TTSSet::TSS_P2Name, &TTSSet::TSS_P2Port,
        &TTSSet::TSS_P2Baud};
    int n = 0;
    for (auto t : texts) s.*t = "값" + std::to_string(++n);
    qd::writeTTSSet(dir.path(), s);

    EXPECT_EQ(qd::readTTSSet(dir.path()), s);
    const auto file = qd::ini::IniFile::load(dir.path() + "/LOG/TSTYPE.INI");
    EXPECT_EQ(file.value("SET", "TSS_Mine"), "그대로");
    EXPECT_EQ(file.value("PORTS", "LPT1"), "cups:receipt");
    const std::string text = qd::codec::fromCp949(file.text());
    EXPECT_EQ(text.rfind("; 사무실 설정\r\n[SET]\r\nTSS_Mine=그대로\r\nTSS_SumOk=N\r\n", 0), 0u) << text;
    EXPECT_LT(text.find("TSS_P2Baud="), text.find("[PORTS]"));  // new keys go into their own section
    // Written twice: no key twice.
    qd::writeTTSSet(dir.path(), s);
    const std::string again = qd::codec::fromCp949(qd::ini::IniFile::load(dir.path() + "/LOG/TSTYPE.INI").text());
    EXPECT_EQ(again, text);
}

std::string hangul(int n) {
    std::string h;
    for (int i = 0; i < n; ++i) h += "가";
    return h;
}

TEST(TTSSet, TypedTextsKeepTheirLineBreaksAsBrAndTemplatesStayWithinTheirLength) {
    struct Case {
        const char* what;
        std::string typed;
        int max;
        std::string stored;
    } cases[] = {
        {"LF", "첫째\n둘째", 0, "첫째<br>둘째"},
        {"CR LF is one break", "a\r\nb\rc", 0, "a<br>b<br>c"},
        {"a would-be key stays text", "안녕\nTSS_PR1ON=Y", 0, "안녕<br>TSS_PR1ON=Y"},
        {"80 Latin columns", std::string(85, 'x'), 80, std::string(80, 'x')},
        {"40 Hangul", hangul(45), 80, hangul(40)},
        {"a Hangul syllable is never split at the limit", std::string(79, 'x') + "가나", 80,
         std::string(79, 'x')},
        {"breaks take no column", std::string(40, 'x') + "\n" + std::string(40, 'y') + "z", 80,
         std::string(40, 'x') + "<br>" + std::string(40, 'y')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qd::storedSettingText(c.typed, c.max), c.stored) << c.what;
        if (c.max == 0) {
            std::string back = c.typed;
            for (std::size_t p; (p = back.find("\r\n")) != std::string::npos;) back.replace(p, 2, "\n");
            for (char& ch : back) if (ch == '\r') ch = '\n';
            EXPECT_EQ(qd::typedSettingText(c.stored), back) << c.what;
        }
    }
    EXPECT_EQ(qd::typedSettingText("a<BR>b<Br>c"), "a\nb\nc");
    EXPECT_EQ(qd::typedColumns("가나\r\nab"), 6);

    // Through the file: one key, the break kept, the template cut.
    qdtest::TempDir dir;
    TTSSet s;
    s.TSS_BMessage = ".고객성명\n.배달운임";
    s.TSS_GMessage = std::string(100, 'g');
    s.TSS_From = "1층\n로비";  // not a template: kept whole, break as <br>
    qd::writeTTSSet(dir.path(), s);
    const TTSSet r = qd::readTTSSet(dir.path());
    EXPECT_EQ(r.TSS_BMessage, ".고객성명<br>.배달운임");
    EXPECT_EQ(r.TSS_GMessage, std::string(80, 'g'));
    EXPECT_EQ(r.TSS_From, "1층<br>로비");
    const auto file = qd::ini::IniFile::load(dir.path() + "/LOG/TSTYPE.INI");
    for (const auto& k : file.keys("SET")) EXPECT_EQ(k.rfind("TSS_", 0), 0u) << k;
}

}  // namespace
