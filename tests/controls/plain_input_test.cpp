/*
 * Checks the byte-limited insertion rules of plain input: limitInsertion fits inserted text into
 * what room a byte limit leaves after the kept text, counting ASCII as one byte and Hangul
 * syllables as two, and reports whether it went in Whole, Cut or Refused. A limit of zero means no
 * limit. Characters CP949 cannot hold are returned apart in unencodable. applyCharCase, firstLine
 * and acceptableChange are checked on their own.
 */
#include "controls/plain_input.h"

#include <gtest/gtest.h>

using namespace qd::controls;

// Worked case: "ABC" uses 3 of 8 bytes, leaving 5, so "가나" (4 bytes) fits and "다" would need 2
// more, giving Cut.
TEST(PlainInput, InsertionKeepsWithinTheByteLimit) {
    struct Case {
        const char* kept;
        const char* inserted;
        int max;
        const char* text;
        Insertion::Fit fit;
    } cases[] = {
        {"", "홍길동", 0, "홍길동", Insertion::Whole},       // no limit
        {"", "홍길동", 6, "홍길동", Insertion::Whole},
        {"", "홍길동", 5, "홍길", Insertion::Cut},           // a syllable is never cut in half
        {"홍길", "동", 5, "", Insertion::Refused},           // one byte left: no room for two
        {"홍길", "A", 5, "A", Insertion::Whole},
        {"홍길A", "B", 5, "", Insertion::Refused},
        {"ABC", "가나다", 8, "가나", Insertion::Cut},
        {"똠방", "x", 5, "x", Insertion::Whole},             // 똠 counts two though its trail byte is 'c'
        {"longer than limit", "x", 5, "", Insertion::Refused},
        {"", "", 5, "", Insertion::Whole},
    };
    // None of these inputs holds a character outside CP949, so every case expects unencodable to
    // be empty.
    for (const auto& c : cases) {
        Insertion r = limitInsertion(c.kept, c.inserted, c.max);
        EXPECT_EQ(r.text, c.text) << c.kept << " + " << c.inserted << " max " << c.max;
        EXPECT_EQ(r.fit, c.fit) << c.kept << " + " << c.inserted << " max " << c.max;
        EXPECT_TRUE(r.unencodable.empty());
    }
}

TEST(PlainInput, CharactersCp949CannotHoldAreLeftOut) {
    // Even with no limit the emoji ends the insertion: "cd" after it is dropped too, so the fit is
    // Cut.
    Insertion r = limitInsertion("", "ab😀cd", 0);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(r.unencodable, "😀");
    EXPECT_EQ(r.fit, Insertion::Cut);

    r = limitInsertion("", "😀", 10);
    EXPECT_EQ(r.fit, Insertion::Refused);
    EXPECT_EQ(r.unencodable, "😀");
}

TEST(PlainInput, CharCaseTouchesAsciiLettersOnly) {
    EXPECT_EQ(applyCharCase("abc가Z", CharCase::Upper), "ABC가Z");
    EXPECT_EQ(applyCharCase("ABC가z", CharCase::Lower), "abc가z");
    EXPECT_EQ(applyCharCase("aB", CharCase::Normal), "aB");
    EXPECT_EQ(limitInsertion("", "seoul", 3, CharCase::Upper).text, "SEO");
}

TEST(PlainInput, FirstLine) {
    EXPECT_EQ(firstLine("abc\r\ndef"), "abc");
    EXPECT_EQ(firstLine("abc\ndef"), "abc");
    EXPECT_EQ(firstLine("abc"), "abc");
}

// A change passes when it does not grow past max; a text already over max may shrink or stay the
// same size.
TEST(PlainInput, AcceptableChange) {
    struct Case { const char* before; const char* after; int max; bool ok; } cases[] = {
        {"", "가나", 4, true},
        {"", "가나다", 4, false},
        {"가나다라", "가나다", 4, true},   // a longer text written by the program may shrink
        {"가나다라", "가나다마", 4, true},  // or be changed without growing
        {"가나다라", "가나다라A", 4, false},
        {"", "anything", 0, true},
        {"a", "a😀", 0, false},            // no new character CP949 cannot hold
    };
    for (auto c : cases) EXPECT_EQ(acceptableChange(c.before, c.after, c.max), c.ok) << c.before << " -> " << c.after;
}
