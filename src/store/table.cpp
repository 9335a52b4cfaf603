#include "store/table.h"

#include "store/codec.h"
#include "store/engine_expr.h"
#include "store/engine_file.h"
#include "store/engine_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::store {

using engine::Expr;
using engine::FieldLayout;
using engine::File;
using engine::Index;

namespace {

std::atomic<int> gLockTimeoutMs{2000};

constexpr std::uint64_t kOpenByte = 1ULL << 40;
constexpr std::uint64_t kAppendByte = kOpenByte + 1;
constexpr std::uint64_t kRecBase = kOpenByte + 16;
constexpr std::uint64_t kMemoLock = 1ULL << 40;
constexpr std::uint8_t kLdidKorean = 0x79;  // language driver of code page 949
constexpr std::uint32_t kMemoBlock = 512;
// No memo file of ours grows past 8 GiB: a pointer at or beyond this block is
// damage (it never chooses where a memo file made anew starts), and a memo
// that would reach past it is refused rather than wrapped to the front.
constexpr std::uint32_t kMemoBlockCap = 1u << 24;
constexpr std::uint32_t kChunkRecords = 128;
// A memo file made anew after its predecessor was lost: header bytes 4-7 hold
// its first block, bytes 8-11 this mark (both unused in dBASE III).
constexpr char kMemoFirstMark[4] = {'Q', 'D', 'M', '1'};

using engine::get16;
using engine::get32;
using engine::put32;
std::uint32_t getBE32(const char* p) { return Index::recnoAt(p); }

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

std::string replaceExt(const std::string& path, const std::string& upperExt) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
    std::string extOld = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot + 1) : "";
    bool lower = !extOld.empty() && std::islower(static_cast<unsigned char>(extOld[0]));
    std::string ext = upperExt;
    if (lower)
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string candidate = base + "." + ext;
    if (!exists(candidate)) {
        std::string other = upperExt;
        if (!lower)
            for (char& c : other) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (exists(base + "." + other)) return base + "." + other;
    }
    return candidate;
}

int ldidToCodePage(std::uint8_t b) {
    switch (b) {
    case 0x79: return 949;
    case 0x7A: return 936;
    case 0x78: return 950;
    case 0x7B: return 932;
    case 0x57: case 0x03: return 1252;
    case 0x01: return 437;
    case 0x02: return 850;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    default: return 0;
    }
}

void checkFieldName(const std::string& n) {
    bool ok = !n.empty() && n.size() <= 10 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw EngineError("Invalid field name. Field names must begin with a letter");
}

std::string fieldNameUpper(std::string_view s) { return codec::upperAscii(s); }

// Field descriptors of a table file; returns the record length they add up to.
std::uint32_t readLayout(const File& dbf, std::uint8_t version, std::uint32_t headerLen, std::vector<Field>& fields,
                         std::vector<FieldLayout>& layout) {
    std::string desc(headerLen > 32 ? headerLen - 32 : 0, '\0');
    desc.resize(dbf.readAt(32, desc.data(), desc.size()));
    fields.clear();
    layout.clear();
    std::uint32_t off = 1;
    for (std::size_t i = 0; i + 32 <= desc.size() && desc[i] != '\x0D'; i += 32) {
        const char* f = desc.data() + i;
        Field fl;
        fl.name = fieldNameUpper(std::string(f, strnlen(f, 11)));
        fl.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f[11])));
        fl.width = static_cast<unsigned char>(f[16]);
        fl.decimals = static_cast<unsigned char>(f[17]);
        if (fl.type == 'C' && version != 0x30 && version != 0x31 && version != 0x32)
            fl.width += static_cast<unsigned char>(f[17]) * 256, fl.decimals = 0;  // long character fields
        fields.push_back(fl);
        layout.push_back(FieldLayout{fl.name, fl.type, fl.width, fl.decimals, static_cast<int>(off)});
        off += static_cast<std::uint32_t>(fl.width);
    }
    return off;
}

}  // namespace

enum class MemoKind { None, Dbt3, Dbt4, Fpt };

struct Pos {
    std::uint32_t recno = 0;
    std::string entry;  // index entry when in index order
};

struct Table::Impl {
    File dbf;
    File memo;
    Index index;
    std::string path, memoPath, nsxPath;
    Access access = Access::Shared;
    CommitLevel level = CommitLevel::Normal;
    bool readOnly = false;

    std::vector<Field> fields;
    std::vector<FieldLayout> layout;
    std::uint32_t headerLen = 0, recLen = 0;
    std::uint8_t version = 0;
    int codePage = 0;
    MemoKind memoKind = MemoKind::None;
    std::uint32_t memoBlock = kMemoBlock;
    std::uint32_t memoFirst = 0;  // blocks below this one are gone (a memo file made anew)
    bool memoUnsynced = false;

    // Position.
    Pos pos;
    bool atEof = true, atBof = true, wasFound = false;
    std::string rec, orig;
    int order = 0;

    // Filter.
    std::unique_ptr<Expr> filter;
    std::vector<std::uint32_t> matches;  // sorted
    std::uint32_t snapshot = 0;          // records the filter has looked at
    int queryCount = 0;
    int listOrder = -1;                  // order the entry list below was made for
    std::vector<std::string> listEntries;

    bool showDeleted = false;
    bool filterSuspended = false;

    // Scope, in stored key form.
    bool scoped = false;
    std::string scopeLo, scopeHi;

    // Writing.
    bool dirty = false;
    bool unsynced = false;  // written since the last sync
    bool appendPending = false;
    std::uint32_t appendAfter = 0;  // the header's count when the pending record was numbered
    std::map<int, std::string> memoPending;  // field -> CP949 text
    std::set<std::uint32_t> locks;
    bool tableLocked = false;
    bool bulk = false;  // beginBulk() .. endBulk()
    // A bulk loop holds the table lock: nobody else changes the header's
    // count and change counter or the file's length, so they are read once
    // per batch and kept here as this handle changes them.
    struct BulkHeader {
        bool known = false;
        std::uint32_t count = 0, stamp = 0;
        std::uint64_t size = 0;
    };
    mutable BulkHeader held;
    void loadHeld() const {
        char b[16];
        dbf.readExact(4, b, 16);
        held = {true, get32(b), get32(b + 12), dbf.size()};
    }
    bool useHeld() const {
        if (!bulk || !tableLocked) return false;
        if (!held.known) loadHeld();
        return true;
    }
    std::uint64_t fileSize() const { return useHeld() ? held.size : dbf.size(); }
    void grewTo(std::uint64_t end) {
        if (held.known) held.size = std::max(held.size, end);
    }

    // Records read ahead during one sequential sweep.
    std::string chunk;
    // The runs of sweepRecords(), kept between sweeps: a list that sweeps on
    // every tick reads into memory it already has instead of fresh pages.
    std::string sweepBuf;
    bool sweeping = false;
    std::uint32_t chunkFirst = 0, chunkCount = 0, chunkRun = 1;

    // ---- basics ----
    void requireOpen() const {
        if (!dbf.isOpen()) throw EngineError("Table is not open");
    }
    int tagIdx() const { return order - 1; }
    bool hasIndex() { return index.isOpen() && index.tagCount() > 0; }

