#include "controls/picture.h"

#include <gtest/gtest.h>

using namespace qd::controls;

TEST(Picture, KindFromTextFormat) {
    struct Case { const char* format; PictureKind kind; } cases[] = {
        {"", PictureKind::Plain},          {"9,999", PictureKind::Numeric},
        {"9.999,999", PictureKind::Numeric}, {"999,999,999", PictureKind::Numeric},
        {"9999.99.99", PictureKind::Input}, {"99:99", PictureKind::Input},
        {"###-##########", PictureKind::Input}, {"9999", PictureKind::Input},
    };
    for (auto c : cases) EXPECT_EQ(pictureKind(c.format), c.kind) << c.format;
}

TEST(Picture, NumericFormatting) {
    struct Case { const char* value; const char* picture; const char* shown; } cases[] = {
        {"1234567", "9,999,999", "1,234,567"},
        {"-1234", "99,999,999", "    -1,234"},
        {"", "9,999,999", "         "},
        {"1234567", "999,999", "1,234,567"},     // a wider value keeps every digit
        {"123456789", "99,999,999", "123,456,789"},
        {"-123456789", "99,999,999", "-123,456,789"},
        {"  1,234,567", "9,999,999", "1,234,567"},  // formatted text formats to itself
        {"12.5", "9,999", "  125"},              // whole numbers only
        {"1a2b3", "9,999", "  123"},
        {"999", "9,999", "  999"},               // no leading separator
        {"1000", "9,999", "1,000"},
        {"0", "999,999", "      0"},
        {"1234567", "9.999,999", "1.234,567"},
        {"  -5", "9,999", "   -5"},
        {"5-", "9,999", "    5"},               // only a leading minus counts
        {"-1234567", "9,999,999", "-1,234,567"},  // a full negative keeps its digits: one wider
    };
    for (auto c : cases) EXPECT_EQ(formatNumeric(c.value, c.picture), c.shown) << c.value << " in " << c.picture;
}

TEST(Picture, NumericPictureFromTheFieldWidth) {
    struct Case { int digits; const char* picture; } cases[] = {
        {12, "999,999,999,999"}, {10, "9,999,999,999"}, {7, "9,999,999"},
        {6, "999,999"},          {4, "9,999"},          {2, "9,999"},
    };
    for (auto c : cases) {
        EXPECT_EQ(numericPicture(c.digits), c.picture) << c.digits;
        EXPECT_EQ(pictureKind(numericPicture(c.digits)), PictureKind::Numeric) << c.digits;
    }
    // A twelve-digit amount shows whole in its field's picture.
    EXPECT_EQ(formatNumeric("123456789012", numericPicture(12)), "123,456,789,012");
}

TEST(Picture, WritingFitsTheValueToThePicture) {
    struct Case { const char* picture; const char* value; const char* shown; } cases[] = {
        {"9999.99.99", "2024.01.05", "2024.01.05"},
        {"9999.99.99", "20240105", "2024.  .  "},  // the part after a missing literal is lost
        {"9999.99.99", "", "    .  .  "},
        {"9999.99.99", "24.1.5", "24  .1 .5 "},
        {"9999.99.99", "2024.01.0599", "2024.01.05"},
        {"99:99", "12:30", "12:30"},
        {"99:99", "", "  :  "},
        {"###-##########", "02-1234567", "02 -1234567   "},
        {"999-99-99999", "123-45-67890", "123-45-67890"},
        {"999-999", "135-080", "135-080"},
        {"99:99", "가:1", "  :1 "},             // a two-column character takes two blanks
        {"9999", "abcdef", "abcd"},              // characters are not checked on writing
    };
    for (auto c : cases) {
        InputPicture p(c.picture);
        EXPECT_EQ(p.fit(c.value), c.shown) << c.value << " in " << c.picture;
    }
}

TEST(Picture, SeparatorsShowTheSystemCharacters) {
    InputPicture p("99:99/99", '.', '-');
    EXPECT_EQ(p.blankText(), "  .  -  ");
    EXPECT_EQ(p.fit("12.34-56"), "12.34-56");
    EXPECT_TRUE(p.isLiteral(2));
    EXPECT_EQ(p.literalAt(5), '-');
}

TEST(Picture, PositionsAccept) {
    InputPicture p("9#.");
    for (char32_t c : {U'0', U'9'}) {
        EXPECT_TRUE(p.accepts(0, c));
        EXPECT_TRUE(p.accepts(1, c));
    }
    for (char32_t c : {U' ', U'+', U'-'}) {
        EXPECT_FALSE(p.accepts(0, c));
        EXPECT_TRUE(p.accepts(1, c));
    }
    for (char32_t c : {U'a', U'.', U'가', U'０'}) {
        EXPECT_FALSE(p.accepts(0, c));
        EXPECT_FALSE(p.accepts(1, c));
    }
    EXPECT_FALSE(p.accepts(2, U'.'));
}

