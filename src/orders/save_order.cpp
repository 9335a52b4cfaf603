#include "orders/save_order.h"

#include "drivers/driver_day_apply.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/fare_lookup.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <chrono>
#include <sys/stat.h>
#include <functional>
#include <stdexcept>

namespace qd {
namespace {

using store::Table;

// A table the window lent to the save, or one opened for it on first use.
class Lazy {
public:
    Lazy(Table* given, std::function<void(Table&)> open) : t_(given), open_(std::move(open)) {}
    Table& get() {
        if (!t_) {
            open_(own_);
            t_ = &own_;
        }
        return *t_;
    }

private:
    Table* t_;
    std::function<void(Table&)> open_;
    Table own_;
};

// The day file stays open from one save to the next: opening and closing it
// cost two of a save's syncs (the index's pending mark at its first write,
// its pages at close). One handle; another data folder, day or commit level,
// a save that did not end saved, a minute unused or closeKeptDayFile()
// closes it, and so does a day file no longer the one at its path (deleted
// or made anew by another PC). Another PC's saves are seen as by any open
// handle: the record count is read on every use and the index pages are read
// again once the index's generation moved.
struct KeptDay {
    std::string folder;
    Date day;
    bool fullCommit = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::chrono::steady_clock::time_point used;
    Table table;
};
constexpr auto kDayFileIdle = std::chrono::seconds(60);

KeptDay& keptDay() {
    static KeptDay kept;
    return kept;
}

Table& keptDayFile(const std::string& folder, const Date& day, bool fullCommit) {
    KeptDay& k = keptDay();
    const auto now = std::chrono::steady_clock::now();
    const auto sameFile = [&] {
        struct stat st {};
        return ::stat(k.table.path().c_str(), &st) == 0 && st.st_dev == k.device && st.st_ino == k.inode;
    };
    if (k.table.isOpen() && (k.folder != folder || !(k.day == day) || k.fullCommit != fullCommit ||
                             now - k.used > kDayFileIdle || !sameFile()))
        k.table.close();
    if (!k.table.isOpen()) {
        openDay(k.table, folder, fullCommit, day);
        struct stat st {};
        if (::stat(k.table.path().c_str(), &st) == 0) {
            k.device = st.st_dev;
            k.inode = st.st_ino;
        }
        k.folder = folder;
        k.day = day;
        k.fullCommit = fullCommit;
    }
    k.used = now;
    // As a fresh open leaves it, whatever the last save set.
    k.table.clearFilter();
    k.table.clearScope();
    k.table.setShowDeleted(false);
    k.table.setOrder("TSD00");
    return k.table;
}

// A refusal found while writing: nothing of the step was written.
struct SaveStop {
    SaveStatus status;
    std::string message;
};

bool seekOrder(Table& day, std::string_view number) {
    day.setOrder("TSD00");
    return day.seek(codec::padRight(trim(number), day.fieldWidth("TSD00"))) && day.found() &&
           !day.deleted();
}

// The highest running number of the day; every record counts, cancelled and
// deleted ones too, so a number is never given twice.
int lastRunning(Table& day, const Date& d) {
    const std::string prefix = dayDigits(d) + "-";
    day.setShowDeleted(true);
    day.setOrder("TSD00");
    for (day.goBottom(); !day.eof() && !day.bof(); day.skip(-1)) {
        const std::string number = day.getTrimmed("TSD00");
        if (const int n = runningNumber(number, d); n > 0) return n;
        if (!number.empty() && number < prefix) return 0;
    }
    return 0;
}

// The highest sequence of the day, every record counted.
long long lastSequence(Table& day) {
    day.setShowDeleted(true);
    day.setOrder("TSD88");
    day.goBottom();
    return day.eof() ? 0 : day.getInteger("TSD88");
}

std::string joined(const std::vector<std::string>& lines, const char* sep) {
    std::string s;
    for (const auto& l : lines) {
        if (!s.empty()) s += sep;
        s += l;
    }
    return s;
}

void checkCustomerText(const Customer& c, std::vector<std::string>& bad) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"SLM01", &c.SLM01}, {"SLM02", &c.SLM02}, {"SLM04", &c.SLM04}, {"SLM07", &c.SLM07},
        {"SLM12", &c.SLM12}, {"SLM24", &c.SLM24}, {"SLM27", &c.SLM27}, {"SLM28", &c.SLM28},
        {"SLM31", &c.SLM31}, {"SLM32", &c.SLM32}, {"SLM33", &c.SLM33}, {"SLM34", &c.SLM34},
        {"SLM35", &c.SLM35}, {"SLM36", &c.SLM36}, {"SLM37", &c.SLM37}, {"TBM21", &c.TBM21},
        {"TBM22", &c.TBM22}, {"TBM23", &c.TBM23},
    };
    for (const auto& [name, value] : fields) {
        std::string ch = codec::firstUnencodable(*value);
        if (!ch.empty())
            bad.push_back(std::string(name) + ": '" + ch + "' 문자는 저장할 수 없습니다.");
    }
}