    std::uint32_t readCount() {
        std::uint32_t n = 0;
        if (useHeld()) {
            n = held.count;
        } else {
            char b[4];
            dbf.readExact(4, b, 4);
            n = get32(b);
        }
        // A file cut short (another program, a crash) never makes us read past its end.
        std::uint64_t size = fileSize();
        std::uint64_t fit = size > headerLen ? (size - headerLen) / recLen : 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, fit));
    }

    std::uint64_t recOffset(std::uint32_t r) const { return headerLen + static_cast<std::uint64_t>(r - 1) * recLen; }

    void readRecord(std::uint32_t r, std::string& out, bool sequential = false) {
        out.resize(recLen);
        if (sequential) {
            if (!(r >= chunkFirst && r < chunkFirst + chunkCount)) {
                // Read-ahead grows with the sweep: a walk that stops at once reads little.
                chunkRun = std::min<std::uint32_t>(chunkRun * 2, kChunkRecords);
                chunk.resize(static_cast<std::size_t>(recLen) * chunkRun);
                std::size_t got = dbf.readAt(recOffset(r), chunk.data(), chunk.size());
                chunkFirst = r;
                chunkCount = static_cast<std::uint32_t>(got / recLen);
                if (chunkCount == 0) throw EngineError("Unexpected end of file in " + path);
            }
            std::memcpy(out.data(), chunk.data() + static_cast<std::size_t>(r - chunkFirst) * recLen, recLen);
            return;
        }
        dbf.readExact(recOffset(r), out.data(), recLen);
    }

    void beginOp() {
        chunkCount = 0;
        chunkRun = 1;
    }

    std::string blankRecord() const {
        std::string r(recLen, ' ');
        return r;
    }

    std::unordered_map<std::string, int> fieldByName;  // upper-case name -> index

    // Names come mostly from the same literals again and again: a small cache
    // by where the name lies, checked against the field's own name, spares
    // the hash of each one.
    struct NameSlot {
        const char* at = nullptr;
        std::size_t len = 0;
        int index = -1;
    };
    mutable std::array<NameSlot, 256> nameSlots{};
    static bool sameName(std::string_view name, const std::string& upper) {
        if (name.size() != upper.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = name[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != upper[i]) return false;
        }
        return true;
    }
    int field(std::string_view name) const {
        auto& slot = nameSlots[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % nameSlots.size()];
        if (slot.at == name.data() && slot.len == name.size() && slot.index >= 0 &&
            static_cast<std::size_t>(slot.index) < layout.size() &&
            sameName(name, layout[static_cast<std::size_t>(slot.index)].name))
            return slot.index;
        const int i = fieldSlow(name);
        slot = {name.data(), name.size(), i};
        return i;
    }
    int fieldSlow(std::string_view name) const {
        char buf[16];
        if (name.size() < sizeof buf) {
            for (std::size_t i = 0; i < name.size(); ++i)
                buf[i] = (name[i] >= 'a' && name[i] <= 'z') ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
            auto it = fieldByName.find(std::string(buf, name.size()));
            if (it != fieldByName.end()) return it->second;
        }
        throw EngineError("Field name not found: " + std::string(name));
    }

    // ---- visibility ----
    std::string entryFor(int tag, const std::string& record, std::uint32_t r) { return index.entryOf(tag, record.data(), r); }

    bool inScope(const std::string& entry) const {
        if (!scoped) return true;
        std::string_view k(entry.data(), entry.size() - 4);
        if (k.substr(0, scopeLo.size()) < std::string_view(scopeLo)) return false;
        if (k.substr(0, scopeHi.size()) > std::string_view(scopeHi)) return false;
        return true;
    }
    // Entry keys beyond the high end of the scope (stored order).
    bool pastScope(const std::string& entry) const {
        if (!scoped) return false;
        std::string_view k(entry.data(), entry.size() - 4);
        return k.substr(0, scopeHi.size()) > std::string_view(scopeHi);
    }
    bool beforeScope(const std::string& entry) const {
        if (!scoped) return false;
        std::string_view k(entry.data(), entry.size() - 4);
        return k.substr(0, scopeLo.size()) < std::string_view(scopeLo);
    }

    bool passesFilter(std::uint32_t r, const std::string& record) {
        if (!filterOn()) return true;
        if (r <= snapshot && !std::binary_search(matches.begin(), matches.end(), r)) return false;
        return filter->test(view(record));
    }

    bool visible(std::uint32_t r, const std::string& record) {
        if (record[0] == '*' && !showDeleted) return false;
        return passesFilter(r, record);
    }

    // Records appended since the filter looked are tested and taken in.
    void catchUpFilter() {
        if (!filterOn()) return;
        std::uint32_t n = readCount();
        if (n <= snapshot) return;
        std::string buf;
        for (std::uint32_t r = snapshot + 1; r <= n; ++r) {
            readRecord(r, buf, true);
            if ((buf[0] != '*' || showDeleted) && filter->test(view(buf))) {
                matches.push_back(r);
                if (listOrder == order && order > 0) {
                    std::string e = entryFor(tagIdx(), buf, r);
                    listEntries.insert(std::lower_bound(listEntries.begin(), listEntries.end(), e), e);
                }
            }
        }
        snapshot = n;
    }

    // In index order with a filter, the matching records' entries, sorted.
    void ensureList() {
        if (listOrder == order) return;
        listEntries.clear();
        std::string buf;
        for (std::uint32_t r : matches) {
            readRecord(r, buf);
            listEntries.push_back(entryFor(tagIdx(), buf, r));
        }
        std::sort(listEntries.begin(), listEntries.end());
        listOrder = order;
    }
    bool useList() const { return filterOn() && order > 0; }
    bool filterOn() const { return filter && !filterSuspended; }

    // ---- index stepping (raw entries, before visibility) ----
    bool idxLowerBound(const std::string& probe, std::string& out) {
        if (useList()) {
            auto it = std::lower_bound(listEntries.begin(), listEntries.end(), probe);
            if (it == listEntries.end()) return false;
            out = *it;
            return true;
        }
        return index.lowerBound(tagIdx(), probe, out);
    }
    bool idxNext(const std::string& e, std::string& out) {
        if (useList()) {
            auto it = std::upper_bound(listEntries.begin(), listEntries.end(), e);
            if (it == listEntries.end()) return false;
            out = *it;
            return true;
        }
        return index.next(tagIdx(), e, out);
    }
    bool idxPrev(const std::string& e, std::string& out) {
        if (useList()) {
            auto it = std::lower_bound(listEntries.begin(), listEntries.end(), e);
            if (it == listEntries.begin()) return false;
            out = *(it - 1);
            return true;
        }
        return index.prev(tagIdx(), e, out);
    }
    bool unique() const { return order > 0 && index.isOpen() && index.tags()[static_cast<std::size_t>(tagIdx())].spec.unique; }
    std::string keyOf(const std::string& e) const { return e.substr(0, e.size() - 4); }

    // The record an index entry names, read into buf, and whether it still
    // holds that entry's key. When it does not, another writer changed it
    // since the entry was read (the entry is passed over), or the index is
    // damaged: then it has been rebuilt, and the caller looks again.
    enum class EntryRead { Holds, Moved, Rebuilt };
    EntryRead readEntry(const std::string& e, std::string& buf) {
        std::uint32_t r = Index::recnoOf(e);
        if (useList()) {  // entries made from the records themselves
            readRecord(r, buf);
            return EntryRead::Holds;
        }
        buf.resize(recLen);
        if (r >= 1 && dbf.readAt(recOffset(r), buf.data(), recLen) == recLen && entryFor(tagIdx(), buf, r) == e)
            return EntryRead::Holds;
        return index.entryMismatch() ? EntryRead::Rebuilt : EntryRead::Moved;
    }

    // First visible entry at or after e whose key group is accepted (for unique
    // tags: the first visible member of each key group).
    bool forwardFrom(std::string e, bool haveE, Pos& p, std::string& buf) {
        for (int rebuilt = 0; haveE;) {
            if (pastScope(e)) return false;
            std::uint32_t r = Index::recnoOf(e);
            EntryRead got = readEntry(e, buf);
            if (got == EntryRead::Rebuilt && ++rebuilt < 3) {
                haveE = idxLowerBound(std::string(e), e);
                continue;
            }
            if (got == EntryRead::Holds && !beforeScope(e) && visible(r, buf)) {
                p.recno = r;
                p.entry = e;
                return true;
            }
            haveE = idxNext(e, e);
        }
        return false;
    }

    bool backwardFrom(std::string e, bool haveE, Pos& p, std::string& buf) {
        while (haveE) {
            if (beforeScope(e)) return false;
            std::uint32_t r = Index::recnoOf(e);
            if (readEntry(e, buf) == EntryRead::Holds && !pastScope(e) && visible(r, buf)) {
                if (unique()) {
                    // The group's representative is its first visible member.
                    std::string probe = keyOf(e) + std::string(4, '\0');
                    std::string f;
                    bool have = idxLowerBound(probe, f);
                    if (forwardFrom(f, have, p, buf)) return true;
                }
                p.recno = r;
                p.entry = e;
                return true;
            }
            haveE = idxPrev(e, e);
        }
        return false;
    }

    // ---- visible positions ----
    bool physFirstFrom(std::uint32_t r, Pos& p, std::string& buf) {
        std::uint32_t n = readCount();
        if (filterOn()) {
            auto it = std::lower_bound(matches.begin(), matches.end(), r);
            for (; it != matches.end(); ++it) {
                readRecord(*it, buf, true);
                if (visible(*it, buf)) {
                    p.recno = *it;
                    return true;
                }
            }
            return false;
        }
        for (; r <= n; ++r) {
            readRecord(r, buf, true);
            if (visible(r, buf)) {
                p.recno = r;
                return true;
            }
        }
        return false;
    }
    bool physLastFrom(std::uint32_t r, Pos& p, std::string& buf) {
        std::uint32_t n = readCount();
        if (r > n) r = n;
        if (filterOn()) {
            auto it = std::upper_bound(matches.begin(), matches.end(), r);
            while (it != matches.begin()) {
                --it;
                readRecord(*it, buf);
                if (visible(*it, buf)) {
                    p.recno = *it;
                    return true;
                }
            }
            return false;
        }
        for (; r >= 1; --r) {
            readRecord(r, buf);
            if (visible(r, buf)) {
                p.recno = r;
                return true;
            }
        }
        return false;
    }

    bool firstVisible(Pos& p, std::string& buf) {
        catchUpFilter();
        if (order == 0) return physFirstFrom(1, p, buf);
        if (useList()) ensureList();
        std::string e;
        bool have = scoped ? idxLowerBound(scopeLo + std::string(static_cast<std::size_t>(keyLen()) - scopeLo.size() + 4, '\0'), e)
                           : idxLowerBound(std::string(static_cast<std::size_t>(keyLen()) + 4, '\0'), e);
        return forwardFrom(e, have, p, buf);
    }
    bool lastVisible(Pos& p, std::string& buf) {
        catchUpFilter();
        if (order == 0) return physLastFrom(0xFFFFFFFFu, p, buf);
        if (useList()) ensureList();
        std::string probe = scoped ? scopeHi + std::string(static_cast<std::size_t>(keyLen()) - scopeHi.size() + 4, '\xFF')
                                   : std::string(static_cast<std::size_t>(keyLen()) + 4, '\xFF');
        std::string e;
        bool have = idxPrev(probe, e);
        return backwardFrom(e, have, p, buf);
    }
    bool nextVisible(const Pos& from, Pos& p, std::string& buf) {
        catchUpFilter();
        if (order == 0) return physFirstFrom(from.recno + 1, p, buf);
        if (useList()) ensureList();
        std::string e;
        bool have;
        if (unique()) have = idxLowerBound(keyOf(from.entry) + std::string(4, '\xFF'), e);
        else have = idxNext(from.entry, e);
        return forwardFrom(e, have, p, buf);
    }
    bool prevVisible(const Pos& from, Pos& p, std::string& buf) {
        catchUpFilter();
        if (order == 0) return from.recno > 1 && physLastFrom(from.recno - 1, p, buf);
        if (useList()) ensureList();
        std::string e;
        bool have;
        if (unique()) have = idxPrev(keyOf(from.entry) + std::string(4, '\0'), e);
        else have = idxPrev(from.entry, e);
        return backwardFrom(e, have, p, buf);
    }

    int keyLen() { return index.tags()[static_cast<std::size_t>(tagIdx())].key.length; }

    void setCurrent(const Pos& p, const std::string& buf) {
        pos = p;
        rec = buf;
        orig = buf;
        atEof = false;
        atBof = false;
    }

    void toEof() {
        std::uint32_t n = readCount();
        pos.recno = n + 1;
        pos.entry.clear();
        rec = blankRecord();
        orig = rec;
        atEof = true;
    }

    // ---- writing ----
    bool mayWrite(std::uint32_t r) const {
        if (access == Access::Exclusive || tableLocked) return true;
        if (appendPending && r == pos.recno) return true;
        return locks.count(r) > 0;
    }
    void checkWrite() {
        requireOpen();
        if (readOnly) throw EngineError("Table is read-only: " + path);
        if (atEof && !appendPending) throw EngineError("No current record to change (end of table)");
        if (!mayWrite(pos.recno))
            throw EngineError("Record " + std::to_string(pos.recno) + " is not locked; lock it before changing it.");
    }

    std::string readMemo(const std::string& fieldBytes) const;
    // What a filter reads of a record: its bytes, and memo fields' texts.
    engine::MemoReader memoText = [this](std::string_view p) { return readMemo(std::string(p)); };
    engine::RecordView view(const std::string& record) const { return {record.data(), &memoText}; }
    std::uint32_t writeMemo(const std::string& text);
    std::uint32_t memoPointer(const char* record, const FieldLayout& f) const;
    std::uint32_t highestMemoBlock();
    std::uint32_t readMemoFirst() const;

    void flush();
    // A write that failed: what was written of it is taken back, or the
    // failure says truthfully that the record is in the file.
    [[noreturn]] void failedWrite(bool recordWritten, bool inIndexTx, const std::string& why);
    // Drops the pending change (a pending new record gives its number back).
    void discardPending();
    // Full commit: the table and memo files this handle wrote reach the disk
    // before commit() returns. Its index pages are covered by the pending
    // mark on disk, which this handle keeps (and holds the lock of) from its
    // first index write until it is closed: then the pages are synced and
    // the mark taken off. A power cut
    // in between rebuilds the index at the next open, so no committed record
    // is ever missing from a tag (see the durability notes of the engine).
    void syncAll(bool letGo) {
        dbf.sync();
        if (memo.isOpen() && memoUnsynced) memo.sync();
        memoUnsynced = false;
        if (index.isOpen()) index.sync(letGo);
        unsynced = false;
    }
    bool appendLocked = false;  // this handle holds the append byte for one append
    bool bulkAppends = false;   // a bulk loop holds it from beginBulk() to endBulk()
    void releaseAppend() {
        if (!appendLocked) return;
        appendLocked = false;
        dbf.unlock(kAppendByte, 1);
    }
    void releaseBulkAppends() {
        if (!bulkAppends) return;
        bulkAppends = false;
        dbf.unlock(kAppendByte, 1);
    }

    // The date of the last write in the header, worked out once a second.
    std::time_t headerDateOf = -1;
    std::tm headerDate{};
    void writeHeaderCount(std::uint32_t n) {
        char h[8];
        const std::time_t t = std::time(nullptr);
        if (t != headerDateOf) {
            localtime_r(&t, &headerDate);
            headerDateOf = t;
        }
        const std::tm& tm = headerDate;
        h[0] = static_cast<char>(version);
        h[1] = static_cast<char>(tm.tm_year % 100);
        h[2] = static_cast<char>(tm.tm_mon + 1);
        h[3] = static_cast<char>(tm.tm_mday);
        put32(h + 4, n);
        dbf.writeAt(0, h, 8);
        if (held.known) held.count = n;
    }

    // The change counter (header bytes 16-19, reserved in dBASE) and the
    // header's record count, as the index header records what it covers.
    engine::TableState tableState() const {
        if (useHeld()) return {held.stamp, held.count};
        char b[16];
        dbf.readExact(4, b, 16);
        return {get32(b + 12), get32(b)};
    }
    engine::StateSource stateSource() {
        return [this] { return tableState(); };
    }
    // Full records the file holds, whatever the header says.
    std::uint32_t recordsInFile() const {
        std::uint64_t size = fileSize();
        return static_cast<std::uint32_t>(size > headerLen ? (size - headerLen) / recLen : 0);
    }

    // A new index file with these tags replaces the old one; when that fails
    // the old file, left whole, is opened again.
    void rewriteIndex(const std::vector<TagSpec>& all) {
        try {
            index.create(nsxPath, layout, all, source(), stateSource());
        } catch (...) {
            try {
                index.open(nsxPath, layout, source(), stateSource());
            } catch (...) {
            }
            throw;
        }
        index.close();
        index.open(nsxPath, layout, source(), stateSource());
    }

    void forEachRecord(const std::function<void(std::uint32_t, const char*)>& fn) {
        std::uint32_t n = readCount();
        std::string buf;
        beginOp();
        for (std::uint32_t r = 1; r <= n; ++r) {
            readRecord(r, buf, true);
            fn(r, buf.data());
        }
        beginOp();
    }
    engine::RecordSource source() {
        return [this](const std::function<void(std::uint32_t, const char*)>& fn) { forEachRecord(fn); };
    }

    void reset() {
        pos = {};
        atEof = atBof = true;
        wasFound = false;
        order = 0;
        filter.reset();
        matches.clear();
        listEntries.clear();
        listOrder = -1;
        scoped = false;
        dirty = appendPending = false;
        memoPending.clear();
        locks.clear();
        tableLocked = false;
        bulk = false;
        appendLocked = bulkAppends = false;
        showDeleted = false;
        filterSuspended = false;
        unsynced = false;
        chunkCount = 0;
        sweepBuf = std::string();
    }
};

