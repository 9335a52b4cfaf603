#include "drivers/driver_day.h"

#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <utility>

namespace qd {

namespace {

std::string first5(std::string_view t) { return codec::cutColumns(t, 5); }


}  // namespace

DriverRecord loadDriver(const store::Table& t) {
    DriverRecord d;
    d.recNo = t.recNo();
    d.TBD01 = t.getTrimmed("TBD01");
    d.TBD02 = t.getTrimmed("TBD02");
    d.TBD03 = t.getTrimmed("TBD03");
    d.TBD04 = t.getTrimmed("TBD04");
    d.TBD05 = t.getTrimmed("TBD05");
    d.TBD06 = t.getTrimmed("TBD06");
    d.TBD07 = t.getTrimmed("TBD07");
    d.TBD08 = t.getTrimmed("TBD08");
    d.TBD09 = t.getTrimmed("TBD09");
    d.TBD10 = t.getTrimmed("TBD10");
    d.TBD11 = t.getTrimmed("TBD11");
    d.TBD12 = t.getTrimmed("TBD12");
    d.TBD13 = t.getInteger("TBD13");
    d.TBD14 = t.getInteger("TBD14");
    d.TBD15 = t.getTrimmed("TBD15");
    d.TBD16 = t.getTrimmed("TBD16");
    d.TBD17 = t.getTrimmed("TBD17");
    d.TBD20 = t.getTrimmed("TBD20");
    d.TBD21 = t.getTrimmed("TBD21");
    d.TBD22 = t.getTrimmed("TBD22");
    d.TBD23 = t.getInteger("TBD23");
    d.TBD29 = t.getTrimmed("TBD29");
    d.TBD77 = t.getTrimmed("TBD77");
    return d;
}

void storeDriverRun(store::Table& t, const DriverRecord& d) {
    replaceCut(t, "TBD05", d.TBD05);
    replaceCut(t, "TBD06", d.TBD06);
    replaceCut(t, "TBD07", d.TBD07);
    replaceCut(t, "TBD08", d.TBD08);
    replaceCut(t, "TBD09", d.TBD09);
    replaceCut(t, "TBD10", d.TBD10);
    replaceCut(t, "TBD11", d.TBD11);
    replaceCut(t, "TBD12", d.TBD12);
    t.replaceInteger("TBD13", d.TBD13);
    t.replaceInteger("TBD14", d.TBD14);
    replaceCut(t, "TBD20", d.TBD20);
    replaceCut(t, "TBD21", d.TBD21);
    replaceCut(t, "TBD22", d.TBD22);
    t.replaceInteger("TBD23", d.TBD23);
    replaceCut(t, "TBD29", d.TBD29);
}

std::vector<std::string> unstorableDriverFields(const store::Table& t, const DriverRecord& d) {
    std::vector<std::string> out;
    for (auto [field, value] : {std::pair<const char*, long long>{"TBD13", d.TBD13},
                                {"TBD14", d.TBD14},
                                {"TBD23", d.TBD23}}) {
        if (value > fieldMax(t, field) || value < -(fieldMax(t, field) / 10))
            out.push_back(std::string(field) + ": " + std::to_string(value));
    }
    return out;
}

bool sameWord(std::string_view a, std::string_view b) { return trim(a) == trim(b); }

// ---- the driver's day ----

namespace {
// The eight digits of a day written "YYYY.MM.DD" or "YYYYMMDD"; empty for
// anything else.
std::string dayDigitsOf(std::string_view text) {
    std::string digits;
    for (char ch : trim(text)) {
        if (ch >= '0' && ch <= '9')
            digits += ch;
        else if (ch != '.')
            return {};
    }
    return digits.size() == 8 ? digits : std::string();
}
}  // namespace

bool driverDayIsOver(const DriverRecord& d, std::string_view todayText) {
    const std::string day = dayDigitsOf(d.TBD05);
    return day.empty() || day != dayDigitsOf(todayText);
}

void startDriverDay(DriverRecord& d, std::string_view todayText) {
    d.TBD05 = trim(todayText);
    d.TBD06.clear();
    d.TBD07.clear();
    d.TBD08.clear();
    d.TBD09.clear();
    d.TBD10.clear();
    d.TBD11 = kPlaceNewDay;
    d.TBD12 = kDriverWaiting;
    d.TBD13 = 0;
    d.TBD14 = 0;
    d.TBD20.clear();
    d.TBD21.clear();
    d.TBD22.clear();
    d.TBD23 = 0;
    d.TBD29.clear();
}

bool rollDriverDay(DriverRecord& d, std::string_view todayText) {
    if (!driverDayIsOver(d, todayText)) return false;
    startDriverDay(d, todayText);
    return true;
}

// ---- runs ----

void addRun(DriverRecord& d, long long fare) {
    d.TBD13 = std::max(0LL, d.TBD13) + 1;
    d.TBD14 = std::max(0LL, d.TBD14 + fare);
}

void removeRun(DriverRecord& d, long long fare) {
    d.TBD13 = std::max(0LL, d.TBD13 - 1);
    d.TBD14 = std::max(0LL, d.TBD14 - fare);
}

void keepPrevious(DriverRecord& d, bool withRuns) {
    d.TBD20 = d.TBD10;
    d.TBD21 = d.TBD11;
    d.TBD22 = d.TBD12;
    d.TBD29 = first5(d.TBD09);
    if (withRuns) d.TBD23 = d.TBD13;
}

void releaseRun(DriverRecord& d) {
    d.TBD11 = kPlaceReleased;
    d.TBD12 = kDriverWaiting;
}

// ---- undo ----

bool operator==(const DriverState& a, const DriverState& b) {
    return trimRight(a.TBD09) == trimRight(b.TBD09) && trimRight(a.TBD10) == trimRight(b.TBD10) &&
           trimRight(a.TBD11) == trimRight(b.TBD11) && trimRight(a.TBD12) == trimRight(b.TBD12);
}

DriverState driverState(const DriverRecord& d) { return {d.TBD09, d.TBD10, d.TBD11, d.TBD12}; }

UndoMark driverMark(std::string_view driver, const DriverState& before, const DriverState& after) {
    UndoMark m;
    m.driver = trim(driver);
    m.before = before;
    m.after = after;
    return m;
}

std::optional<DriverRecord> undoDriver(DriverRecord d, const UndoMark& mark,
                                       std::string_view todayText) {
    if (trim(d.TBD01) != trim(mark.driver) || driverDayIsOver(d, todayText) ||
        driverState(d) != mark.after)
        return std::nullopt;
    d.TBD09 = mark.before.TBD09;
    d.TBD10 = mark.before.TBD10;
    d.TBD11 = mark.before.TBD11;
    d.TBD12 = mark.before.TBD12;
    return d;
}

std::optional<DriverRecord> restoreKeptState(DriverRecord d, std::string_view todayText) {
    if (driverDayIsOver(d, todayText)) return std::nullopt;
    if (trim(d.TBD20).empty() && trim(d.TBD21).empty() && trim(d.TBD22).empty() &&
        trim(d.TBD29).empty())
        return std::nullopt;
    // Given back already: nothing would change.
    if (DriverState{first5(d.TBD09), d.TBD10, d.TBD11, d.TBD12} ==
        DriverState{d.TBD29, d.TBD20, d.TBD21, d.TBD22})
        return std::nullopt;
    d.TBD09 = d.TBD29;
    d.TBD10 = d.TBD20;
    d.TBD11 = d.TBD21;
    d.TBD12 = d.TBD22;
    return d;
}

// ---- status keys and buttons ----

StatusResult changeStatus(DriverRecord d, StatusChange change, std::string_view dateText,
                          std::string_view nowSeconds, std::string_view todayText) {
    rollDriverDay(d, todayText);
    const DriverState before = driverState(d);
    bool undoable = true;
    switch (change) {
        case StatusChange::Key1: d.TBD12 = kDriverWaiting; undoable = false; break;
        case StatusChange::Key2: d.TBD12 = kDriverRoundTrip; undoable = false; break;
        case StatusChange::Key4: d.TBD12 = kDriverGoneHome; undoable = false; break;
        case StatusChange::Key3:
        case StatusChange::ClockIn:
            if (change == StatusChange::ClockIn) keepPrevious(d, false);
            undoable = change == StatusChange::ClockIn;
            d.TBD12 = kDriverClockedIn;
            d.TBD10.clear();
            d.TBD11 = d.TBD16;
            d.TBD08 = std::string(dateText);
            d.TBD09 = std::string(nowSeconds);
            break;
        case StatusChange::Waiting:
            keepPrevious(d, false);
            d.TBD09 = std::string(nowSeconds);
            d.TBD10 = kPlaceReleased;
            d.TBD11 = kPlaceReleased;
            d.TBD12 = kDriverWaiting;
            break;
        case StatusChange::RoundTrip:
            d.TBD22 = d.TBD12;
            d.TBD12 = kDriverRoundTrip;
            break;
        case StatusChange::GoingHome:
            d.TBD22 = d.TBD12;
            d.TBD12 = kDriverGoneHome;
            break;
    }
    StatusResult r{d, std::nullopt};
    if (undoable) r.undo = driverMark(d.TBD01, before, driverState(d));
    return r;
}

std::optional<std::string> attendanceStatus(std::string_view mark) {
    const std::string m = trim(mark);
    if (m == "결") return std::string(kDriverAbsent);
    if (m == "지") return std::string(kDriverLate);
    return std::nullopt;
}

// ---- stops ----

std::vector<std::string> stopCaptions(const std::vector<Stop>& stops) {
    std::vector<std::string> captions(kMaxStops);
    for (std::size_t i = 0; i < stops.size() && i < captions.size(); ++i)
        captions[i] = std::to_string(i + 1) + "  " + stops[i].destination;
    return captions;
}

std::optional<StopChoice> chooseStop(const std::vector<Stop>& stops, int n) {
    if (n < 1 || n > static_cast<int>(stops.size())) return std::nullopt;
    StopChoice c;
    c.destination = stops[static_cast<std::size_t>(n - 1)].destination;
    c.marks.push_back({stops[static_cast<std::size_t>(n - 1)], "0"});
    for (int i = 1; i <= static_cast<int>(stops.size()); ++i)
        if (i != n) c.marks.push_back({stops[static_cast<std::size_t>(i - 1)], std::to_string(i)});
    return c;
}

// ---- board lists ----

std::string boardSideFilter(std::string_view side) {
    return "( TBD77 = \"" + std::string(side == "R" ? "R" : "L") +
           "\" ) .and. ( TBD17 = \"1\" ) ";
}

BoundFilter driverSearchFilter(std::string_view text) {
    const std::string t = codec::upperAscii(trim(text));
    if (t.empty()) return {};
    return {"( ? $ TBD01 )", {t}};
}

BoundFilter driverOrdersFilter(std::string_view driver) {
    return {"TSD05 = ?", {codec::padRight(trim(driver), 10)}};
}

BoardLists boardLists(BoardFilter f) {
    switch (f) {
        case BoardFilter::All:
            return {boardSideFilter("L"), "TBD01", boardSideFilter("R")};
        case BoardFilter::Going:
            return {std::nullopt, "TBD01", "( TBD12=\" → \" ) .or. ( TBD12=\"왕복\" )"};
        case BoardFilter::Returning:
            return {std::nullopt, "TBD01", "( TBD12=\" ← \" ) .or. ( TBD12=\"출근\" )"};
        case BoardFilter::Waiting:
            return {std::nullopt, "TBD09", "TBD12 = \"대기\""};
        case BoardFilter::Managed:
            return {std::nullopt, "TBD01", "TBD04 = \"관리\""};
    }
    return {};
}

}  // namespace qd
