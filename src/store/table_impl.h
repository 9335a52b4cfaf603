// The inside of a table handle (Table::Impl), shared by the files that make
// up store/table.cpp's handle: the file layout constants, the helpers that
// read a header, and the handle's state -- position, filter and scope,
// pending writes, locks held, the bulk loop's header. Private to store/.
#pragma once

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

#include <functional>
#include <memory>

namespace qd::store {


using engine::Expr;
using engine::FieldLayout;
using engine::File;
using engine::Index;

namespace detail {


inline std::atomic<int> gLockTimeoutMs{2000};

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
inline constexpr char kMemoFirstMark[4] = {'Q', 'D', 'M', '1'};

using engine::get16;
using engine::get32;
using engine::put32;
inline std::uint32_t getBE32(const char* p) { return Index::recnoAt(p); }

inline std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

inline bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

inline std::string replaceExt(const std::string& path, const std::string& upperExt) {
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

inline int ldidToCodePage(std::uint8_t b) {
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

inline void checkFieldName(const std::string& n) {
    bool ok = !n.empty() && n.size() <= 10 && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok) throw EngineError("Invalid field name. Field names must begin with a letter");
}

inline std::string fieldNameUpper(std::string_view s) { return codec::upperAscii(s); }

// Field descriptors of a table file; returns the record length they add up to.
inline std::uint32_t readLayout(const File& dbf, std::uint8_t version, std::uint32_t headerLen, std::vector<Field>& fields,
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


}  // namespace detail

using namespace detail;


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
    // failure (NotDurableError) says truthfully that the record is in the file.
    [[noreturn]] void failedWrite(bool recordWritten, bool inIndexTx, bool indexChanged, const std::string& why);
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

}  // namespace qd::store