// ---------------------------------------------------------------- memo

std::string Table::Impl::readMemo(const std::string& fieldBytes) const {
    if (memoKind == MemoKind::None || !memo.isOpen()) return {};
    std::uint32_t block;
    if (fieldBytes.size() == 4) {
        block = get32(fieldBytes.data());
    } else {
        std::string t = rtrim(fieldBytes);
        t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
        if (t.empty()) return {};
        block = static_cast<std::uint32_t>(std::strtoul(t.c_str(), nullptr, 10));
    }
    if (block == 0 || block < memoFirst) return {};  // below memoFirst: lost with an old memo file
    std::uint64_t off = static_cast<std::uint64_t>(block) * memoBlock;
    constexpr std::size_t kMax = 16u << 20;
    if (memoKind == MemoKind::Fpt) {
        char h[8];
        if (memo.readAt(off, h, 8) != 8) return {};
        std::uint32_t len = getBE32(h + 4);
        if (len > kMax) return {};
        std::string s(len, '\0');
        s.resize(memo.readAt(off + 8, s.data(), len));
        return s;
    }
    if (memoKind == MemoKind::Dbt4) {
        char h[8];
        if (memo.readAt(off, h, 8) != 8) return {};
        if (static_cast<unsigned char>(h[0]) == 0xFF && static_cast<unsigned char>(h[1]) == 0xFF) {
            std::uint32_t len = get32(h + 4);
            if (len < 8 || len > kMax) return {};
            std::string s(len - 8, '\0');
            s.resize(memo.readAt(off + 8, s.data(), len - 8));
            return s;
        }
    }
    // dBASE III: text up to the first 0x1A.
    std::string s;
    char buf[kMemoBlock];
    while (s.size() < kMax) {
        std::size_t got = memo.readAt(off + s.size(), buf, sizeof buf);
        if (got == 0) break;
        const void* end = std::memchr(buf, 0x1A, got);
        if (end) {
            s.append(buf, static_cast<std::size_t>(static_cast<const char*>(end) - buf));
            break;
        }
        s.append(buf, got);
    }
    return s;
}

