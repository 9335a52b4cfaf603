#include "accounts/history_correct.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "orders/dayfile.h"
#include "drivers/driver_day.h"
#include "accounts/receivables.h"
#include "store/codec.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qd {

using store::Table;

namespace {

bool isTimeText(std::string_view s) {
    if (s.size() != 5 || s[2] != ':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (s[i] < '0' || s[i] > '9') return false;
    return (s[0] - '0') * 10 + (s[1] - '0') < 24 && (s[3] - '0') * 10 + (s[4] - '0') < 60;
}

// "YYYYMMDD" (as a driver's day may be stored) in the dotted form.
std::string dottedDay(std::string_view s) {
    const std::string t = trim(s);
    if (t.size() == 8 && t.find('.') == std::string::npos)
        return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
    return t;
}

bool openExistingDay(Table& day, const std::string& dataFolder, bool fullCommit,
                     const std::string& orderDate) {
    if (!isPaymentDate(orderDate)) return false;
    const Date d = dateFromText(orderDate);
    if (!dayExists(dataFolder, d)) return false;
    openDay(day, dataFolder, fullCommit, d);
    return true;
}

// The record of an order number in its day file (current afterwards), or 0.
int seekOrder(Table& day, const std::string& number) {
    if (number.empty()) return 0;
    day.setOrder("TSD00");
    if (day.seekExact(codec::padRight(number, day.fieldWidth("TSD00"))) && day.found() &&
        !day.eof())
        return day.recNo();
    return 0;
}

bool sameHistory(const HistoryRecord& a, const HistoryRecord& b) {
    return a.TSH00 == b.TSH00 && a.TSH01 == b.TSH01 && a.TSH02 == b.TSH02 &&
           customerKey(a.TSH03) == customerKey(b.TSH03) && a.TSH04 == b.TSH04 &&
           a.TSH05 == b.TSH05 && a.TSH06 == b.TSH06 && a.TSH07 == b.TSH07 && a.TSH08 == b.TSH08 &&
           a.TSH09 == b.TSH09 && a.TSH10 == b.TSH10 && trim(a.TSH11) == trim(b.TSH11) &&
           a.TSH16 == b.TSH16 && a.TSH17 == b.TSH17 && a.TSH18 == b.TSH18 &&
           a.TSH19 == b.TSH19 && a.TSH36 == b.TSH36 && a.TSH37 == b.TSH37 && a.TSH38 == b.TSH38;
}

// One field to write: a text or a number, and what it held before.
struct FieldWrite {
    std::string field;
    bool number = false;
    std::string text, oldText;
    long long value = 0, oldValue = 0;
};

// The writes of one record, with what they replace, so they can be taken back.
struct RecordWrite {
    const char* name = "";  // "history", "day", "driver", "customer"
    Table* table = nullptr;
    int recNo = 0;
    std::vector<FieldWrite> fields;

    void text(std::string f, std::string v) {
        FieldWrite w;
        w.field = std::move(f);
        w.text = std::move(v);
        fields.push_back(std::move(w));
    }
    void num(std::string f, long long v) {
        FieldWrite w;
        w.field = std::move(f);
        w.number = true;
        w.value = v;
        fields.push_back(std::move(w));
    }
    void check() const {
        for (const FieldWrite& w : fields)
            if (w.number) checkFits(*table, w.field, w.value);
    }
    void apply(bool back) {
        table->go(recNo);
        try {
            for (FieldWrite& w : fields) {
                if (!back) {
                    if (w.number) w.oldValue = table->getInteger(w.field);
                    else w.oldText = table->getString(w.field);
                }
                if (w.number) table->replaceInteger(w.field, back ? w.oldValue : w.value);
                else replaceCut(*table, w.field, back ? w.oldText : w.text);
            }
            table->commit();  // written while the lock is still held
        } catch (...) {
            try {
                table->discard();
            } catch (...) {
            }
            throw;
        }
    }
};

RecordWrite recordWrite(const char* name, Table* table, int recNo = 0) {
    RecordWrite w;
    w.name = name;
    w.table = table;
    w.recNo = recNo;
    return w;
}

// Record locks of the correction, given back in reverse order.
class HeldLocks {
public:
    ~HeldLocks() {
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) unlockQuietly(*it->first, it->second);
    }
    void add(Table& t, int recno) { held_.emplace_back(&t, recno); }

private:
    std::vector<std::pair<Table*, int>> held_;
};

bool& holds(CorrectionOutcome& o, const std::string& name) {
    if (name == "history") return o.history;
    if (name == "day") return o.day;
    if (name == "driver") return o.driver;
    return o.customer;
}

const char* tableLabel(const std::string& name) {
    if (name == "history") return "거래내역(TSH)";
    if (name == "day") return "일별접수 자료";
    if (name == "driver") return "배달자 자료(TBD)";
    return "고객의 미수금과 누적금액(TBM10, TBM05)";
}

}  // namespace