// The customer block's edits over the customer as stored.
Customer withEdits(Customer stored, const Customer& e) {
    stored.SLM01 = e.SLM01;
    stored.SLM02 = e.SLM02;
    stored.SLM04 = e.SLM04;
    stored.SLM07 = e.SLM07;
    stored.SLM12 = e.SLM12;
    stored.SLM24 = e.SLM24;
    stored.SLM27 = e.SLM27;
    stored.SLM28 = e.SLM28;
    stored.SLM31 = e.SLM31;
    stored.SLM32 = e.SLM32;
    stored.SLM33 = e.SLM33;
    stored.SLM34 = e.SLM34;
    stored.SLM35 = e.SLM35;
    stored.SLM36 = e.SLM36;
    stored.SLM37 = e.SLM37;
    stored.TBM21 = e.TBM21;
    stored.TBM22 = e.TBM22;
    stored.TBM23 = e.TBM23;
    stored.SLM80 = e.SLM80;
    return stored;
}

class Saver {
public:
    Saver(const SavePlan& plan, const TTSSet& set, SaveTables& tables, SaveProgress& progress,
          const SaveAnswers& answers, SaveOutcome& out)
        : plan_(plan),
          set_(set),
          tables_(tables),
          p_(progress),
          answers_(answers),
          out_(out),
          tbm_(tables.customers, opener(TableId::Customers)),
          tsh_(tables.history, opener(TableId::OrderHistory)),
          tbd_(tables.drivers, opener(TableId::Drivers)),
          dra_(tables.routes, opener(TableId::RouteFares)),
          log_(tables.changeLog, opener(TableId::ChangeLog)),
          cid_(tables.callLog, opener(TableId::CallLog)) {}

    // Runs the steps not done yet; throws on a failure (step_ names it) and
    // SaveStop on a refusal.
    void run() {
        markNotNeeded();
        if (!p_.started()) checkBeforeWriting();
        step(SaveStep::NewCustomer, [&] { return addNewCustomer(); });
        step(SaveStep::ChangeLog, [&] { return logNewCustomer(); });
        step(SaveStep::Order, [&] { return plan_.newOrder ? appendOrder() : changeOrder(); });
        step(SaveStep::Customer, [&] { return writeCustomer(); });
        step(SaveStep::Memo, [&] {
            if (!plan_.memoChanged) return false;
            saveMemo(tables_.dataFolder, p_.customerNumber, plan_.memo);
            return true;
        });
        step(SaveStep::History, [&] { return writeHistory(); });
        step(SaveStep::RouteFare, [&] {
            if (!set_.routeLookupOn()) return false;
            learnFare(dra_.get(), set_, plan_.originEdit, plan_.destinationEdit,
                      p_.written.TSD36);
            return true;
        });
        step(SaveStep::PreviousDriver, [&] { return countPreviousDriver(); });
        step(SaveStep::Driver, [&] { return countDriver(); });
        step(SaveStep::CallLog, [&] { return linkCall(); });
    }

    SaveStep failedStep() const { return step_; }

private:
    std::function<void(Table&)> opener(TableId id) {
        return [this, id](Table& t) { openTable(t, id, tables_.dataFolder, tables_.fullCommit); };
    }

    Table& dayFile() { return keptDayFile(tables_.dataFolder, plan_.day, tables_.fullCommit); }