std::uint32_t Table::Impl::writeMemo(const std::string& text) {
    if (text.empty()) return 0;
    if (!memo.isOpen()) {
        if (memoKind != MemoKind::None && memoKind != MemoKind::Dbt3)
            throw EngineError("Cannot write this kind of memo file: " + memoPath);
        // The memo file is gone. A new one starts after the highest block any
        // record points to, so an old record finds no text rather than
        // another record's; the blocks below are marked as gone.
        std::uint32_t highest = highestMemoBlock();
        std::string head(kMemoBlock, '\0');
        put32(head.data(), highest + 1);
        put32(head.data() + 4, highest + 1);
        std::memcpy(head.data() + 8, kMemoFirstMark, 4);
        if (engine::createExclusive(memoPath, head))
            engine::notice("메모 파일이 없어 새로 만들었습니다. 전에 써 둔 메모 내용은 찾을 수 없습니다: " + memoPath);
        if (!memo.open(memoPath)) throw EngineError("Unable to open the memo file " + memoPath);
        memoKind = MemoKind::Dbt3;
        memoFirst = readMemoFirst();
    }
    if (memoKind != MemoKind::Dbt3) throw EngineError("Cannot write this kind of memo file: " + memoPath);
    if (!memo.lock(kMemoLock, 1, File::LockKind::Write, gLockTimeoutMs))
        throw EngineError("The memo file " + memoPath + " is locked by another user; please try again.");
    std::uint32_t block = 0;
    try {
        char h[4];
        memo.readExact(0, h, 4);
        block = get32(h);
        std::uint64_t sizeBlocks = (memo.size() + kMemoBlock - 1) / kMemoBlock;
        if (block == 0 || block < sizeBlocks) block = static_cast<std::uint32_t>(std::max<std::uint64_t>(sizeBlocks, 1));
        std::string data = text + "\x1A\x1A";
        data.resize((data.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, '\0');
        if (static_cast<std::uint64_t>(block) + data.size() / kMemoBlock > kMemoBlockCap)
            throw EngineError("The memo file " + memoPath + " is full or its header is damaged (next block " +
                              std::to_string(block) + "); the memo was not written.");
        memo.writeAt(static_cast<std::uint64_t>(block) * kMemoBlock, data.data(), data.size());
        put32(h, block + static_cast<std::uint32_t>(data.size() / kMemoBlock));
        memo.writeAt(0, h, 4);
    } catch (...) {
        memo.unlock(kMemoLock, 1);
        throw;
    }
    memo.unlock(kMemoLock, 1);
    memoUnsynced = true;
    return block;
}

std::uint32_t Table::Impl::memoPointer(const char* record, const FieldLayout& f) const {
    if (f.width == 4) return get32(record + f.offset);
    std::string t(record + f.offset, static_cast<std::size_t>(f.width));
    std::size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    unsigned long v = std::strtoul(t.c_str() + b, nullptr, 10);
    return v > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

std::uint32_t Table::Impl::highestMemoBlock() {
    std::uint32_t highest = 0;
    forEachRecord([&](std::uint32_t, const char* record) {
        for (const auto& f : layout)
            if (f.type == 'M') {
                std::uint32_t b = memoPointer(record, f);
                if (b < kMemoBlockCap) highest = std::max(highest, b);  // beyond: damaged, points nowhere
            }
    });
    return highest;
}

std::uint32_t Table::Impl::readMemoFirst() const {
    char h[12];
    if (memoKind != MemoKind::Dbt3 || memo.readAt(0, h, 12) != 12 || std::memcmp(h + 8, kMemoFirstMark, 4) != 0) return 0;
    return get32(h + 4);
}

// ---------------------------------------------------------------- flush

void Table::Impl::flush() {
    if (!dirty) return;
    bool indexed = hasIndex();
    bool inIndexTx = false;
    bool recordWritten = false;
    std::uint32_t recno = pos.recno;
    try {
        // Memo texts first: a crash leaves unused blocks, never a record pointing nowhere.
        for (auto& [f, text] : memoPending) {
            std::uint32_t block = writeMemo(text);
            const auto& fl = layout[static_cast<std::size_t>(f)];
            std::string v = block ? std::to_string(block) : std::string();
            if (fl.width == 4) {
                char b[4];
                put32(b, block);
                std::memcpy(rec.data() + fl.offset, b, 4);
            } else {
                v = std::string(static_cast<std::size_t>(fl.width) - std::min<std::size_t>(v.size(), static_cast<std::size_t>(fl.width)), ' ') + v;
                std::memcpy(rec.data() + fl.offset, v.data(), static_cast<std::size_t>(fl.width));
            }
        }
        memoPending.clear();
        if (indexed) {
            index.begin(gLockTimeoutMs);
            if (bulk) index.hold();  // written out by bulkCommit()
            inIndexTx = true;
        }
        // Records another writer left beyond the header's count are kept: the
        // new record goes after them, and they are counted as deleted ones.
        std::vector<std::uint32_t> beyond;
        if (appendPending)
            for (std::uint32_t r = appendAfter + 1; r < recno; ++r) beyond.push_back(r);
        recordWritten = true;
        dbf.writeAt(recOffset(recno), rec.data(), recLen);
        grewTo(recOffset(recno) + recLen);
        if (appendPending) {
            for (std::uint32_t r : beyond) dbf.writeAt(recOffset(r), "*", 1);
            char eofMark = 0x1A;
            dbf.writeAt(recOffset(recno + 1), &eofMark, 1);
            grewTo(recOffset(recno + 1) + 1);
            writeHeaderCount(recno);
        }
        if (indexed) {
            // The change counter moves under the index lock; the index says it
            // covers the new state once its pages are written.
            engine::TableState state = tableState();
            state.stamp += 1;
            char b[4];
            put32(b, state.stamp);
            dbf.writeAt(16, b, 4);
            if (held.known) held.stamp = state.stamp;
            int n = index.tagCount();
            std::string old;
            for (std::uint32_t r : beyond) {
                readRecord(r, old);
                for (int t = 0; t < n; ++t)
                    for (const auto& e : index.entriesOf(t, old.data(), r)) index.insert(t, e);
            }
            for (int t = 0; t < n; ++t) {
                if (index.tags()[static_cast<std::size_t>(t)].spec.digits) {
                    // Only the entries that differ move.
                    auto now = index.entriesOf(t, rec.data(), recno);
                    std::vector<std::string> before, gone, added;
                    if (!appendPending) before = index.entriesOf(t, orig.data(), recno);
                    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
                    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
                    for (const auto& e : gone) index.erase(t, e);
                    for (const auto& e : added) index.insert(t, e);
                    continue;
                }
                std::string ne = index.entryOf(t, rec.data(), recno);
                if (!appendPending) {
                    std::string oe = index.entryOf(t, orig.data(), recno);
                    if (oe == ne) continue;
                    index.erase(t, oe);
                }
                index.insert(t, ne);
                if (t == tagIdx()) pos.entry = ne;
            }
            index.cover(state);
            index.end();
            inIndexTx = false;
        }
    } catch (const std::exception& e) {
        failedWrite(recordWritten, inIndexTx, e.what());
    } catch (...) {
        failedWrite(recordWritten, inIndexTx, "unknown failure");
    }
    if (appendPending) {
        appendPending = false;
        releaseAppend();
    }
    orig = rec;
    dirty = false;
    unsynced = true;
}

void Table::Impl::failedWrite(bool recordWritten, bool inIndexTx, const std::string& why) {
    held.known = false;  // read again from the file
    const std::uint32_t recno = pos.recno;
    const bool added = appendPending;
    if (!recordWritten) {
        // Nothing reached the table: the index is left as it was.
        if (inIndexTx) {
            try {
                index.end();
            } catch (...) {
                index.abort();
            }
        }
        discardPending();
        throw EngineError(why);
    }
    // The record is in the file but its index entries are not. The record
    // is taken back, so that "not written" stays true and a retry adds no
    // second record; the index, left odd, is rebuilt by its next user.
    index.abort();
    bool undone = false;
    try {
        if (added) {
            writeHeaderCount(appendAfter);
            dbf.truncate(recOffset(recno));
            char eofMark = 0x1A;
            dbf.writeAt(recOffset(recno), &eofMark, 1);
        } else {
            dbf.writeAt(recOffset(recno), orig.data(), recLen);
        }
        undone = true;
    } catch (...) {
    }
    if (undone) {
        discardPending();
        throw EngineError(why);
    }
    // Neither could be done: say truthfully what the file holds.
    if (added) {
        appendPending = false;
        releaseAppend();
    }
    orig = rec;
    dirty = false;
    unsynced = true;
    throw EngineError((added ? "Record " + std::to_string(recno) + " was added to " + path
                             : "The change of record " + std::to_string(recno) + " of " + path + " was written") +
                      ", but its index could not be updated (" + why +
                      "); the index is rebuilt when the table is next used.");
}

void Table::Impl::discardPending() {
    held.known = false;
    memoPending.clear();
    if (appendPending) {
        appendPending = false;
        dirty = false;
        releaseAppend();
        if (locks.erase(pos.recno) && access == Access::Shared && !tableLocked) dbf.unlock(kRecBase + pos.recno, 1);
        toEof();
        return;
    }
    rec = orig;
    dirty = false;
}

// ---------------------------------------------------------------- Table

Table::Table() : d(std::make_unique<Impl>()) {}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::setLockTimeoutMs(int ms) { gLockTimeoutMs = ms; }
int Table::lockTimeoutMs() { return gLockTimeoutMs; }

IndexState Table::indexState(const std::string& dbfPath) {
    std::string nsx = replaceExt(dbfPath, "NSX");
    IndexState st = Index::probe(nsx);
    if (st != IndexState::Valid) return st;
    // Intact, but does it still fit its table (fields changed by another program)?
    File dbf;
    if (!dbf.open(dbfPath)) return st;
    char h[32];
    if (dbf.readAt(0, h, 32) != 32) return st;
    std::vector<Field> fields;
    std::vector<FieldLayout> layout;
    readLayout(dbf, static_cast<std::uint8_t>(h[0]), get16(h + 8), fields, layout);
    return Index::fitsLayout(nsx, layout) ? IndexState::Valid : IndexState::Foreign;
}

bool Table::createIfMissing(const std::string& path, const std::vector<Field>& fieldsIn) {
    if (fieldsIn.empty()) throw EngineError("Invalid field length.");
    std::string desc;
    std::uint32_t recLen = 1;
    bool hasMemo = false;
    std::set<std::string> names;
    for (const auto& f : fieldsIn) {
        std::string name = fieldNameUpper(f.name);
        checkFieldName(name);
        if (!names.insert(name).second) throw EngineError("Duplicate field name: " + name);
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        int width = f.width, dec = f.decimals;
        if (type == 'M') {
            width = 10;
            dec = 0;
            hasMemo = true;
        } else if (type == 'C') {
            if (width < 1 || width > 254 || dec != 0) throw EngineError("Invalid field length.");
        } else if (type == 'N') {
            if (width < 1 || width > 20 || dec < 0 || (dec > 0 && dec > width - 2)) throw EngineError("Invalid field length.");
        } else {
            throw EngineError("Invalid field type [" + std::string(1, f.type) + "] for field " + name);
        }
        char d[32] = {};
        std::memcpy(d, name.data(), name.size());
        d[11] = type;
        put32(d + 12, recLen);
        d[16] = static_cast<char>(width);
        d[17] = static_cast<char>(dec);
        desc.append(d, 32);
        recLen += static_cast<std::uint32_t>(width);
    }
    if (recLen > 65535) throw EngineError("Invalid field length.");
    std::string bytes(32, '\0');
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    bytes[0] = static_cast<char>(hasMemo ? 0x83 : 0x03);
    bytes[1] = static_cast<char>(tm.tm_year % 100);
    bytes[2] = static_cast<char>(tm.tm_mon + 1);
    bytes[3] = static_cast<char>(tm.tm_mday);
    std::uint16_t headerLen = static_cast<std::uint16_t>(32 + desc.size() + 1);
    std::uint16_t rl = static_cast<std::uint16_t>(recLen);
    std::memcpy(bytes.data() + 8, &headerLen, 2);
    std::memcpy(bytes.data() + 10, &rl, 2);
    bytes[29] = static_cast<char>(kLdidKorean);
    bytes += desc;
    bytes += '\x0D';
    bytes += '\x1A';
    if (exists(path)) return false;
    if (hasMemo) {
        std::string memoPath = replaceExt(path, "DBT");
        std::string head(kMemoBlock, '\0');
        put32(head.data(), 1);
        if (!engine::createExclusive(memoPath, head)) {
            if (exists(path)) return false;
            // A memo file left without its table: replace it.
            ::unlink(memoPath.c_str());
            if (!engine::createExclusive(memoPath, head)) return false;
        }
    }
    return engine::createExclusive(path, bytes);
}

void Table::create(const std::string& path, const std::vector<Field>& fields) {
    if (!createIfMissing(path, fields)) throw EngineError("Unable to create table: " + path + " already exists");
}

void Table::open(const std::string& folder, const std::string& file, Access access, CommitLevel level) {
    std::string p = folder;
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
    open(p + file, access, level);
}

void Table::open(const std::string& pathIn, Access access, CommitLevel level) {
    close();
    auto& x = *d;
    std::string path = pathIn;
    // Doubled separators are accepted.
    for (std::size_t i; (i = path.find("//")) != std::string::npos;) path.erase(i, 1);
    if (!x.dbf.open(path)) throw EngineError("Table, file or directory does not exist.\rFile: " + path);
    x.path = path;
    x.access = access;
    x.level = level;
    x.index.setDurable(level == CommitLevel::Full);
    auto fail = [&](const std::string& why) {
        x.dbf.close();
        return EngineError("Unable to open table: " + path + (why.empty() ? "" : " (" + why + ")"));
    };
    bool lockOk = access == Access::Shared
                      ? x.dbf.lock(kOpenByte, 1, File::LockKind::Read, gLockTimeoutMs)
                      : x.dbf.lock(kOpenByte, 1, File::LockKind::Write, gLockTimeoutMs);
    if (!lockOk) throw fail(access == Access::Shared ? "opened exclusively by another user" : "in use by another user");
    x.readOnly = ::access(path.c_str(), W_OK) != 0;

    char h[32];
    if (x.dbf.readAt(0, h, 32) != 32) throw fail("not a table");
    x.version = static_cast<std::uint8_t>(h[0]);
    x.headerLen = get16(h + 8);
    x.recLen = get16(h + 10);
    x.codePage = ldidToCodePage(static_cast<std::uint8_t>(h[29]));
    const std::uint8_t known[] = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
    if (std::find(std::begin(known), std::end(known), x.version) == std::end(known)) throw fail("not a dBASE table");
    if (x.headerLen < 33 || x.recLen < 1) throw fail("damaged header");
    std::uint32_t off = readLayout(x.dbf, x.version, x.headerLen, x.fields, x.layout);
    bool hasMemoField = std::any_of(x.fields.begin(), x.fields.end(), [](const Field& f) { return f.type == 'M'; });
    x.fieldByName.clear();
    x.nameSlots = {};
    for (std::size_t i = 0; i < x.layout.size(); ++i) x.fieldByName.emplace(x.layout[i].name, static_cast<int>(i));
    if (x.fields.empty() || off > x.recLen) throw fail("damaged header");

    // Memo file.
    x.memoKind = MemoKind::None;
    x.memoBlock = kMemoBlock;
    x.memoFirst = 0;
    x.memoPath.clear();
    if (hasMemoField) {
        std::string fpt = replaceExt(path, "FPT");
        std::string dbt = replaceExt(path, "DBT");
        if (x.version == 0xF5 || x.version == 0x30 || x.version == 0x31 || x.version == 0x32 || x.version == 0xFB ||
            (exists(fpt) && !exists(dbt))) {
            x.memoPath = fpt;
            x.memoKind = MemoKind::Fpt;
            if (x.memo.open(fpt)) {
                char mh[8];
                if (x.memo.readAt(0, mh, 8) == 8) {
                    std::uint32_t bs = (static_cast<unsigned char>(mh[6]) << 8) | static_cast<unsigned char>(mh[7]);
                    x.memoBlock = bs ? bs : 64;
                }
            }
        } else {
            x.memoPath = dbt;
            x.memoKind = x.version == 0x8B || x.version == 0xCB ? MemoKind::Dbt4 : MemoKind::Dbt3;
            if (x.memo.open(dbt)) x.memoFirst = x.readMemoFirst();
            if (x.memo.isOpen() && x.memoKind == MemoKind::Dbt4) {
                char mh[22];
                if (x.memo.readAt(0, mh, 22) == 22) {
                    std::uint16_t bs = get16(mh + 20);
                    if (bs) x.memoBlock = bs;
                }
            }
        }
    }

    // Index.
    x.nsxPath = replaceExt(path, "NSX");
    try {
        if (access == Access::Exclusive &&
            (Index::probe(x.nsxPath) == IndexState::Foreign || !Index::fitsLayout(x.nsxPath, x.layout))) {
            // Not ours, beyond reading, or made for other fields: the caller builds the tags anew.
            ::unlink(x.nsxPath.c_str());
        }
        x.index.open(x.nsxPath, x.layout, x.source(), x.stateSource());
    } catch (...) {
        x.memo.close();
        x.dbf.close();
        throw;
    }
    x.reset();
    x.rec = x.blankRecord();
    x.orig = x.rec;
    goTop();
}

void Table::close() {
    auto& x = *d;
    if (!x.dbf.isOpen()) return;
    std::exception_ptr err;
    try {
        x.flush();
        if (x.index.held()) x.index.release();
        if (x.level == CommitLevel::Full && (x.unsynced || x.index.keepsMark()))
            x.syncAll(true);
    } catch (...) {
        err = std::current_exception();
    }
    if (x.appendPending) x.releaseAppend();
    x.index.close();
    x.memo.close();
    x.dbf.close();  // releases every lock this handle holds
    x.reset();
    if (err) std::rethrow_exception(err);
}

bool Table::isOpen() const { return d->dbf.isOpen(); }
const std::string& Table::path() const { return d->path; }
Access Table::access() const { return d->access; }
const std::vector<Field>& Table::fields() const { return d->fields; }

int Table::fieldIndex(std::string_view name) const {
    auto it = d->fieldByName.find(fieldNameUpper(name));
    return it == d->fieldByName.end() ? -1 : it->second;
}
char Table::fieldType(std::string_view name) const { return d->layout[static_cast<std::size_t>(d->field(name))].type; }
int Table::fieldWidth(std::string_view name) const { return d->layout[static_cast<std::size_t>(d->field(name))].width; }
int Table::codePage() const { return d->codePage; }

// ---------------------------------------------------------------- tags

void Table::createTag(const TagSpec& tag) { createTags({tag}); }

void Table::createTags(const std::vector<TagSpec>& newTags) {
    auto& x = *d;
    x.requireOpen();
    if (x.access != Access::Exclusive) throw EngineError("Table must be opened in Exclusive mode to perform this operation");
    x.flush();
    std::vector<TagSpec> all;
    if (x.index.isOpen())
        for (const auto& t : x.index.tags()) all.push_back(t.spec);
    for (const auto& t : newTags) {
        // A bad key fails before anything is written.
        engine::KeyExpr::compile(t.key, x.layout);
        TagSpec s = t;
        s.name = codec::upperAscii(t.name);
        auto same = std::find_if(all.begin(), all.end(), [&](const TagSpec& o) { return o.name == s.name; });
        if (same != all.end()) *same = s;
        else all.push_back(s);
    }
    x.rewriteIndex(all);
}

void Table::reindex() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (!x.index.isOpen()) return;
    if (x.access == Access::Exclusive) {
        std::vector<TagSpec> all;
        for (const auto& t : x.index.tags()) all.push_back(t.spec);
        x.rewriteIndex(all);
    } else {
        x.index.rebuild();
    }
    x.listOrder = -1;
}

std::vector<TagSpec> Table::tags() const {
    std::vector<TagSpec> out;
    if (d->index.isOpen())
        for (const auto& t : d->index.tags()) out.push_back(t.spec);
    return out;
}

int Table::tagArea(std::string_view name) const {
    if (!d->index.isOpen()) return 0;
    std::string n = codec::upperAscii(name);
    const auto& t = d->index.tags();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].spec.name == n) return static_cast<int>(i) + 1;
    return 0;
}

