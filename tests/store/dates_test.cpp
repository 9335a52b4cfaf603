/*
 * Checks the date and time text helpers against a fixed clock. ScopedClock replaces the clock for
 * its scope, nests, and brings back the outer one when it ends. Other cases cover Gregorian month
 * lengths, parsing of "YYYY.MM.DD" text, and span, sum and difference on "HH:MM[:SS]" text.
 */
#include "store/dates.h"

#include <gtest/gtest.h>

using namespace qd;

namespace {
// A fixed instant, so that parse fallbacks can be compared with kToday.
const DateTime kNow{2024, 5, 17, 9, 8, 7, 0};
const Date kToday{2024, 5, 17};
}  // namespace

TEST(Dates, NowComesFromTheClockSet) {
    {
        ScopedClock clock(kNow);
        EXPECT_EQ(todayText(), "2024.05.17");
        EXPECT_EQ(nowTimeText(), "09:08");
        EXPECT_EQ(nowTimeText(true), "09:08:07");
        {
            ScopedClock inner(DateTime{1999, 12, 31, 23, 59, 59, 0});
            EXPECT_EQ(todayText(), "1999.12.31");
        }
        // The inner clock has ended and the outer one is back in force.
        EXPECT_EQ(todayText(), "2024.05.17");
    }
    // With no ScopedClock left, now() reads the system clock, so only a lower bound can be
    // checked.
    EXPECT_GE(now().year, 2024);  // the system clock again
}

TEST(Dates, DaysInMonthUsesTheGregorianRule) {
    struct Case { const char* date; const char* expect; } cases[] = {
        {"2009.02.01", "28"}, {"2008.02.01", "29"}, {"2000.02.10", "29"},
        {"2100.02.01", "28"}, {"1900.02.01", "28"},  // centuries are leap years only by 400
        {"2009.04.30", "30"}, {"2009.12.01", "31"}, {"2009.01.01", "31"},
    };
    for (const auto& c : cases) EXPECT_EQ(daysInMonth(c.date), c.expect) << c.date;
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2400, 2), 29);
}

TEST(Dates, DateFromText) {
    ScopedClock clock(kNow);
    // A day past the month's end is cut to the last day, so 2009.02.31 gives 28. A bad month or
    // day, one-digit fields, or blank text fall back to today from the clock.
    struct Case { const char* text; Date expect; } cases[] = {
        {"2009.02.31", {2009, 2, 28}},
        {"2100.02.29", {2100, 2, 28}},
        {"2000.02.29", {2000, 2, 29}},
        {"2009.12.31", {2009, 12, 31}},
        {"2009.13.01", kToday}, {"2009.00.10", kToday}, {"0000.01.01", kToday},
        {"2009.01.32", kToday}, {"2009.01.00", kToday}, {"abcd.ef.gh", kToday},
        {"2009.1.1", kToday}, {"", kToday}, {"    .  .  ", kToday},
    };
    for (const auto& c : cases) {
        Date d = dateFromText(c.text);
        EXPECT_EQ(dateText(d), dateText(c.expect)) << c.text;
    }
    EXPECT_EQ(yearOf("2009.02.31"), 2009);
    EXPECT_EQ(monthOf("2009.02.31"), 2);
    EXPECT_EQ(dayOf("2009.02.31"), 28);
}

TEST(Dates, TimeSpan) {
    // A span that crosses midnight wraps, so 23:50 to 00:10 is 00:20:00. If either side can't be
    // parsed, the result is 12:00:00.
    struct Case { const char* from; const char* to; const char* expect; } cases[] = {
        {"23:50", "00:10", "00:20:00"},
        {"09:00", "17:30", "08:30:00"},
        {"09:00:10", "09:00:05", "23:59:55"},
        {"10:00", "10:00", "00:00:00"},
        {"  :  ", "10:00", "12:00:00"},
        {"", "10:00", "12:00:00"},
        {"10:00", "ab:cd", "12:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(timeSpan(c.from, c.to), c.expect) << c.from << " " << c.to;
}

TEST(Dates, TimePlusAndMinus) {
    // A sum is not wrapped at 24 hours, so 23:30 plus 01:45 gives 25:15:00. A difference can go
    // negative with a leading minus, and blank text counts as zero.
    struct Case { const char* a; const char* b; const char* plus; const char* minus; } cases[] = {
        {"23:30", "01:45", "25:15:00", "21:45:00"},
        {"00:00:30", "00:00:45", "00:01:15", "-00:00:15"},
        {"99:00:00", "02:00", "101:00:00", "97:00:00"},
        {"  :  ", "01:02:03", "01:02:03", "-01:02:03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timePlus(c.a, c.b), c.plus) << c.a << " + " << c.b;
        EXPECT_EQ(timeMinus(c.a, c.b), c.minus) << c.a << " - " << c.b;
    }
}
