#include "orders/daily.h"

#include "orders/progress.h"
#include "orders/progress_apply.h"
#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <set>

namespace qd {

using store::Table;

std::string dayCaption(const Date& day) {
    // Sakamoto's rule: 0 = Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = day.year;
    if (day.month < 3) y -= 1;
    const int month = day.month >= 1 && day.month <= 12 ? day.month : 1;
    const int w = ((y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day.day) % 7 + 7) % 7;
    static const char* names[] = {"일", "월", "화", "수", "목", "금", "토"};
    return dateText(day) + " (" + names[w] + ")  ";
}

const char* listModeCaption(ListMode m) {
    switch (m) {
        case ListMode::All: return "전체";
        case ListMode::NotDispatched: return "미배차";
        case ListMode::InProgress: return "진행";
        case ListMode::Delivered: return "완료";
    }
    return "전체";
}

const char* listModeFilter(ListMode m) {
    switch (m) {
        case ListMode::All: return "TSD47 <>\"D\"";
        case ListMode::NotDispatched: return "( TSD47 <> \"D\" ) .and. ( TSD05 < \"0\" )";
        case ListMode::InProgress:
            return "( TSD47 <> \"D\" ) .and. ( TSD05 > \"0\" ) .and. ( TSD07 < \"0\" )";
        case ListMode::Delivered: return "( TSD47 <> \"D\" ) .and. ( TSD07 > \"0\" )";
    }
    return "TSD47 <>\"D\"";
}

ListMode nextListMode(ListMode m) {
    switch (m) {
        case ListMode::All: return ListMode::NotDispatched;
        case ListMode::NotDispatched: return ListMode::InProgress;
        case ListMode::InProgress: return ListMode::Delivered;
        case ListMode::Delivered: return ListMode::All;
    }
    return ListMode::All;
}

namespace {

// The lock of the whole day file for the length of a tool.
class DayLock {
public:
    explicit DayLock(Table& t) : t_(t) { t_.lockTable(); }
    ~DayLock() {
        try {
            t_.unlockTable();
            t_.commit();
        } catch (...) {
        }
    }
    DayLock(const DayLock&) = delete;
    DayLock& operator=(const DayLock&) = delete;

private:
    Table& t_;
};

std::vector<NumberedOrder> readOrders(Table& day) {
    std::vector<NumberedOrder> out;
    for (day.goTop(); !day.eof(); day.skip(1)) out.push_back({day.recNo(), loadOrder(day)});
    return out;
}

}  // namespace

int renumberSequences(Table& day, SequenceWalk walk) {
    KeepPlace keep(day);
    DayLock lock(day);
    day.setOrder(walk == SequenceWalk::BySequence ? day.tagArea("TSD88") : 0);
    std::vector<std::pair<int, long long>> live;  // record, sequence
    for (day.goTop(); !day.eof(); day.skip(1))
        if (trim(day.getTrimmed("TSD47")) != "D") live.emplace_back(day.recNo(), day.getInteger("TSD88"));
    int changed = 0;
    long long next = 0;
    for (const auto& [recno, sequence] : live) {
        ++next;
        if (sequence == next) continue;
        day.go(recno);
        day.replaceInteger("TSD88", next);
        ++changed;
    }
    return changed;
}

std::vector<NumberChange> orderNumberPlan(const std::vector<NumberedOrder>& physical,
                                          const Date& date) {
    std::vector<NumberChange> out;
    int i = 0;
    for (const NumberedOrder& n : physical) {
        const std::string after = orderNumber(date, ++i);
        if (trim(n.order.TSD00) != after) out.push_back({n.recNo, trim(n.order.TSD00), after});
    }
    return out;
}

int renumberOrderNumbers(Table& day, Table& history, const Date& date) {
    KeepPlace keepDay(day);
    KeepPlace keepHistory(history);
    DayLock lock(day);
    day.setOrder(0);
    const std::vector<NumberedOrder> orders = readOrders(day);
    const std::vector<NumberChange> plan = orderNumberPlan(orders, date);
    const std::string dayText = dateText(date);
    std::set<int> claimed;  // history records given a number in this run
    history.setOrder("TSH03");
    for (const NumberChange& change : plan) {
        const auto it = std::find_if(orders.begin(), orders.end(),
                                     [&](const NumberedOrder& n) { return n.recNo == change.recNo; });
        const OrderRecord& o = it->order;
        day.go(change.recNo);
        replaceCut(day, "TSD00", change.after);
        if (!isLive(o)) continue;

        // Its history record: customer + date + reception time.
        const std::string key = codec::padLeft(trim(o.TSD01), 10) + codec::padRight(dayText, 10) +
                                codec::padRight(o.TSD03, 5);
        int chosen = 0;
        if (history.seek(key) && history.found()) {
            for (; !history.eof(); history.skip(1)) {
                const std::string k = history.getString("TSH03") + history.getString("TSH01") +
                                      history.getString("TSH02");
                if (k != key) break;
                if (claimed.count(history.recNo())) continue;
                if (trim(history.getTrimmed("TSH00")) == change.before) {
                    chosen = history.recNo();
                    break;
                }
                if (chosen == 0) chosen = history.recNo();
            }
        }
        if (chosen == 0) continue;
        claimed.insert(chosen);
        history.go(chosen);
        history.lock(chosen);
        if (!history.deleted()) {
            replaceCut(history, "TSH00", change.after);
            replaceCut(history, "TSH04", o.TSD06);
            replaceCut(history, "TSH05", o.TSD05);
            history.replaceInteger("TSH06", o.TSD08);
            history.replaceInteger("TSH07", o.TSD10);
        }
        history.unlock(chosen);
        history.commit();
    }
    return static_cast<int>(plan.size());
}

int recoverHistory(Table& day, Table& history, const Date& date) {
    KeepPlace keepDay(day);
    KeepPlace keepHistory(history);
    DayLock lock(day);
    day.setOrder(day.tagArea("TSD88"));
    const std::vector<NumberedOrder> orders = readOrders(day);
    history.setOrder("TSH00");
    int made = 0;
    for (const NumberedOrder& n : orders) {
        const OrderRecord& o = n.order;
        if (!isLive(o) || trim(o.TSD00).empty()) continue;
        const std::string number = trim(o.TSD00);
        HistoryRecord h;
        int r = 0;
        if (history.seek(codec::padRight(number, history.fieldWidth("TSH00"))) && history.found() &&
            !history.eof()) {
            r = history.recNo();
            history.lock(r);
            if (history.deleted() || trim(history.getTrimmed("TSH00")) != number) {
                history.unlock(r);
                r = 0;
            } else {
                h = loadHistory(history);
            }
        }
        if (r == 0) {
            history.appendBlank();
            r = history.recNo();
            h.TSH00 = number;
            h.TSH01 = dateText(date);
            ++made;
        }
        historyFromOrder(h, o);
        storeHistory(history, h);
        history.unlock(r);
        history.commit();
    }
    return made;
}

std::string recoveredMessage(int made) {
    return std::to_string(made) + "건의 자료가 복구되었습니다..................................";
}

}  // namespace qd