void Table::setOrder(int order) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    int n = x.index.isOpen() ? x.index.tagCount() : 0;
    if (order < 0 || order > n) throw EngineError("Invalid index order " + std::to_string(order) + " for " + x.path);
    if (order > 0 && x.index.tags()[static_cast<std::size_t>(order - 1)].spec.digits)
        throw EngineError("The tag " + x.index.tags()[static_cast<std::size_t>(order - 1)].spec.name +
                          " finds digits and cannot order the table");
    if (order == x.order) return;
    x.order = order;
    x.scoped = false;
    x.listOrder = -1;
    if (!x.atEof && order > 0) x.pos.entry = x.entryFor(x.tagIdx(), x.rec, x.pos.recno);
}

void Table::setOrder(std::string_view tagName) {
    int a = tagArea(tagName);
    if (a == 0) throw EngineError("Index tag not found: " + std::string(tagName));
    setOrder(a);
}

int Table::order() const { return d->order; }

// ---------------------------------------------------------------- seek

namespace {
bool seekImpl(Table::Impl& x, std::string_view keyUtf8, bool exact) {
    x.requireOpen();
    x.flush();
    x.beginOp();
    if (x.order == 0) throw EngineError("No index order is set for a seek on " + x.path);
    const auto& tag = x.index.tags()[static_cast<std::size_t>(x.tagIdx())];
    std::string prefix;
    if (tag.key.numeric) {
        prefix = engine::numericKey(engine::parseNumber(keyUtf8));
    } else {
        try {
            prefix = codec::toCp949(keyUtf8);
        } catch (const codec::CodecError& e) {
            throw EngineError(e.what());
        }
        auto kl = static_cast<std::size_t>(tag.key.length);
        if (prefix.size() > kl) {
            if (prefix.find_first_not_of(' ', kl) != std::string::npos) {
                x.wasFound = false;
                x.toEof();
                return false;
            }
            prefix.resize(kl);
        }
        if (exact) prefix.resize(kl, ' ');
    }
    prefix = x.index.storedKey(x.tagIdx(), prefix);
    std::string probe = prefix + std::string(static_cast<std::size_t>(tag.key.length) - prefix.size() + 4, '\0');
    if (x.useList()) {
        x.catchUpFilter();
        x.ensureList();
    }
    std::string e, buf;
    bool have = x.idxLowerBound(probe, e);
    for (int rebuilt = 0; have && e.compare(0, prefix.size(), prefix) == 0;) {
        if (x.pastScope(e)) break;
        std::uint32_t r = Index::recnoOf(e);
        auto got = x.readEntry(e, buf);
        if (got == Table::Impl::EntryRead::Rebuilt && ++rebuilt < 3) {
            have = x.idxLowerBound(probe, e);  // the whole seek again on the rebuilt index
            continue;
        }
        if (got == Table::Impl::EntryRead::Holds && !x.beforeScope(e) && x.visible(r, buf)) {
            x.setCurrent(Pos{r, e}, buf);
            x.wasFound = true;
            return true;
        }
        have = x.idxNext(e, e);
    }
    x.wasFound = false;
    x.toEof();
    return false;
}
}  // namespace