// ---- Editing -----------------------------------------------------------------

namespace {

// Plays keys on an editor: digits and other characters are typed,
// '<' backspace, '>' delete, 'L'/'R' left/right, 'H'/'E' home/end.
// Returns how many keys were refused.
int play(PictureEditor& e, std::u32string_view keys) {
    int refused = 0;
    for (char32_t k : keys) {
        KeyOutcome o = KeyOutcome::Done;
        switch (k) {
            case U'<': o = e.backspace(); break;
            case U'>': o = e.del(); break;
            case U'L': e.left(false); break;
            case U'R': e.right(false); break;
            case U'H': e.home(false); break;
            case U'E': e.end(false); break;
            default: o = e.type(k);
        }
        if (o == KeyOutcome::Refused) ++refused;
    }
    return refused;
}

}  // namespace

TEST(PictureEditor, TypingOverwritesAndSkipsLiterals) {
    struct Case {
        const char* picture;
        const char* start;
        std::u32string keys;
        const char* text;
        int caret;
        int refused;
    } cases[] = {
        {"9999.99.99", "", U"20240105", "2024.01.05", 10, 0},
        {"9999.99.99", "", U"2024.01.05", "2024.01.05", 10, 0},  // typed separators are taken
        {"9999.99.99", "", U"24.1.5", "24  .1 .5 ", 9, 0},       // a separator moves past the next literal
        {"9999.99.99", "", U"2a0x", "20  .  .  ", 2, 2},          // letters refused
        {"9999.99.99", "", U"20240105999", "2024.01.05", 10, 3},  // nothing past the end
        {"9999.99.99", "2024.01.05", U"1999", "1999.01.05", 5, 0},  // overwrite, nothing shifts
        {"9999.99.99", "", U"2024-", "2024.  .  ", 5, 1},         // a different separator is refused
        {"9999.99.99", "", U" ", "    .  .  ", 0, 1},             // '9' takes no blank
        {"99:99", "", U"0930", "09:30", 5, 0},
        {"99:99", "", U"9:3", "9 :3 ", 4, 0},
        {"###-##########", "", U"+2 -", "+2 --         ", 5, 0},  // '#' takes blank, '+', '-'
        {"999-99-99999", "", U"1234567890", "123-45-67890", 12, 0},
        {"9999.99.99", "2024.01.05", U"E<<", "2024.01.  ", 8, 0},
        {"9999.99.99", "2024.01.05", U"H<", "2024.01.05", 0, 0},  // backspace at the start does nothing
        {"9999.99.99", "2024.01.05", U"RRRR<", "202 .01.05", 3, 0},  // back over a literal
        {"9999.99.99", "2024.01.05", U"RRRRR<", "2024. 1.05", 5, 0},
        {"9999.99.99", "2024.01.05", U"RRRR>", "2024. 1.05", 5, 0},  // delete at the caret, nothing shifts
        {"9999.99.99", "2024.01.05", U"E>", "2024.01.05", 10, 0},
        {"9999.99.99", "2024.01.05", U"ELLL", "2024.01.05", 6, 0},
        {"9999.99.99", "2024.01.05", U"HL", "2024.01.05", 0, 0},
        {"9999.99.99", "2024.01.05", U"HRRRRRRRRRRR", "2024.01.05", 10, 0},
    };
    for (const auto& c : cases) {
        PictureEditor e{InputPicture(c.picture)};
        e.setText(c.start);
        int refused = play(e, c.keys);
        EXPECT_EQ(e.text(), c.text) << c.picture << " start '" << c.start << "' case " << (&c - cases);
        EXPECT_EQ(e.caret(), c.caret) << "case " << (&c - cases);
        EXPECT_EQ(refused, c.refused) << "case " << (&c - cases);
    }
}

TEST(PictureEditor, CaretIsAOneCharacterSelection) {
    PictureEditor e{InputPicture("9999.99.99")};
    EXPECT_EQ(e.selectionStart(), 0);
    EXPECT_EQ(e.selectionLength(), 1);
    play(e, U"2024");
    EXPECT_EQ(e.selectionStart(), 5);
    EXPECT_EQ(e.selectionLength(), 1);
    e.end(false);
    EXPECT_EQ(e.selectionStart(), 10);
    EXPECT_EQ(e.selectionLength(), 0);
    e.placeCaret(4);  // a click on the literal lands on the next position
    EXPECT_EQ(e.caret(), 5);
    EXPECT_FALSE(e.extended());
}

