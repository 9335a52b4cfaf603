#include "orders/progress.h"

#include "orders/driver_runs.h"

#include "customers/receivable.h"
#include "orders/dispatch.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>

namespace qd {

// ---- history records ----

HistoryRecord loadHistory(const store::Table& t) {
    HistoryRecord h;
    h.TSH00 = t.getTrimmed("TSH00");
    h.TSH01 = t.getTrimmed("TSH01");
    h.TSH02 = t.getTrimmed("TSH02");
    h.TSH03 = t.getString("TSH03");  // a customer number keeps its leading blanks
    h.TSH04 = t.getTrimmed("TSH04");
    h.TSH05 = t.getTrimmed("TSH05");
    h.TSH06 = t.getInteger("TSH06");
    h.TSH07 = t.getInteger("TSH07");
    h.TSH08 = t.getTrimmed("TSH08");
    h.TSH09 = t.getInteger("TSH09");
    h.TSH10 = t.getTrimmed("TSH10");
    h.TSH11 = t.getTrimmed("TSH11");
    h.TSH12 = t.getTrimmed("TSH12");
    h.TSH13 = t.getInteger("TSH13");
    h.TSH14 = t.getTrimmed("TSH14");
    h.TSH15 = t.getInteger("TSH15");
    h.TSH16 = t.getTrimmed("TSH16");
    h.TSH17 = t.getTrimmed("TSH17");
    h.TSH18 = t.getTrimmed("TSH18");
    h.TSH19 = t.getTrimmed("TSH19");
    h.TSH20 = t.getTrimmed("TSH20");
    h.TSH36 = t.getInteger("TSH36");
    h.TSH37 = t.getInteger("TSH37");
    h.TSH38 = t.getTrimmed("TSH38");
    return h;
}

void storeHistory(store::Table& t, const HistoryRecord& h) {
    replaceCut(t, "TSH00", h.TSH00);
    replaceCut(t, "TSH01", h.TSH01);
    replaceCut(t, "TSH02", h.TSH02);
    replaceCut(t, "TSH03", h.TSH03);
    replaceCut(t, "TSH04", h.TSH04);
    replaceCut(t, "TSH05", h.TSH05);
    t.replaceInteger("TSH06", h.TSH06);
    t.replaceInteger("TSH07", h.TSH07);
    replaceCut(t, "TSH08", h.TSH08);
    t.replaceInteger("TSH09", h.TSH09);
    replaceCut(t, "TSH10", h.TSH10);
    replaceCut(t, "TSH11", h.TSH11);
    replaceCut(t, "TSH12", h.TSH12);
    t.replaceInteger("TSH13", h.TSH13);
    replaceCut(t, "TSH14", h.TSH14);
    t.replaceInteger("TSH15", h.TSH15);
    replaceCut(t, "TSH16", h.TSH16);
    replaceCut(t, "TSH17", h.TSH17);
    replaceCut(t, "TSH18", h.TSH18);
    replaceCut(t, "TSH19", h.TSH19);
    replaceCut(t, "TSH20", h.TSH20);
    t.replaceInteger("TSH36", h.TSH36);
    t.replaceInteger("TSH37", h.TSH37);
    replaceCut(t, "TSH38", h.TSH38);
}

void historyFromOrder(HistoryRecord& h, const OrderRecord& o) {
    h.TSH02 = o.TSD03;
    h.TSH03 = o.TSD01;
    h.TSH04 = o.TSD06;
    h.TSH05 = o.TSD05;
    h.TSH06 = o.TSD08;
    h.TSH07 = o.TSD10;
    h.TSH08 = o.TSD09;
    h.TSH09 = o.TSD39;
    h.TSH10 = o.TSD04;
    h.TSH12 = o.TSD42;
    h.TSH13 = o.TSD30;
    h.TSH14 = o.TSD31;
    h.TSH15 = o.TSD32;
    h.TSH16 = o.TSD11;
    h.TSH17 = o.TSD21;
    h.TSH18 = o.TSD34;
    h.TSH19 = o.TSD07;
    h.TSH20 = o.TSD02;
    h.TSH36 = o.TSD36;
    h.TSH37 = o.TSD37;
    h.TSH38 = o.TSD38;
}

long long outstanding(const HistoryRecord& h) { return receivableOf(h.TSH09, h.TSH11); }

bool isLive(const OrderRecord& o) { return trim(o.TSD47) != "D"; }
bool isDelivered(const OrderRecord& o) { return !trim(o.TSD07).empty(); }

const DriverRecord* ProgressRecords::driver(std::string_view name) const {
    const std::string n = trim(name);
    if (n.empty()) return nullptr;
    for (const DriverRecord& d : drivers)
        if (trim(d.TBD01) == n) return &d;
    return nullptr;
}

ProgressContext progressContext(const Date& day) {
    return {dateText(day), todayText(), nowTimeText()};
}

std::string outcomeMessage(Outcome o, std::string_view currentDriver) {
    const std::string again = "\r확인 후 다시 작업바랍니다.";
    switch (o) {
        case Outcome::Done:
        case Outcome::Refused: return {};
        case Outcome::Missing: return "해당 접수자료가 없습니다." + again;
        case Outcome::Cancelled: return "다른 곳에서 접수취소된 자료입니다." + again;
        case Outcome::NotCancelled: return "이미 재접수된 자료입니다." + again;
        case Outcome::AlreadyDelivered: return kAlreadyDeliveredMessage;
        case Outcome::NotDelivered: return "배달처리되지 않은 자료입니다." + again;
        case Outcome::DriverChanged:
            return "다른 곳에서 배달자가 바뀌었습니다 ( " +
                   (trim(currentDriver).empty() ? std::string("미배차") : trim(currentDriver)) +
                   " )." + again;
        case Outcome::Changed: return "다른 곳에서 자료가 바뀌었습니다." + again;
    }
    return {};
}

namespace {

ProgressResult stop(Outcome o, std::string_view current = {}) {
    ProgressResult r;
    r.outcome = o;
    r.currentDriver = trim(current);
    r.message = outcomeMessage(o, current);
    return r;
}

ProgressResult refuse(std::string_view message) {
    ProgressResult r;
    r.outcome = Outcome::Refused;
    r.message = std::string(message);
    return r;
}

// The order is there, live, and (when the operator saw one) with that driver.
std::optional<ProgressResult> checkOrder(const ProgressRecords& r,
                                         const std::optional<std::string>& seenDriver) {
    if (!r.order) return stop(Outcome::Missing);
    if (!isLive(*r.order)) return stop(Outcome::Cancelled);
    if (seenDriver && trim(*seenDriver) != trim(r.order->TSD05))
        return stop(Outcome::DriverChanged, r.order->TSD05);
    return std::nullopt;
}

// The drivers an action changes: copies of those read, each moved to today
// before its first change.
class DriverEdits {
public:
    DriverEdits(const ProgressRecords& r, const ProgressContext& c) : r_(r), c_(c) {}
    DriverRecord* get(std::string_view name) {
        const std::string n = trim(name);
        if (n.empty()) return nullptr;
        for (DriverRecord& d : edits_)
            if (trim(d.TBD01) == n) return &d;
        const DriverRecord* found = r_.driver(n);
        if (!found) return nullptr;
        edits_.push_back(*found);
        rollDriverDay(edits_.back(), c_.todayText);
        return &edits_.back();
    }
    std::vector<DriverRecord> take() { return std::move(edits_); }

private:
    const ProgressRecords& r_;
    const ProgressContext& c_;
    std::vector<DriverRecord> edits_;
};

// "YYYY.MM.DD" + "HH:MM", comparable as text.
std::string stamp(std::string_view date, std::string_view time) {
    return codec::padRight(trim(date), 10) + codec::padRight(codec::cutColumns(trim(time), 5), 5);
}

// The order's history record with edit() applied goes into the result; a
// missing one becomes a notice.
template <class Edit>
void editHistory(const ProgressRecords& r, ProgressResult& out, Edit edit) {
    if (r.history) {
        HistoryRecord h = *r.history;
        edit(h);
        out.history = h;
    } else {
        out.notices.push_back(Notice::HistoryMissing);
    }
}

// Moves the customer's balance in the result (starting from what the result
// already holds for him) by delta; a customer who is not there is a notice.
void moveBalance(const ProgressRecords& r, ProgressResult& out, long long delta) {
    if (delta == 0) return;
    if (!r.customer) {
        out.notices.push_back(Notice::CustomerMissing);
        return;
    }
    if (!out.customer) out.customer = *r.customer;
    out.customer->TBM10 += delta;
}

// What a delivery changes on the order, kept for the undo.
void keepOrderBefore(UndoMark& m, const OrderRecord& before) {
    m.dateBefore = before.TSD06;
    m.timeBefore = before.TSD07;
    m.alarmBefore = before.TSD45;
}

}  // namespace

// ---- dispatch ----

ProgressResult planDispatch(const ProgressRecords& r, const DispatchRequest& q,
                            const ProgressContext& c) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    const OrderRecord before = *r.order;
    // A date typed here must be a real day; one the order already held is
    // not this dispatch's to refuse.
    if (q.mode != DispatchMode::PickList && !isAllowancePayDate(q.payDate) &&
        trim(q.payDate) != trim(before.TSD09))
        return refuse(kBadPayDateMessage);
    const std::string previous = trim(before.TSD05);
    const std::string next = trim(q.driver);
    const long long fare = before.TSD10;