bool Table::seek(std::string_view key) { return seekImpl(*d, key, false); }
bool Table::seekExact(std::string_view key) { return seekImpl(*d, key, true); }
bool Table::found() const { return d->wasFound; }

// ---------------------------------------------------------------- filter, scope

int Table::setFilter(std::string_view expr, const std::vector<std::string>& params) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    auto compiled = Expr::compile(expr, x.layout, params);
    std::vector<int> used = compiled->fieldsUsed();
    std::vector<std::uint32_t> matches;
    std::uint32_t n = x.readCount();

    // A filter that reads only fields some tag holds whole is answered from
    // that tag's keys, without reading the records.
    int bestTag = -1;
    int bestLen = 0;
    // deleted() reads as false there, which holds for every record that stays
    // once deleted ones are left out; when they are shown, and for a filter
    // that reads no field at all, the records are read.
    if (x.index.isOpen() && !used.empty() && !(x.showDeleted && compiled->readsDeleted())) {
        const auto& tags = x.index.tags();
        for (std::size_t t = 0; t < tags.size(); ++t) {
            const auto& k = tags[t].key;
            if (tags[t].spec.digits || !k.coversWholeFields(x.layout)) continue;
            bool covers = std::all_of(used.begin(), used.end(), [&](int f) {
                return std::any_of(k.parts.begin(), k.parts.end(), [&](const auto& p) { return p.field == f; });
            });
            if (covers && (bestTag < 0 || k.length < bestLen)) {
                bestTag = static_cast<int>(t);
                bestLen = k.length;
            }
        }
    }
    if (bestTag >= 0) {
        const auto& t = x.index.tags()[static_cast<std::size_t>(bestTag)];
        std::string fake = x.blankRecord();
        bool desc = t.spec.descending;
        std::vector<std::uint32_t> candidates;
        std::string needle;
        int needleField = -1;
        int needleAt = -1;
        if (!desc && compiled->isContains(needle, needleField)) {
            int at = 0;
            for (const auto& p : t.key.parts) {
                if (p.field == needleField) needleAt = at;
                at += p.len;
            }
        }
        if (needleAt >= 0) {
            // Substring search straight on the key bytes.
            auto w = static_cast<std::size_t>(x.layout[static_cast<std::size_t>(needleField)].width);
            x.index.scan(bestTag, [&](const char* e) {
                if (codec::findCp949(std::string_view(e + needleAt, w), needle) != std::string_view::npos)
                    candidates.push_back(Index::recnoAt(e + t.key.length));
                return true;
            }, [&] { candidates.clear(); });
        } else x.index.scan(bestTag, [&](const char* e) {
            int at = 0;
            for (const auto& p : t.key.parts) {
                const auto& f = x.layout[static_cast<std::size_t>(p.field)];
                char* dst = fake.data() + f.offset;
                std::memcpy(dst, e + at, static_cast<std::size_t>(p.len));
                if (desc)
                    for (int i = 0; i < p.len; ++i) dst[i] = static_cast<char>(~static_cast<unsigned char>(dst[i]));
                at += p.len;
            }
            if (compiled->test(x.view(fake))) candidates.push_back(Index::recnoAt(e + t.key.length));
            return true;
        }, [&] { candidates.clear(); });
        std::sort(candidates.begin(), candidates.end());
        char flag;
        for (std::uint32_t r : candidates) {
            if (r > n) continue;
            x.dbf.readExact(x.recOffset(r), &flag, 1);
            if (flag != '*' || x.showDeleted) matches.push_back(r);
        }
        // Records appended after the index was read are looked at directly.
    } else {
        std::string buf;
        for (std::uint32_t r = 1; r <= n; ++r) {
            x.readRecord(r, buf, true);
            if ((buf[0] != '*' || x.showDeleted) && compiled->test(x.view(buf))) matches.push_back(r);
        }
    }
    x.filter = std::move(compiled);
    x.matches = std::move(matches);
    x.snapshot = n;
    x.listOrder = -1;
    x.queryCount = static_cast<int>(x.matches.size());
    return x.queryCount;
}

void Table::clearFilter() {
    auto& x = *d;
    x.filter.reset();
    x.matches.clear();
    x.listEntries.clear();
    x.listOrder = -1;
    x.queryCount = 0;
}

int Table::queryRecCount() const { return d->queryCount; }

void Table::setScope(std::string_view low, std::string_view high) {
    auto& x = *d;
    x.requireOpen();
    if (x.order == 0) throw EngineError("A scope needs an index order");
    const auto& tag = x.index.tags()[static_cast<std::size_t>(x.tagIdx())];
    auto conv = [&](std::string_view v) {
        if (tag.key.numeric) return engine::numericKey(engine::parseNumber(v));
        std::string s = codec::toCp949(v);
        if (s.size() > static_cast<std::size_t>(tag.key.length)) s.resize(static_cast<std::size_t>(tag.key.length));
        return s;
    };
    std::string lo = x.index.storedKey(x.tagIdx(), conv(low));
    std::string hi = x.index.storedKey(x.tagIdx(), conv(high));
    if (tag.spec.descending) std::swap(lo, hi);
    x.scopeLo = lo;
    x.scopeHi = hi;
    x.scoped = true;
}

void Table::clearScope() { d->scoped = false; }

void Table::setShowDeleted(bool on) { d->showDeleted = on; }
void Table::suspendFilter(bool on) { d->filterSuspended = on; }
bool Table::filterSuspended() const { return d->filterSuspended; }
bool Table::showDeleted() const { return d->showDeleted; }

// ---------------------------------------------------------------- counts

void Table::sweepRecords(const std::function<bool(int, const char*)>& fn) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    x.catchUpFilter();
    const std::uint32_t n = x.readCount();
    const std::uint32_t run = std::max<std::uint32_t>(kChunkRecords, (1u << 20) / x.recLen);
    std::string local;  // a sweep started from inside another one reads into its own runs
    std::string& chunk = x.sweeping ? local : x.sweepBuf;
    struct Sweeping {
        bool& on;
        bool was;
        ~Sweeping() { on = was; }
    } sweeping{x.sweeping, x.sweeping};
    x.sweeping = true;
    bool more = true;
    for (std::uint32_t first = 1; more && first <= n; first += run) {
        const std::uint32_t want = std::min(run, n - first + 1);
        const std::size_t bytes = static_cast<std::size_t>(want) * x.recLen;
        if (chunk.size() < bytes) chunk.resize(bytes);
        const std::uint32_t got = static_cast<std::uint32_t>(x.dbf.readAt(x.recOffset(first), chunk.data(), bytes) / x.recLen);
        for (std::uint32_t k = 0; more && k < got; ++k) {
            const char* rec = chunk.data() + static_cast<std::size_t>(k) * x.recLen;
            const std::uint32_t r = first + k;
            if (rec[0] == '*' && !x.showDeleted) continue;
            if (x.filterOn()) {
                if (r <= x.snapshot && !std::binary_search(x.matches.begin(), x.matches.end(), r)) continue;
                if (!x.filter->test(engine::RecordView{rec})) continue;
            }
            more = fn(static_cast<int>(r), rec);
        }
        if (got < want) break;
    }
    x.toEof();
}

void Table::sweep(const std::function<bool()>& fn) {
    auto& x = *d;
    sweepRecords([&](int r, const char* rec) {
        x.rec.assign(rec, x.recLen);
        x.pos.recno = static_cast<std::uint32_t>(r);
        x.pos.entry.clear();
        x.atEof = x.atBof = false;
        return fn();
    });
    x.toEof();
}

Table::FieldSpan Table::fieldSpan(std::string_view field) const {
    const auto& f = d->layout[static_cast<std::size_t>(d->field(field))];
    return {f.offset, f.width};
}

int Table::count() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    Pos p, q;
    std::string buf;
    int n = 0;
    for (bool ok = x.firstVisible(p, buf); ok; ok = x.nextVisible(p, q, buf), p = q) ++n;
    return n;
}

std::uint64_t Table::changeStamp() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (x.hasIndex()) return x.index.generation();
    struct stat st {};
    if (::fstat(x.dbf.fd(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ULL +
           static_cast<std::uint64_t>(st.st_mtim.tv_nsec) + (static_cast<std::uint64_t>(st.st_size) << 40);
}

int Table::recCount() {
    auto& x = *d;
    x.requireOpen();
    std::uint32_t n = x.readCount();
    if (x.appendPending) n = std::max(n, x.pos.recno);
    return static_cast<int>(n);
}

int Table::orderRecNo() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    if (x.atEof) return 0;
    Pos p, q;
    std::string buf;
    int n = 0;
    for (bool ok = x.firstVisible(p, buf); ok; ok = x.nextVisible(p, q, buf), p = q) {
        ++n;
        if (p.recno == x.pos.recno) return n;
    }
    return 0;
}

// ---------------------------------------------------------------- navigation

int Table::recNo() const { return static_cast<int>(d->pos.recno); }
bool Table::eof() const { return d->atEof; }
bool Table::bof() const { return d->atBof; }

void Table::go(int recno) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    std::uint32_t n = x.readCount();
    if (recno < 1 || static_cast<std::uint32_t>(recno) > n) {
        x.toEof();
        return;
    }
    std::string buf;
    x.readRecord(static_cast<std::uint32_t>(recno), buf);
    Pos p{static_cast<std::uint32_t>(recno), {}};
    if (x.order > 0) p.entry = x.entryFor(x.tagIdx(), buf, p.recno);
    x.setCurrent(p, buf);
}

