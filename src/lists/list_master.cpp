#include "lists/list_master.h"

#include "store/changelog.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <limits>

namespace qd {

namespace {

using store::Table;
using Kind = ListField::Kind;

std::vector<ListSpec> makeSpecs() {
    return {
        {ListKind::ExtraFares, TableId::ExtraFares, "추가요금내역", "TSA", "TSACostEdit",
         {{"TSACOST01", "추가요금내역", Kind::Text}, {"TSACOST02", "추가요금", Kind::Amount}},
         0, "", ""},
        {ListKind::DeliveryItems, TableId::DeliveryItems, "배달품목", "TS7", "TSItem7Edit",
         {{"SEQ", "순번", Kind::Seq}, {"NAME", "배달품목", Kind::Text}}, 1, "", "SEQ"},
        {ListKind::CustomerCategories, TableId::CustomerCategories, "고객분류", "TS6",
         "TSItem6Edit", {{"SEQ", "순번", Kind::Seq}, {"NAME", "고객분류", Kind::Text}}, 1, "",
         "SEQ"},
        {ListKind::Gifts, TableId::Gifts, "사은품", "TSP", "TSPointEdit",
         {{"NAME", "사은품", Kind::Text}, {"POINT", "포인트", Kind::Amount}}, 0, "", "POINT"},
        {ListKind::FamousPlaces, TableId::FamousPlaces, "유명한곳", "TSF", "TSFamousEdit",
         {{"TSFAMOUS01", "호    칭", Kind::Text},
          {"TSFAMOUS03", "도 착 지", Kind::Text},
          {"TSFAMOUS04", "추가내역", Kind::Text},
          {"TSFAMOUS05", "추가요금", Kind::Amount},
          {"TSFAMOUS02", "설    명", Kind::Memo}},
         0, "TSFAMOUS01", ""},
    };
}

constexpr int kSeqWidth = 4;

// Memo lines are "\r\n" on disk, "\n" in memory.
std::string memoIn(std::string_view text) {
    return replaceAll(replaceAll(text, "\r\n", "\n"), "\r", "\n");
}
std::string memoOut(std::string_view text) { return replaceAll(memoIn(text), "\n", "\r\n"); }

std::string valueOf(const Table& t, const ListField& f) {
    switch (f.kind) {
    case Kind::Amount: return std::to_string(t.getInteger(f.field));
    case Kind::Memo: return memoIn(t.getMemo(f.field));
    case Kind::Seq:
    case Kind::Text: return trim(t.getTrimmed(f.field));
    }
    return {};
}

ListEntry readCurrent(const Table& t, const ListSpec& spec) {
    ListEntry e;
    e.recNo = t.recNo();
    for (const ListField& f : spec.fields) e.values.push_back(valueOf(t, f));
    return e;
}

// What is written for a value: texts trimmed, numbers read, memo lines.
std::string normal(const ListField& f, const std::string& v) {
    long long n = 0;
    switch (f.kind) {
    case Kind::Amount: return readWholeNumber(v, n) ? std::to_string(n) : trim(v);
    case Kind::Seq: return trim(v).empty() ? std::string() : (readWholeNumber(v, n) ? numberText(n, kSeqWidth, '0') : trim(v));
    case Kind::Memo: return trimRight(memoIn(v));
    case Kind::Text: return trim(v);
    }
    return v;
}

bool sameEntry(const ListSpec& spec, const ListEntry& a, const ListEntry& b) {
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const std::string va = i < a.values.size() ? a.values[i] : std::string();
        const std::string vb = i < b.values.size() ? b.values[i] : std::string();
        if (normal(spec.fields[i], va) != normal(spec.fields[i], vb)) return false;
    }
    return true;
}

std::string value(const ListEntry& e, std::size_t i) {
    return i < e.values.size() ? e.values[i] : std::string();
}

// The checks made before anything is written.
ListOutcome check(const Table& t, const ListSpec& spec, const ListEntry& e) {
    if (trim(value(e, std::size_t(spec.key))).empty()) return {ListWrite::BlankKey, spec.key};
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const ListField& f = spec.fields[i];
        const std::string v = normal(f, value(e, i));
        const int field = int(i);
        if (!codec::firstUnencodable(v).empty()) return {ListWrite::BadText, field};
        long long n = 0;
        switch (f.kind) {
        case Kind::Text:
            if (codec::columns(v) > t.fieldWidth(f.field)) return {ListWrite::TooLong, field};
            break;
        case Kind::Seq:
            if (!v.empty() && (!readWholeNumber(v, n) || n < 0 || n >= 10000))
                return {ListWrite::BadNumber, field};
            break;
        case Kind::Amount:
            if (!readWholeNumber(value(e, i), n) || n > fieldMax(t, f.field) ||
                -n > fieldMax(t, f.field) / 10)
                return {ListWrite::BadNumber, field};
            break;
        case Kind::Memo: break;
        }
    }
    return {};
}