    ProgressResult out;
    OrderRecord o = before;
    o.TSD05 = next;
    o.TSD35 = q.mobile;
    if (q.mode == DispatchMode::PickList) {
        if (const DriverRecord* d = r.driver(next)) o.TSD35 = d->TBD03;
        o.TSD45.clear();
    } else {
        o.TSD08 = q.allowance;
        o.TSD09 = q.payDate;
        if (q.mode == DispatchMode::Dialog) {
            o.TSD45.clear();
        } else {
            o.TSD46 = q.memo;
            o.TSD47 = q.sendMode;
        }
    }
    out.order = o;

    editHistory(r, out, [&](HistoryRecord& h) {
        h.TSH05 = next;
        if (q.mode != DispatchMode::PickList) {
            h.TSH06 = q.allowance;
            h.TSH08 = q.payDate;
        }
    });

    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(previous)) {
        if (c.countsToday()) removeRun(*d, fare);
        if (runIsOrder(*d, before)) releaseRun(*d);
    }
    if (DriverRecord* d = drivers.get(next)) {
        const DriverState was = driverState(*d);
        keepPrevious(*d, true);
        d->TBD08 = c.dateText;
        d->TBD06 = o.TSD03;
        d->TBD07 = o.TSD34;
        d->TBD09 = o.TSD07;
        d->TBD10 = o.TSD11;
        d->TBD11 = o.TSD21;
        if (c.countsToday()) addRun(*d, fare);
        if (isDelivered(o))
            d->TBD12 = kDriverWaiting;
        else
            d->TBD12 = q.mode == DispatchMode::PickList ? "" : kDriverGoing;
        out.undo = driverMark(next, was, driverState(*d));
    } else if (r.driver(previous)) {
        out.undo = UndoMark{};
    }
    out.drivers = drivers.take();
    return out;
}

