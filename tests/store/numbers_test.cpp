/*
 * Table-driven checks of the text-to-number parsers, picture formatting and code incrementing,
 * each case giving its input and exact expected output.
 */
#include "store/numbers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qd;

TEST(Numbers, NumberFromText) {
    // numberFromText keeps digits, drops commas, blanks and other characters, and stops at the
    // first dot. It takes a minus only before the digits, so "1-2" gives 12. No digit gives 0, and
    // an overflowing value clamps to the long long maximum.
    struct Case { const char* text; long long expect; } cases[] = {
        {"1,234", 1234}, {"12.5", 12}, {"-3", -3}, {"-", 0}, {"    .  .  ", 0}, {"", 0},
        {"  -1,234.9 ", -1234}, {"1-2", 12}, {"abc", 0}, {"₩ 5,000원", 5000},
        {"99999999999999999999999", std::numeric_limits<long long>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(numberFromText(c.text), c.expect) << c.text;
}

TEST(Numbers, DecimalFromText) {
    // decimalFromText is stricter: commas, a sign and surrounding blanks are allowed, but trailing
    // letters as in "12abc" make the whole result 0.
    struct Case { const char* text; double expect; } cases[] = {
        {"1,234.5", 1234.5}, {"", 0}, {"abc", 0}, {" -2.25 ", -2.25}, {"12abc", 0}, {"1,000", 1000}, {"+7", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(decimalFromText(c.text), c.expect) << c.text;
}

TEST(Numbers, FormatWithPicture) {
    // Each 9 is a digit slot, and separators already in the value are reread. A grouping picture
    // pads on the left to its full width: 1234 in 9,999,999 gives four blanks then 1,234. Surplus
    // digits grow the grouping, and a value shorter than the dotted date picture comes back
    // unpadded.
    struct Case { const char* value; const char* picture; const char* expect; } cases[] = {
        {"1234567", "9,999,999", "1,234,567"},
        {"1234", "9,999,999", "    1,234"},
        {"0", "9,999,999", "        0"},
        {"", "999,999", "      0"},
        {"-1234", "999,999", " -1,234"},
        {"1,234", "999,999", "  1,234"},
        {"1234567", "999,999", "1,234,567"},   // wider than the picture: no digit lost
        {"12345678", "9,999,999", "12,345,678"},
        {"20090215", "9999.99.99", "2009.02.15"},
        {"2009.02.15", "9999.99.99", "2009.02.15"},
        {"2009", "9999.99.99", "2009"},
        {"1234567890", "999-99-99999", "123-45-67890"},
        {"123-45-67890", "999-99-99999", "123-45-67890"},
        {"1230", "99:99", "12:30"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPicture(c.value, c.picture), c.expect) << c.value << " " << c.picture;
}

TEST(Numbers, NextCode) {
    // nextCode adds one to the trailing digits as text, so even 20 digits work. It keeps zero
    // padding (0099 to 0100), grows on carry (999 to 1000) and drops leading blanks before a
    // number. With no trailing digit it appends 1 within the same width, so ABC gives BC1 while "
    // ABC" gives ABC1.
    struct Case { const char* text; const char* expect; } cases[] = {
        {"         7", "8"}, {"0099", "0100"}, {"999", "1000"}, {"A12", "A13"}, {"A9", "A10"},
        {"", "1"}, {"   ", "1"}, {"ABC", "BC1"}, {" ABC", "ABC1"},
        {"12345678901234567890", "12345678901234567891"},
    };
    for (const auto& c : cases) EXPECT_EQ(nextCode(c.text), c.expect) << '"' << c.text << '"';
}
