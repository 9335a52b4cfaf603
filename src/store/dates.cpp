#include "store/dates.h"

#include "store/text.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

namespace qd {
namespace {

std::mutex clockMutex;
std::function<DateTime()> clockFn;

DateTime systemNow() {
    using namespace std::chrono;
    auto t = system_clock::now();
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&secs, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.millisecond = static_cast<int>(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
    return d;
}

std::string two(long v) { return numberText(v, 2, '0'); }

// Digits with optional blanks around them, nothing else; nullopt otherwise.
std::optional<int> field(std::string_view s) {
    std::string t = trim(s);
    if (t.empty() || t.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Seconds of "H:MM" / "HH:MM" / "HH:MM:SS" (hours may pass 24); blank parts count 0.
std::optional<long> seconds(std::string_view time) {
    long parts[3] = {0, 0, 0};
    int n = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = time.find(':', start);
        std::string_view piece = time.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (n == 3) return std::nullopt;
        if (!isBlank(piece)) {
            auto v = field(piece);
            if (!v) return std::nullopt;
            parts[n] = *v;
        }
        ++n;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

std::string hms(long secs) {
    std::string sign;
    if (secs < 0) {
        sign = "-";
        secs = -secs;
    }
    return sign + two(secs / 3600) + ":" + two(secs / 60 % 60) + ":" + two(secs % 60);
}

}  // namespace

DateTime now() {
    std::function<DateTime()> fn;
    {
        std::lock_guard lock(clockMutex);
        fn = clockFn;
    }
    return fn ? fn() : systemNow();
}

void setClock(std::function<DateTime()> clock) {
    std::lock_guard lock(clockMutex);
    clockFn = std::move(clock);
}

ScopedClock::ScopedClock(std::function<DateTime()> clock) {
    std::lock_guard lock(clockMutex);
    before_ = std::move(clockFn);
    clockFn = std::move(clock);
}

ScopedClock::ScopedClock(const DateTime& fixed) : ScopedClock([fixed] { return fixed; }) {}

ScopedClock::~ScopedClock() { setClock(std::move(before_)); }

Date today() {
    DateTime n = now();
    return {n.year, n.month, n.day};
}

std::string todayText() { return dateText(today()); }

std::string nowTimeText(bool withSeconds) {
    DateTime n = now();
    std::string t = two(n.hour) + ":" + two(n.minute);
    if (withSeconds) t += ":" + two(n.second);
    return t;
}

std::string dateText(const Date& date) {
    return numberText(date.year, 4, '0') + "." + two(date.month) + "." + two(date.day);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 0;
    }
}

std::string daysInMonth(std::string_view text) {
    auto y = field(text.substr(0, 4));
    auto m = text.size() >= 7 ? field(text.substr(5, 2)) : std::nullopt;
    int days = y && m ? daysInMonth(*y, *m) : 0;
    return std::to_string(days ? days : 31);
}

Date dateFromText(std::string_view text) {
    if (text.size() >= 10) {
        auto y = field(text.substr(0, 4));
        auto m = field(text.substr(5, 2));
        auto d = field(text.substr(8, 2));
        if (y && m && d && *y > 0 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31) {
            int last = daysInMonth(*y, *m);
            return {*y, *m, *d > last ? last : *d};
        }
    }
    return today();
}

int yearOf(std::string_view dateText) { return dateFromText(dateText).year; }
int monthOf(std::string_view dateText) { return dateFromText(dateText).month; }
int dayOf(std::string_view dateText) { return dateFromText(dateText).day; }

std::string timeSpan(std::string_view from, std::string_view to) {
    std::string a = trim(from), b = trim(to);
    if (a.size() < 4 || b.size() < 4) return "12:00:00";
    auto sa = seconds(a), sb = seconds(b);
    if (!sa || !sb) return "12:00:00";
    long span = *sb - *sa;
    if (span < 0) span += 24 * 3600;
    return hms(span);
}

std::string timePlus(std::string_view a, std::string_view b) {
    return hms(seconds(a).value_or(0) + seconds(b).value_or(0));
}

std::string timeMinus(std::string_view a, std::string_view b) {
    return hms(seconds(a).value_or(0) - seconds(b).value_or(0));
}

}  // namespace qd