// The next list position: one past the highest.
std::string nextSeq(Table& t, const ListField& f) {
    KeepTable keep(t);
    t.suspendFilter(true);
    t.setOrder(0);
    long long top = 0;
    for (t.goTop(); !t.eof(); t.skip()) top = std::max(top, numberFromText(t.getTrimmed(f.field)));
    return numberText(std::min<long long>(top + 1, 9999), kSeqWidth, '0');
}

// The fields of e into the current (locked) record.
void writeEntry(Table& t, const ListSpec& spec, const ListEntry& e) {
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
        const ListField& f = spec.fields[i];
        const std::string v = normal(f, value(e, i));
        switch (f.kind) {
        case Kind::Amount: {
            long long n = 0;
            readWholeNumber(v, n);
            t.replaceInteger(f.field, n);
            break;
        }
        case Kind::Memo: t.replace(f.field, memoOut(v)); break;
        case Kind::Seq:
        case Kind::Text: replaceCut(t, f.field, v); break;
        }
    }
}

void logChange(Table* log, const ListSpec& spec, std::string_view action, std::string_view before,
               std::string_view after) {
    if (log) appendChangeLog(*log, spec.logCode, action, before, after);
}

// Locks the record of before and checks it still holds what was read.
// Done with the lock held; otherwise the lock is given back.
ListOutcome lockAsRead(Table& t, const ListSpec& spec, const ListEntry& before) {
    if (before.recNo <= 0 || before.recNo > t.recCount()) return {ListWrite::Gone};
    t.setShowDeleted(true);
    t.go(before.recNo);
    t.lock(before.recNo);  // reads the record again
    ListOutcome out;
    if (t.deleted())
        out.result = ListWrite::Gone;
    else if (!sameEntry(spec, before, readCurrent(t, spec)))
        out.result = ListWrite::Changed;
    if (!out.done()) unlockQuietly(t, before.recNo);
    return out;
}

}  // namespace

bool readWholeNumber(std::string_view text, long long& value) {
    const std::string t = trim(text);
    value = 0;
    if (t.empty()) return true;
    std::size_t i = 0;
    const bool negative = t[0] == '-';
    if (negative) ++i;
    if (i == t.size()) return false;
    bool digitBefore = false;
    long long n = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == ',') {
            // Only between digits.
            if (!digitBefore || i + 1 == t.size() || t[i + 1] < '0' || t[i + 1] > '9') return false;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (n > (std::numeric_limits<long long>::max() - (c - '0')) / 10) return false;
        n = n * 10 + (c - '0');
        digitBefore = true;
    }
    value = negative ? -n : n;
    return true;
}

const ListSpec& listSpec(ListKind kind) {
    static const std::vector<ListSpec> specs = makeSpecs();
    for (const ListSpec& s : specs)
        if (s.kind == kind) return s;
    return specs.front();
}

const std::vector<ListKind>& listKinds() {
    static const std::vector<ListKind> kinds = {ListKind::ExtraFares, ListKind::DeliveryItems,
                                                ListKind::CustomerCategories, ListKind::Gifts,
                                                ListKind::FamousPlaces};
    return kinds;
}

std::vector<ListEntry> listEntries(Table& t, const ListSpec& spec, std::string_view search) {
    KeepTable keep(t);
    t.suspendFilter(false);
    t.setShowDeleted(false);
    if (spec.order.empty())
        t.setOrder(0);
    else
        t.setOrder(spec.order);
    const std::string s = trim(search);
    if (s.empty())
        t.clearFilter();
    else
        t.setFilter("? $ " + spec.fields[std::size_t(spec.key)].field, {s});
    std::vector<ListEntry> out;
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(readCurrent(t, spec));
    t.clearFilter();
    return out;
}

int findListKey(Table& t, const ListSpec& spec, std::string_view key) {
    const std::string k = trim(key);
    if (k.empty()) return 0;
    const std::string& field = spec.fields[std::size_t(spec.key)].field;
    KeepTable keep(t);
    t.suspendFilter(true);
    t.setShowDeleted(false);
    if (!spec.keyTag.empty()) {
        t.setOrder(spec.keyTag);
        // Whole key: "서울역" never finds "서울역 광장".
        return t.seekExact(k) && !t.deleted() ? t.recNo() : 0;
    }
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip())
        if (trim(t.getTrimmed(field)) == k) return t.recNo();
    return 0;
}

