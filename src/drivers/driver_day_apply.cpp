#include "drivers/driver_day_apply.h"

#include "store/codec.h"
#include "store/keep_place.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"
#include "store/winsettings.h"

#include <cstdio>
#include <filesystem>

namespace qd {

using store::Table;

namespace {

void refuseUnstorable(const Table& t, const DriverRecord& d) {
    const auto bad = unstorableDriverFields(t, d);
    if (!bad.empty()) throw store::EngineError(bad.front());
}

}  // namespace

bool rewriteDriver(Table& t, int recno, std::string_view name,
                   const std::function<std::optional<DriverRecord>(DriverRecord)>& change) {
    t.go(recno);
    t.lock(recno);
    bool newDay = false;  // the driver was moved to today
    try {
        if (t.eof() || t.deleted() || (!name.empty() && trim(t.getTrimmed("TBD01")) != trim(name))) {
            t.unlock(recno);
            return false;
        }
        const DriverRecord before = loadDriver(t);
        std::optional<DriverRecord> d = change(before);
        if (d) {
            refuseUnstorable(t, *d);
            storeDriverRun(t, *d);
            const std::string today = todayText();
            newDay = driverDayIsOver(before, today) && !driverDayIsOver(*d, today);
        }
    } catch (...) {
        abandonLocked(t, recno);
        throw;
    }
    t.unlock(recno);
    t.commit();
    if (newDay) markDriversDay(t, todayText());
    return true;
}

int findDriver(Table& t, std::string_view name) {
    const std::string n = trim(name);
    if (n.empty()) return 0;
    t.setOrder("TBD01");
    if (t.seekExact(n) && t.found() && !t.eof() && !t.deleted()) return t.recNo();
    return 0;
}

bool markDriversDay(const Table& t, std::string_view today) {
    try {
        std::string digits;
        for (char ch : trim(today))
            if (ch >= '0' && ch <= '9') digits += ch;
        if (digits.size() != 8) return false;
        const std::string folder = std::filesystem::path(t.path()).parent_path().string();
        if (folder.empty()) return false;
        const std::string log = dataLog(folder);
        if (readOption(log, "TSDAY5", "First", "YYYYMMDD") == digits) return true;
        writeOption(log, "TSDAY5", "First", digits);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int rollDriversToToday(Table& t, std::string_view today) {
    KeepPlace keep(t);
    t.setOrder(0);
    std::vector<int> over;
    for (t.goTop(); !t.eof(); t.skip(1))
        if (driverDayIsOver(loadDriver(t), today)) over.push_back(t.recNo());
    int rolled = 0;
    for (int r : over) {
        rewriteDriver(t, r, {}, [&](DriverRecord d) -> std::optional<DriverRecord> {
            if (!rollDriverDay(d, today)) return std::nullopt;  // another PC was first
            ++rolled;
            return d;
        });
    }
    return rolled;
}

int rollDriversToToday(Table& t) { return rollDriversToToday(t, todayText()); }

bool rollLockedDriver(Table& t, std::string_view today) {
    DriverRecord d = loadDriver(t);
    if (!rollDriverDay(d, today)) return false;
    storeDriverRun(t, d);
    markDriversDay(t, today);
    return true;
}

int applyAttendanceMarks(Table& t, const std::string& dataFolder, bool fullCommit,
                         const Date& boardDate) {
    char name[16];
    std::snprintf(name, sizeof name, "G%04d%02d", boardDate.year, boardDate.month);
    char dayField[8];
    std::snprintf(dayField, sizeof dayField, "D%02d", boardDate.day);
    Table month;
    openDriverTable(month, dataFolder, fullCommit, name);
    month.setOrder("DRMON02");

    KeepPlace keep(t);
    t.setOrder(0);
    std::vector<std::pair<int, std::string>> marks;  // record, new status
    for (t.goTop(); !t.eof(); t.skip(1)) {
        const std::string driver = trim(t.getTrimmed("TBD01"));
        if (driver.empty() || !(month.seekExact(driver) && month.found() && !month.eof())) continue;
        if (auto status = attendanceStatus(month.getTrimmed(dayField)))
            marks.emplace_back(t.recNo(), *status);
    }
    month.close();
    const std::string today = todayText();
    int changed = 0;
    for (const auto& [r, status] : marks) {
        rewriteDriver(t, r, {}, [&](DriverRecord d) -> std::optional<DriverRecord> {
            rollDriverDay(d, today);
            d.TBD12 = status;
            ++changed;
            return d;
        });
    }
    return changed;
}

}  // namespace qd
