#include "customers/customer_table.h"

#include "store/changelog.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <set>

namespace qd {
namespace {

// Keeps the table's order and current record across a walk over its records.
class KeepPlace {
public:
    explicit KeepPlace(store::Table& t)
        : t_(t), order_(t.order()), recno_(t.eof() ? 0 : t.recNo()) {}
    ~KeepPlace() {
        try {
            t_.go(recno_);
            t_.setOrder(order_);
        } catch (...) {
        }
    }
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    store::Table& t_;
    int order_;
    int recno_;
};

// A stored customer number in CP949 bytes, trimmed and right-aligned in 10.
std::string rawKey(std::string_view raw) {
    std::size_t b = raw.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = raw.find_last_not_of(' ');
    std::string s(raw.substr(b, e - b + 1));
    if (s.size() < static_cast<std::size_t>(kCustomerNumberWidth))
        s.insert(0, kCustomerNumberWidth - s.size(), ' ');
    return s;
}

// Every customer number the file holds, deleted records included (a deleted
// customer's number is never given again), whatever filter the table has:
// the number tag with deleted records shown and the filter set aside.
class Numbers {
public:
    explicit Numbers(store::Table& t)
        : t_(t), keep_(t), deleted_(t.showDeleted()), suspended_(t.filterSuspended()) {
        t.setShowDeleted(true);
        t.suspendFilter(true);
        t.setOrder("SLM05");
    }
    ~Numbers() {
        t_.setShowDeleted(deleted_);
        t_.suspendFilter(suspended_);
    }
    Numbers(const Numbers&) = delete;
    Numbers& operator=(const Numbers&) = delete;