    // Runs a step that is not done yet; it returns false when it had nothing
    // to write.
    template <class Fn>
    void step(SaveStep s, Fn fn) {
        const StepState st = p_.state(s);
        if (st == StepState::Done || st == StepState::NotNeeded) return;
        step_ = s;
        try {
            p_.set(s, fn() ? StepState::Done : StepState::NotNeeded);
        } catch (const store::NotDurableError&) {
            // The step's write is in the file, though maybe not on the disk:
            // it stands, and a retry goes on after it instead of writing it
            // again (a second order, totals moved twice).
            p_.set(s, StepState::Done);
            throw;
        }
    }

    // The steps this save has nothing to write for, known from the plan.
    void markNotNeeded() {
        const auto skip = [&](SaveStep s, bool notNeeded) {
            if (notNeeded && p_.state(s) == StepState::Pending) p_.set(s, StepState::NotNeeded);
        };
        skip(SaveStep::NewCustomer, !plan_.newCustomer);
        skip(SaveStep::ChangeLog, !plan_.newCustomer);
        skip(SaveStep::Memo, !plan_.memoChanged);
        skip(SaveStep::RouteFare, !set_.routeLookupOn());
        skip(SaveStep::PreviousDriver, plan_.newOrder);
        skip(SaveStep::Driver, trim(plan_.order.TSD05).empty());
        skip(SaveStep::CallLog, trim(plan_.order.TSD78).empty());
        if (!plan_.newCustomer && p_.customerNumber.empty()) p_.customerNumber = plan_.customerNumber;
    }

    // Refusals that need no lock, before anything is written.
    void checkBeforeWriting() {
        if (!plan_.newCustomer && !findCustomer(tbm_.get(), plan_.customerNumber))
            throw SaveStop{SaveStatus::Refused, kCustomerMissingMessage};
        if (plan_.newOrder && !plan_.order.TSD78.empty()) {
            Table& day = dayFile();
            if (findCallOrder(day, plan_.order.TSD78)) callHasOrder(day);
        }
    }

    [[noreturn]] void callHasOrder(const Table& day) {
        out_.existingOrder = day.getTrimmed("TSD00");
        out_.existingCustomer = day.getString("TSD01");
        throw SaveStop{SaveStatus::CallHasOrder,
                   "이 전화로 이미 접수된 주문이 있습니다 ( " + out_.existingOrder +
                       " ).\r\r같은 전화의 주문을 두 번 접수하지 않도록 기존 접수내역을 "
                       "엽니다."};
    }

    bool addNewCustomer() {
        Table& t = tbm_.get();
        if (plan_.customerCandidates.empty()) {
            p_.customerNumber = addCustomer(t, plan_.customer, NewNumber::Take, nullptr, "");
            return true;
        }
        Customer c = plan_.customer;
        for (std::size_t i = 0; i < plan_.customerCandidates.size(); ++i) {
            c.SLM05 = plan_.customerCandidates[i];
            try {
                p_.customerNumber = addCustomer(t, c, NewNumber::Keep, nullptr, "");
            } catch (const CustomerError&) {
                if (!customerNumberTaken(t, c.SLM05)) throw;
                continue;
            }
            if (i > 0)
                out_.notices.push_back("고객번호(" + trim(plan_.customerNumber) + ")가 이미 존재하여." +
                                       "\r" + "\r" + "다음번호(" + trim(p_.customerNumber) +
                                       ")를 자동으로 부여하였습니다.");
            return true;
        }
        throw SaveStop{SaveStatus::Refused, kNoFreeCustomerNumber};
    }

    bool logNewCustomer() {
        appendChangeLog(log_.get(), "TBM", kLogAddedFromOrder, p_.customerNumber, "");
        return true;
    }

