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

}  // namespace
