// Dates and times as the tables store them: "YYYY.MM.DD", "HH:MM" and
// "HH:MM:SS". "Now" comes from one clock that tests can set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qd {

struct DateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

struct Date {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// The local time of the clock in use (the system clock unless one was set).
DateTime now();
// Sets the clock; an empty function brings back the system clock.
void setClock(std::function<DateTime()> clock);

// Sets a clock for the life of the object, then brings back the one before.
class ScopedClock {
public:
    explicit ScopedClock(std::function<DateTime()> clock);
    explicit ScopedClock(const DateTime& fixed);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::function<DateTime()> before_;
};

Date today();
// Today as "YYYY.MM.DD".
std::string todayText();
// Now as "HH:MM", or "HH:MM:SS" with seconds.
std::string nowTimeText(bool withSeconds = false);
// "YYYY.MM.DD".
std::string dateText(const Date& date);

// Gregorian: every fourth year, but not a century unless divisible by 400.
bool isLeapYear(int year);
// 28 to 31; 0 for a month outside 1..12.
int daysInMonth(int year, int month);
// "28", "29", "30" or "31" for the year (characters 1-4) and month
// (characters 6-7) of a date text; "31" when they cannot be read.
std::string daysInMonth(std::string_view dateText);

// Year, month and day from characters 1-4, 6-7 and 9-10. A day beyond the
// month's length becomes its last day; year 0, month 0 or above 12, day 0 or
// above 31, or a text that cannot be read gives today.
Date dateFromText(std::string_view text);
int yearOf(std::string_view dateText);
int monthOf(std::string_view dateText);
int dayOf(std::string_view dateText);

// The time from "from" to "to" as "HH:MM:SS"; a "to" earlier than "from" is
// on the next day. "12:00:00" when either time (trimmed) is shorter than 4
// characters or cannot be read.
std::string timeSpan(std::string_view from, std::string_view to);
// Seconds of a plus / minus seconds of b as "HH:MM:SS" (hours not wrapped at
// 24, at least two digits each); a negative result has "-" in front.
std::string timePlus(std::string_view a, std::string_view b);
std::string timeMinus(std::string_view a, std::string_view b);

}  // namespace qd