    // A new order: number, sequence and record under one lock of the day file.
    bool appendOrder() {
        Table& day = dayFile();
        OrderRecord o = plan_.order;
        o.TSD01 = p_.customerNumber;
        day.lockTable();
        try {
            if (!o.TSD78.empty() && findCallOrder(day, o.TSD78)) callHasOrder(day);
            const int running = lastRunning(day, plan_.day) + 1;
            if (running > kMaxOrdersPerDay)
                throw SaveStop{SaveStatus::Refused,
                           "하루에 접수할 수 있는 주문은 " + std::to_string(kMaxOrdersPerDay) +
                               "건까지입니다.\r\r" + plan_.orderDate +
                               " 에는 더 접수할 수 없어 저장하지 않았습니다."};
            const long long sequence = lastSequence(day) + 1;
            if (sequence > fieldMax(day, "TSD88"))
                throw SaveStop{SaveStatus::Refused,
                           "하루 접수 순번(SEQ)이 " + std::to_string(fieldMax(day, "TSD88")) +
                               "을 넘어 " + plan_.orderDate + " 에는 더 접수할 수 없습니다.\r\r" +
                               "저장하지 않았습니다."};
            o.TSD00 = orderNumber(plan_.day, running);
            o.TSD88 = sequence;
            day.setShowDeleted(false);
            day.appendBlank();
            const int r = day.recNo();
            storeOrder(day, o, OrderFields::Reception);
            day.replace("TSD00", o.TSD00);
            day.replaceInteger("TSD88", o.TSD88);
            // Known before the write: a write that stays in the file though
            // it failed (store::NotDurableError) counts as done with these.
            p_.written = loadOrder(day);
            p_.orderRecNo = r;
            p_.orderNumber = o.TSD00;
            p_.sequence = o.TSD88;
            p_.previousDriver.clear();
            p_.previousFare = 0;
            p_.delta = totalsDelta(true, 0, 0, o.TSD10, o.TSD30);
            day.unlock(r);
        } catch (...) {
            unlockTableQuietly(day);
            throw;
        }
        day.unlockTable();
        day.commit();
        return true;
    }

    // A change: the order as read again under its lock decides.
    bool changeOrder() {
        Table& day = dayFile();
        const std::string number = trim(plan_.order.TSD00);
        const std::string missing =
            "접수번호 ( " + number + " )의 접수자료가 없어서 변경한 내용을 저장하지 못했습니다.";
        if (number.empty() || !seekOrder(day, number)) throw SaveStop{SaveStatus::Refused, missing};
        const int r = day.recNo();
        day.lock(r);
        writeLocked(day, r, [&] {
            if (day.deleted() || day.getTrimmed("TSD00") != number)
                throw SaveStop{SaveStatus::Refused, missing};
            const OrderRecord stored = loadOrder(day);
            if (stored.TSD47 == "D")
                throw SaveStop{SaveStatus::Cancelled,
                           "접수번호 ( " + number + " )는 다른 곳에서 취소된 접수입니다.\r\r" +
                               "변경한 내용을 저장하지 않았습니다."};
            const std::string storedDriver = trim(stored.TSD05);
            const bool accepted =
                answers_.acceptedDriver && trim(*answers_.acceptedDriver) == storedDriver;
            if (storedDriver != plan_.loadedDriver && !accepted) {
                out_.storedDriver = storedDriver;
                const auto name = [](const std::string& d) {
                    return d.empty() ? std::string("없음") : d;
                };
                throw SaveStop{SaveStatus::DriverChanged,
                           "접수번호 ( " + number + " )의 배달자가 다른 곳에서 바뀌었습니다.\r\r" +
                               "불러올 때: " + name(plan_.loadedDriver) + "\r" +
                               "지금: " + name(storedDriver) + "\r\r" +
                               "이 화면의 내용으로 저장하시겠습니까?"};
            }
            OrderRecord o = plan_.order;
            o.TSD01 = p_.customerNumber;
            storeOrder(day, o, OrderFields::Reception);
            p_.written = loadOrder(day);
            p_.previousDriver = storedDriver;
            p_.previousFare = stored.TSD10;
            p_.delta = totalsDelta(false, stored.TSD10, stored.TSD30, o.TSD10, o.TSD30);
            p_.orderNumber = stored.TSD00;
            p_.sequence = stored.TSD88;
            p_.orderRecNo = r;
        });
        return true;
    }