TEST(PictureEditor, SelectionIsBlankedBeforeTyping) {
    PictureEditor e{InputPicture("9999.99.99")};
    e.setText("2024.01.05");
    e.enter(true);  // auto-select: the whole text
    EXPECT_EQ(e.selectionStart(), 0);
    EXPECT_EQ(e.selectionLength(), 10);
    EXPECT_EQ(play(e, U"1999"), 0);
    EXPECT_EQ(e.text(), "1999.  .  ");

    // Shift+Right twice from the month selects up to the day; Delete blanks
    // the input positions of the selection.
    e.setText("2024.01.05");
    e.placeCaret(5);
    e.right(true);
    e.right(true);
    EXPECT_EQ(e.selectedText(), "01.");
    e.del();
    EXPECT_EQ(e.text(), "2024.  .05");
    EXPECT_EQ(e.caret(), 5);

    // Shift+End, Backspace blanks the selection too.
    e.setText("2024.01.05");
    e.placeCaret(2);
    e.end(true);
    EXPECT_EQ(e.selectedText(), "24.01.05");
    e.backspace();
    EXPECT_EQ(e.text(), "20  .  .  ");
    EXPECT_EQ(e.caret(), 2);

    // Shift+Home from the day selects backwards.
    e.setText("2024.01.05");
    e.placeCaret(8);
    e.home(true);
    EXPECT_EQ(e.selectionStart(), 0);
    EXPECT_EQ(e.selectionLength(), 8);
    EXPECT_EQ(e.caret(), 0);
}

TEST(PictureEditor, PasteFillsPositionsFromTheCaret) {
    struct Case { const char* picture; const char* start; int caret; const char* clip; const char* text; int caretAfter; } cases[] = {
        {"9999.99.99", "", 0, "20240105", "2024.01.05", 10},
        {"9999.99.99", "", 0, "2024.01.05", "2024.01.05", 10},
        {"9999.99.99", "", 0, "2024-01-05", "2024. 0.1 ", 10},  // refused characters become blanks
        {"9999.99.99", "2024.01.05", 5, "12", "2024.12.05", 8},
        {"9999.99.99", "", 0, "20x4", "20 4.  .  ", 5},
        {"99:99", "", 0, "12:3\n99", "12:3 ", 4},  // first line only
        {"99:99", "", 0, "가1", " 1:  ", 3},
    };
    for (const auto& c : cases) {
        PictureEditor e{InputPicture(c.picture)};
        e.setText(c.start);
        e.placeCaret(c.caret);
        e.paste(c.clip);
        EXPECT_EQ(e.text(), c.text) << c.clip;
        EXPECT_EQ(e.caret(), c.caretAfter) << c.clip;
    }
}

TEST(PictureEditor, CutCopiesAndBlanks) {
    PictureEditor e{InputPicture("9999.99.99")};
    e.setText("2024.01.05");
    e.select(0, 7);
    EXPECT_EQ(e.cut(), "2024.01");
    EXPECT_EQ(e.text(), "    .  .05");
    e.placeCaret(8);
    EXPECT_EQ(e.cut(), "0");  // the caret's one character
    EXPECT_EQ(e.text(), "    .  . 5");
}

TEST(PictureEditor, EscapeRestoresTheTextOfEntry) {
    PictureEditor e{InputPicture("99:99")};
    e.setText("09:30");
    EXPECT_FALSE(e.escape());  // unchanged: Esc goes to the window
    play(e, U"11");
    EXPECT_TRUE(e.changed());
    EXPECT_TRUE(e.escape());
    EXPECT_EQ(e.text(), "09:30");
    EXPECT_FALSE(e.changed());

    play(e, U"1");
    e.enter(false);  // leaving and entering again remembers the new text
    play(e, U"2");
    EXPECT_TRUE(e.escape());
    EXPECT_EQ(e.text(), "19:30");
}

TEST(PictureValue, NothingTypedIsEmptyAndTrailingLiteralsGo) {
    const std::pair<std::string, std::string> cases[] = {
        {"    .  .  ", ""},  // a date picture never typed in
        {"   -    -    ", ""},
        {"010-1234-    ", "010-1234"},  // partly typed: the literals after it go
        {"02  -123-4567", "02  -123-4567"},
        {"12:30", "12:30"},
        {"A-  ", "A"},
        {"", ""},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(pictureValue(text), want) << text;
}
