/*
 * Converts between civil dates and a day number counted from 1970-01-01, and uses that count to
 * map solar dates onto a lunar table. The packed rows of lunar_table are unpacked once into years
 * whose months carry a first day number and a length, in calendar order. solarToLunar scans those
 * years and months; lunarToSolar and the length queries go through findMonth, which also enforces
 * the 1900-01-01 lower bound. LunarConvert parses a "YYYY.MM.DD" text and dispatches on its mode,
 * and the cycle names come from the year's position in the sixty-year cycle.
 */
#include "calendar/lunar.h"

#include <array>
#include <cstdio>
#include <vector>

#include "calendar/lunar_table.h"

namespace qd {

// ---- day arithmetic ---------------------------------------------------------

long dayNumber(const Date& date) {
    // days from civil, eras of 400 years starting on 1 March
    long y = date.year - (date.month <= 2 ? 1 : 0);
    // Floor division, so years before 0 fall into the era below instead of rounding toward zero.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Counts months from March (March 0 ... February 11), so a leap day is the last day of the
    // counting year.
    long mp = (date.month + 9) % 12;
    // Days before the month plus the day, within the March-based year; for 1 March, mp 0 gives doy
    // 0.
    long doy = (153 * mp + 2) / 5 + date.day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 2024-03-01 gives era 5, yoe 24, doe 8766, so 730485 + 8766 - 719468 = 19783;
    // 0000-03-01 gives -719468.
    return era * 146097 + doe - 719468;
}

Date dateOfDayNumber(long days) {
    days += 719468;
    long era = (days >= 0 ? days : days - 146096) / 146097;
    long doe = days - era * 146097;
    // Strips the 4-, 100- and 400-year leap days to get the year of era 0..399; for 19783 the days
    // are 739251, era 5, doe 8766, and yoe 8760/365 = 24.
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp 10 and 11 are January and February, which belong to the next civil year, hence the +1 on
    // the following line.
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

Date addDays(const Date& date, long days) { return dateOfDayNumber(dayNumber(date) + days); }

int weekdayOf(const Date& date) {
    // 1970-01-01 was a Thursday (5)
    long w = (dayNumber(date) + 4) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

bool isValidDate(const Date& date) {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= daysInMonth(date.year, date.month);
}

// ---- the table, unpacked once ------------------------------------------------

namespace {

struct Month {
    int number;
    bool leap;
    long first;  // day number of its first day
    int length;
};

struct Year {
    int year;
    long first;  // day number of the new year
    std::vector<Month> months;  // in order, the leap month after its regular one
};

Date fromPacked(int yyyymmdd) { return {yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100}; }

// Unpacked on first call only; months follow each other without gaps, each starting where the
// previous one ended.
const std::vector<Year>& years() {
    static const std::vector<Year> table = [] {
        std::vector<Year> out;
        out.reserve(lunar_table::kRowCount);
        for (int i = 0; i < lunar_table::kRowCount; ++i) {
            const auto& row = lunar_table::kRows[i];
            Year y{row.year, dayNumber(fromPacked(row.newYear)), {}};
            long day = y.first;
            for (int m = 1; m <= 12; ++m) {
                // '1' marks a 30-day month; any other character gives 29 days.
                int len = row.months[m - 1] == '1' ? 30 : 29;
                y.months.push_back({m, false, day, len});
                day += len;
                // A row names at most one leap month, which is inserted right after its regular
                // month with its own length.
                if (m == row.leapMonth) {
                    y.months.push_back({m, true, day, row.leapDays});
                    day += row.leapDays;
                }
            }
            out.push_back(std::move(y));
        }
        return out;
    }();
    return table;
}

bool inRange(int year) { return year >= kLunarFirstYear && year <= kLunarLastYear; }

const Year* findYear(int year) {
    const auto& t = years();
    if (t.empty()) return nullptr;
    // Row i is taken as year front().year + i, so rows are expected one per year in order.
    long i = static_cast<long>(year) - t.front().year;
    if (i < 0 || i >= static_cast<long>(t.size())) return nullptr;
    return &t[static_cast<std::size_t>(i)];
}

// First day that converts: the table starts a little earlier so that
// January of the first year has its lunar dates.
long firstDay() {
    // The day number of 1900-01-01, the earliest day any conversion yields.
    static const long first = dayNumber(Date{kLunarFirstYear, 1, 1});
    return first;
}

// A month of the table that lies within the range: lunar years up to the
// last one; of the year before the first, only the months that end in it.
const Month* findMonth(int year, int month, bool leap) {
    if (year > kLunarLastYear) return nullptr;
    const Year* y = findYear(year);
    if (!y) return nullptr;
    for (const auto& m : y->months)
        if (m.number == month && m.leap == leap)
            return m.first + m.length > firstDay() ? &m : nullptr;
    return nullptr;
}

std::string text(int y, int m, int d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, d);
    return buf;
}

// Year, month and day from characters 1-4, 6-7 and 9-10 of a trimmed text;
// nullopt unless they are all digits.
std::optional<Date> readDigits(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // Only an exact 10-character text is read, so "2024.3.1" is refused; the separators may be any
    // non-digit, e.g. "2024/03/01".
    if (t.size() != 10) return std::nullopt;
    auto num = [&](std::size_t pos, std::size_t len) -> int {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (y < 0 || m < 0 || d < 0) return std::nullopt;
    // A digit in a separator position is refused, so "2024003001" does not read as a date.
    if (t[4] >= '0' && t[4] <= '9') return std::nullopt;
    if (t[7] >= '0' && t[7] <= '9') return std::nullopt;
    return Date{y, m, d};
}

}  // namespace

// ---- lunar calendar --------------------------------------------------------------

std::optional<LunarDate> solarToLunar(const Date& solar) {
    if (!isValidDate(solar) || !inRange(solar.year)) return std::nullopt;
    long day = dayNumber(solar);
    const auto& t = years();
    // the last lunar year that starts on or before the day
    const Year* hit = nullptr;
    // Finds the last year that starts on or before the day; a day in no month of that year gives
    // nullopt.
    for (const auto& y : t) {
        if (y.first > day) break;
        hit = &y;
    }
    if (!hit) return std::nullopt;
    for (const auto& m : hit->months)
        if (day < m.first + m.length)
            return LunarDate{hit->year, m.number, static_cast<int>(day - m.first) + 1, m.leap};
    return std::nullopt;  // beyond the table
}

std::optional<Date> lunarToSolar(const LunarDate& lunar) {
    const Month* m = findMonth(lunar.year, lunar.month, lunar.leap);
    if (!m || lunar.day < 1 || lunar.day > m->length) return std::nullopt;
    long day = m->first + lunar.day - 1;
    // Refuses early days of a 1899 lunar month that straddles 1900-01-01.
    if (day < firstDay()) return std::nullopt;
    return dateOfDayNumber(day);
}

int lunarMonthLength(int year, int month, bool leap) {
    const Month* m = findMonth(year, month, leap);
    return m ? m->length : 0;
}

int lunarLeapMonth(int year) {
    if (!inRange(year)) return 0;
    const Year* y = findYear(year);
    if (!y) return 0;
    // A row names at most one leap month, so the first leap entry found is the only one.
    for (const auto& m : y->months)
        if (m.leap) return m.number;
    return 0;
}

std::optional<Date> lunarNewYear(int year) {
    if (!inRange(year)) return std::nullopt;
    const Year* y = findYear(year);
    if (!y) return std::nullopt;
    return dateOfDayNumber(y->first);
}

std::string lunarText(const LunarDate& lunar) { return text(lunar.year, lunar.month, lunar.day); }

std::string lunarLabel(const LunarDate& lunar) {
    char buf[64];
    // The era year is the lunar year + 2333, e.g. 2024 shows as 4357.
    std::snprintf(buf, sizeof buf, "%04d년 %d월 %d일 ", lunar.year + 2333, lunar.month, lunar.day);
    return std::string(buf) + (lunar.leap ? "(윤달)" : "(평달)");
}

// ---- conversion of date texts -------------------------------------------------------

std::string LunarResult::message() const {
    char buf[160];
    switch (status) {
    case LunarStatus::Ok:
        return {};
    case LunarStatus::OutOfRange:
        std::snprintf(buf, sizeof buf, "음력 변환은 %d년부터 %d년까지만 됩니다", kLunarFirstYear,
                      kLunarLastYear);
        return buf;
    case LunarStatus::BadDate:
        return "날짜가 올바르지 않습니다 (YYYY.MM.DD)";
    case LunarStatus::NoLeapMonth:
        return "그 해 그 달에는 윤달이 없습니다";
    case LunarStatus::BadMode:
        return "음력 변환 방식이 올바르지 않습니다";
    }
    // Reached only for a status value outside the named cases.
    return {};
}

LunarResult LunarConvert(std::string_view dateText, char mode, bool leapMonth) {
    LunarResult r;
    if (mode != 'N' && mode != 'R') {
        r.status = LunarStatus::BadMode;
        return r;
    }
    auto d = readDigits(dateText);
    // Year 0 and days up to 31 pass here; the month-specific day check comes later for each mode.
    if (!d || d->year == 0 || d->month < 1 || d->month > 12 || d->day < 1 || d->day > 31) {
        r.status = LunarStatus::BadDate;
        return r;
    }
    if (mode == 'N') {
        if (!inRange(d->year)) {
            r.status = LunarStatus::OutOfRange;
            return r;
        }
        // The range check comes before the clamp, so "2009.02.31" reads as 28 February.
        int last = daysInMonth(d->year, d->month);
        if (d->day > last) d->day = last;
        auto lunar = solarToLunar(*d);
        if (!lunar) {
            r.status = LunarStatus::OutOfRange;
            return r;
        }
        r.date = lunarText(*lunar);
        r.isLeap = lunar->leap;
        return r;
    }
    // mode 'R'
    if (!findMonth(d->year, d->month, false)) {
        r.status = LunarStatus::OutOfRange;
        return r;
    }
    int length = lunarMonthLength(d->year, d->month, leapMonth);
    if (length == 0) {
        r.status = LunarStatus::NoLeapMonth;
        return r;
    }
    if (d->day > 30) {
        r.status = LunarStatus::BadDate;
        return r;
    }
    // Day 30 of a 29-day month gives over 1: day 29 is converted and one day added, giving the
    // solar day after it.
    int over = d->day > length ? d->day - length : 0;
    auto solar = lunarToSolar({d->year, d->month, d->day - over, leapMonth});
    // This can still fail for a day of a straddling 1899 month that falls before 1900-01-01.
    if (!solar) {
        r.status = LunarStatus::BadDate;
        return r;
    }
    r.date = qd::dateText(addDays(*solar, over));
    return r;
}

// ---- sixty-year cycle ---------------------------------------------------------------

namespace {

constexpr std::array<const char*, 10> kStems = {"갑", "을", "병", "정", "무",
                                                "기", "경", "신", "임", "계"};
constexpr std::array<const char*, 12> kBranches = {"자", "축", "인", "묘", "진", "사",
                                                   "오", "미", "신", "유", "술", "해"};
constexpr std::array<const char*, 10> kStemsHanja = {"甲", "乙", "丙", "丁", "戊",
                                                     "己", "庚", "辛", "壬", "癸"};
constexpr std::array<const char*, 12> kBranchesHanja = {"子", "丑", "寅", "卯", "辰", "巳",
                                                        "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<const char*, 12> kAnimals = {"쥐", "소",  "호랑이", "토끼", "용", "뱀",
                                                  "말", "양", "원숭이", "닭",   "개", "돼지"};

// Position of the year in the cycle, 0 for 갑자 (1984, 1924 ...).
int cycleIndex(int year) {
    // 1984 gives 1980 % 60 = 0 (갑자); 1985 gives 1, stem 을 and branch 축; the next line corrects
    // negative years.
    int i = (year - 4) % 60;
    return i < 0 ? i + 60 : i;
}

}  // namespace

std::string cycleKorean(int year) {
    int i = cycleIndex(year);
    return std::string(kStems[i % 10]) + kBranches[i % 12];
}

std::string cycleHanja(int year) {
    int i = cycleIndex(year);
    return std::string(kStemsHanja[i % 10]) + kBranchesHanja[i % 12];
}

std::string CycleName(int year) { return cycleKorean(year) + "(" + cycleHanja(year) + ")년"; }

// The animal follows the branch: 2024 gives index 40, and 40 % 12 = 4 gives 용.
std::string ZodiacName(int year) { return kAnimals[cycleIndex(year) % 12]; }

std::string cycleLabel(int year) { return CycleName(year) + " / " + ZodiacName(year); }

}  // namespace qd