    // Master data from the window, last visit, and the totals moved by the
    // order's deltas on the record as read again under its lock.
    bool writeCustomer() {
        Table& t = tbm_.get();
        const std::string& number = p_.customerNumber;
        const std::string gone =
            "고객번호 ( " + trim(number) + " )의 고객자료가 없어서 거래합계를 저장하지 못했습니다.";
        if (!findCustomer(t, number)) throw CustomerError(gone);
        const int r = t.recNo();
        t.lock(r);
        bool countHeld = false;
        writeLocked(t, r, [&] {
            if (t.deleted() || customerKey(t.getString("SLM05")) != number) throw CustomerError(gone);
            long long count = t.getInteger("TBM04") + p_.delta.count;
            const long long amount = t.getInteger("TBM05") + p_.delta.amount;
            const long long points = t.getInteger("TBM11") + p_.delta.points;
            if (count > fieldMax(t, "TBM04")) {
                count = fieldMax(t, "TBM04");
                countHeld = true;
            }
            checkFits(t, "TBM05", amount);
            checkFits(t, "TBM11", points);
            Customer c = withEdits(loadCustomer(t), plan_.customer);
            c.SLM05 = number;
            storeCustomer(t, c, /*orderWindowSearchText=*/true);
            replaceCut(t, "TBM03", plan_.orderDate);
            t.replaceInteger("TBM04", count);
            t.replaceInteger("TBM05", amount);
            t.replaceInteger("TBM11", points);
        });
        if (countHeld) noteCountHeld(number, fieldMax(t, "TBM04"));
        return true;
    }

    // The count is written already; telling and logging it must not fail
    // the step (a retry would move the totals twice).
    void noteCountHeld(const std::string& number, long long max) {
        out_.notices.push_back("고객번호 ( " + trim(number) + " )의 이용횟수가 최대값 " +
                               std::to_string(max) + "에 이르러 더 늘리지 않았습니다.");
        try {
            appendChangeLog(log_.get(), "TBM", kLogCountAtLimit, number, "TBM04");
        } catch (const std::exception& e) {
            out_.notices.push_back(std::string("변경기록에 남기지 못했습니다: ") + e.what());
        }
    }

    void historyFields(Table& h) {
        const OrderRecord& w = p_.written;
        replaceCut(h, "TSH01", plan_.orderDate);
        replaceCut(h, "TSH02", w.TSD03);
        replaceCut(h, "TSH03", p_.customerNumber);
        replaceCut(h, "TSH04", w.TSD06);
        replaceCut(h, "TSH05", w.TSD05);
        h.replaceInteger("TSH06", w.TSD08);
        h.replaceInteger("TSH07", w.TSD10);
        replaceCut(h, "TSH08", w.TSD09);
        h.replaceInteger("TSH09", w.TSD39);
        replaceCut(h, "TSH10", w.TSD04);
        replaceCut(h, "TSH12", w.TSD42);
        h.replaceInteger("TSH13", w.TSD30);
        replaceCut(h, "TSH14", w.TSD31);
        h.replaceInteger("TSH15", w.TSD32);
        replaceCut(h, "TSH16", w.TSD11);
        replaceCut(h, "TSH17", w.TSD21);
        replaceCut(h, "TSH18", w.TSD34);
        replaceCut(h, "TSH19", w.TSD07);
        replaceCut(h, "TSH20", w.TSD02);
        h.replaceInteger("TSH36", w.TSD36);
        h.replaceInteger("TSH37", w.TSD37);
        replaceCut(h, "TSH38", w.TSD38);
    }

    void checkHistoryFits(const Table& h) {
        const OrderRecord& w = p_.written;
        checkFits(h, "TSH06", w.TSD08);
        checkFits(h, "TSH07", w.TSD10);
        checkFits(h, "TSH09", w.TSD39);
        checkFits(h, "TSH13", w.TSD30);
        checkFits(h, "TSH15", w.TSD32);
        checkFits(h, "TSH36", w.TSD36);
        checkFits(h, "TSH37", w.TSD37);
    }

