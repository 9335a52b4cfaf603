#include "store/text.h"

#include <gtest/gtest.h>

using namespace qd;

TEST(TextBlank, BlankAndEmptyDateMask) {
    struct Case { const char* text; bool blank; } cases[] = {
        {"", true}, {"   ", true}, {"\t\r\n ", true}, {"    .  .  ", true},
        {"0", false}, {" a ", false}, {"2009.01.01", false}, {"   .  .  ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isBlank(c.text), c.blank) << '"' << c.text << '"';
    EXPECT_EQ(blanks(3), "   ");
    EXPECT_EQ(blanks(0), "");
    EXPECT_EQ(blanks(-2), "");
}

TEST(TextPad, PadsAndCutsInDisplayColumns) {
    struct Case { const char* text; int width; char fill; const char* left; const char* right; } cases[] = {
        {"AB", 5, '\0', "   AB", "AB   "},
        {"12", 4, '0', "0012", "1200"},
        {"ABCDEF", 3, ' ', "ABC", "ABC"},
        {"홍길동", 5, ' ', " 홍길", "홍길 "},   // half a syllable is never kept
        {"a똠b", 2, '*', "*a", "a*"},          // 똠 is two columns although a CP949 byte of it is 'c'
        {"", 2, ' ', "  ", "  "},
        {"x", 0, ' ', "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(padLeft(c.text, c.width, c.fill), c.left) << c.text << " " << c.width;
        EXPECT_EQ(padRight(c.text, c.width, c.fill), c.right) << c.text << " " << c.width;
    }
}

TEST(TextNumber, NumberTextKeepsEveryDigit) {
    struct Case { long long n; int width; char fill; const char* expect; } cases[] = {
        {7, 2, '0', "07"}, {12, 2, '0', "12"}, {0, 2, '0', "00"}, {5, 3, '\0', "  5"},
        {123, 2, '0', "123"}, {-5, 3, '0', "-05"}, {-5, 3, ' ', " -5"}, {5, 0, '0', "5"},
    };
    for (const auto& c : cases) EXPECT_EQ(numberText(c.n, c.width, c.fill), c.expect) << c.n;
}

TEST(TextReplace, ReplacesWithoutRegardToCase) {
    struct Case { const char* text; const char* from; const char* to; const char* expect; } cases[] = {
        {"Hello hello HELLO", "hello", "hi", "hi hi hi"},
        {"a<BR>b<br>c<Br>", "<br>", "", "abc"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"똠c", "c", "X", "똠X"},  // never matches inside a Korean character
        {"홍길동 님", "길동", "gildong", "홍gildong 님"},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expect) << c.text;
}

TEST(TextCentre, HalfTheSpareOnEachSide) {
    struct Case { const char* text; int width; const char* expect; } cases[] = {
        {"AB", 6, "  AB  "}, {"AB", 7, "  AB  "}, {"홍길동", 10, "  홍길동  "},
        {"홍길동", 7, "홍길동"}, {"ABCDEF", 4, "ABCDEF"}, {"", 3, "  "},
    };
    for (const auto& c : cases) EXPECT_EQ(centre(c.text, c.width), c.expect) << c.text << " " << c.width;
}

TEST(TextPart, ColumnsFromPositionPaddedToCount) {
    struct Case { const char* text; int from, count; const char* expect; } cases[] = {
        {"ABCDEF", 2, 3, "BCD"},
        {"ABC", 2, 5, "BC   "},
        {"ABC", 5, 2, "  "},
        {"ABCDEF", 3, 0, "CDEF"},
        {"ABC", 0, 2, "AB"},
        {"홍길동", 3, 2, "길"},
        {"홍길동", 2, 2, "  "},    // two halves: blanks, never half a syllable
        {"홍길동", 3, 3, "길 "},
        {"a홍b", 1, 2, "a "},
        {"a홍b", 3, 0, " b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(part(c.text, c.from, c.count), c.expect) << c.text << " " << c.from << " " << c.count;
}

TEST(TextCut, CutAtWidthNeverSplitsACharacter) {
    struct Case { const char* text; int from, width; const char* first; const char* rest; } cases[] = {
        {"ABCDEF", 1, 4, "ABCD", "EF"},
        {"ABCDEF", 3, 2, "CD", "EF"},
        {"ab", 1, 5, "ab", ""},
        {"홍길동", 1, 5, "홍길", "동"},
        {"가나다라마", 1, 7, "가나다", "라마"},
        // CP949 8C 63 B9 E6: the trail byte of 똠 is 'c', so counting bytes
        // above "z" would cut 똠 in half at width 2 and 방 at width 3.
        {"똠방", 1, 2, "똠", "방"},
        {"똠방", 1, 3, "똠", "방"},
        {"ab\r\ncdef", 1, 4, "ab\r\ncd", "ef"},   // line breaks do not count
        {"abcd\r\nef", 1, 4, "abcd", "\nef"},     // one leading CR or LF dropped
        {"abcd\nef", 1, 4, "abcd", "ef"},
        {"", 1, 4, "", ""},
    };
    for (const auto& c : cases) {
        Cut cut = cutAtWidth(c.text, c.from, c.width);
        EXPECT_EQ(cut.first, c.first) << c.text << " " << c.width;
        EXPECT_EQ(cut.rest, c.rest) << c.text << " " << c.width;
    }
}

TEST(TextDigits, DigitsOnly) {
    struct Case { const char* text; bool sign; const char* expect; } cases[] = {
        {"02-123-4567", false, "021234567"}, {"abc", false, "0"}, {"", false, "0"},
        {" -12,345", true, "-12345"}, {" -12,345", false, "12345"}, {"1-2", true, "12"},
    };
    for (const auto& c : cases) EXPECT_EQ(digitsOnly(c.text, c.sign), c.expect) << c.text;
}

TEST(TextWrap, WrapsAtBreakTagsOrWidth) {
    struct Case { const char* text; int width; const char* expect; } cases[] = {
        {"가나다라", 5, "가나\r\n다라"},
        {"ABCDEFG", 3, "ABC\r\nDEF\r\nG"},
        {"첫줄<br>둘째<BR>셋", 10, "첫줄\r\n둘째\r\n셋"},
        {"ABCDEFGHIJKLMNOPQRSTU<br>X", 8, "ABCDEFGH\r\nIJKLMNOP\r\nQRSTU\r\nX"},  // nothing dropped
        {"<br>", 4, "\r\n"},
        {"", 5, ""},
        {"똠a", 1, "똠\r\na"},  // a character wider than the width still moves on
    };
    for (const auto& c : cases) EXPECT_EQ(wrap(c.text, c.width), c.expect) << c.text;
}

TEST(TextMemo, MemoLinesAndMemoText) {
    struct Case { const char* memo; int width; const char* expect; } cases[] = {
        {"a\r\n\r\n  bcd \n", 0, "a,bcd"},
        {" \n \n", 0, ""},
        {"ab\r\ncdefg\r\n", 4, "ab  \ncdefg"},
        {"홍길동\n\nx", 4, "홍길동  \nx"},
        {"abcd\nef", 4, "abcd\nef"},
    };
    for (const auto& c : cases) EXPECT_EQ(memoLines(c.memo, c.width), c.expect) << c.memo;

    struct TextCase { const char* memo; const char* expect; } texts[] = {
        {" memo  \r\n", ".memo"}, {"ab ", "ab"}, {"", ""}, {"  x", ". x"},
    };
    for (const auto& c : texts) EXPECT_EQ(memoText(c.memo), c.expect) << c.memo;
}