// ---- pickup ----

std::string pickupStartTime(const OrderRecord& o, std::string_view now) {
    return codec::padRight(o.TSD34, 5) < "00:00" ? std::string(now) : o.TSD34;
}

ProgressResult planPickup(const ProgressRecords& r, const PickupRequest& q,
                          const ProgressContext& c) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    ProgressResult out;
    OrderRecord o = *r.order;
    o.TSD34 = q.time;
    out.order = o;
    editHistory(r, out, [&](HistoryRecord& h) {
        h.TSH18 = q.time;
    });
    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(o.TSD05)) d->TBD07 = q.time;
    out.drivers = drivers.take();
    return out;
}

// ---- delivery ----

std::string deliveryQuestion(const OrderRecord& o) {
    return o.TSD00 + "\r" + "\r" + o.TSD02 + "\r" + o.TSD43 + "\r" + "\r" + "배달처리를 하겠습니까 ?";
}

ProgressResult planDelivery(const ProgressRecords& r, const DeliveryRequest& q,
                            const ProgressContext& c) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    if (isDelivered(*r.order)) return stop(Outcome::AlreadyDelivered);
    if (q.dialog && q.receivable < 0) return refuse(kNegativeReceivableMessage);

    ProgressResult out;
    OrderRecord o = *r.order;
    const std::string driver = trim(o.TSD05);
    DriverEdits drivers(r, c);

    if (!q.dialog) {
        const std::string time = trim(q.time).empty() ? c.time : trim(q.time);
        o.TSD06 = c.dateText;
        o.TSD07 = time;
        o.TSD45.clear();  // a delivered order rings no more
        out.order = o;
        editHistory(r, out, [&](HistoryRecord& h) {
            h.TSH04 = c.dateText;
            h.TSH19 = time;
        });
        if (DriverRecord* d = drivers.get(driver)) {
            const DriverState was = driverState(*d);
            d->TBD22 = d->TBD12;
            d->TBD08 = c.dateText;
            d->TBD09 = time;
            d->TBD12 = kDriverReturning;
            UndoMark m = driverMark(driver, was, driverState(*d));
            m.orderNumber = o.TSD00;
            m.orderRecNo = r.orderRecNo;
            m.day = dateFromText(c.dateText);
            keepOrderBefore(m, *r.order);
            m.timeAfter = time;
            if (r.history) {
                m.history = true;
                m.historyDateBefore = r.history->TSH04;
                m.historyTimeBefore = r.history->TSH19;
                m.historyDateAfter = c.dateText;
                m.historyTimeAfter = time;
            }
            out.undo = m;
        }
        out.drivers = drivers.take();
        return out;
    }

    o.TSD06 = q.date;
    o.TSD07 = q.time;
    o.TSD39 = q.receivable;
    o.TSD45.clear();
    if (driver.empty()) o.TSD05 = "배달완료";
    out.order = o;
    // The balance moves by what the record owes after the delivery less what
    // it owed before: a receivable entered in the history before the delivery
    // is counted once.
    const long long owedBefore = r.history ? outstanding(*r.history) : 0;
    const long long owedAfter =
        r.history ? receivableOf(q.receivable, r.history->TSH11) : q.receivable;
    moveBalance(r, out, owedAfter - owedBefore);
    editHistory(r, out, [&](HistoryRecord& h) {
        h.TSH04 = q.date;
        h.TSH07 = o.TSD10;
        h.TSH09 = q.receivable;
        h.TSH10 = o.TSD04;
        h.TSH19 = q.time;
    });
    if (DriverRecord* d = drivers.get(driver)) {
        if (stamp(d->TBD08, d->TBD09) < stamp(q.date, q.time)) {
            d->TBD08 = q.date;
            d->TBD09 = q.time;
        }
        d->TBD22 = d->TBD12;
        d->TBD12 = kDriverReturning;
        out.undo = UndoMark{};  // the receivable is taken back by cancelling the delivery
    }
    out.drivers = drivers.take();
    return out;
}