    bool writeHistory() {
        Table& h = tsh_.get();
        KeepTable keep(h);
        checkHistoryFits(h);
        h.setOrder("TSH00");
        bool append = plan_.newOrder;
        if (!append) {
            append = !(h.seekExact(p_.orderNumber) && h.found() && !h.deleted());
            if (append)
                out_.notices.push_back("접수번호 ( " + p_.orderNumber + " )가 이력에 존재하지 않습니다." +
                                       "\r" + "{ 일별접수-전체접수내역 }에서 해당 접수번호의 상태를 확인하십시오");
        }
        if (append) {
            h.appendBlank();
            writeLocked(h, h.recNo(), [&] {
                replaceCut(h, "TSH00", p_.orderNumber);
                historyFields(h);
            });
        } else {
            const int r = h.recNo();
            h.lock(r);
            writeLocked(h, r, [&] {
                if (h.deleted() || h.getTrimmed("TSH00") != p_.orderNumber)
                    throw store::EngineError("접수번호 ( " + p_.orderNumber +
                                             " )의 이력을 다른 곳에서 바꾸었습니다.");
                historyFields(h);
            });
        }
        return true;
    }

    // Positions the drivers' table on the driver (whole name) and locks it;
    // 0 when there is no such live driver.
    int lockDriver(Table& t, const std::string& name) {
        t.setOrder("TBD01");
        if (!(t.seekExact(name) && t.found() && !t.deleted())) return 0;
        const int r = t.recNo();
        t.lock(r);
        if (t.deleted() || t.getTrimmed("TBD01") != name) {
            t.unlock(r);
            return 0;
        }
        return r;
    }

    // Runs count() on the driver's record (whole name) under its lock, his
    // day rolled to today first; false when there is no such live driver.
    template <class Count>
    bool countOnDriver(const std::string& name, Count count) {
        if (name.empty()) return false;
        Table& t = tbd_.get();
        KeepTable keep(t);
        const int r = lockDriver(t, name);
        if (r == 0) return false;
        writeLocked(t, r, [&] {
            // The counters are today's: a driver whose day is over starts
            // today's first, and an order of another day moves nothing.
            rollLockedDriver(t, todayText());
            count(t);
        });
        return true;
    }

    // The previous driver loses the run and the fare stored before the change.
    bool countPreviousDriver() {
        return countOnDriver(p_.previousDriver, [&](Table& t) {
            if (plan_.orderDate == todayText()) {
                const long long runs = std::max(0LL, t.getInteger("TBD13") - 1);
                const long long fares = std::max(0LL, t.getInteger("TBD14") - p_.previousFare);
                t.replaceInteger("TBD13", runs);
                t.replaceInteger("TBD14", fares);
            }
        });
    }

    // The order's driver gains the run and the fare saved; a driver new to
    // the order keeps the state before for one undo and is on his way.
    bool countDriver() {
        const OrderRecord& w = p_.written;
        const std::string name = trim(w.TSD05);
        return countOnDriver(name, [&](Table& t) {
            // The run and the counters are today's: an order of another day
            // leaves the driver as he is.
            if (plan_.orderDate != todayText()) return;
            const long long before = t.getInteger("TBD13");
            const long long runs = before + 1;
            const long long fares = t.getInteger("TBD14") + w.TSD10;
            checkFits(t, "TBD13", runs);
            checkFits(t, "TBD14", fares);
            if (name != p_.previousDriver) {
                checkFits(t, "TBD23", before);
                replaceCut(t, "TBD20", t.getTrimmed("TBD10"));
                replaceCut(t, "TBD21", t.getTrimmed("TBD11"));
                replaceCut(t, "TBD22", t.getString("TBD12"));
                t.replaceInteger("TBD23", before);
                replaceCut(t, "TBD29", t.getTrimmed("TBD09"));
                replaceCut(t, "TBD09", w.TSD07);
                replaceCut(t, "TBD12", " → ");
            }
            replaceCut(t, "TBD06", w.TSD03);
            replaceCut(t, "TBD10", plan_.originEdit);
            replaceCut(t, "TBD11", plan_.destinationEdit);
            t.replaceInteger("TBD13", runs);
            t.replaceInteger("TBD14", fares);
        });
    }