HistoryEditView readHistoryEdit(Table& tsh, int recNo, const std::string& dataFolder) {
    HistoryEditView v;
    tsh.go(recNo);
    if (tsh.eof() || tsh.deleted()) return v;
    v.recNo = recNo;
    v.record = loadHistory(tsh);
    Table day;
    if (!openExistingDay(day, dataFolder, false, v.record.TSH01)) return v;
    if (seekOrder(day, v.record.TSH00) > 0) {
        v.dayFound = true;
        v.day.TSD35 = day.getTrimmed("TSD35");
        v.day.TSD41 = day.getTrimmed("TSD41");
        v.day.TSD42 = day.getTrimmed("TSD42");
    }
    return v;
}

std::string historyEditError(const HistoryRecord& e) {
    for (auto [text, label] : {std::pair{&e.TSH04, "배달일자"}, {&e.TSH08, "수당지급일"}}) {
        const std::string t = trim(*text);
        if (!t.empty() && !isPaymentDate(t)) return std::string(label) + "가 올바르지 않습니다: " + t;
    }
    const std::string paid = trim(e.TSH11);
    if (hasPaymentDate(paid) && !isPaymentDate(paid)) return "입금일자가 올바르지 않습니다: " + paid;
    for (auto [text, label] : {std::pair{&e.TSH18, "픽업시간"}, {&e.TSH19, "도착시간"}}) {
        const std::string t = trim(*text);
        if (!t.empty() && !isTimeText(t)) return std::string(label) + "이 올바르지 않습니다: " + t;
    }
    for (auto [value, label] : {std::pair{e.TSH36, "기본요금"}, {e.TSH37, "추가요금"},
                                {e.TSH07, "배달운임"}, {e.TSH06, "배달수당"}, {e.TSH09, "미수금"}})
        if (value < 0) return std::string(label) + "은 0보다 작을 수 없습니다.";
    return {};
}

