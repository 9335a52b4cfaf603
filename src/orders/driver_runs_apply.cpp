#include "orders/driver_runs_apply.h"

#include "orders/dayfile.h"
#include "store/codec.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

namespace qd {

using store::Table;

ProgressResult changeDriverStatus(Table& t, std::string_view driver, StatusChange change,
                                  std::string_view dateText) {
    KeepPlace keep(t);
    ProgressResult out;
    const int r = findDriver(t, driver);
    bool written = false;
    if (r > 0) {
        const std::string today = todayText();
        const std::string now = nowTimeText(true);
        written = rewriteDriver(t, r, driver, [&](DriverRecord d) -> std::optional<DriverRecord> {
            StatusResult s = changeStatus(d, change, dateText, now, today);
            out.drivers.push_back(s.driver);
            out.undo = s.undo ? *s.undo : UndoMark{};
            return s.driver;
        });
    }
    if (!written) {
        out = ProgressResult{};
        out.outcome = Outcome::Missing;
        out.message = "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.";
    }
    return out;
}

ProgressResult undoFromKeptState(Table& t, std::string_view driver) {
    KeepPlace keep(t);
    ProgressResult out;
    const int r = findDriver(t, driver);
    bool kept = true;
    const bool there = r > 0 && rewriteDriver(t, r, driver, [&](DriverRecord d) {
        std::optional<DriverRecord> back = restoreKeptState(d, todayText());
        kept = back.has_value();
        if (back) out.drivers.push_back(*back);
        return back;
    });
    if (!there) {
        out = ProgressResult{};
        out.outcome = Outcome::Missing;
        out.message = "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.";
    } else if (!kept) {
        out.outcome = Outcome::Refused;
        out.message = kNothingKeptMessage;
    } else {
        out.undo = UndoMark{};  // one level: nothing more to undo
    }
    return out;
}

std::string recountNotTodayText(std::string_view shownDate, std::string_view today) {
    return "당일운행횟수는 오늘 날짜( " + trim(today) + " )의 접수내역으로만 다시 계산합니다.\r" +
           "지금 보고 있는 날짜는 " + trim(shownDate) + " 입니다.\r\r" +
           "오늘 날짜로 바꾼 후 다시 작업바랍니다.";
}

ProgressResult recountDay(ProgressTables& t) {
    const ProgressContext c = progressContext(t.day());
    ProgressResult out;
    if (!c.countsToday()) {
        out.outcome = Outcome::Refused;
        out.message = recountNotTodayText(c.dateText, c.todayText);
        return out;
    }
    Table& day = t.dayTable();
    KeepPlace keepDay(day);
    day.lockTable();
    try {
        day.setOrder("TSD00");
        std::vector<OrderRecord> orders;
        for (day.goTop(); !day.eof(); day.skip(1)) orders.push_back(loadOrder(day));

        Table& v = t.driverTable();
        KeepPlace keepDrivers(v);
        v.setOrder(0);
        std::vector<int> records;
        for (v.goTop(); !v.eof(); v.skip(1)) records.push_back(v.recNo());
        for (int r : records) {
            rewriteDriver(v, r, {}, [&](DriverRecord d) -> std::optional<DriverRecord> {
                DriverRecord counted = recountDriver(d, orders, c.dateText);
                out.drivers.push_back(counted);
                return counted;
            });
        }
    } catch (...) {
        try {
            day.unlockTable();
        } catch (...) {
        }
        throw;
    }
    day.unlockTable();
    out.undo = UndoMark{};
    return out;
}

ProgressResult chooseDriverStop(ProgressTables& t, std::string_view driver,
                                const std::vector<Stop>& stops, int n) {
    ProgressResult out;
    const std::optional<StopChoice> choice = chooseStop(stops, n);
    if (!choice) {
        out.outcome = Outcome::Refused;
        return out;
    }
    const std::string name = trim(driver);
    {
        Table& day = t.dayTable();
        KeepPlace keep(day);
        for (const StopChoice::Mark& m : choice->marks) {
            if (m.stop.recNo <= 0 || m.stop.recNo > day.recCount()) continue;
            day.go(m.stop.recNo);
            day.lock(m.stop.recNo);
            try {
                const OrderRecord o = loadOrder(day);
                if (!day.deleted() && trim(o.TSD00) == trim(m.stop.orderNumber) && isLive(o) &&
                    !isDelivered(o) && trim(o.TSD05) == name)
                    day.replace("TSD48", m.place);
            } catch (...) {
                abandonLocked(day, m.stop.recNo);
                throw;
            }
            day.unlock(m.stop.recNo);
        }
        day.commit();
    }
    Table& v = t.driverTable();
    KeepPlace keep(v);
    const int r = findDriver(v, name);
    const std::string today = todayText();
    if (r == 0 || !rewriteDriver(v, r, name, [&](DriverRecord d) -> std::optional<DriverRecord> {
            rollDriverDay(d, today);
            d.TBD11 = choice->destination;
            out.drivers.push_back(d);
            return d;
        })) {
        out.outcome = Outcome::Missing;
        out.message = "해당 배달자가 없습니다.\r확인 후 다시 작업바랍니다.";
    }
    return out;
}

}  // namespace qd