void Table::goTop() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    Pos p;
    std::string buf;
    if (x.firstVisible(p, buf)) {
        x.setCurrent(p, buf);
    } else {
        x.toEof();
        x.atBof = true;
    }
}

void Table::goBottom() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    Pos p;
    std::string buf;
    if (x.lastVisible(p, buf)) {
        x.setCurrent(p, buf);
    } else {
        x.toEof();
        x.atBof = true;
    }
}

void Table::skip(int n) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    x.beginOp();
    std::string buf;
    if (n == 0) {
        if (!x.atEof) go(static_cast<int>(x.pos.recno));
        return;
    }
    while (n > 0) {
        if (x.atEof) return;
        Pos p;
        if (!x.nextVisible(x.pos, p, buf)) {
            x.toEof();
            return;
        }
        x.setCurrent(p, buf);
        --n;
    }
    while (n < 0) {
        Pos p;
        if (x.atEof) {
            if (!x.lastVisible(p, buf)) {
                x.atBof = true;
                return;
            }
            x.setCurrent(p, buf);
        } else if (!x.prevVisible(x.pos, p, buf)) {
            // Before the first record: stay on it, with bof set.
            Pos f;
            if (x.firstVisible(f, buf)) x.setCurrent(f, buf);
            x.atBof = true;
            return;
        } else {
            x.setCurrent(p, buf);
        }
        ++n;
    }
}

// ---------------------------------------------------------------- reading

std::string Table::getRaw(std::string_view field) const {
    const auto& f = d->layout[static_cast<std::size_t>(d->field(field))];
    return d->rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
}

std::string Table::getString(std::string_view field) const {
    int i = d->field(field);
    const auto& f = d->layout[static_cast<std::size_t>(i)];
    if (f.type == 'M') return getMemo(field);
    return codec::fromCp949(getRaw(field));
}

std::string Table::getTrimmed(std::string_view field) const { return rtrim(getString(field)); }

long long Table::getInteger(std::string_view field) const {
    return static_cast<long long>(std::llround(getNumber(field)));
}

double Table::getNumber(std::string_view field) const { return engine::parseNumber(getRaw(field)); }

std::string Table::getMemo(std::string_view field) const {
    int i = d->field(field);
    auto it = d->memoPending.find(i);
    if (it != d->memoPending.end()) return codec::fromCp949(it->second);
    return codec::fromCp949(d->readMemo(getRaw(field)));
}

bool Table::deleted() const { return !d->atEof && d->rec[0] == '*'; }

// ---------------------------------------------------------------- writing

void Table::appendBlank() {
    auto& x = *d;
    x.requireOpen();
    if (x.readOnly) throw EngineError("Table is read-only: " + x.path);
    x.flush();
    x.beginOp();
    // Appends are serialized: the lock is held until the record is written.
    // Taken under the table lock too: another handle may have numbered its
    // record already and be waiting for that record's lock. A bulk loop
    // holds it throughout.
    const bool serialize = x.access == Access::Shared && !x.bulkAppends;
    if (serialize && !x.dbf.lock(kAppendByte, 1, File::LockKind::Write, gLockTimeoutMs))
        throw EngineError("Cannot add a record to " + x.path + ": another user is adding one; please try again.");
    x.appendLocked = serialize;
    try {
        std::uint32_t n = x.readCount();
        // Never over bytes that hold a record, counted or not.
        std::uint32_t r = std::max(n, x.recordsInFile()) + 1;
        x.appendAfter = n;
        if (x.access == Access::Shared) {
            // The table lock covers the new record's own lock.
            if (!x.tableLocked && !x.dbf.lock(kRecBase + r, 1, File::LockKind::Write, gLockTimeoutMs))
                throw EngineError("Cannot add a record to " + x.path + ": record " + std::to_string(r) + " is locked.");
            x.locks.insert(r);
        }
        std::string blank = x.blankRecord();
        x.setCurrent(Pos{r, {}}, blank);
        if (x.order > 0) x.pos.entry = x.entryFor(x.tagIdx(), blank, r);
        x.appendPending = true;
        x.dirty = true;
    } catch (...) {
        x.releaseAppend();
        throw;
    }
}

namespace {
std::string formatNumber(const FieldLayout& f, double v) {
    char buf[64];
    if (!std::isfinite(v)) throw EngineError("Invalid number for field " + f.name);
    std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v);
    std::string s = buf;
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s = s[0] == '-' ? s.substr(1) : s;
    if (s.size() > static_cast<std::size_t>(f.width))
        throw EngineError("Numeric overflow: " + s + " does not fit field " + f.name + " (N " + std::to_string(f.width) +
                          "," + std::to_string(f.decimals) + ")");
    return std::string(static_cast<std::size_t>(f.width) - s.size(), ' ') + s;
}
}  // namespace