    bool linkCall() {
        const std::string serial = trim(p_.written.TSD78);
        if (serial.empty()) return false;
        Table& t = cid_.get();
        KeepTable keep(t);
        t.setOrder("CIDSNUM");
        if (!(t.seekExact(serial) && t.found() && !t.deleted())) return false;
        const int r = t.recNo();
        t.lock(r);
        writeLocked(t, r, [&] {
            if (!t.deleted() && t.getTrimmed("CIDSNUM") == serial) {
                replaceCut(t, "CIDSERI", p_.customerNumber);
                replaceCut(t, "CIDNAME", trim(plan_.customer.SLM01));
                replaceCut(t, "CIDMODE", "P");
                replaceCut(t, "CIDADDR", trim(p_.written.TSD11) + "▷" + trim(p_.written.TSD21));
            }
        });
        return true;
    }

    const SavePlan& plan_;
    const TTSSet& set_;
    SaveTables& tables_;
    SaveProgress& p_;
    const SaveAnswers& answers_;
    SaveOutcome& out_;
    Lazy tbm_, tsh_, tbd_, dra_, log_, cid_;
    SaveStep step_ = SaveStep::NewCustomer;
};

// What was and was not written, for the operator.
std::string progressText(const SaveProgress& p) {
    std::vector<std::string> done, notDone;
    for (int i = 0; i < kSaveSteps; ++i) {
        const auto s = static_cast<SaveStep>(i);
        std::string name = saveStepName(s);
        if (s == SaveStep::NewCustomer && !p.customerNumber.empty())
            name += " ( " + trim(p.customerNumber) + " )";
        if (s == SaveStep::Order && !p.orderNumber.empty()) name += " ( " + p.orderNumber + " )";
        switch (p.state(s)) {
        case StepState::Done: done.push_back(name); break;
        case StepState::Pending:
        case StepState::Failed: notDone.push_back(saveStepName(s)); break;
        case StepState::NotNeeded: break;
        }
    }
    if (done.empty()) return "아무것도 저장되지 않았습니다.";
    std::string s = "저장된 것: " + joined(done, ", ");
    if (!notDone.empty()) s += "\r저장되지 않은 것: " + joined(notDone, ", ");
    return s;
}

}  // namespace

// ---- the plan ----

PlaceLines joinPlaceLines(std::string_view first, std::string_view second, int width) {
    const Cut c = cutAtWidth(trim(first) + " " + trim(second), 1, width);
    return {trimRight(c.first), trimRight(c.rest)};
}

TotalsDelta totalsDelta(bool newOrder, long long storedFare, long long storedPoints,
                        long long fare, long long pointsDeducted) {
    if (newOrder) return {1, fare, 1 - pointsDeducted};
    return {0, fare - storedFare, storedPoints - pointsDeducted};
}

bool looksUnfinished(const OrderRecord& order) {
    return trim(order.TSD21).empty() && order.TSD10 == 0;
}

SavePlan planSaveOrder(const OrderForm& f, const TTSSet& set) {
    SavePlan p;
    p.newOrder = f.newOrder;
    p.newCustomer = f.newCustomer;
    p.day = f.orderDate;
    p.orderDate = dateText(f.orderDate);

    const std::string number = trim(f.customerNumber);
    if (codec::columns(number) > kCustomerNumberWidth)
        p.refusals.push_back("고객번호는 10자리를 넘을 수 없습니다: " + number);
    if (std::string ch = codec::firstUnencodable(number); !ch.empty())
        p.refusals.push_back("고객번호: '" + ch + "' 문자는 저장할 수 없습니다.");
    p.customerNumber = number.empty() ? std::string() : customerKey(number);
    if (p.newCustomer && !number.empty()) {
        std::string candidate = number;
        for (int i = 0; i < kCustomerCandidates; ++i) {
            if (codec::columns(candidate) > kCustomerNumberWidth) break;
            p.customerCandidates.push_back(customerKey(candidate));
            candidate = nextCode(candidate);
        }
    }

    p.customer = f.customer;
    p.customer.SLM05 = p.customerNumber;
    p.customer.SLM80 = f.roadName ? "Y" : "N";
    checkCustomerText(p.customer, p.refusals);
    p.memo = f.memo;
    p.memoChanged = trimRight(f.memo) != trimRight(f.loadedMemo);
    if (std::string ch = codec::firstUnencodable(p.memo); !ch.empty())
        p.refusals.push_back("메모: '" + ch + "' 문자는 저장할 수 없습니다.");

    OrderRecord o = f.order;
    o.TSD00 = p.newOrder ? std::string() : trim(f.orderNumber);
    o.TSD01 = p.customerNumber;
    o.TSD02 = trim(p.customer.SLM01);
    o.TSD43 = p.customer.SLM24;
    o.TSD03 = codec::cutColumns(trim(o.TSD03), 5);
    o.TSD05 = trim(o.TSD05);
    o.TSD47.clear();
    o.TSD78 = trim(f.callSerial);
    p.originEdit = trim(o.TSD11);
    p.destinationEdit = trim(o.TSD21);
    if (set.TSS_2ndSave) {
        const PlaceLines from = joinPlaceLines(o.TSD11, o.TSD12);
        o.TSD11 = from.first;
        o.TSD12 = from.second;
        const PlaceLines to = joinPlaceLines(o.TSD21, o.TSD22);
        o.TSD21 = to.first;
        o.TSD22 = to.second;
    }
    for (auto& why : unstorableOrderFields(o, OrderFields::Reception)) p.refusals.push_back(why);
    p.order = o;
    p.loadedDriver = trim(f.loadedDriver);
    p.printLabel = p.newOrder && set.TSS_PRTON;
    return p;
}