ListEntry readListEntry(Table& t, const ListSpec& spec, int recNo) {
    ListEntry e;
    e.recNo = recNo;
    if (recNo <= 0 || recNo > t.recCount()) return e;
    KeepTable keep(t);
    t.setShowDeleted(true);
    t.go(recNo);
    if (t.deleted()) return e;
    return readCurrent(t, spec);
}

std::string listWriteText(const ListSpec& spec, const ListOutcome& o) {
    const auto title = [&] {
        if (o.field < 0 || o.field >= int(spec.fields.size())) return std::string();
        return replaceAll(trim(spec.fields[std::size_t(o.field)].title), " ", "");
    };
    switch (o.result) {
    case ListWrite::Done: return "";
    case ListWrite::BlankKey: return title() + "을(를) 입력하십시오.";
    case ListWrite::KeyTaken: return "같은 " + title() + "이(가) 이미 등록되어 있습니다.";
    case ListWrite::TooLong: return title() + "이(가) 너무 깁니다.";
    case ListWrite::BadText: return title() + "에 저장할 수 없는 글자가 들어 있습니다.";
    case ListWrite::BadNumber: return title() + "에는 숫자를 입력하십시오.";
    case ListWrite::Changed:
        return "다른 곳에서 이 자료를 수정하였습니다.\r목록을 다시 읽었으니 확인하고 다시 하십시오.";
    case ListWrite::Gone: return "다른 곳에서 삭제된 자료입니다.";
    }
    return "";
}

ListOutcome checkListEntry(const Table& t, const ListSpec& spec, const ListEntry& e) {
    return check(t, spec, e);
}

ListOutcome addListEntry(Table& t, Table* log, const ListSpec& spec, ListEntry& e) {
    ListOutcome c = check(t, spec, e);
    if (!c.done()) return c;
    const std::string key = normal(spec.fields[std::size_t(spec.key)], value(e, std::size_t(spec.key)));
    if (findListKey(t, spec, key) != 0) return {ListWrite::KeyTaken, spec.key};
    ListEntry w = e;
    w.values.resize(spec.fields.size());
    for (std::size_t i = 0; i < spec.fields.size(); ++i)
        if (spec.fields[i].kind == Kind::Seq && trim(w.values[i]).empty())
            w.values[i] = nextSeq(t, spec.fields[i]);
    // The append lock keeps two PCs from adding the same key at once: the
    // key is asked again while it is held.
    t.appendBlank();
    const int rec = t.recNo();
    try {
        const int other = findListKey(t, spec, key);
        t.go(rec);
        if (other != 0 && other != rec) {
            t.deleteRecord();
            unlockQuietly(t, rec);
            t.commit();
            return {ListWrite::KeyTaken, spec.key};
        }
        writeEntry(t, spec, w);
    } catch (...) {
        abandonLocked(t, rec);
        throw;
    }
    t.unlock(rec);
    t.commit();
    e = readListEntry(t, spec, rec);
    logChange(log, spec, kLogEntered, "", key);
    return {};
}

ListOutcome changeListEntry(Table& t, Table* log, const ListSpec& spec, const ListEntry& before,
                            const ListEntry& after) {
    ListOutcome c = check(t, spec, after);
    if (!c.done()) return c;
    const ListField& keyField = spec.fields[std::size_t(spec.key)];
    const std::string key = normal(keyField, value(after, std::size_t(spec.key)));
    ListEntry w = after;
    w.values.resize(spec.fields.size());
    for (std::size_t i = 0; i < spec.fields.size(); ++i)
        if (spec.fields[i].kind == Kind::Seq && trim(w.values[i]).empty())
            w.values[i] = value(before, i);
    KeepTable keep(t);
    // A new key is asked for under the table's lock, which no other PC's add
    // or rename gets past meanwhile: of two PCs renaming to one key, the
    // second is refused.
    HeldTable held(t, key != normal(keyField, value(before, std::size_t(spec.key))));
    const int other = findListKey(t, spec, key);
    if (other != 0 && other != before.recNo) return {ListWrite::KeyTaken, spec.key};
    if (ListOutcome l = lockAsRead(t, spec, before); !l.done()) return l;
    writeLocked(t, before.recNo, [&] { writeEntry(t, spec, w); });
    logChange(log, spec, kLogEdited, normal(keyField, value(before, std::size_t(spec.key))), key);
    return {};
}

ListOutcome deleteListEntry(Table& t, Table* log, const ListSpec& spec, const ListEntry& before) {
    KeepTable keep(t);
    if (ListOutcome l = lockAsRead(t, spec, before); !l.done()) return l;
    writeLocked(t, before.recNo, [&] { t.deleteRecord(); });
    logChange(log, spec, kLogDeleted,
              normal(spec.fields[std::size_t(spec.key)], value(before, std::size_t(spec.key))), "");
    return {};
}

}  // namespace qd
