#include "store/codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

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

// Every Hangul syllable, alone and between other text, converts as the
// system's converter does it (the common Korean text takes a shorter way).
TEST(Codec, EveryHangulSyllableConvertsAsTheSystemConverterDoes) {
    iconv_t cd = iconv_open("CP949", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    auto viaIconv = [&](const std::string& in) {
        std::string out(in.size() * 2 + 8, '\0');
        char* ip = const_cast<char*>(in.data());
        char* op = out.data();
        std::size_t il = in.size(), ol = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << in;
        out.resize(out.size() - ol);
        return out;
    };
    std::string all;
    for (char32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) {
        const std::string one = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                                 static_cast<char>(0x80 | (cp & 0x3F))};
        all += one;
        if (cp % 97 == 0) all += " 1-";
    }
    EXPECT_EQ(toCp949(all), viaIconv(all));
    // Text beyond the syllables (compatibility jamo, symbols, Hanja) takes the converter's way.
    for (const std::string t : {"ㄱㄴㄷ 홍길동", "(주)한글·漢字", "①번 출구"})
        EXPECT_EQ(toCp949(t), viaIconv(t)) << t;
    iconv_close(cd);
    // A cut sequence or a stray byte is refused, not guessed.
    EXPECT_FALSE(tryToCp949(std::string("가\xEA\xB0", 5)).has_value());
    EXPECT_FALSE(tryToCp949(std::string("가\xB0", 4)).has_value());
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
