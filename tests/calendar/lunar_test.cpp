// Solar/lunar conversion against dates known from the published Korean
// calendar, the table's own consistency over its whole range, and the names
// of the sixty-year cycle.
#include "calendar/lunar.h"

#include <gtest/gtest.h>

#include <string>

namespace qd {
namespace {

Date d(int y, int m, int dd) { return {y, m, dd}; }

// ---- known days ------------------------------------------------------------

struct Known {
    Date solar;
    LunarDate lunar;
};

// Lunar new years, festivals and other days of the Korean calendar, from 1900
// to 2050, including days where Korea differs from China because the new moon
// fell just after midnight in Korea.
const Known kKnown[] = {
    {d(1900, 1, 31), {1900, 1, 1, false}},
    {d(1902, 1, 1), {1901, 11, 22, false}},
    {d(1902, 2, 8), {1902, 1, 1, false}},
    // Before 1912 the official tables reckon the day at UTC+8: these months
    // start a day earlier than Seoul mean time or UTC+8:30 would give.
    {d(1904, 1, 17), {1903, 12, 1, false}},
    {d(1908, 4, 30), {1908, 4, 1, false}},
    {d(1911, 12, 20), {1911, 11, 1, false}},
    {d(1906, 1, 1), {1905, 12, 7, false}},
    {d(1906, 1, 25), {1906, 1, 1, false}},
    {d(1950, 2, 17), {1950, 1, 1, false}},
    {d(1988, 2, 18), {1988, 1, 1, false}},  // China: 17 February
    {d(1997, 2, 8), {1997, 1, 1, false}},   // China: 7 February
    {d(2000, 2, 5), {2000, 1, 1, false}},
    {d(2000, 9, 12), {2000, 8, 15, false}},
    {d(2012, 1, 1), {2011, 12, 8, false}},
    {d(2012, 1, 23), {2012, 1, 1, false}},
    {d(2013, 1, 1), {2012, 11, 20, false}},
    {d(2013, 2, 10), {2013, 1, 1, false}},
    {d(2013, 4, 11), {2013, 3, 2, false}},
    {d(2014, 1, 1), {2013, 12, 1, false}},
    {d(2014, 1, 31), {2014, 1, 1, false}},
    {d(2014, 10, 24), {2014, 9, 1, true}},
    {d(2014, 11, 22), {2014, 10, 1, false}},
    {d(2016, 1, 1), {2015, 11, 22, false}},
    {d(2016, 2, 8), {2016, 1, 1, false}},
    {d(2016, 3, 8), {2016, 1, 30, false}},
    {d(2016, 3, 9), {2016, 2, 1, false}},
    {d(2016, 12, 31), {2016, 12, 3, false}},
    {d(2017, 6, 24), {2017, 5, 1, true}},
    {d(2020, 4, 30), {2020, 4, 8, false}},
    {d(2020, 10, 1), {2020, 8, 15, false}},
    {d(2023, 5, 27), {2023, 4, 8, false}},
    {d(2023, 9, 29), {2023, 8, 15, false}},
    {d(2024, 2, 10), {2024, 1, 1, false}},
    {d(2024, 5, 15), {2024, 4, 8, false}},
    {d(2024, 9, 17), {2024, 8, 15, false}},
    {d(2025, 1, 29), {2025, 1, 1, false}},
    {d(2025, 5, 5), {2025, 4, 8, false}},
    {d(2025, 10, 6), {2025, 8, 15, false}},
    {d(2026, 2, 17), {2026, 1, 1, false}},
    {d(2027, 2, 7), {2027, 1, 1, false}},  // China: 6 February
    {d(2050, 1, 23), {2050, 1, 1, false}},
};

TEST(LunarKnownDays, SolarToLunarAndBack) {
    for (const auto& k : kKnown) {
        SCOPED_TRACE(dateText(k.solar));
        auto lunar = solarToLunar(k.solar);
        ASSERT_TRUE(lunar);
        EXPECT_EQ(*lunar, k.lunar) << lunarText(*lunar) << (lunar->leap ? " leap" : "");
        auto solar = lunarToSolar(k.lunar);
        ASSERT_TRUE(solar);
        EXPECT_EQ(*solar, k.solar) << dateText(*solar);
    }
}

TEST(LunarKnownDays, FirstOfJanuary2034LiesInTheLeapEleventhMonthOf2033) {
    auto lunar = solarToLunar(d(2034, 1, 1));
    ASSERT_TRUE(lunar);
    EXPECT_EQ(lunar->year, 2033);
    EXPECT_EQ(lunar->month, 11);
    EXPECT_TRUE(lunar->leap);
}

TEST(LunarKnownDays, LeapMonths) {
    struct Case {
        int year, leapMonth;
    };
    const Case cases[] = {{1900, 8}, {1903, 5}, {1906, 4}, {1984, 10}, {1987, 6}, {1995, 8},
                          {2001, 4}, {2004, 2}, {2006, 7},  {2009, 5},  {2012, 3}, {2014, 9},
                          {2017, 5}, {2020, 4}, {2023, 2},  {2025, 6},  {2028, 5}, {2033, 11},
                          {2050, 3}, {2013, 0}, {2016, 0},  {2024, 0},  {2026, 0}};
    for (const auto& c : cases) EXPECT_EQ(lunarLeapMonth(c.year), c.leapMonth) << c.year;
}

TEST(LunarKnownDays, MonthLengthsOfWholeYears) {
    struct Case {
        int year;
        int lengths[12];
        int leapLength;
    };
    const Case cases[] = {
        {1902, {30, 29, 30, 29, 29, 30, 29, 30, 29, 30, 30, 30}, 0},
        {1906, {29, 30, 30, 29, 29, 30, 29, 30, 29, 30, 29, 30}, 30},
        {2012, {30, 29, 30, 30, 29, 30, 29, 29, 30, 29, 30, 29}, 30},
        {2013, {30, 29, 30, 30, 29, 30, 29, 30, 29, 30, 29, 30}, 0},
        {2014, {29, 30, 29, 30, 29, 30, 29, 30, 30, 30, 29, 30}, 29},
        {2016, {30, 29, 30, 29, 29, 30, 29, 30, 30, 29, 30, 30}, 0},
    };
    for (const auto& c : cases) {
        for (int m = 1; m <= 12; ++m)
            EXPECT_EQ(lunarMonthLength(c.year, m), c.lengths[m - 1]) << c.year << "." << m;
        int leap = lunarLeapMonth(c.year);
        EXPECT_EQ(leap ? lunarMonthLength(c.year, leap, true) : 0, c.leapLength) << c.year;
    }
    EXPECT_EQ(lunarMonthLength(2013, 3, true), 0);  // no leap month that year
    EXPECT_EQ(lunarMonthLength(2013, 13), 0);
}

// ---- the whole range ----------------------------------------------------------

TEST(LunarRange, EveryDayRoundTripsAndDaysFollowEachOther) {
    Date first{kLunarFirstYear, 1, 1}, last{kLunarLastYear, 12, 31};
    auto prev = solarToLunar(first);
    ASSERT_TRUE(prev);
    EXPECT_EQ(lunarToSolar(*prev), first);
    for (long n = dayNumber(first) + 1; n <= dayNumber(last); ++n) {
        Date solar = dateOfDayNumber(n);
        auto lunar = solarToLunar(solar);
        ASSERT_TRUE(lunar) << dateText(solar);
        auto back = lunarToSolar(*lunar);
        ASSERT_TRUE(back) << dateText(solar);
        ASSERT_EQ(*back, solar);
        if (lunar->day != 1) {
            ASSERT_EQ(lunar->day, prev->day + 1) << dateText(solar);
            ASSERT_EQ(lunar->month, prev->month);
            ASSERT_EQ(lunar->leap, prev->leap);
        } else {
            ASSERT_GE(prev->day, 29) << dateText(solar);
            ASSERT_EQ(prev->day, lunarMonthLength(prev->year, prev->month, prev->leap));
            if (lunar->leap) {
                ASSERT_EQ(lunar->month, prev->month) << dateText(solar);
            } else if (lunar->month == 1) {
                ASSERT_EQ(lunar->year, prev->year + 1) << dateText(solar);
                ASSERT_EQ(prev->month, 12);
                ASSERT_EQ(*lunarNewYear(lunar->year), solar);
            } else {
                ASSERT_EQ(lunar->month, prev->month + 1) << dateText(solar);
            }
        }
        prev = lunar;
    }
}

TEST(LunarRange, EveryYearHasTwelveMonthsOfTwentyNineOrThirtyDaysAndAtMostOneLeap) {
    for (int y = kLunarFirstYear; y <= kLunarLastYear; ++y) {
        int days = 0;
        for (int m = 1; m <= 12; ++m) {
            int len = lunarMonthLength(y, m);
            ASSERT_TRUE(len == 29 || len == 30) << y << "." << m;
            days += len;
        }
        int leap = lunarLeapMonth(y);
        if (leap) days += lunarMonthLength(y, leap, true);
        EXPECT_TRUE(leap ? days >= 383 && days <= 385 : days >= 353 && days <= 355) << y;
        if (y < kLunarLastYear) {
            EXPECT_EQ(dayNumber(*lunarNewYear(y)) + days, dayNumber(*lunarNewYear(y + 1))) << y;
            // leap years come two or three years apart
            if (leap) {
                EXPECT_EQ(lunarLeapMonth(y + 1), 0) << y;
            }
        }
        // the new year falls between 21 January and 20 February
        Date ny = *lunarNewYear(y);
        EXPECT_TRUE((ny.month == 1 && ny.day >= 21) || (ny.month == 2 && ny.day <= 20)) << y;
    }
}

TEST(LunarRange, OutsideTheRangeThereIsNoAnswer) {
    EXPECT_FALSE(solarToLunar(d(kLunarFirstYear - 1, 12, 31)));
    EXPECT_FALSE(solarToLunar(d(kLunarLastYear + 1, 1, 1)));
    EXPECT_TRUE(solarToLunar(d(kLunarLastYear, 12, 31)));
    EXPECT_EQ(lunarToSolar({kLunarFirstYear - 1, 12, 1, false}), d(kLunarFirstYear, 1, 1));
    EXPECT_FALSE(lunarToSolar({kLunarLastYear + 1, 1, 1, false}));
    EXPECT_FALSE(lunarNewYear(kLunarLastYear + 1));
    EXPECT_EQ(lunarLeapMonth(kLunarLastYear + 3), 0);
    EXPECT_EQ(lunarMonthLength(kLunarFirstYear - 1, 1), 0);
    // no such days
    EXPECT_FALSE(solarToLunar(d(2023, 2, 29)));
    EXPECT_FALSE(lunarToSolar({2013, 2, 30, false}));  // a 29-day month
    EXPECT_FALSE(lunarToSolar({1899, 11, 29, false}));  // before 1 January 1900
    EXPECT_FALSE(lunarToSolar({2013, 3, 1, true}));    // no leap month
    EXPECT_FALSE(lunarToSolar({2013, 0, 1, false}));
}

// ---- date texts ------------------------------------------------------------------

TEST(LunarConvertText, ConvertsBothWays) {
    struct Case {
        const char* text;
        char mode;
        bool leapIn;
        const char* expected;
        bool leapOut;
    };
    const Case cases[] = {
        {"2013.04.11", 'N', false, "2013.03.02", false},
        {"2014.10.24", 'N', false, "2014.09.01", true},
        {"2016.12.31", 'N', false, "2016.12.03", false},
        {"1900.01.01", 'N', false, "1899.12.01", false},
        {"2009.02.31", 'N', false, "2009.02.04", false},  // read as 28 February
        {" 2024.02.10 ", 'N', false, "2024.01.01", false},
        {"2014.10.01", 'R', false, "2014.11.22", false},
        {"2014.09.01", 'R', false, "2014.09.24", false},  // the regular ninth month
        {"2014.09.01", 'R', true, "2014.10.24", false},   // the leap one after it
        {"2013.02.30", 'R', false, "2013.04.10", false},  // 29-day month: the day after its 29th
        {"1899.12.01", 'R', false, "1900.01.01", false},
        {"2050.12.01", 'R', false, "2051.01.13", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.mode);
        auto r = LunarConvert(c.text, c.mode, c.leapIn);
        ASSERT_TRUE(r.ok()) << r.message();
        EXPECT_EQ(r.date, c.expected);
        EXPECT_EQ(r.isLeap, c.leapOut);
        EXPECT_TRUE(r.message().empty());
    }
}

TEST(LunarConvertText, FailuresSaySoInsteadOfGivingADate) {
    struct Case {
        const char* text;
        char mode;
        bool leapIn;
        LunarStatus status;
    };
    const Case cases[] = {
        {"1899.12.31", 'N', false, LunarStatus::OutOfRange},
        {"2051.01.01", 'N', false, LunarStatus::OutOfRange},
        {"1899.11.29", 'R', false, LunarStatus::OutOfRange},
        {"1898.12.01", 'R', false, LunarStatus::OutOfRange},
        {"2051.01.01", 'R', false, LunarStatus::OutOfRange},
        {"", 'N', false, LunarStatus::BadDate},
        {"    .  .  ", 'N', false, LunarStatus::BadDate},
        {"2024.13.01", 'N', false, LunarStatus::BadDate},
        {"2024.00.10", 'N', false, LunarStatus::BadDate},
        {"2024.01.32", 'N', false, LunarStatus::BadDate},
        {"20240110", 'N', false, LunarStatus::BadDate},
        {"2024.1.100", 'N', false, LunarStatus::BadDate},
        {"2024.01.31", 'R', false, LunarStatus::BadDate},
        {"2024.01.00", 'R', false, LunarStatus::BadDate},
        {"2024.13.01", 'R', false, LunarStatus::BadDate},
        {"2024.04.01", 'R', true, LunarStatus::NoLeapMonth},
        {"2024.04.01", 'X', false, LunarStatus::BadMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' " + c.mode);
        auto r = LunarConvert(c.text, c.mode, c.leapIn);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.date.empty());
        EXPECT_FALSE(r.message().empty());
    }
    EXPECT_NE(LunarConvert("2051.01.01", 'N').message().find("2050"), std::string::npos);
}

// ---- days and the cycle ---------------------------------------------------------

TEST(LunarLabel, EraYearMonthDayAndLeapMark) {
    EXPECT_EQ(lunarLabel({2024, 1, 1, false}), "4357년 1월 1일 (평달)");
    EXPECT_EQ(lunarLabel({2014, 9, 1, true}), "4347년 9월 1일 (윤달)");
    EXPECT_EQ(lunarLabel({1899, 12, 30, false}), "4232년 12월 30일 (평달)");
}

TEST(DayArithmetic, WeekdaysAndTheGregorianLeapRule) {
    EXPECT_EQ(weekdayOf(d(1970, 1, 1)), 5);   // Thursday
    EXPECT_EQ(weekdayOf(d(2024, 2, 10)), 7);  // Saturday
    EXPECT_EQ(weekdayOf(d(1900, 1, 1)), 2);   // Monday
    EXPECT_EQ(weekdayOf(d(2000, 3, 1)), 4);   // Wednesday
    EXPECT_EQ(addDays(d(2100, 2, 28), 1), d(2100, 3, 1));
    EXPECT_EQ(addDays(d(2000, 2, 28), 1), d(2000, 2, 29));
    EXPECT_EQ(addDays(d(2024, 12, 31), 1), d(2025, 1, 1));
    EXPECT_EQ(addDays(d(2024, 3, 1), -1), d(2024, 2, 29));
    EXPECT_EQ(dayNumber(d(1970, 1, 1)), 0);
    EXPECT_EQ(dateOfDayNumber(dayNumber(d(1600, 2, 29))), d(1600, 2, 29));
    EXPECT_FALSE(isValidDate(d(2100, 2, 29)));
    EXPECT_TRUE(isValidDate(d(2000, 2, 29)));
}

TEST(SixtyYearCycle, NamesAndAnimals) {
    struct Case {
        int year;
        const char* name;
        const char* animal;
    };
    const Case cases[] = {
        {1984, "갑자(甲子)년", "쥐"},   {1985, "을축(乙丑)년", "소"},
        {1986, "병인(丙寅)년", "호랑이"}, {2013, "계사(癸巳)년", "뱀"},
        {2024, "갑진(甲辰)년", "용"},   {2025, "을사(乙巳)년", "뱀"},
        {2026, "병오(丙午)년", "말"},   {2043, "계해(癸亥)년", "돼지"},
        {1900, "경자(庚子)년", "쥐"},   {1899, "기해(己亥)년", "돼지"},
        {2016, "병신(丙申)년", "원숭이"}, {2017, "정유(丁酉)년", "닭"},
        {2018, "무술(戊戌)년", "개"},   {2015, "을미(乙未)년", "양"},
        {2011, "신묘(辛卯)년", "토끼"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CycleName(c.year), c.name) << c.year;
        EXPECT_EQ(ZodiacName(c.year), c.animal) << c.year;
    }
    EXPECT_EQ(cycleLabel(1984), "갑자(甲子)년 / 쥐");
    EXPECT_EQ(cycleKorean(1984 + 60 * 3), "갑자");
    EXPECT_EQ(cycleHanja(3), "癸亥");  // before year 4 as well
}

}  // namespace
}  // namespace qd