    // The highest number (CP949, right-aligned); empty when no record has one.
    std::string highest() {
        for (t_.goBottom(); !t_.eof(); t_.skip(-1)) {
            std::string key = rawKey(t_.getRaw("SLM05"));
            if (!key.empty()) return key;
            if (t_.bof()) break;
        }
        return {};
    }
    bool taken(const std::string& key) { return t_.seekExact(key); }

private:
    store::Table& t_;
    KeepPlace keep_;
    bool deleted_, suspended_;
};

void checkEncodable(const Customer& c) {
    for (const std::string* s :
         {&c.SLM01, &c.SLM02, &c.SLM04, &c.SLM05, &c.SLM07, &c.SLM12, &c.SLM24, &c.SLM27,
          &c.SLM28, &c.SLM31, &c.SLM32, &c.SLM33, &c.SLM34, &c.SLM35, &c.SLM36, &c.SLM37,
          &c.SLM39, &c.SLM49, &c.SLM99, &c.TBM12, &c.TBM13, &c.TBM14, &c.TBM15, &c.TBM21,
          &c.TBM22, &c.TBM23, &c.SLM80}) {
        std::string bad = codec::firstUnencodable(*s);
        if (!bad.empty())
            throw CustomerError("'" + bad + "' 문자는 저장할 수 없습니다: " + *s);
    }
}

std::string checkedKey(std::string_view number) {
    std::string n = trim(number);
    if (n.empty()) throw CustomerError("고객번호가 비어 있습니다.");
    if (codec::columns(n) > kCustomerNumberWidth)
        throw CustomerError("고객번호는 10자리를 넘을 수 없습니다: " + n);
    return customerKey(n);
}

bool taken(Numbers& n, const std::string& key) { return n.taken(key); }

std::string nextFrom(Numbers& n) {
    std::string top = n.highest();
    std::string last = top.empty() ? std::string("         0") : codec::fromCp949(top);
    for (;;) {
        std::string next = nextCode(last);
        if (codec::columns(next) > kCustomerNumberWidth)
            throw CustomerError("새 고객번호를 만들 수 없습니다: " + trim(last) +
                                " 다음 번호는 10자리를 넘습니다.");
        std::string key = customerKey(next);
        if (!taken(n, key)) return key;
        last = next;
    }
}

int filterOn(store::Table& t, std::string_view field, const std::string& needle) {
    if (needle.empty()) {
        t.clearFilter();
        return t.count();
    }
    return t.setFilter("? $ " + std::string(field), {needle});
}

void logChange(store::Table* log, std::string_view action, std::string_view before,
               std::string_view after) {
    if (log) appendChangeLog(*log, "TBM", action, before, after);
}

}  // namespace

bool findCustomer(store::Table& t, std::string_view number) {
    if (isBlank(number) || codec::columns(trim(number)) > kCustomerNumberWidth) return false;
    const int order = t.order();
    t.setOrder("SLM05");
    bool ok = false;
    try {
        ok = t.seekExact(customerKey(number)) && t.found() && !t.deleted();
    } catch (...) {
        t.setOrder(order);
        throw;
    }
    t.setOrder(order);
    return ok;
}

int findByPhone(store::Table& t, std::string_view digits) {
    return filterOn(t, "SLM65", phoneSearchText(digits));
}

int findByAddress(store::Table& t, std::string_view text) {
    return filterOn(t, "SLM66", addressSearchText(text));
}

int findByLocation(store::Table& t, std::string_view text) {
    return filterOn(t, "SLM67", locationSearchText(text));
}

std::string nextCustomerNumber(store::Table& t) {
    Numbers numbers(t);
    return nextFrom(numbers);
}

bool customerNumberTaken(store::Table& t, std::string_view number) {
    if (isBlank(number)) return false;
    Numbers numbers(t);
    return taken(numbers, customerKey(number));
}

std::string addCustomer(store::Table& t, const Customer& c, NewNumber how, store::Table* log,
                        std::string_view action, bool orderWindowSearchText) {
    checkEncodable(c);
    Customer rec = c;
    t.lockTable();
    try {
        {
            Numbers numbers(t);
            if (how == NewNumber::Take) {
                rec.SLM05 = nextFrom(numbers);
            } else {
                rec.SLM05 = checkedKey(c.SLM05);
                if (taken(numbers, rec.SLM05))
                    throw CustomerError("이미 사용중인 고객번호입니다: " + trim(rec.SLM05));
            }
        }
        t.appendBlank();
        const int r = t.recNo();
        storeCustomer(t, rec, orderWindowSearchText);
        t.unlock(r);
    } catch (...) {
        t.unlockTable();
        throw;
    }
    t.unlockTable();
    t.commit();
    logChange(log, action, rec.SLM05, "");
    return rec.SLM05;
}

void updateCustomer(store::Table& t, std::string_view numberBefore, const Customer& c,
                    store::Table* log, bool orderWindowSearchText) {
    checkEncodable(c);
    const std::string before = customerKey(numberBefore);
    Customer rec = c;
    rec.SLM05 = checkedKey(c.SLM05);
    const bool renumber = rec.SLM05 != before;
    if (!findCustomer(t, before))
        throw CustomerError("고객이 없습니다: " + trim(before));
    int r = t.recNo();
    if (renumber) t.lockTable();
    try {
        if (renumber) {
            Numbers numbers(t);
            if (taken(numbers, rec.SLM05))
                throw CustomerError("이미 사용중인 고객번호입니다: " + trim(rec.SLM05));
            t.go(r);
        }
        t.lock(r);
        try {
            if (t.deleted() || customerKey(t.getString("SLM05")) != before)
                throw CustomerError("다른 사용자가 고객을 바꾸었거나 삭제했습니다: " + trim(before));
            storeCustomer(t, rec, orderWindowSearchText);
        } catch (...) {
            t.unlock(r);
            throw;
        }
        t.unlock(r);
    } catch (...) {
        if (renumber) t.unlockTable();
        throw;
    }
    if (renumber) t.unlockTable();
    t.commit();
    logChange(log, kLogEdited, before, rec.SLM05);
}

void deleteCustomer(store::Table& t, std::string_view number, store::Table* log,
                    const std::function<void()>& underLock) {
    const std::string key = customerKey(number);
    if (!findCustomer(t, key)) throw CustomerError("고객이 없습니다: " + trim(key));
    const int r = t.recNo();
    t.lock(r);
    if (t.deleted()) {
        t.unlock(r);
        return;
    }
    if (underLock) {
        try {
            underLock();
        } catch (...) {
            unlockQuietly(t, r);
            throw;
        }
        t.go(r);
    }
    t.deleteRecord();
    t.unlock(r);
    t.commit();
    logChange(log, kLogDeleted, key, "");
}

}  // namespace qd
