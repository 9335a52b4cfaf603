#include "customers/caller.h"

#include "store/codec.h"
#include "store/phone.h"
#include "store/text.h"

namespace qd {
namespace {

std::string digitsOf(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch >= '0' && ch <= '9') out.push_back(ch);
    return out;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Puts the table on the record that wins among the filtered set: the last in
// the current order with CurGo, else the first. accept decides which records
// count; false when none does.
template <typename Accept>
bool pick(store::Table& t, bool last, Accept accept) {
    if (last) {
        for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1))
            if (accept()) return true;
    } else {
        for (t.goTop(); !t.eof(); t.skip(1))
            if (accept()) return true;
    }
    return false;
}

// The same choice from the records a digit tag found: the last (or first) in
// the order of the phone search text, which is the text and then the record
// number. -1 when the tag cannot answer; 0 when no record counts.
template <typename Accept>
int pickFromTag(store::Table& t, const std::string& digits, bool last, Accept accept, bool& any) {
    std::vector<int> recnos;
    any = false;
    if (!t.digitMatches("SLM65", digits, recnos)) return -1;
    any = !recnos.empty();
    int best = 0;
    std::string bestKey;
    for (int r : recnos) {
        t.go(r);
        if (t.eof() || !accept()) continue;
        std::string key = t.getRaw("SLM65");
        if (best == 0 || (last ? key >= bestKey : key < bestKey)) {
            best = r;
            bestKey = std::move(key);
        }
    }
    return best;
}

}  // namespace

std::string numberWithoutAreaCode(std::string_view n) {
    if (startsWith(n, "02")) return std::string(n.substr(2));
    if (startsWith(n, "01")) return {};
    if (startsWith(n, "0")) return n.size() > 3 ? std::string(n.substr(3)) : std::string();
    return {};
}

bool phoneListHasEntry(std::string_view list, std::string_view digits) {
    if (digits.empty()) return false;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        std::size_t comma = list.find(',', start);
        std::string_view entry =
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        entry = entry.substr(0, entry.find_last_not_of(' ') + 1);
        if (first) {
            // The names come first; the order window's text glues the main
            // phone to them, so its digits count when nothing but a non-digit
            // stands before them.
            if (entry.size() >= digits.size() &&
                entry.substr(entry.size() - digits.size()) == digits) {
                std::size_t at = entry.size() - digits.size();
                if (at > 0 && !(entry[at - 1] >= '0' && entry[at - 1] <= '9')) return true;
            }
        } else if (entry == digits) {
            return true;
        }
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
        first = false;
    }
}

TCallerData lookupCaller(store::Table& t, std::string_view phone, bool locationLines,
                         const CallerRules& rules) {
    TCallerData d;
    const std::string n = digitsOf(trim(phone));
    if (n.empty()) return d;  // empty or withheld: no customer

    const int order = t.order();
    bool hit = false;
    try {
        t.clearFilter();
        // Through the digit tag when the number is long enough for it (a ring
        // then reads a few pages however large the table); else the filter.
        auto find = [&](const std::string& digits, auto accept) {
            bool any = false;
            int r = pickFromTag(t, digits, rules.CurGo, accept, any);
            if (r > 0) t.go(r);
            if (r >= 0) return std::make_pair(any, r > 0);
            t.setOrder("SLM65");
            if (t.setFilter("? $ SLM65", {digits}) == 0) return std::make_pair(false, false);
            return std::make_pair(true, pick(t, rules.CurGo, accept));
        };
        auto [any, found] = find(n, [] { return true; });
        hit = found;
        if (!any && rules.DDDNO) {
            const std::string s = numberWithoutAreaCode(n);
            if (!s.empty())
                hit = find(s, [&] { return phoneListHasEntry(t.getTrimmed("SLM65"), s); }).second;
        }
        if (hit) {
            d.CustNo = t.getString("SLM05");
            d.CustName = t.getTrimmed("SLM01") + "/" + t.getTrimmed("SLM24");
            d.Addr1 = t.getString(locationLines ? "TBM21" : "SLM32");
            d.Addr2 = t.getString(locationLines ? "TBM22" : "SLM33");
            // Phones as every window shows them, kept to the field's width.
            auto shownPhone = [&](const char* field) {
                return codec::padRight(displayPhone(t.getString(field)), t.fieldWidth(field));
            };
            d.Info = " 고객번호 : " + trim(t.getString("SLM05")) + "\r\n" +
                     " 고객성명 : " + t.getString("SLM01") + "\r\n" +
                     " 고객정보 : " + t.getString("SLM24") + "\r\n" +
                     " 위치설명 : " + trim(t.getString("TBM21")) + "\r\n" + blanks(12) +
                     trim(t.getString("TBM22")) + "\r\n" +
                     " 전화번호 : " + shownPhone("SLM34") + "\r\n" + blanks(12) + shownPhone("SLM35");
        }
    } catch (...) {
        t.clearFilter();
        t.setOrder(order);
        throw;
    }
    t.clearFilter();
    t.setOrder(order);
    return d;
}

}  // namespace qd
