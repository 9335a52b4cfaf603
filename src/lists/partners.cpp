#include "lists/partners.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <tuple>

namespace qd {

namespace {

using store::Table;

constexpr const char* kPairTag = "TSRECOM01";

struct Who {
    std::string key;  // right-aligned in 10
    std::string name, department;
};

// The registered customer of this number, from the whole table.
bool lookUp(Table& tbm, std::string_view number, Who& who) {
    KeepTable keep(tbm);
    tbm.suspendFilter(true);
    tbm.setShowDeleted(false);
    if (!findCustomer(tbm, number)) return false;
    who.key = customerKey(number);
    who.name = trim(tbm.getTrimmed("SLM01"));
    who.department = trim(tbm.getTrimmed("SLM24"));
    return true;
}

// Every live record of the pair (a, b), in the order of the pair tag.
std::vector<int> pairRecords(Table& t, const std::string& a, const std::string& b) {
    std::vector<int> out;
    const std::string key = a + b;
    if (!t.seekExact(key)) return out;
    for (; !t.eof(); t.skip()) {
        if (t.getString("TSRECOM01") + t.getString("TSRECOM02") != key) break;
        out.push_back(t.recNo());
    }
    return out;
}

// Writes the pair (owner, other) once; further copies are deleted. The
// table lock is held.
void putPair(Table& t, const Who& owner, const Who& other) {
    const std::vector<int> recs = pairRecords(t, owner.key, other.key);
    if (recs.empty()) {
        t.appendBlank();
    } else {
        t.go(recs.front());
    }
    const int rec = t.recNo();
    t.replace("TSRECOM01", owner.key);
    t.replace("TSRECOM02", other.key);
    replaceCut(t, "TSRECOM03", other.name);
    replaceCut(t, "TSRECOM04", other.department);
    if (recs.empty()) t.unlock(rec);
    for (std::size_t i = 1; i < recs.size(); ++i) {
        t.go(recs[i]);
        t.deleteRecord();
    }
}

void dropPair(Table& t, const std::string& a, const std::string& b) {
    for (int rec : pairRecords(t, a, b)) {
        t.go(rec);
        t.deleteRecord();
    }
}

// Runs change() under the lock of the whole table, in the pair order with
// every live record seen; commits at the end. On a failure what the current
// record holds unwritten is dropped and the lock given back.
template <class Change>
void underTableLock(Table& t, Change change) {
    KeepTable keep(t);
    t.suspendFilter(true);
    t.setShowDeleted(false);
    t.setOrder(kPairTag);
    t.lockTable();
    try {
        change();
    } catch (...) {
        try {
            t.discard();
        } catch (...) {
        }
        unlockTableQuietly(t);
        throw;
    }
    t.unlockTable();
    t.commit();
}

}  // namespace

std::vector<Partner> partnersOf(Table& t, std::string_view customer) {
    std::vector<Partner> out;
    if (trim(customer).empty()) return out;
    const std::string own = customerKey(customer);
    KeepTable keep(t);
    t.suspendFilter(true);
    t.setShowDeleted(false);
    t.setOrder(kPairTag);
    if (t.seek(own)) {
        for (; !t.eof() && t.getString("TSRECOM01") == own; t.skip())
            out.push_back({t.recNo(), trim(t.getTrimmed("TSRECOM02")),
                           trim(t.getTrimmed("TSRECOM03")), trim(t.getTrimmed("TSRECOM04"))});
    }
    std::stable_sort(out.begin(), out.end(), [](const Partner& a, const Partner& b) {
        return std::tie(a.name, a.number) < std::tie(b.name, b.number);
    });
    return out;
}

std::string partnerWriteText(PartnerWrite w) {
    switch (w) {
    case PartnerWrite::Done: return "";
    case PartnerWrite::BlankPartner:
    case PartnerWrite::Unregistered: return "고객관리에 등록된 거래처만 등록이 가능합니다.";
    case PartnerWrite::OwnPartner: return "자기 자신은 주거래처로 등록할 수 없습니다.";
    case PartnerWrite::UnknownCustomer: return "고객관리에 등록되지 않은 고객입니다.";
    }
    return "";
}

PartnerWrite savePartner(Table& recom, Table& tbm, std::string_view customer,
                         std::string_view partner, std::string_view previous) {
    if (trim(partner).empty()) return PartnerWrite::BlankPartner;
    Who own, other;
    if (!lookUp(tbm, customer, own)) return PartnerWrite::UnknownCustomer;
    if (customerKey(partner) == own.key) return PartnerWrite::OwnPartner;
    if (!lookUp(tbm, partner, other)) return PartnerWrite::Unregistered;
    const std::string old = trim(previous).empty() ? std::string() : customerKey(previous);
    underTableLock(recom, [&] {
        putPair(recom, own, other);
        putPair(recom, other, own);
        if (!old.empty() && old != other.key) {
            dropPair(recom, own.key, old);
            dropPair(recom, old, own.key);
        }
    });
    return PartnerWrite::Done;
}

void removePartner(Table& recom, std::string_view customer, std::string_view partner) {
    if (trim(customer).empty() || trim(partner).empty()) return;
    const std::string a = customerKey(customer), b = customerKey(partner);
    underTableLock(recom, [&] {
        dropPair(recom, a, b);
        dropPair(recom, b, a);
    });
}

}  // namespace qd
