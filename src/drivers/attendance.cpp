/*
 * Reads and writes the drivers' monthly attendance tables. Readers either put a table in name
 * order with its filter suspended and deleted rows hidden (WholeMonth), or show deleted rows to
 * reach a record by number. Writers lock the record, give up if it was deleted, and make the
 * change inside writeLocked. syncMonth gathers the usable drivers, adds missing rows under the
 * table lock, then fixes the listed flags, then the counters. Counters are only ever written by
 * writeCounts, which counts them from the day marks instead of adjusting them.
 */
#include "drivers/attendance.h"

#include "calendar/lunar.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <cstdio>

namespace qd {

namespace {

// Name order: openAttendanceMonth and WholeMonth set it, and seekName's exact seek depends on it.
constexpr const char* kNameTag = "DRMON02";

// Counters are taken as stored, not recounted. listed is true only for exactly "Y", so "X" and
// blank both read as not listed.
AttendanceRow loadRow(const store::Table& t) {
    AttendanceRow r;
    r.recNo = t.recNo();
    r.key = t.getTrimmed("DRMON01");
    r.name = trim(t.getTrimmed("DRMON02"));
    r.listed = trim(t.getTrimmed("DRMON05")) == "Y";
    for (int d = 1; d <= 31; ++d) r.marks[std::size_t(d - 1)] = t.getTrimmed(dayField(d));
    r.late = int(t.getInteger("DRMON03"));
    r.absent = int(t.getInteger("DRMON04"));
    return r;
}

// The counters of the current (locked) record from the marks it holds.
bool writeCounts(store::Table& t, const AttendanceRow& r) {
    const MarkCounts c = countMarks(r.marks);
    if (c.late == r.late && c.absent == r.absent) return false;
    t.replaceInteger("DRMON03", c.late);
    t.replaceInteger("DRMON04", c.absent);
    return true;
}

// The month table in name order with every live row visible.
struct WholeMonth {
    // keep is constructed before this body runs, so it is built from the table as the caller left
    // it.
    explicit WholeMonth(store::Table& t) : keep(t) {
        t.suspendFilter(true);
        t.setShowDeleted(false);
        t.setOrder(kNameTag);
    }
    KeepTable keep;
};

// The table must already be in name order. A hit is accepted only when the record is live and its
// trimmed name is exactly n, so a seek that lands on a longer name returns 0. On success the table
// is left on that record.
int seekName(store::Table& month, std::string_view name) {
    const std::string n = trim(name);
    if (n.empty()) return 0;
    if (month.seekExact(n) && month.found() && !month.eof() && !month.deleted() &&
        trim(month.getTrimmed("DRMON02")) == n)
        return month.recNo();
    return 0;
}

}  // namespace

std::string attendanceTableName(int year, int month) {
    char name[32];
    std::snprintf(name, sizeof name, "G%04d%02d", year, month);
    return name;
}

std::string dayField(int day) {
    char name[16];
    std::snprintf(name, sizeof name, "D%02d", day);
    return name;
}

void openAttendanceMonth(store::Table& month, const std::string& dataFolder, bool fullCommitAsked,
                         int year, int month_) {
    // The range is checked before the name is built, so the name always has a four-digit year and
    // a two-digit month.
    if (year < 1 || year > 9999 || month_ < 1 || month_ > 12)
        throw store::EngineError("Invalid month for the attendance table: " +
                                 std::to_string(year) + "." + std::to_string(month_));
    openDriverTable(month, dataFolder, fullCommitAsked, attendanceTableName(year, month_));
    month.setOrder(kNameTag);
}

Date workingDay(const DateTime& now) {
    const Date day{now.year, now.month, now.day};
    // Only the hour counts: 09:59 on 1 March gives the last day of February, and 10:00 gives 1
    // March.
    if (now.hour < 10) return addDays(day, -1);
    return day;
}

std::string markFromTyped(std::string_view typed) {
    const std::string t = trim(typed);
    // The codes are compared after trimming, but any other text keeps its leading blanks; only
    // trailing ones are removed before the two-column cut.
    if (t == "0") return "";
    if (t == "1") return kLateMark;
    if (t == "2") return kAbsentMark;
    return codec::cutColumns(trimRight(typed), 2);
}

MarkCounts countMarks(const std::array<std::string, 31>& marks) {
    MarkCounts c;
    for (const std::string& m : marks) {
        // Exact matches only: {"지","결","지",""} gives late 2, absent 1.
        if (m == kLateMark) ++c.late;
        else if (m == kAbsentMark) ++c.absent;
    }
    return c;
}

std::vector<AttendanceRow> readMonth(store::Table& month, bool listedOnly) {
    WholeMonth whole(month);
    std::vector<AttendanceRow> rows;
    for (month.goTop(); !month.eof(); month.skip(1)) {
        AttendanceRow r = loadRow(month);
        if (!listedOnly || r.listed) rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<AttendanceRow> readRow(store::Table& month, int recNo) {
    // recNo < 1 is rejected before the table is touched. Deleted rows are shown, so a deleted
    // record can still be read.
    if (recNo < 1) return std::nullopt;
    KeepTable keep(month);
    month.setShowDeleted(true);
    if (recNo > month.recCount()) return std::nullopt;
    month.go(recNo);
    if (month.eof()) return std::nullopt;
    return loadRow(month);
}

int findRowByName(store::Table& month, std::string_view name) {
    WholeMonth whole(month);
    return seekName(month, name);
}

SyncResult syncMonth(store::Table& month, store::Table& drivers, const AttendanceFields& fields) {
    SyncResult out;
    struct Driver {
        std::string key, name;
        bool excluded = false;
    };
    std::vector<Driver> list;
    {
        KeepTable keep(drivers);
        drivers.suspendFilter(true);
        drivers.setShowDeleted(false);
        drivers.setOrder(fields.order);
        // The width of the month's DRMON02, so names are measured against the column they would be
        // written to.
        const int nameWidth = month.fieldWidth("DRMON02");
        for (drivers.goTop(); !drivers.eof(); drivers.skip(1)) {
            Driver d{drivers.getTrimmed(fields.key), trim(drivers.getTrimmed(fields.name)),
                     trim(drivers.getTrimmed(fields.status)) == kExcludedStatus};
            // A cut name would be another driver's row.
            if (d.name.empty() || codec::columns(d.name) > nameWidth) {
                ++out.skipped;
                continue;
            }
            list.push_back(std::move(d));
        }
    }

    // A first pass without the lock finds the missing drivers, so the table lock is taken only
    // when a row has to be added.
    WholeMonth whole(month);
    // Rows for the drivers the month lacks, under the table lock: the look
    // and the append are one step for every PC.
    std::vector<const Driver*> missing;
    for (const Driver& d : list)
        if (!seekName(month, d.name)) missing.push_back(&d);
    if (!missing.empty()) {
        month.lockTable();
        try {
            for (const Driver* d : missing) {
                if (seekName(month, d->name)) continue;  // another PC made it meanwhile
                month.appendBlank();
                const int rec = month.recNo();
                replaceCut(month, "DRMON01", d->key);
                replaceCut(month, "DRMON02", d->name);
                month.replace("DRMON05", d->excluded ? "X" : "Y");
                month.unlock(rec);
                ++out.added;
            }
        } catch (...) {
            try {
                month.discard();
            } catch (...) {
            }
            unlockTableQuietly(month);
            throw;
        }
        // The lock is released before commit.
        month.unlockTable();
        month.commit();
    }

    // The listed flag of every driver's row, each under its own lock.
    for (const Driver& d : list) {
        const int rec = seekName(month, d.name);
        if (!rec) continue;
        const std::string flag = d.excluded ? "X" : "Y";
        // Relies on seekName leaving the table on the found record; a flag that is already right
        // is skipped without locking.
        if (trim(month.getTrimmed("DRMON05")) == flag) continue;
        month.lock(rec);
        // The lock read the row again; a row deleted meanwhile is released and skipped.
        if (month.deleted()) {
            month.unlock(rec);
            continue;
        }
        writeLocked(month, rec, [&] { month.replace("DRMON05", flag); });
        ++out.changed;
    }

    // Every row's counters from its marks.
    std::vector<int> recs;
    // Record numbers are gathered first and each row is revisited under its lock. writeCounts then
    // counts from the row as read under that lock, so marks changed meanwhile by another PC are
    // counted too.
    for (month.goTop(); !month.eof(); month.skip(1)) {
        const AttendanceRow r = loadRow(month);
        const MarkCounts c = countMarks(r.marks);
        if (c.late != r.late || c.absent != r.absent) recs.push_back(r.recNo);
    }
    for (int rec : recs) {
        month.go(rec);
        month.lock(rec);
        if (month.deleted()) {
            month.unlock(rec);
            continue;
        }
        bool wrote = false;
        // wrote stays false when the counters turned out right under the lock.
        writeLocked(month, rec, [&] { wrote = writeCounts(month, loadRow(month)); });
        if (wrote) ++out.changed;
    }
    return out;
}

std::string markWriteText(MarkWrite outcome) {
    switch (outcome) {
        case MarkWrite::Done: return "";
        case MarkWrite::PastMonthEnd: return "이 달에는 없는 날입니다.";
        case MarkWrite::BadText: return "저장할 수 없는 글자가 들어 있습니다.";
        case MarkWrite::Gone: return "다른 곳에서 삭제된 자료입니다.";
    }
    // A value outside the enum gives an empty text, like Done.
    return "";
}

MarkResult setMark(store::Table& month, int year, int month_, int recNo, int day,
                   std::string_view typed) {
    MarkResult out;
    // The two early outcomes leave the table untouched. daysInMonth uses the given year, so day 29
    // of February 2100 is PastMonthEnd.
    if (day < 1 || day > daysInMonth(year, month_)) {
        out.outcome = MarkWrite::PastMonthEnd;
        return out;
    }
    if (!codec::firstUnencodable(typed).empty()) {
        out.outcome = MarkWrite::BadText;
        return out;
    }
    const std::string mark = markFromTyped(typed);
    KeepTable keep(month);
    month.setShowDeleted(true);
    if (recNo < 1 || recNo > month.recCount()) {
        out.outcome = MarkWrite::Gone;
        return out;
    }
    month.go(recNo);
    month.lock(recNo);  // reads the row again
    if (month.deleted()) {
        month.unlock(recNo);
        out.outcome = MarkWrite::Gone;
        // Gone still returns the row as it was found, deleted.
        out.row = loadRow(month);
        return out;
    }
    writeLocked(month, recNo, [&] {
        // The row is loaded before the cell is replaced, and then only this day's mark is swapped
        // for the stored value. For example, typing "2" on a day holding "지" with 1/0 stored
        // recounts to 0 late and 1 absent and writes those.
        AttendanceRow r = loadRow(month);
        month.replace(dayField(day), mark);
        r.marks[std::size_t(day - 1)] = month.getTrimmed(dayField(day));
        writeCounts(month, r);
        out.row = loadRow(month);
    });
    return out;
}

int findDriverRecord(store::Table& drivers, const AttendanceFields& fields, std::string_view name) {
    const std::string n = trim(name);
    if (n.empty()) return 0;
    // Changes the drivers' table's filter, visibility and order without holding a KeepTable;
    // copyTodayMark holds one around this call.
    drivers.suspendFilter(true);
    drivers.setShowDeleted(false);
    drivers.setOrder(fields.order);
    if (!drivers.seekExact(n) || !drivers.found() || drivers.eof()) return 0;
    if (trim(drivers.getTrimmed(fields.name)) != n) return 0;
    return drivers.recNo();
}

bool copyTodayMark(store::Table& drivers, const AttendanceFields& fields, std::string_view name,
                   std::string_view mark) {
    KeepTable keep(drivers);
    const int rec = findDriverRecord(drivers, fields, name);
    if (!rec) return false;
    // The record is locked and checked for deletion before the mark is written, and replaceCut
    // keeps it within the field.
    drivers.lock(rec);
    if (drivers.deleted()) {
        drivers.unlock(rec);
        return false;
    }
    writeLocked(drivers, rec, [&] { replaceCut(drivers, fields.todayMark, mark); });
    return true;
}

std::optional<int> todayMarkDay(const Date& working, int year, int month) {
    // Working day 28 February 2009 with processing month 2009/3 gives nullopt.
    if (working.year == year && working.month == month) return working.day;
    return std::nullopt;
}

bool deleteRow(store::Table& month, int recNo) {
    KeepTable keep(month);
    // Deleted rows are shown, so a record that is already deleted is reached and reported with
    // false.
    month.setShowDeleted(true);
    if (recNo < 1 || recNo > month.recCount()) return false;
    month.go(recNo);
    month.lock(recNo);
    if (month.deleted()) {
        month.unlock(recNo);
        return false;
    }
    writeLocked(month, recNo, [&] { month.deleteRecord(); });
    return true;
}

void previousMonth(int& year, int& month) {
    // January 2009 becomes December 2008.
    if (--month < 1) {
        month = 12;
        --year;
    }
}

void nextMonth(int& year, int& month) {
    // December 2008 becomes January 2009.
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

}  // namespace qd