ProgressResult planDeliveryCancel(const ProgressRecords& r, const DeliveryCancelRequest& q,
                                  const ProgressContext& c) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    if (!isDelivered(*r.order)) return stop(Outcome::NotDelivered);

    ProgressResult out;
    const OrderRecord& before = *r.order;
    // What the delivery still adds to the balance: a paid receivable was
    // taken off when it was paid.
    moveBalance(r, out, -(r.history ? outstanding(*r.history) : before.TSD39));
    if (r.history) {
        HistoryRecord h = *r.history;
        h.TSH09 = 0;
        h.TSH11.clear();
        h.TSH04.clear();
        h.TSH19.clear();
        out.history = h;
    }
    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(before.TSD05)) {
        // Back on this run, as before the delivery, when it is still his run.
        if (runIsOrder(*d, before) && sameWord(d->TBD12, kDriverReturning)) {
            d->TBD09.clear();
            d->TBD12 = d->TBD22;
        }
        out.undo = UndoMark{};
    }
    out.drivers = drivers.take();
    OrderRecord o = before;
    o.TSD06.clear();
    o.TSD07.clear();
    o.TSD39 = 0;
    out.order = o;
    return out;
}

// ---- completion on the board ----

std::string completionQuestion(const OrderRecord& o) {
    return "SEQ : " + o.TSD00 + "\r" + "\r" + o.TSD02 + "\r" + "배달처리를 하겠습니까 ?";
}