// ---- the writes ----

const char* saveStepName(SaveStep s) {
    switch (s) {
    case SaveStep::NewCustomer: return "신규고객 등록";
    case SaveStep::ChangeLog: return "변경기록";
    case SaveStep::Order: return "접수자료";
    case SaveStep::Customer: return "고객자료와 거래합계";
    case SaveStep::Memo: return "고객메모";
    case SaveStep::History: return "접수이력";
    case SaveStep::RouteFare: return "구간요금";
    case SaveStep::PreviousDriver: return "이전 배달자 집계";
    case SaveStep::Driver: return "배달자 집계";
    case SaveStep::CallLog: return "발신번호 기록";
    }
    return "";
}

bool SaveProgress::started() const {
    for (StepState s : steps)
        if (s == StepState::Done) return true;
    return false;
}

void closeKeptDayFile() {
    try {
        keptDay().table.close();
    } catch (const std::exception&) {
        // Closing only syncs what the engine's marks already cover.
    }
}

void closeKeptDayFileIfIdle() {
    KeptDay& k = keptDay();
    if (k.table.isOpen() && std::chrono::steady_clock::now() - k.used > kDayFileIdle)
        closeKeptDayFile();
}

SaveOutcome SaveOrder(const SavePlan& plan, const TTSSet& set, SaveTables& tables,
                      SaveProgress& progress, const SaveAnswers& answers) {
    SaveOutcome out;
    if (!plan.refusals.empty()) {
        out.status = SaveStatus::Refused;
        out.message = joined(plan.refusals, "\r");
        return out;
    }
    Saver saver(plan, set, tables, progress, answers, out);
    try {
        saver.run();
    } catch (const SaveStop& stop) {
        // Whatever a save that did not end saved left on the day file (a
        // lock, a change not written) goes with its handle.
        closeKeptDayFile();
        out.status = stop.status;
        out.message = stop.message;
        if (progress.started()) out.message += "\r\r" + progressText(progress);
        return out;
    } catch (const std::exception& e) {
        closeKeptDayFile();
        const bool written = dynamic_cast<const store::NotDurableError*>(&e) != nullptr;
        if (!written) progress.set(saver.failedStep(), StepState::Failed);
        out.status = SaveStatus::Failed;
        out.message = std::string("저장하는 중에 문제가 생겼습니다 (") +
                      saveStepName(saver.failedStep()) + ").\r" + e.what() + "\r\r" +
                      (written ? std::string(saveStepName(saver.failedStep())) +
                                     "은(는) 파일에 기록되었지만 디스크에 안전하게 저장되었는지 확인하지 "
                                     "못했습니다.\r\r"
                               : std::string()) +
                      progressText(progress);
        if (progress.started()) out.message += "\r\r다시 저장하면 저장되지 않은 것만 저장합니다.";
        return out;
    }
    out.status = SaveStatus::Saved;
    out.printLabel = plan.printLabel;
    return out;
}

}  // namespace qd
