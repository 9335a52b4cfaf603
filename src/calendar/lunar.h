// Solar (Gregorian) and Korean lunar dates, and the names of the sixty-year
// cycle. The lunar calendar comes from a computed table of lunar years.
// Solar dates of the years kLunarFirstYear..kLunarLastYear convert; lunar
// dates convert from the one that falls on 1 January of kLunarFirstYear
// (1899.12.01) to the end of lunar year kLunarLastYear.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/dates.h"

namespace qd {

// ---- day arithmetic (proleptic Gregorian) --------------------------------

// Days since 1970-01-01 (negative before).
long dayNumber(const Date& date);
Date dateOfDayNumber(long days);
Date addDays(const Date& date, long days);
// 1 Sunday, 2 Monday ... 7 Saturday.
int weekdayOf(const Date& date);
// True for a date with month 1..12 and day 1..last day of that month.
bool isValidDate(const Date& date);

// ---- lunar calendar -------------------------------------------------------

inline constexpr int kLunarFirstYear = 1900;
inline constexpr int kLunarLastYear = 2050;

struct LunarDate {
    int year = 0, month = 0, day = 0;
    bool leap = false;  // the day lies in the leap month that follows `month`
    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

// The lunar date of a solar date; nullopt for an invalid date or a year
// outside kLunarFirstYear..kLunarLastYear.
std::optional<LunarDate> solarToLunar(const Date& solar);
// The solar date of a lunar date; nullopt when it lies outside the range or
// the year has no such month or day.
std::optional<Date> lunarToSolar(const LunarDate& lunar);

// Length (29 or 30) of a lunar month, the leap one when leap is set; 0 when
// the month is outside the range or the year has no such month.
int lunarMonthLength(int year, int month, bool leap = false);
// The month that the year's leap month follows, 0 when it has none (or the
// year is outside the range).
int lunarLeapMonth(int year);
// Solar date of the lunar new year (month 1, day 1); nullopt outside the range.
std::optional<Date> lunarNewYear(int year);

// "YYYY.MM.DD" of the lunar year, month and day (the leap mark is not part
// of the text).
std::string lunarText(const LunarDate& lunar);
// The lunar day as the calendar shows it: the Korean era year (lunar year +
// 2333), month and day, and the leap mark, e.g. "4357년 1월 1일 (평달)" or
// "4347년 9월 1일 (윤달)".
std::string lunarLabel(const LunarDate& lunar);

// ---- conversion of date texts --------------------------------------------

enum class LunarStatus {
    Ok,
    OutOfRange,   // the year is outside kLunarFirstYear..kLunarLastYear
    BadDate,      // the text is not a readable "YYYY.MM.DD"
    NoLeapMonth,  // a leap month was asked for that the year does not have
    BadMode,      // the mode is neither 'N' nor 'R'
};

struct LunarResult {
    LunarStatus status = LunarStatus::Ok;
    std::string date;     // "YYYY.MM.DD"; empty unless ok()
    bool isLeap = false;  // mode 'N': the lunar date lies in a leap month
    bool ok() const { return status == LunarStatus::Ok; }
    // What went wrong, as a text to show the operator; empty when ok().
    std::string message() const;
};

// Mode 'N': dateText is a solar date, the result its lunar date and whether
// that lies in a leap month. A day beyond the month's end reads as its last
// day ("2009.02.31" is 28 February).
// Mode 'R': dateText is a lunar date of the regular month (of the leap month
// when leapMonth is set), the result its solar date. Day 30 of a 29-day month
// counts on to the day after its 29th.
LunarResult LunarConvert(std::string_view dateText, char mode, bool leapMonth = false);

// ---- sixty-year cycle ---------------------------------------------------------

// Korean name of the year in the cycle, e.g. "갑자" for 1984.
std::string cycleKorean(int year);
// The same in Chinese characters, e.g. "甲子".
std::string cycleHanja(int year);
// "갑자(甲子)년".
std::string CycleName(int year);
// The zodiac animal, e.g. "쥐" for 1984.
std::string ZodiacName(int year);
// "갑자(甲子)년 / 쥐".
std::string cycleLabel(int year);

}  // namespace qd