ProgressResult planCompletion(const ProgressRecords& r, const CompletionRequest& q,
                              const ProgressContext& c) {
    if (auto s = checkOrder(r, q.driver)) return *s;
    if (isDelivered(*r.order)) return stop(Outcome::AlreadyDelivered);
    ProgressResult out;
    OrderRecord o = *r.order;
    o.TSD06 = c.dateText;
    o.TSD07 = q.time;
    o.TSD45.clear();  // a delivered order rings no more
    out.order = o;
    editHistory(r, out, [&](HistoryRecord& h) {
        h.TSH04 = c.dateText;
        h.TSH19 = q.time;
    });
    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(o.TSD05)) {
        const DriverState was = driverState(*d);
        keepPrevious(*d, false);
        d->TBD08 = c.dateText;
        d->TBD09 = q.time;
        d->TBD12 = kDriverReturning;
        UndoMark m = driverMark(o.TSD05, was, driverState(*d));
        m.orderNumber = o.TSD00;
        m.orderRecNo = r.orderRecNo;
        m.day = dateFromText(c.dateText);
        keepOrderBefore(m, *r.order);
        m.timeAfter = q.time;
        if (r.history) {
            m.history = true;
            m.historyDateBefore = r.history->TSH04;
            m.historyTimeBefore = r.history->TSH19;
            m.historyDateAfter = c.dateText;
            m.historyTimeAfter = q.time;
        }
        out.undo = m;
    }
    out.drivers = drivers.take();
    return out;
}

// ---- undo ----

ProgressResult planUndo(const ProgressRecords& r, const UndoMark& mark,
                        const ProgressContext& c) {
    if (trim(mark.driver).empty()) return refuse("되돌릴 작업이 없습니다.");
    const DriverRecord* d = r.driver(mark.driver);
    if (!d) return stop(Outcome::Changed);
    std::optional<DriverRecord> undone = undoDriver(*d, mark, c.todayText);
    if (!undone) return stop(Outcome::Changed);

    ProgressResult out;
    if (!mark.orderNumber.empty()) {
        if (!r.order) return stop(Outcome::Missing);
        if (!isLive(*r.order)) return stop(Outcome::Cancelled);
        if (trim(r.order->TSD05) != trim(mark.driver) ||
            trimRight(r.order->TSD07) != trimRight(mark.timeAfter))
            return stop(Outcome::Changed);
        OrderRecord o = *r.order;
        o.TSD06 = mark.dateBefore;
        o.TSD07 = mark.timeBefore;
        o.TSD45 = mark.alarmBefore;
        out.order = o;
        if (mark.history && r.history && trim(r.history->TSH04) == trim(mark.historyDateAfter) &&
            trim(r.history->TSH19) == trim(mark.historyTimeAfter)) {
            HistoryRecord h = *r.history;
            h.TSH04 = mark.historyDateBefore;
            h.TSH19 = mark.historyTimeBefore;
            out.history = h;
        }
    }
    out.drivers.push_back(*undone);
    out.undo = UndoMark{};  // one level: nothing more to undo
    return out;
}

