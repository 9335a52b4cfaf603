#include "store/codec.h"

#include <gtest/gtest.h>

using namespace qd::codec;

TEST(Codec, RoundTripsKoreanAndAscii) {
    const std::string texts[] = {"", "ABC 123", "홍길동", "똠방각하", "서울시 강남구 역삼동 123-4 (주)퀵", "뷁햏"};
    for (const auto& t : texts) {
        std::string bytes = toCp949(t);
        EXPECT_EQ(fromCp949(bytes), t);
    }
    EXPECT_EQ(toCp949("가"), "\xB0\xA1");
    EXPECT_EQ(toCp949("똠"), "\x8C\x63");  // trail byte is the ASCII letter 'c'
}

TEST(Codec, RefusesWhatCp949CannotHold) {
    EXPECT_FALSE(tryToCp949("emoji 😀").has_value());
    EXPECT_EQ(firstUnencodable("ab😀c"), "😀");
    EXPECT_EQ(firstUnencodable("가나"), "");
    EXPECT_THROW(toCp949("😀"), CodecError);
}

TEST(Codec, DamagedBytesDecodeWithoutFailing) {
    std::string s = fromCp949(std::string("A\xB0", 2));  // lead byte with no trail
    EXPECT_EQ(s.substr(0, 1), "A");
    EXPECT_NE(s.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(Codec, SafeCutNeverSplitsACharacter) {
    // "a똠b": 61 8C 63 62 — the 'c' byte is a trail byte, not a letter.
    std::string bytes = toCp949("a똠b");
    struct Case { std::size_t n, expect; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
    for (auto c : cases) EXPECT_EQ(safeCut(bytes, c.n), c.expect) << c.n;
}

TEST(Codec, ColumnHelpers) {
    EXPECT_EQ(columns("홍길동 A"), 8);
    struct Case { const char* in; int cols; const char* cut; const char* right; const char* left; const char* mid; } cases[] = {
        {"홍길동", 5, "홍길", "홍길 ", " 홍길", "홍길 "},
        {"홍길동", 6, "홍길동", "홍길동", "홍길동", "홍길동"},
        {"AB", 5, "AB", "AB   ", "   AB", " AB  "},
        {"a똠b", 2, "a", "a ", " a", "a "},
        {"", 2, "", "  ", "  ", "  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutColumns(c.in, c.cols), c.cut) << c.in;
        EXPECT_EQ(padRight(c.in, c.cols), c.right) << c.in;
        EXPECT_EQ(padLeft(c.in, c.cols), c.left) << c.in;
        EXPECT_EQ(centre(c.in, c.cols), c.mid) << c.in;
    }
}

TEST(Codec, UpperCaseTouchesAsciiLettersOnly) {
    EXPECT_EQ(upperAscii("abc홍z"), "ABC홍Z");
    std::string bytes = toCp949("a똠");
    EXPECT_EQ(fromCp949(upperAsciiCp949(bytes)), "A똠");
}