CorrectionOutcome correctHistory(CorrectionTables& t, int recNo, const HistoryRecord& asRead,
                                 const HistoryRecord& edited, const DayExtras& extras) {
    CorrectionOutcome out;
    out.message = historyEditError(edited);
    if (!out.message.empty()) {
        out.status = CorrectionStatus::Invalid;
        return out;
    }
    Table& tsh = *t.history;
    Table day, drivers, customers;
    std::vector<RecordWrite> writes;
    bool customerMissing = false;
    try {
        // Records are locked as every writer locks them: the order in its
        // day file, its history record, the customer, the driver.
        HeldLocks locks;
        const std::string number = trim(asRead.TSH00);
        RecordWrite dayWrite = recordWrite("day", &day);
        if (openExistingDay(day, t.dataFolder, t.fullCommit, trim(asRead.TSH01))) {
            if (const int r = seekOrder(day, number)) {
                day.lock(r);
                locks.add(day, r);
                if (!day.deleted() && trim(day.getTrimmed("TSD00")) == number) dayWrite.recNo = r;
            }
        }

        tsh.go(recNo);
        tsh.lock(recNo);
        locks.add(tsh, recNo);
        if (tsh.deleted() || !sameHistory(loadHistory(tsh), asRead)) {
            out.status = CorrectionStatus::Changed;
            out.message = "다른 곳에서 바뀌었거나 삭제된 자료입니다.\r자료를 다시 읽은 후 작업하십시오.";
            return out;
        }
        const HistoryRecord stored = loadHistory(tsh);
        const long long before = outstanding(stored);
        const long long after = receivableOf(edited.TSH09, edited.TSH11);
        out.balanceDelta = after - before;
        // The customer's accumulated amount and the driver's day total
        // counted the old fare: both move by the difference.
        out.fareDelta = edited.TSH07 - stored.TSH07;

        RecordWrite historyWrite = recordWrite("history", &tsh, recNo);
        for (auto [f, v] : {std::pair{"TSH16", &edited.TSH16}, {"TSH17", &edited.TSH17},
                            {"TSH38", &edited.TSH38}, {"TSH08", &edited.TSH08},
                            {"TSH05", &edited.TSH05}, {"TSH11", &edited.TSH11},
                            {"TSH18", &edited.TSH18}, {"TSH04", &edited.TSH04},
                            {"TSH19", &edited.TSH19}, {"TSH10", &edited.TSH10}})
            historyWrite.text(f, trim(*v));
        for (auto [f, v] : {std::pair{"TSH36", edited.TSH36}, {"TSH37", edited.TSH37},
                            {"TSH07", edited.TSH07}, {"TSH06", edited.TSH06},
                            {"TSH09", edited.TSH09}})
            historyWrite.num(f, v);
        writes.push_back(historyWrite);

        if (dayWrite.recNo) {
            for (auto [f, v] : {std::pair{"TSD11", &edited.TSH16}, {"TSD21", &edited.TSH17},
                                {"TSD38", &edited.TSH38}, {"TSD09", &edited.TSH08},
                                {"TSD05", &edited.TSH05}, {"TSD35", &extras.TSD35},
                                {"TSD06", &edited.TSH04}, {"TSD07", &edited.TSH19},
                                {"TSD34", &edited.TSH18}, {"TSD04", &edited.TSH10},
                                {"TSD41", &extras.TSD41}, {"TSD42", &extras.TSD42}})
                dayWrite.text(f, trim(*v));
            for (auto [f, v] : {std::pair{"TSD36", edited.TSH36}, {"TSD37", edited.TSH37},
                                {"TSD10", edited.TSH07}, {"TSD08", edited.TSH06},
                                {"TSD39", edited.TSH09}})
                dayWrite.num(f, v);
            writes.push_back(dayWrite);
        }

        if (out.balanceDelta != 0 || out.fareDelta != 0) {
            openTable(customers, TableId::Customers, t.dataFolder, t.fullCommit);
            const std::string key = customerKey(stored.TSH03);
            int r = 0;
            if (findCustomer(customers, key)) {
                r = customers.recNo();
                customers.lock(r);
                locks.add(customers, r);
                if (customers.deleted() || customerKey(customers.getString("SLM05")) != key) r = 0;
            }
            if (r) {
                RecordWrite w = recordWrite("customer", &customers, r);
                if (out.balanceDelta != 0)
                    w.num("TBM10", customers.getInteger("TBM10") + out.balanceDelta);
                if (out.fareDelta != 0)
                    w.num("TBM05", std::max(0LL, customers.getInteger("TBM05") + out.fareDelta));
                writes.push_back(w);
            } else {
                customerMissing = true;
            }
        }

        const std::string driver = trim(edited.TSH05);
        bool knownDriver = false;
        if (!driver.empty()) {
            openTable(drivers, TableId::Drivers, t.dataFolder, t.fullCommit);
            drivers.setOrder("TBD01");
            if (drivers.seekExact(codec::padRight(driver, drivers.fieldWidth("TBD01"))) &&
                drivers.found() && !drivers.eof()) {
                const int r = drivers.recNo();
                drivers.lock(r);
                locks.add(drivers, r);
                const DriverRecord d = loadDriver(drivers);
                if (!drivers.deleted() && trim(d.TBD01) == driver) {
                    knownDriver = true;
                    // His counters belong to the day in TBD05: only a run of
                    // that day, not older than his current one, is written.
                    const bool hisDay = dottedDay(d.TBD05) == trim(stored.TSH01);
                    RecordWrite w = recordWrite("driver", &drivers, r);
                    if (hisDay && trim(stored.TSH02) >= trim(d.TBD06)) {
                        w.text("TBD06", trim(stored.TSH02));
                        w.text("TBD07", trim(edited.TSH18));
                        w.text("TBD08", trim(edited.TSH04));
                        w.text("TBD09", trim(edited.TSH19));
                        w.text("TBD10", trim(edited.TSH16));
                        w.text("TBD11", trim(edited.TSH17));
                    }
                    // The day total of the driver who had the order counted
                    // its old fare when the order is of his day.
                    if (hisDay && out.fareDelta != 0 && driver == trim(stored.TSH05))
                        w.num("TBD14", std::max(0LL, d.TBD14 + out.fareDelta));
                    if (!w.fields.empty()) writes.push_back(w);
                }
            }
        }

        // A driver name typed over the stored one must name a driver of the
        // table, whole; the stored name (a driver since removed) may stay.
        if (!driver.empty() && !knownDriver && driver != trim(asRead.TSH05)) {
            out = CorrectionOutcome{};
            out.status = CorrectionStatus::Invalid;
            out.message = "배달자 ( " + driver + " )는 배달자 자료에 없습니다.\r배달자 목록에서 고르십시오.";
            return out;
        }

        for (const RecordWrite& w : writes) w.check();

        // Written in this order; a failure writes back what went before.
        std::size_t done = 0;
        try {
            for (; done < writes.size(); ++done) {
                if (t.beforeWrite) t.beforeWrite(writes[done].name);
                writes[done].apply(false);
            }
        } catch (const std::exception& e) {
            std::string kept, lost;
            for (std::size_t i = done; i-- > 0;) {
                try {
                    writes[i].apply(true);
                } catch (...) {
                    holds(out, writes[i].name) = true;
                }
            }
            for (const RecordWrite& w : writes)
                (holds(out, w.name) ? kept : lost) += std::string("\r - ") + tableLabel(w.name);
            out.status = CorrectionStatus::Failed;
            out.message = std::string("변경내용을 저장하지 못했습니다: ") + e.what();
            if (kept.empty())
                out.message += "\r아무것도 바뀌지 않았습니다.";
            else
                out.message += "\r되돌리지 못해 변경된 채로 남은 자료:" + kept +
                               "\r변경되지 않은 자료:" + lost;
            return out;
        }
    } catch (const std::exception& e) {
        // A lock, an open or a check failed before the first write.
        out = CorrectionOutcome{};
        out.status = CorrectionStatus::Failed;
        out.message = std::string("변경내용을 저장하지 못했습니다: ") + e.what() +
                      "\r아무것도 바뀌지 않았습니다.";
        return out;
    }

    for (const RecordWrite& w : writes) holds(out, w.name) = true;
    if (!out.day)
        out.message = "일별접수 자료에서 접수번호 ( " + trim(asRead.TSH00) +
                      " )를 찾지 못해 일별접수 자료는 바꾸지 못했습니다.";
    if (customerMissing)
        out.message += std::string(out.message.empty() ? "" : "\r") + "고객번호 ( " + trim(asRead.TSH03) +
                      " )의 고객자료가 없어서 미수금과 누적금액은 바꾸지 못했습니다.";
    return out;
}

}  // namespace qd
