#include "customers/anniversaries.h"

#include "calendar/lunar.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "customers/owned_record.h"
#include "store/codec.h"
#include "store/daynotes.h"
#include "store/dates.h"
#include "store/keep_table.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <stdexcept>

namespace qd {
namespace {

constexpr const char* kNoDate = "0000.00.00";

bool digitsAt(std::string_view s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) return false;
    for (std::size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Year, month and day of "YYYY.MM.DD"; false when the text does not read so.
bool readDate(std::string_view s, int& y, int& m, int& d) {
    if (s.size() != 10 || s[4] != '.' || s[7] != '.' || !digitsAt(s, 0, 4) || !digitsAt(s, 5, 2) ||
        !digitsAt(s, 8, 2))
        return false;
    y = std::stoi(std::string(s.substr(0, 4)));
    m = std::stoi(std::string(s.substr(5, 2)));
    d = std::stoi(std::string(s.substr(8, 2)));
    return true;
}

int dateYear(std::string_view s) {
    int y = 0, m = 0, d = 0;
    return readDate(s, y, m, d) ? y : 0;
}

std::string monthDay(std::string_view date) { return std::string(date.substr(5, 5)); }

// The day of a yearly solar entry in year y: 29 February falls on the 28th in
// a common year (there is no 29th to note it on).
std::string dayInYear(int y, std::string_view date, std::string_view calendar) {
    std::string md = monthDay(date);
    if (md == "02.29" && trim(calendar) == kSolar && !isLeapYear(y)) md = "02.28";
    return std::to_string(y) + "." + md;
}

bool isLunar(std::string_view calendar) { return trim(calendar) == kLunar; }

std::string lunarOfSolar(const std::string& solar) {
    const LunarResult r = LunarConvert(solar, 'N');
    return r.ok() ? r.date : kNoDate;
}

std::string solarOfLunar(const std::string& lunar) {
    const LunarResult r = LunarConvert(lunar, 'R');
    return r.ok() ? r.date : kNoDate;
}

int yearNow(const AnniversaryPlace& place) { return place.thisYear > 0 ? place.thisYear : today().year; }

// The stored record as read now.
struct Stored {
    AnniversaryEntry entry;
    std::string name, solarThis;
};

Stored readStored(const store::Table& t) {
    Stored s;
    s.entry.date = t.getTrimmed("SLMS02");
    s.entry.calendar = t.getString("SLMS03");
    s.entry.content = trim(t.getString("SLMS04"));
    s.entry.note = trim(t.getString("SLMS08"));
    s.entry.yearly = trim(t.getString("SLMS05")) != "N";
    s.name = trim(t.getString("SLMS06"));
    s.solarThis = t.getTrimmed("SLDM05");
    return s;
}

// Collects the failures of day-note changes after the record was written.
class DayNotes {
public:
    explicit DayNotes(const std::string& dataFolder) : folder_(dataFolder) {}

    void add(std::string_view date, std::string_view calendar, const std::string& line) {
        const std::string day = dayNoteDate(date, calendar);
        if (day.empty()) return note("날짜를 양력으로 바꿀 수 없습니다: " + std::string(date));
        try {
            addDayNoteLine(folder_, day, line, lunarOfSolar);
        } catch (const std::exception& e) {
            note(e.what());
        }
    }
    void remove(std::string_view date, std::string_view calendar, const std::string& line) {
        const std::string day = dayNoteDate(date, calendar);
        if (day.empty()) return;
        try {
            removeDayNoteLine(folder_, day, line);
        } catch (const std::exception& e) {
            note(e.what());
        }
    }
    std::string problems() const { return problems_; }

private:
    void note(const std::string& text) {
        if (!problems_.empty()) problems_ += "\n";
        problems_ += text;
    }
    std::string folder_;
    std::string problems_;
};

// Whether the notes of a solar day hold the line whole.
bool dayHasLine(const std::string& dataFolder, const std::string& day, const std::string& line) {
    store::Table t;
    openDayNotes(t, dataFolder, false, dateYear(day));
    if (!t.seekExact(day)) return false;
    const std::string memo = t.getMemo("MEMO1");
    std::size_t at = 0;
    while (at <= memo.size()) {
        std::size_t end = memo.find('\n', at);
        if (end == std::string::npos) end = memo.size();
        std::string_view l(memo.data() + at, end - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l == line) return true;
        at = end + 1;
    }
    return false;
}

// The year whose day holds the copy of a yearly entry of another year: the
// year the record was last saved in (its SLDM05); 0 when it has none.
int copyYear(const Stored& s) {
    if (!s.entry.yearly) return 0;
    const int saved = dateYear(s.solarThis);
    if (saved <= 0 || saved == dateYear(s.entry.date)) return 0;
    return saved;
}

void removeLines(DayNotes& notes, const Stored& s) {
    const std::string line = dayNoteLine(s.entry.content, s.entry.note, s.name);
    notes.remove(s.entry.date, s.entry.calendar, line);
    if (const int y = copyYear(s))
        notes.remove(dayInYear(y, s.entry.date, s.entry.calendar), s.entry.calendar, line);
}

void addLines(DayNotes& notes, const AnniversaryEntry& e, std::string_view name, int y) {
    const std::string line = dayNoteLine(e.content, e.note, name);
    notes.add(e.date, e.calendar, line);
    if (e.yearly && dateYear(e.date) != y)
        notes.add(dayInYear(y, e.date, e.calendar), e.calendar, line);
}

std::string calendarField(std::string_view calendar) {
    const std::string c = trim(calendar);
    return c == kSolar || c == kLunar ? c : std::string(kUnknownCalendar);
}

void writeFields(store::Table& t, std::string_view customerNumber, std::string_view name,
                 const AnniversaryEntry& e, const AnniversaryOwner& o, int y) {
    const ThisYear ty = anniversaryThisYear(e.date, e.calendar, y);
    replaceCut(t, "SLMS00", customerKey(customerNumber));
    replaceCut(t, "SLMS01", anniversaryOwnerKey(customerNumber));
    replaceCut(t, "SLMS02", e.date);
    replaceCut(t, "SLMS02M", monthDay(e.date));
    replaceCut(t, "SLMS03", calendarField(e.calendar));
    replaceCut(t, "SLMS04", trim(e.content));
    replaceCut(t, "SLMS05", e.yearly ? "Y" : "N");
    replaceCut(t, "SLMS06", trim(name));
    replaceCut(t, "SLMS08", trim(e.note));
    replaceCut(t, "SLDM02", "");
    replaceCut(t, "SLDM04", anniversaryAge(e.date, y));
    replaceCut(t, "SLDM05", ty.solar);
    replaceCut(t, "SLDM06", ty.lunar);
    replaceCut(t, "SLDM08", o.SLM35);
    replaceCut(t, "SLDM09", o.SLM34);
    replaceCut(t, "SLDM13", "M");
    replaceCut(t, "SLDM31", o.SLM31);
    replaceCut(t, "SLDM32", o.SLM32);
    replaceCut(t, "SLDM33", o.SLM33);
    replaceCut(t, "SLDM39", o.SLM39);
    replaceCut(t, "SLDM49", o.SLM49);
    for (const char* f : {"SLDM11", "SLDM12", "SLDM21", "SLDM22", "SLDM23", "SLDM24", "SLDM25",
                          "SLDM26"})
        replaceCut(t, f, "");
}

void refuseBadEntry(const AnniversaryEntry& e) {
    const std::string why = checkAnniversaryEntry(e);
    if (!why.empty()) throw std::invalid_argument(why);
}

// Locks record recNo and checks that it is a live anniversary of the owner.
void lockOwned(store::Table& t, int recNo, std::string_view customerNumber) {
    t.go(recNo);
    if (t.eof()) throw CustomerError("기념일 자료가 없습니다.");
    t.lock(recNo);
    if (t.deleted() || t.getString("SLMS01") != anniversaryOwnerKey(customerNumber)) {
        unlockQuietly(t, recNo);
        throw CustomerError("다른 사용자가 이 기념일 자료를 바꾸었거나 삭제했습니다.");
    }
}

}  // namespace

std::string anniversaryOwnerKey(std::string_view customerNumber) {
    return "M" + customerKey(customerNumber);
}

std::string dayNoteLine(std::string_view content, std::string_view note, std::string_view name) {
    std::string line = "(" + trim(content);
    if (!isBlank(note)) line += "/" + trim(note);
    return line + ")" + trim(name);
}

std::string checkAnniversaryEntry(const AnniversaryEntry& e) {
    for (const std::string* s : {&e.date, &e.calendar, &e.content, &e.note})
        if (s->find_first_of("\r\n") != std::string::npos)
            return "기념일 자료에는 줄바꿈을 넣을 수 없습니다.";
    int y = 0, m = 0, d = 0;
    if (!readDate(e.date, y, m, d) || y < kLunarFirstYear || y > 2099)
        return "기념일자를 확인하십시오 (YYYY.MM.DD, " + std::to_string(kLunarFirstYear) +
               "년부터 2099년까지): " + e.date;
    if (isLunar(e.calendar)) {
        if (m < 1 || m > 12 || d < 1 || d > 30 || dayNoteDate(e.date, e.calendar).empty())
            return "음력 기념일자를 양력으로 바꿀 수 없습니다: " + e.date;
    } else if (!isValidDate(Date{y, m, d})) {
        return "없는 날짜입니다: " + e.date;
    }
    if (isBlank(e.content)) return "기념내용을 입력하십시오.";
    return {};
}

ThisYear anniversaryThisYear(std::string_view date, std::string_view calendar, int y) {
    ThisYear out;
    if (date.size() < 10) return {kNoDate, kNoDate};
    const std::string md = monthDay(date);
    if (trim(calendar) != kSolar) {
        out.lunar = std::to_string(y) + "." + md;
        out.solar = solarOfLunar(out.lunar);
        if (dateYear(out.solar) > y) {
            out.lunar = std::to_string(y - 1) + "." + md;
            out.solar = solarOfLunar(out.lunar);
        }
    } else {
        out.solar = dayInYear(y, date, calendar);
        out.lunar = lunarOfSolar(out.solar);
    }
    return out;
}

std::string anniversaryAge(std::string_view date, int y) {
    return padLeft(std::to_string(y - dateYear(date) + 1), 3);
}

std::string dayNoteDate(std::string_view date, std::string_view calendar) {
    if (!isLunar(calendar)) return std::string(date);
    const std::string solar = solarOfLunar(std::string(date));
    return solar == kNoDate ? std::string() : solar;
}

AnniversaryOwner anniversaryOwner(store::Table& tbm, std::string_view customerNumber) {
    AnniversaryOwner o;
    KeepTable keep(tbm);
    if (isBlank(customerNumber) || !findCustomer(tbm, customerNumber) || tbm.deleted()) return o;
    const Customer c = loadCustomer(tbm);
    o.SLM31 = c.SLM31;
    o.SLM32 = c.SLM32;
    o.SLM33 = c.SLM33;
    o.SLM34 = c.SLM34;
    o.SLM35 = c.SLM35;
    o.SLM39 = c.SLM39;
    o.SLM49 = c.SLM49;
    return o;
}

std::vector<Anniversary> listAnniversaries(store::Table& slms, std::string_view customerNumber) {
    std::vector<Anniversary> out;
    KeepTable keep(slms);
    const std::string key = anniversaryOwnerKey(customerNumber);
    slms.setOrder("SLMS01");
    for (slms.seek(key); !slms.eof() && slms.getString("SLMS01") == key; slms.skip(1)) {
        const Stored s = readStored(slms);
        Anniversary a;
        a.recNo = slms.recNo();
        a.entry = s.entry;
        a.name = s.name;
        a.solarThis = s.solarThis;
        a.lunarThis = slms.getTrimmed("SLDM06");
        out.push_back(std::move(a));
    }
    return out;
}

AnniversaryOutcome addAnniversary(const AnniversaryPlace& place, store::Table& slms,
                                  store::Table& tbm, std::string_view customerNumber,
                                  std::string_view name, const AnniversaryEntry& entry) {
    requireCustomerNumber(customerNumber);
    refuseBadEntry(entry);
    const int y = yearNow(place);
    const AnniversaryOwner owner = anniversaryOwner(tbm, customerNumber);
    slms.appendBlank();
    const int r = slms.recNo();
    writeLocked(slms, r, [&] { writeFields(slms, customerNumber, name, entry, owner, y); });
    DayNotes notes(place.dataFolder);
    addLines(notes, entry, name, y);
    return {r, notes.problems()};
}

AnniversaryOutcome changeAnniversary(const AnniversaryPlace& place, store::Table& slms,
                                     store::Table& tbm, int recNo, std::string_view customerNumber,
                                     std::string_view name, const AnniversaryEntry& entry) {
    requireCustomerNumber(customerNumber);
    refuseBadEntry(entry);
    const int y = yearNow(place);
    const AnniversaryOwner owner = anniversaryOwner(tbm, customerNumber);
    lockOwned(slms, recNo, customerNumber);
    const Stored before = readStored(slms);
    writeLocked(slms, recNo, [&] { writeFields(slms, customerNumber, name, entry, owner, y); });
    DayNotes notes(place.dataFolder);
    removeLines(notes, before);
    addLines(notes, entry, name, y);
    return {recNo, notes.problems()};
}

AnniversaryOutcome deleteAnniversary(const AnniversaryPlace& place, store::Table& slms, int recNo,
                                     std::string_view customerNumber) {
    lockOwned(slms, recNo, customerNumber);
    const Stored before = readStored(slms);
    writeLocked(slms, recNo, [&] { slms.deleteRecord(); });
    DayNotes notes(place.dataFolder);
    removeLines(notes, before);
    return {recNo, notes.problems()};
}

AnniversariesDeleted deleteAllAnniversaries(const std::string& dataFolder, store::Table& slms,
                                            std::string_view customerNumber,
                                            std::vector<std::string>& problems) {
    AnniversariesDeleted out;
    for (const Anniversary& a : listAnniversaries(slms, customerNumber)) {
        try {
            slms.lock(a.recNo);
        } catch (const store::EngineError&) {
            ++out.locked;  // another PC holds it: it stays, the others still go
            continue;
        }
        try {
            const AnniversaryOutcome o =
                deleteAnniversary({dataFolder, 0}, slms, a.recNo, customerNumber);
            if (!o.dayNoteProblem.empty()) problems.push_back(o.dayNoteProblem);
            ++out.deleted;
        } catch (const CustomerError&) {
            // Another PC deleted or moved it meanwhile: nothing left to do here.
        } catch (const std::exception& e) {
            unlockQuietly(slms, a.recNo);
            problems.push_back(e.what());
        }
    }
    return out;
}

std::string lockedAnniversariesText(int locked) {
    return "기념일 " + std::to_string(locked) + "건은 다른 PC에서 사용 중이어서 삭제하지 못했습니다.";
}

int renameAnniversaryLines(const std::string& dataFolder, store::Table& slms,
                           std::string_view customerNumber, std::string_view nameBefore,
                           std::vector<std::string>& problems) {
    int moved = 0;
    for (const Anniversary& a : listAnniversaries(slms, customerNumber)) {
        if (trim(a.name) == trim(nameBefore)) continue;
        Stored s;
        s.entry = a.entry;
        s.name = a.name;
        s.solarThis = a.solarThis;
        const std::string from = dayNoteLine(a.entry.content, a.entry.note, nameBefore);
        const std::string to = dayNoteLine(a.entry.content, a.entry.note, a.name);
        std::vector<std::string> days = {a.entry.date};
        if (const int y = copyYear(s)) days.push_back(dayInYear(y, a.entry.date, a.entry.calendar));
        for (const std::string& d : days) {
            const std::string day = dayNoteDate(d, a.entry.calendar);
            if (day.empty()) continue;
            try {
                if (!dayHasLine(dataFolder, day, from)) continue;
                removeDayNoteLine(dataFolder, day, from);
                addDayNoteLine(dataFolder, day, to, lunarOfSolar);
                ++moved;
            } catch (const std::exception& e) {
                problems.push_back(e.what());
            }
        }
    }
    return moved;
}

}  // namespace qd