// ---- send work, alarm ----

std::string sendWorkChoice(const OrderRecord& o) {
    const std::string m = trim(o.TSD47);
    return m == "2" || m == "3" ? m : "1";
}

ProgressResult planSendWork(const ProgressRecords& r, const SendWorkRequest& q,
                            const ProgressContext&) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    ProgressResult out;
    OrderRecord o = *r.order;
    o.TSD47 = "0";
    out.order = o;
    return out;
}

ProgressResult planClearAlarm(const ProgressRecords& r, const AlarmRequest& q,
                              const ProgressContext&) {
    if (auto s = checkOrder(r, std::nullopt)) return *s;
    if (trim(r.order->TSD45) != trim(q.alarm)) return stop(Outcome::Changed);
    ProgressResult out;
    OrderRecord o = *r.order;
    o.TSD45.clear();
    out.order = o;
    return out;
}

// ---- cancelling, receiving again ----

ProgressResult planCancel(const ProgressRecords& r, const CancelRequest& q,
                          const ProgressContext& c) {
    if (auto s = checkOrder(r, q.seenDriver)) return *s;
    if (isDelivered(*r.order)) return refuse(kCancelDeliveredMessage);
    const OrderRecord& before = *r.order;
    ProgressResult out;
    if (r.customer) {
        Customer cu = *r.customer;
        // Like the drivers' counters, the customer's never go below 0.
        cu.TBM04 = std::max(0LL, cu.TBM04 - 1);
        cu.TBM11 = std::max(0LL, cu.TBM11 - 1 + before.TSD30);
        cu.TBM05 = std::max(0LL, cu.TBM05 - before.TSD10);
        out.customer = cu;
    }
    // The history record goes: what it still owes (a receivable entered
    // before delivery) leaves the balance with it.
    if (r.history) moveBalance(r, out, -outstanding(*r.history));
    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(before.TSD05)) {
        if (c.countsToday()) removeRun(*d, before.TSD10);
        if (runIsOrder(*d, before)) releaseRun(*d);
        out.undo = UndoMark{};
    }
    out.drivers = drivers.take();
    OrderRecord o = before;
    o.TSD47 = "D";
    out.order = o;
    out.deleteHistory = r.history.has_value();
    return out;
}

ProgressResult planReceiveAgain(const ProgressRecords& r, const ReceiveAgainRequest&,
                                const ProgressContext& c) {
    if (!r.order) return stop(Outcome::Missing);
    if (isLive(*r.order)) return stop(Outcome::NotCancelled);
    ProgressResult out;
    OrderRecord o = *r.order;
    o.TSD03 = c.time;
    o.TSD47.clear();
    o.TSD88 = r.lastSequence + 1;
    out.order = o;

    HistoryRecord h;
    h.TSH00 = o.TSD00;
    h.TSH01 = c.dateText;
    historyFromOrder(h, o);
    out.history = h;
    out.appendHistory = true;

    if (r.customer) {
        Customer cu = *r.customer;
        cu.TBM04 += 1;
        cu.TBM11 += 1 - o.TSD30;
        cu.TBM05 += o.TSD10;
        out.customer = cu;
    }
    // The new history record owes what the order still carries.
    moveBalance(r, out, outstanding(h));
    DriverEdits drivers(r, c);
    if (DriverRecord* d = drivers.get(o.TSD05)) {
        if (c.countsToday()) addRun(*d, o.TSD10);
    }
    out.drivers = drivers.take();
    return out;
}

}  // namespace qd
