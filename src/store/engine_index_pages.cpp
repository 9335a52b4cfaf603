// The index's pages and entries: the entry a record gives each tag, a page
// read and checked, a page made writable or allocated, damage mended, and
// the pending mark and sync that keep a full commit's pages durable.
#include "store/engine_index_layout.h"

namespace qd::store::engine {

int Index::tagCount() { return static_cast<int>(tags().size()); }

std::string Index::storedKey(int tag, const std::string& ascendingKey) const {
    return tags_[static_cast<std::size_t>(tag)].spec.descending ? complement(ascendingKey) : ascendingKey;
}

std::string Index::entryOf(int tag, const char* record, std::uint32_t recno) const {
    const auto& t = tags_[static_cast<std::size_t>(tag)];
    std::string e = storedKey(tag, t.key.build(record, fields_));
    char r[4] = {static_cast<char>(recno >> 24), static_cast<char>(recno >> 16), static_cast<char>(recno >> 8),
                 static_cast<char>(recno)};
    e.append(r, 4);
    return e;
}

std::vector<std::string> Index::entriesOf(int tag, const char* record, std::uint32_t recno) const {
    const auto& t = tags_[static_cast<std::size_t>(tag)];
    if (!t.spec.digits) return {entryOf(tag, record, recno)};
    const auto& part = t.key.parts[0];
    const char* v = record + fields_[static_cast<std::size_t>(part.field)].offset + part.from;
    const char r[4] = {static_cast<char>(recno >> 24), static_cast<char>(recno >> 16),
                       static_cast<char>(recno >> 8), static_cast<char>(recno)};
    std::vector<std::string> out;
    // Digits are ASCII and never the trail byte of a Korean character, so a
    // run of them is whole text.
    for (int i = 0; i < part.len;) {
        if (!isDigit(v[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < part.len && isDigit(v[j])) ++j;
        for (int from = i; j - from >= Table::kDigitMin; ++from) {
            std::string e(v + from, static_cast<std::size_t>(std::min(j - from, Table::kDigitKey)));
            e.resize(static_cast<std::size_t>(Table::kDigitKey), ' ');
            e.append(r, 4);
            out.push_back(std::move(e));
        }
        i = j;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

const std::string& Index::page(std::uint32_t id) {
    if (id < kFirstPage || id >= pageCount_) throw Damaged{};
    ++pagesVisited_;
    if (const std::string* held = cache_.find(id)) return *held;
    auto pg = cache_.spare();
    pg->resize(kPageSize);
    if (file_.readAt(static_cast<std::uint64_t>(id) * kPageSize, pg->data(), kPageSize) != kPageSize) throw Damaged{};
    ++diskReads_;
    checkPage(pg->data(), id);
    return cache_.put(id, std::move(pg));
}

void Index::checkPage(const char* p, std::uint32_t id) const {
    const std::uint32_t tag = get32(p + 12);
    if (tag >= tags_.size()) throw Damaged{};
    const int e = tags_[tag].entryLen();
    const auto type = static_cast<std::uint8_t>(p[0]);
    const int count = get16(p + 2);
    auto link = [&](std::uint32_t to) {
        if (to >= pageCount_ || to == id || (to != 0 && to < kFirstPage)) throw Damaged{};
    };
    if (type == kLeaf) {
        if (count > leafCap(e)) throw Damaged{};
        link(get32(p + 4));
        link(get32(p + 8));
        for (int i = 1; i < count; ++i)
            if (std::memcmp(p + kPageHeader + (i - 1) * e, p + kPageHeader + i * e, static_cast<std::size_t>(e)) >= 0)
                throw Damaged{};
    } else if (type == kInner) {
        if (count > innerCap(e)) throw Damaged{};
        for (int i = 0; i <= count; ++i) {
            std::uint32_t child = i == 0 ? get32(p + 4) : get32(p + kPageHeader + (i - 1) * (e + 4) + e);
            if (child < kFirstPage) throw Damaged{};
            link(child);
        }
        for (int i = 1; i < count; ++i)
            if (std::memcmp(p + kPageHeader + (i - 1) * (e + 4), p + kPageHeader + i * (e + 4), static_cast<std::size_t>(e)) >= 0)
                throw Damaged{};
    } else {
        throw Damaged{};
    }
}

std::string& Index::writablePage(std::uint32_t id) {
    page(id);
    cache_.markDirty(id);
    return cache_[id];
}

std::uint32_t Index::allocPage() {
    std::uint32_t id = pageCount_++;
    cache_[id].assign(kPageSize, '\0');
    cache_.markDirty(id);
    headerDirty_ = true;
    return id;
}

void Index::handleOddGeneration() {
    // A writer is at work, or died half-way. Its lock tells which.
    mend(false);
}

bool Index::stale() { return state_ && state_() != covered_; }

bool Index::lastWritesLost() {
    std::string pg(kPageSize, '\0');
    for (const auto& [id, crc] : recent_) {
        if (id < kFirstPage || id >= pageCount_) return true;
        if (file_.readAt(static_cast<std::uint64_t>(id) * kPageSize, pg.data(), kPageSize) != kPageSize ||
            crc32(pg.data(), kPageSize) != crc)
            return true;
    }
    return false;
}

void Index::mend(bool damageFound) {
    int timeout = Table::lockTimeoutMs();
    if (!lockIndex(timeout))
        throw EngineError("The index " + file_.path() + " is locked by another user; please try again.");
    bool damaged = damageFound, wasStale = false, rebuilt = false;
    try {
        std::uint64_t g = readGen();
        cache_.clear();
        cacheValid_ = false;
        try {
            loadHeader();
        } catch (const Damaged&) {
            damaged = true;  // the tags this handle read at open are built again
        }
        wasStale = !damaged && !(g & 1) && (stale() || lastWritesLost() || pendingLost());
        if (damaged || wasStale || (g & 1)) {
            cacheGen_ = std::max(g, cacheGen_) | 1;
            rebuildLocked();
            cacheGen_ += 1;
            writeState();
            cacheValid_ = true;
            rebuilt = true;
        }
    } catch (...) {
        cacheValid_ = false;
        file_.unlock(kLockByte, 1);
        throw;
    }
    file_.unlock(kLockByte, 1);
    if (rebuilt && damaged)
        notice(damagedRebuiltText());
    else if (rebuilt && wasStale)
        notice("색인 파일이 테이블의 변경을 놓쳐(정전이나 다른 프로그램) 테이블에서 다시 만들었습니다: " + file_.path());
}

std::string Index::damagedRebuiltText() const {
    return "색인 파일이 손상되어 테이블에서 다시 만들었습니다: " + file_.path();
}

void Index::rebuildInTx() {
    rebuildLocked();
    notice(damagedRebuiltText());
}

bool Index::entryMismatch() {
    if (inTx_) return false;
    std::uint64_t g = readGen();
    if (!cacheValid_ || g != cacheGen_ || (g & 1)) return false;  // a writer came between
    if (!repairOnDamage_) throw EngineError(damagedText());
    mend(true);
    return true;
}

void Index::cover(const TableState& state) {
    covered_ = state;
    headerDirty_ = true;
}

bool Index::pendingLost() {
    if (!pending_ || pendingMine_) return false;
    return !othersPending();
}

bool Index::othersPending() {
    if (!file_.tryLock(kPendingByte, 1, File::LockKind::Write)) return true;
    file_.unlock(kPendingByte, 1);
    return false;
}

void Index::markPending() {
    if (!durable_ || pendingMine_) return;
    if (!file_.lock(kPendingByte, 1, File::LockKind::Read, Table::lockTimeoutMs()))
        throw EngineError("The index " + file_.path() + " is locked by another user; please try again.");
    pendingMine_ = true;
    if (pending_) return;  // another writer's mark is on the disk already
    pending_ = true;
    writeState();
    file_.sync();
}

void Index::sync(bool letGo) {
    if (!file_.isOpen()) return;
    if (!letGo && pendingMine_) return;  // the mark on the disk covers the pages written since it
    file_.sync();  // every page this handle wrote
    if (!pendingMine_ || inTx_) return;  // a transaction still open keeps its mark
    // Only now may a header without the pending mark reach the disk. It is
    // not synced: a cut before it gets there leaves the mark, and the index
    // is rebuilt (the next writer syncs its own mark before any page). When
    // the index lock is busy the mark stays (safe: at worst a rebuild) and
    // the next full commit takes it off.
    if (!lockIndex(Table::lockTimeoutMs())) return;
    try {
        file_.unlock(kPendingByte, 1);
        pendingMine_ = false;
        // Writers still at work keep the mark; the last of them takes it off.
        if (file_.tryLock(kPendingByte, 1, File::LockKind::Write)) {
            std::uint64_t g = readGen();
            if (!(g & 1)) {
                bool readable = true;
                if (!cacheValid_ || g != cacheGen_) {
                    cache_.clear();
                    cacheValid_ = false;
                    try {
                        loadHeader();
                    } catch (const Damaged&) {
                        readable = false;  // the mark stays; the next open or use rebuilds
                    }
                }
                if (readable) {
                    pending_ = false;
                    cacheGen_ += 2;
                    writeState();
                    cacheValid_ = true;
                }
            }
            file_.unlock(kPendingByte, 1);
        }
    } catch (...) {
        cacheValid_ = false;
        file_.unlock(kLockByte, 1);
        throw;
    }
    file_.unlock(kLockByte, 1);
}

}  // namespace qd::store::engine
