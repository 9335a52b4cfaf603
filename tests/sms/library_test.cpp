#include "sms/library.h"

#include "store/catalog.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace qd::sms {
namespace {

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        initDataFolder(data_);
        openTable(a_, TableId::SmsTexts, data_, false);
        openTable(b_, TableId::SmsTexts, data_, false);  // another PC
    }
    qdtest::TempDir dir_;
    std::string data_;
    store::Table a_, b_;
};

TEST_F(Library, EntriesKeepTheWholeMessageAndAOneLineSummaryInTagOrder) {
    addLibraryEntry(a_, " 배송 ", "  배송이 완료되었습니다.\r\n\r\n감사합니다  ");
    addLibraryEntry(a_, "광고", std::string(100, 'x'));
    const auto list = readLibrary(b_);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].group, "광고");  // SMSGRP+SMSMSG order
    EXPECT_EQ(list[0].summary, std::string(84, 'x'));
    EXPECT_EQ(list[0].message, std::string(100, 'x'));
    EXPECT_EQ(list[1].group, "배송");
    EXPECT_EQ(list[1].summary, "배송이 완료되었습니다.,감사합니다");
    EXPECT_EQ(list[1].message, "  배송이 완료되었습니다.\r\n\r\n감사합니다  ");
    EXPECT_EQ(libraryDeleteQuestion(list[1]),
              "메시지 그룹 : 배송\r\r메시지 내용 : 배송이 완료되었습니다.,감사합니다 확실히 삭제하겠습니까 ?");
}

TEST_F(Library, AChangeOrDeletionOfWhatAnotherPcChangedIsRefused) {
    addLibraryEntry(a_, "G", "처음");
    const LibraryEntry listed = readLibrary(a_).at(0);

    const LibraryEntry other = readLibrary(b_).at(0);
    ASSERT_EQ(changeLibraryEntry(b_, other, "G", "다른 PC"), LibraryChange::Done);

    EXPECT_EQ(changeLibraryEntry(a_, listed, "G", "여기"), LibraryChange::ChangedElsewhere);
    EXPECT_EQ(deleteLibraryEntry(a_, listed), LibraryChange::ChangedElsewhere);
    EXPECT_EQ(readLibrary(a_).at(0).message, "다른 PC");

    const LibraryEntry fresh = readLibrary(a_).at(0);
    ASSERT_EQ(deleteLibraryEntry(a_, fresh), LibraryChange::Done);
    EXPECT_TRUE(readLibrary(b_).empty());
    EXPECT_EQ(changeLibraryEntry(b_, other, "G", "x"), LibraryChange::Gone);
    EXPECT_EQ(deleteLibraryEntry(b_, LibraryEntry{99, "", "", ""}), LibraryChange::Gone);
    EXPECT_FALSE(libraryChangeMessage(LibraryChange::Gone).empty());
}

TEST(KeptText, ComesBackWholeLineByLineWithItsTitle) {
    const std::string text = "  첫 줄은 들여쓰기가 있고 열일곱 글자를 훨씬 넘는 긴 줄입니다\r\n\r\n/슬래시로 시작\r\n끝";
    ini::IniFile f;
    writeKeptText(f, text + "\r\n\r\n", " 제목 ");
    EXPECT_EQ(f.value("SMS", "SENDMESS000"), "/  첫 줄은 들여쓰기가 있고 열일곱 글자를 훨씬 넘는 긴 줄입니다");
    EXPECT_EQ(f.value("SMS", "SENDMESS004"), "KIM");
    const KeptText k = readKeptText(ini::IniFile::parse(f.text()));
    EXPECT_EQ(k.text, text);
    EXPECT_EQ(k.title, "제목");

    // A shorter text replaces every earlier line.
    writeKeptText(f, "짧게", "");
    EXPECT_FALSE(f.has("SMS", "SENDMESS002"));
    EXPECT_EQ(readKeptText(f).text, "짧게");
    writeKeptText(f, "", "");
    EXPECT_EQ(readKeptText(f).text, "");

    // At most 250 lines; a file written elsewhere without the mark stops there too.
    std::string many;
    for (int i = 0; i < 300; ++i) many += std::to_string(i) + "\n";
    writeKeptText(f, many, "");
    const KeptText k250 = readKeptText(f);
    EXPECT_EQ(std::count(k250.text.begin(), k250.text.end(), '\n'), 249);

    // A character the file cannot hold changes nothing.
    ini::IniFile g;
    writeKeptText(g, "그대로", "");
    EXPECT_THROW(writeKeptText(g, "😀", ""), std::invalid_argument);
    EXPECT_EQ(readKeptText(g).text, "그대로");
}

}  // namespace
}  // namespace qd::sms