void Table::replace(std::string_view field, std::string_view utf8) {
    auto& x = *d;
    x.checkWrite();
    int i = x.field(field);
    const auto& f = x.layout[static_cast<std::size_t>(i)];
    std::string bytes;
    try {
        bytes = codec::toCp949(utf8);
    } catch (const codec::CodecError& e) {
        throw EngineError(e.what());
    }
    if (f.type == 'M') {
        x.memoPending[i] = bytes;
        x.dirty = true;
        return;
    }
    if (f.type == 'N' || f.type == 'F') {
        std::string t = rtrim(bytes);
        t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
        if (t.empty()) {
            bytes.assign(static_cast<std::size_t>(f.width), ' ');
        } else {
            char* end = nullptr;
            double v = std::strtod(t.c_str(), &end);
            if (end == nullptr || *end != '\0') throw EngineError("Not a number for field " + f.name + ": " + std::string(utf8));
            bytes = formatNumber(f, v);
        }
    } else {
        bytes.resize(codec::safeCut(bytes, static_cast<std::size_t>(f.width)));
        bytes.resize(static_cast<std::size_t>(f.width), ' ');
    }
    std::memcpy(x.rec.data() + f.offset, bytes.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::replaceInteger(std::string_view field, long long value) {
    auto& x = *d;
    x.checkWrite();
    const auto& f = x.layout[static_cast<std::size_t>(x.field(field))];
    if (f.type != 'N' && f.type != 'F') {
        replace(field, std::to_string(value));
        return;
    }
    std::string s = std::to_string(value);
    if (f.decimals > 0) s += "." + std::string(static_cast<std::size_t>(f.decimals), '0');
    if (s.size() > static_cast<std::size_t>(f.width))
        throw EngineError("Numeric overflow: " + s + " does not fit field " + f.name + " (N " + std::to_string(f.width) +
                          "," + std::to_string(f.decimals) + ")");
    s = std::string(static_cast<std::size_t>(f.width) - s.size(), ' ') + s;
    std::memcpy(x.rec.data() + f.offset, s.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::replaceNumber(std::string_view field, double value) {
    auto& x = *d;
    x.checkWrite();
    const auto& f = x.layout[static_cast<std::size_t>(x.field(field))];
    if (f.type != 'N' && f.type != 'F') throw EngineError("Field " + f.name + " is not numeric");
    std::string s = formatNumber(f, value);
    std::memcpy(x.rec.data() + f.offset, s.data(), static_cast<std::size_t>(f.width));
    x.dirty = true;
}

void Table::deleteRecord() {
    auto& x = *d;
    x.checkWrite();
    x.rec[0] = '*';
    x.dirty = true;
}

void Table::lock(int recno) {
    auto& x = *d;
    x.requireOpen();
    auto r = static_cast<std::uint32_t>(recno);
    if (recno < 1 || (r > x.readCount() && !(x.appendPending && r == x.pos.recno)))
        throw EngineError("Cannot lock record " + std::to_string(recno) + " of " + x.path + ": no such record");
    if (x.access == Access::Shared && !x.locks.count(r) && !x.tableLocked) {
        if (!x.dbf.lock(kRecBase + r, 1, File::LockKind::Write, gLockTimeoutMs))
            throw EngineError("Record " + std::to_string(recno) + " of " + x.path +
                              " is in use by another user; please try again.");
        x.locks.insert(r);
    }
    // Read the record again: a change starts from what is on disk.
    if (r == x.pos.recno && !x.atEof && !x.dirty) {
        x.readRecord(r, x.rec);
        x.orig = x.rec;
        if (x.order > 0) x.pos.entry = x.entryFor(x.tagIdx(), x.rec, r);
    }
}

void Table::unlock(int recno) {
    auto& x = *d;
    x.requireOpen();
    auto r = static_cast<std::uint32_t>(recno);
    if (r == x.pos.recno) x.flush();
    if (x.locks.erase(r) && x.access == Access::Shared && !x.tableLocked) x.dbf.unlock(kRecBase + r, 1);
}

bool Table::isLocked(int recno) const {
    return d->access == Access::Exclusive || d->tableLocked || d->locks.count(static_cast<std::uint32_t>(recno)) > 0;
}

void Table::lockTable() {
    auto& x = *d;
    x.requireOpen();
    if (x.access == Access::Exclusive || x.tableLocked) return;
    if (!x.dbf.lock(kRecBase, 1ULL << 32, File::LockKind::Write, gLockTimeoutMs))
        throw EngineError("The table " + x.path + " is in use by another user; please try again.");
    x.tableLocked = true;
    if (!x.atEof && !x.dirty) {
        x.readRecord(x.pos.recno, x.rec);
        x.orig = x.rec;
    }
}

void Table::unlockTable() {
    auto& x = *d;
    x.requireOpen();
    if (!x.tableLocked || x.bulk) return;
    x.flush();
    x.dbf.unlock(kRecBase, 1ULL << 32);
    x.tableLocked = false;
    // Record locks taken before went with the range; take them again.
    for (std::uint32_t r : x.locks) x.dbf.tryLock(kRecBase + r, 1, File::LockKind::Write);
}

void Table::discard() {
    auto& x = *d;
    if (!x.dbf.isOpen()) return;
    x.discardPending();
}

void Table::setNoticeHandler(std::function<void(const std::string&)> handler) {
    engine::setNoticeHandler(std::move(handler));
}

void Table::commit() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (x.bulk) return;  // bulkCommit() syncs
    if (x.level == CommitLevel::Full && x.unsynced) x.syncAll(false);
}

void Table::beginBulk() {
    auto& x = *d;
    x.requireOpen();
    x.flush();  // an append still unwritten gives its append lock back first
    const bool hadTable = x.tableLocked;
    lockTable();
    // The append byte for the whole loop: an append another handle began
    // before the table lock ends first (it fails on its record's lock).
    if (x.access == Access::Shared && !x.bulkAppends) {
        if (!x.dbf.lock(kAppendByte, 1, File::LockKind::Write, gLockTimeoutMs)) {
            if (!hadTable) unlockTable();
            throw EngineError("Cannot add records to " + x.path + ": another user is adding one; please try again.");
        }
        x.bulkAppends = true;
    }
    x.bulk = true;
    x.held.known = false;
    if (x.index.isOpen()) x.index.setBulk(true);
}

void Table::bulkCommit() {
    auto& x = *d;
    x.requireOpen();
    if (!x.bulk) return commit();
    x.flush();
    // The index stays held across commits (its pages are under the pending
    // mark, or the odd generation rebuilds it after a kill) until another
    // handle asks for it or the pages changed fill half the bulk cache.
    if (x.index.held()) x.index.releaseIfWanted();
    x.bulk = false;
    commit();  // the records of the batch on the disk, its index pages under the pending mark
    x.bulk = true;
    x.held.known = false;  // each batch reads the header once
}

void Table::endBulk() {
    auto& x = *d;
    x.requireOpen();
    if (!x.bulk) return;
    x.flush();
    if (x.index.held()) x.index.release();
    if (x.index.isOpen()) x.index.setBulk(false);
    x.bulk = false;
    x.held.known = false;
    // Other handles may add again once the loop ends, even when its last
    // commit fails (the table lock then stays until unlockTable() or close).
    struct Release {
        Impl& x;
        ~Release() { x.releaseBulkAppends(); }
    } release{x};
    commit();
    unlockTable();
}

bool Table::digitMatches(std::string_view fieldName, std::string_view digits, std::vector<int>& recnos) {
    auto& x = *d;
    x.requireOpen();
    recnos.clear();
    if (static_cast<int>(digits.size()) < kDigitMin || !x.index.isOpen()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    const int f = x.field(fieldName);
    const auto& tags = x.index.tags();
    int tag = -1;
    for (std::size_t t = 0; t < tags.size() && tag < 0; ++t)
        if (tags[t].spec.digits && tags[t].key.parts[0].field == f && tags[t].key.parts[0].from == 0) tag = static_cast<int>(t);
    if (tag < 0) return false;
    x.flush();
    const std::string prefix(digits.substr(0, static_cast<std::size_t>(kDigitKey)));
    std::vector<std::uint32_t> found;
    x.index.prefixScan(tag, prefix, [&](const char* e) { found.push_back(Index::recnoAt(e + kDigitKey)); },
                       [&] { found.clear(); });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    // Longer numbers than the keys hold are checked against the record.
    const bool whole = static_cast<int>(digits.size()) <= kDigitKey;
    const auto& fl = x.layout[static_cast<std::size_t>(f)];
    const std::uint32_t n = x.readCount();
    std::string buf;
    for (std::uint32_t r : found) {
        if (r > n) continue;
        if (whole) {
            buf.resize(1);
            x.dbf.readExact(x.recOffset(r), buf.data(), 1);
        } else {
            x.readRecord(r, buf);
            if (!memmem(buf.data() + fl.offset, static_cast<std::size_t>(fl.width), digits.data(), digits.size()))
                continue;
        }
        if (buf[0] != '*' || x.showDeleted) recnos.push_back(static_cast<int>(r));
    }
    return true;
}

std::uint64_t Table::indexPagesVisited() const { return d->index.pagesVisited(); }
void Table::setIndexCacheBytes(std::size_t bytes) { Index::setCacheLimit(bytes); }
std::size_t Table::indexCacheInUse() const { return d->index.cachedBytes(); }
std::size_t Table::indexCacheBytes() { return Index::cacheLimit(); }
void Table::setBulkIndexCacheBytes(std::size_t bytes) { Index::setBulkCacheLimit(bytes); }
std::size_t Table::bulkIndexCacheBytes() { return Index::bulkCacheLimit(); }

void Table::zap() {
    auto& x = *d;
    x.requireOpen();
    if (x.access != Access::Exclusive) throw EngineError("Table must be opened in Exclusive mode to perform this operation");
    x.dirty = false;
    x.appendPending = false;
    x.memoPending.clear();

    x.writeHeaderCount(0);
    char eofMark = 0x1A;
    x.dbf.writeAt(x.headerLen, &eofMark, 1);
    x.dbf.truncate(x.headerLen + 1);
    if (x.memo.isOpen() && x.memoKind == MemoKind::Dbt3) {
        std::string head(kMemoBlock, '\0');
        put32(head.data(), 1);
        x.memo.truncate(0);
        x.memo.writeAt(0, head.data(), head.size());
        x.memoFirst = 0;
    }
    if (x.index.isOpen()) {
        std::vector<TagSpec> all;
        for (const auto& t : x.index.tags()) all.push_back(t.spec);
        x.rewriteIndex(all);
    }
    x.matches.clear();
    x.snapshot = 0;
    x.listOrder = -1;
    x.toEof();
    x.atBof = true;
}

bool Table::copyIfMissing(const std::string& destPath) {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (exists(destPath)) return false;
    std::uint32_t n = x.readCount();
    std::string bytes(x.headerLen + static_cast<std::size_t>(n) * x.recLen, '\0');
    x.dbf.readExact(0, bytes.data(), bytes.size());
    put32(bytes.data() + 4, n);
    bytes += '\x1A';
    if (x.memo.isOpen()) {
        std::string m(x.memo.size(), '\0');
        x.memo.readExact(0, m.data(), m.size());
        std::string ext = x.memoKind == MemoKind::Fpt ? "FPT" : "DBT";
        std::string memoDest = replaceExt(destPath, ext);
        if (!engine::createExclusive(memoDest, m)) {
            if (exists(destPath)) return false;
            ::unlink(memoDest.c_str());
            if (!engine::createExclusive(memoDest, m)) return false;
        }
    }
    return engine::createExclusive(destPath, bytes);
}

void Table::copyFile(const std::string& destPath) {
    if (!copyIfMissing(destPath)) throw EngineError("Unable to create table: " + destPath + " already exists");
}

std::vector<std::string> Table::verify() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    std::vector<std::string> problems;
    char h[8];
    x.dbf.readExact(0, h, 8);
    std::uint32_t stated = get32(h + 4);
    std::uint64_t size = x.dbf.size();
    std::uint64_t need = x.headerLen + static_cast<std::uint64_t>(stated) * x.recLen;
    if (size < need)
        problems.push_back("header says " + std::to_string(stated) + " records but the file holds only " +
                           std::to_string(size > x.headerLen ? (size - x.headerLen) / x.recLen : 0));
    if (std::uint32_t inFile = x.recordsInFile(); inFile > stated)
        problems.push_back(std::to_string(inFile - stated) + " records lie beyond the header's count of " +
                           std::to_string(stated) + " (kept: the next record added goes after them)");
    std::uint32_t n = x.readCount();
    std::uint64_t memoBlocks = x.memo.isOpen() ? (x.memo.size() + x.memoBlock - 1) / x.memoBlock : 0;
    int badFlags = 0, badNumbers = 0, badMemos = 0;
    x.forEachRecord([&](std::uint32_t r, const char* rec) {
        if (rec[0] != ' ' && rec[0] != '*') ++badFlags;
        for (const auto& f : x.layout) {
            std::string v = rtrim(std::string(rec + f.offset, static_cast<std::size_t>(f.width)));
            v.erase(0, v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
            if ((f.type == 'N' || f.type == 'F') && !v.empty()) {
                char* end = nullptr;
                std::strtod(v.c_str(), &end);
                if (*end != '\0') ++badNumbers;
            }
            if (f.type == 'M' && f.width == 10 && !v.empty()) {
                char* end = nullptr;
                unsigned long b = std::strtoul(v.c_str(), &end, 10);
                // Below the first block of a memo file made anew: the text is gone.
                if (*end != '\0' || b >= memoBlocks || b >= kMemoBlockCap || b < x.memoFirst) ++badMemos;
            }
        }
        (void)r;
    });
    if (badFlags) problems.push_back(std::to_string(badFlags) + " records with a damaged deleted flag");
    if (badNumbers) problems.push_back(std::to_string(badNumbers) + " numeric values that are not numbers");
    if (badMemos)
        problems.push_back(std::to_string(badMemos) +
                           (x.memo.isOpen() ? " memo references to texts the memo file does not hold"
                                            : " memo references, but the memo file " + x.memoPath + " is missing"));
    if (x.index.isOpen()) {
        struct Report {  // damage is reported, not mended behind the checker's back
            Index& index;
            explicit Report(Index& i) : index(i) { index.setMendOnDamage(false); }
            ~Report() { index.setMendOnDamage(true); }
        } report(x.index);
        try {
            std::string structure = x.index.verify();
            if (!structure.empty()) problems.push_back("index: " + structure);
            const auto& tags = x.index.tags();
            for (std::size_t t = 0; t < tags.size(); ++t) {
                std::vector<std::string> expect;
                x.forEachRecord([&](std::uint32_t r, const char* rec) {
                    for (auto& e : x.index.entriesOf(static_cast<int>(t), rec, r)) expect.push_back(std::move(e));
                });
                std::sort(expect.begin(), expect.end());
                std::vector<std::string> got;
                x.index.scan(static_cast<int>(t), [&](const char* e) {
                    got.emplace_back(e, static_cast<std::size_t>(tags[t].entryLen()));
                    return true;
                }, [&] { got.clear(); });
                if (got != expect)
                    problems.push_back("index tag " + tags[t].spec.name + ": " + std::to_string(got.size()) +
                                       " entries do not match the " + std::to_string(n) + " records");
            }
        } catch (const EngineError& e) {
            problems.push_back(std::string("index: ") + e.what());
        }
    }
    return problems;
}

}  // namespace qd::store
