#include "store/engine_index.h"

#include "store/codec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qd::store::engine {
namespace {

constexpr char kMagic[8] = {'Q', 'D', 'N', 'S', 'X', 0x1A, 0x01, 0x00};
constexpr std::uint64_t kLockByte = 1ULL << 40;  // beyond any real index file
// Held shared by every handle whose pending writes are not yet synced; a
// pending mark nobody holds this for was left by a power cut or a dead writer.
constexpr std::uint64_t kPendingByte = kLockByte + 1;
// Held shared by a handle while it waits for the index lock: a bulk loop that
// holds the index across its commits lets it go when someone knocks.
constexpr std::uint64_t kKnockByte = kLockByte + 2;
constexpr int kPageHeader = 16;
constexpr int kDirOffset = 32;
constexpr int kDirEntry = 128;
constexpr int kExprMax = 103;
// After the tag directory: the table state the index covers (stamp, records).
constexpr int kCoveredOffset = kDirOffset + Index::kMaxTags * kDirEntry;
// Then the pending mark: nonzero from before a full-commit writer changes a
// page in place until every page it wrote is on the disk.
constexpr int kPendingOffset = kCoveredOffset + 8;
// Then up to 10 (page, checksum) pairs of the pages written last.
constexpr int kRecentOffset = kPendingOffset + 8;
constexpr std::size_t kRecentMax = (Index::kPageSize - kRecentOffset) / 8;
// A bulk loop's entries waiting to be placed are placed at the latest at this many.
constexpr std::size_t kDeferredMax = std::size_t{1} << 16;
constexpr std::uint8_t kLeaf = 1, kInner = 2;
constexpr char kDescFlag = 1, kUniqueFlag = 2, kDigitsFlag = 4;
std::atomic<std::size_t> gCacheLimit{64u << 20};
std::atomic<std::size_t> gBulkCacheLimit{std::size_t{1024} << 20};

// A digit tag keys the digit runs of one C field; its entries are shorter
// than the field.
void shapeDigitTag(TagInfo& t) {
    if (!t.spec.digits) return;
    if (t.key.numeric || t.key.parts.size() != 1 || t.spec.descending || t.spec.unique)
        throw EngineError("Invalid index expression [" + t.spec.key + "]");
    t.key.length = Table::kDigitKey;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string complement(std::string s) {
    for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
    return s;
}

// Entries compare as bytes; the first eight as one number settle most compares.
inline int compareEntry(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        return std::memcmp(a + 8, b + 8, n - 8);
    }
    return std::memcmp(a, b, n);
}

int leafCap(int e) { return (static_cast<int>(Index::kPageSize) - kPageHeader) / e; }
int innerCap(int e) { return (static_cast<int>(Index::kPageSize) - kPageHeader - 4) / (e + 4); }

// Inner page: child0 at 4, then pairs (separator, child) from 16.
const char* innerSep(const std::string& pg, int e, int i) { return pg.data() + kPageHeader + i * (e + 4); }
std::uint32_t innerChild(const std::string& pg, int e, int i) {
    if (i == 0) return get32(pg.data() + 4);
    return get32(pg.data() + kPageHeader + (i - 1) * (e + 4) + e);
}

}  // namespace

std::string& PageCache::operator[](std::uint32_t id) {
    if (std::string* p = find(id)) return *p;
    auto pg = spare();
    pg->assign(Index::kPageSize, '\0');
    return put(id, std::move(pg));
}

std::unique_ptr<std::string> PageCache::spare() {
    if (spares_.empty()) return std::make_unique<std::string>(Index::kPageSize, '\0');
    auto pg = std::move(spares_.back());
    spares_.pop_back();
    return pg;
}

std::string& PageCache::put(std::uint32_t id, std::unique_ptr<std::string> page) {
    if (id >= slots_.size()) slots_.resize(std::max<std::size_t>(id + 1, slots_.size() + slots_.size() / 2));
    if (!slots_[id]) ++count_;
    slots_[id] = std::move(page);
    return *slots_[id];
}

void PageCache::release(std::uint32_t id) {
    // A few buffers are kept for the next reads; the rest go back.
    if (spares_.size() < 256) spares_.push_back(std::move(slots_[id]));
    slots_[id].reset();
    --count_;
}

void PageCache::clear() {
    for (std::uint32_t id = 0; id < slots_.size(); ++id)
        if (slots_[id]) release(id);
    slots_.clear();
    clearDirty();
}

void PageCache::markDirty(std::uint32_t id) {
    if (id >= dirty_.size()) dirty_.resize(std::max<std::size_t>(id + 1, dirty_.size() + dirty_.size() / 2), 0);
    if (dirty_[id]) return;
    dirty_[id] = 1;
    dirtyList_.push_back(id);
}

std::vector<std::uint32_t> PageCache::dirtyIds() const {
    std::vector<std::uint32_t> ids = dirtyList_;
    std::sort(ids.begin(), ids.end());
    return ids;
}

void PageCache::clearDirty() {
    for (std::uint32_t id : dirtyList_) dirty_[id] = 0;
    dirtyList_.clear();
}

std::uint32_t crc32(const void* data, std::size_t n) {
    // CRC-32 (the zip polynomial), eight bytes a step: every commit checks
    // the pages it wrote and the header.
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t lo = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                      std::uint32_t(p[3]) << 24);
        c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^ tables[4][lo >> 24] ^
            tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }
    for (; n > 0; --n, ++p) c = tables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t Index::recnoAt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

IndexState Index::probe(const std::string& path) {
    File f;
    if (!f.open(path)) return IndexState::Missing;
    char head[kPageSize];
    if (f.readAt(0, head, kPageSize) != kPageSize || std::memcmp(head, kMagic, 8) != 0 ||
        get32(head + 8) != kPageSize || get32(head + 28) != crc32(head + kDirOffset, kPageSize - kDirOffset))
        return IndexState::Foreign;
    return IndexState::Valid;
}

bool Index::fitsLayout(const std::string& path, const std::vector<FieldLayout>& fields) {
    if (probe(path) != IndexState::Valid) return true;
    Index probeIndex;
    try {
        bool opened = probeIndex.open(path, fields, {});
        probeIndex.close();
        return opened || true;
    } catch (const EngineError&) {
        return false;
    }
}

bool Index::open(const std::string& path, const std::vector<FieldLayout>& fields, RecordSource source,
                 StateSource state) {
    close();
    if (!file_.open(path)) return false;
    fields_ = fields;
    source_ = std::move(source);
    state_ = std::move(state);
    try {
        std::string head(kPageSize, '\0');
        if (file_.readAt(0, head.data(), kPageSize) != kPageSize) throw Damaged{};
        parseHeader(head);
        // Writes the index never saw (lost in a power cut, or made by another
        // program): rebuilt now, under the lock, like a writer that died.
        // (Not for a look at the layout alone: it has no records to build from.)
        if (source_ && !(get64(head.data() + 16) & 1) && (stale() || lastWritesLost() || pendingLost()))
            mend(false);
    } catch (const Damaged&) {
        std::string p = file_.path();
        close();
        throw EngineError("The index file " + p +
                          " is damaged or was written by another program; it is rebuilt when the table is opened alone.");
    } catch (const EngineError&) {
        std::string p = file_.path();
        close();
        throw EngineError("The index file " + p + " does not match its table; it is rebuilt when the table is opened alone.");
    }
    cacheValid_ = false;
    return true;
}

void Index::close() {
    if (inTx_) abort();
    dropDeferred();
    file_.close();  // gives back the pending lock; the mark stays and the next open rebuilds
    pendingMine_ = false;
    bulk_ = false;
    knockHeld_ = false;
    tags_.clear();
    cache_.clear();
    cacheValid_ = false;
}

void Index::parseHeader(const std::string& head) {
    if (std::memcmp(head.data(), kMagic, 8) != 0 || get32(head.data() + 8) != kPageSize) throw Damaged{};
    if (get32(head.data() + 28) != crc32(head.data() + kDirOffset, kPageSize - kDirOffset)) throw Damaged{};
    std::uint32_t n = get32(head.data() + 12);
    if (n > static_cast<std::uint32_t>(kMaxTags)) throw Damaged{};
    pageCount_ = get32(head.data() + 24);
    covered_ = {get32(head.data() + kCoveredOffset), get32(head.data() + kCoveredOffset + 4)};
    pending_ = get32(head.data() + kPendingOffset) != 0;
    recent_.clear();
    for (std::size_t i = 0; i < kRecentMax; ++i) {
        std::uint32_t id = get32(head.data() + kRecentOffset + i * 8);
        if (id == 0) break;
        recent_.push_back({id, get32(head.data() + kRecentOffset + i * 8 + 4)});
    }
    std::vector<TagInfo> tags;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* d = head.data() + kDirOffset + i * kDirEntry;
        TagInfo t;
        t.spec.name = std::string(d, strnlen(d, 16));
        t.spec.descending = (d[16] & kDescFlag) != 0;
        t.spec.unique = (d[16] & kUniqueFlag) != 0;
        t.spec.digits = (d[16] & kDigitsFlag) != 0;
        t.root = get32(d + 20);
        t.spec.key = std::string(d + 24, strnlen(d + 24, kExprMax));
        t.key = KeyExpr::compile(t.spec.key, fields_);  // EngineError when the table changed
        shapeDigitTag(t);
        if (t.key.length != get16(d + 18) || t.root == 0 || t.root >= pageCount_) throw Damaged{};
        tags.push_back(std::move(t));
    }
    // Callers hold references into tags_: when only the roots moved, keep the objects.
    bool same = tags.size() == tags_.size();
    for (std::size_t i = 0; same && i < tags.size(); ++i)
        same = tags[i].spec.name == tags_[i].spec.name && tags[i].spec.key == tags_[i].spec.key &&
               tags[i].spec.descending == tags_[i].spec.descending && tags[i].spec.unique == tags_[i].spec.unique &&
               tags[i].spec.digits == tags_[i].spec.digits;
    if (same) {
        for (std::size_t i = 0; i < tags.size(); ++i) tags_[i].root = tags[i].root;
    } else {
        tags_ = std::move(tags);
    }
}

std::string Index::headerPage() const {
    std::string h(kPageSize, '\0');
    std::memcpy(h.data(), kMagic, 8);
    put32(h.data() + 8, kPageSize);
    put32(h.data() + 12, static_cast<std::uint32_t>(tags_.size()));
    put64(h.data() + 16, cacheGen_);
    put32(h.data() + 24, pageCount_);
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        char* d = h.data() + kDirOffset + i * kDirEntry;
        const auto& t = tags_[i];
        std::memcpy(d, t.spec.name.data(), std::min<std::size_t>(t.spec.name.size(), 16));
        d[16] = static_cast<char>((t.spec.descending ? kDescFlag : 0) | (t.spec.unique ? kUniqueFlag : 0) |
                                  (t.spec.digits ? kDigitsFlag : 0));
        put16(d + 18, static_cast<std::uint16_t>(t.key.length));
        put32(d + 20, t.root);
        std::memcpy(d + 24, t.spec.key.data(), std::min<std::size_t>(t.spec.key.size(), kExprMax));
    }
    put32(h.data() + kCoveredOffset, covered_.stamp);
    put32(h.data() + kCoveredOffset + 4, covered_.records);
    put32(h.data() + kPendingOffset, pending_ ? 1 : 0);
    for (std::size_t i = 0; i < recent_.size() && i < kRecentMax; ++i) {
        put32(h.data() + kRecentOffset + i * 8, recent_[i].first);
        put32(h.data() + kRecentOffset + i * 8 + 4, recent_[i].second);
    }
    put32(h.data() + 28, crc32(h.data() + kDirOffset, kPageSize - kDirOffset));
    return h;
}

std::uint64_t Index::readGen() {
    char b[8];
    file_.readExact(16, b, 8);
    return get64(b);
}

void Index::loadHeader() {
    std::string head(kPageSize, '\0');
    file_.readExact(0, head.data(), kPageSize);
    parseHeader(head);
    cacheGen_ = get64(head.data() + 16);
}

void Index::setCacheLimit(std::size_t bytes) { gCacheLimit = bytes; }
std::size_t Index::cacheLimit() { return gCacheLimit; }
void Index::setBulkCacheLimit(std::size_t bytes) { gBulkCacheLimit = bytes; }
std::size_t Index::bulkCacheLimit() { return gBulkCacheLimit; }

std::size_t Index::limitNow() const {
    const std::size_t common = gCacheLimit;
    return bulk_ ? std::max<std::size_t>(gBulkCacheLimit, common) : common;
}

void Index::setBulk(bool on) {
    bulk_ = on;
    trimCache();
}

void Index::trimCache() {
    // Leaves go first (a lookup needs the pages above them most); pages a
    // transaction changed stay until it ends.
    const std::size_t limit = limitNow();
    if (cache_.size() * kPageSize <= limit) return;
    // Pages a long transaction changed may fill the bound alone: a pass
    // through the cache is made only when it frees a good part of it.
    if ((cache_.size() - std::min(cache_.size(), cache_.dirtyCount())) * kPageSize < limit / 4) return;
    for (int pass = 0; pass < 2 && cache_.size() * kPageSize > limit / 2; ++pass)
        cache_.dropClean([&](std::uint32_t, const std::string& pg) {
            return pass == 1 || static_cast<std::uint8_t>(pg[0]) == kLeaf;
        });
}

std::string Index::damagedText() const {
    return "The index file " + file_.path() + " is damaged; rebuild it with the table tool (reindex).";
}

template <class F>
auto Index::readOp(int tag, F&& f) {
    if (inTx_) {
        // Inside this handle's own transaction the pages in memory are the truth.
        placeDeferred(tag);
        for (int attempt = 0;; ++attempt) {
            try {
                return f();
            } catch (const Damaged&) {
                if (attempt > 1 || !repairOnDamage_) throw EngineError(damagedText());
                rebuildInTx();
            }
        }
    }
    trimCache();
    readKnock_ = true;
    struct Done {
        Index& i;
        ~Done() {
            i.readKnock_ = false;
            i.dropKnock();
        }
    } done{*this};
    for (int attempt = 0;; ++attempt) {
        std::uint64_t g = 0;
        try {
            g = readGen();
            if (g & 1) {
                if (attempt > 8) throw EngineError(damagedText());
                handleOddGeneration();
                continue;
            }
            if (!cacheValid_ || g != cacheGen_) {
                cache_.clear();
                loadHeader();
                if (cacheGen_ != g) continue;
                cacheValid_ = true;
            }
            diskReads_ = 0;
            auto r = f();
            if (diskReads_ == 0 || readGen() == g) {
                trimCache();
                return r;
            }
        } catch (const Damaged&) {
            cacheValid_ = false;
            // With no writer in between, the file itself is damaged: it is
            // mended like damage found at open, and the read done again.
            if (readGen() == g) {
                if (attempt > 2 || !repairOnDamage_) throw EngineError(damagedText());
                mend(true);
            }
            continue;
        }
        cacheValid_ = false;
    }
}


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
    if (id == 0 || id >= pageCount_) throw Damaged{};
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
        if (to >= pageCount_ || to == id) throw Damaged{};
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
            if (child == 0) throw Damaged{};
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
        if (id >= pageCount_) return true;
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
            file_.writeAt(0, headerPage().data(), kPageSize);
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
    file_.writeAt(0, headerPage().data(), kPageSize);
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
                    file_.writeAt(0, headerPage().data(), kPageSize);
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

std::uint32_t Index::descend(int tag, std::string_view probe, std::vector<std::pair<std::uint32_t, int>>* path) {
    const auto& t = tags_[static_cast<std::size_t>(tag)];
    const int e = t.entryLen();
    std::uint32_t id = t.root;
    for (int depth = 0; depth < 64; ++depth) {
        const std::string& pg = page(id);
        if (get32(pg.data() + 12) != static_cast<std::uint32_t>(tag)) throw Damaged{};
        auto type = static_cast<std::uint8_t>(pg[0]);
        int count = get16(pg.data() + 2);
        if (type == kLeaf) {
            if (count > leafCap(e)) throw Damaged{};
            return id;
        }
        if (type != kInner || count > innerCap(e)) throw Damaged{};
        // child i holds entries in [sep i, sep i+1): count separators <= probe
        int lo = 0, hi = count;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (compareEntry(innerSep(pg, e, mid), probe.data(), static_cast<std::size_t>(e)) <= 0) lo = mid + 1;
            else hi = mid;
        }
        if (path) path->push_back({id, lo});
        id = innerChild(pg, e, lo);
    }
    throw Damaged{};
}

namespace {
// Position of the first entry >= probe in a leaf.
int leafLowerBound(const std::string& pg, int e, int count, std::string_view probe) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (compareEntry(pg.data() + kPageHeader + mid * e, probe.data(), static_cast<std::size_t>(e)) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}
}  // namespace

const std::string& Index::walkLeaf(int tag, std::uint32_t leaf, std::uint32_t from, int backLink, std::uint32_t steps) {
    // A walk along the leaves: no walk is longer than the file, each page is a
    // leaf of this tag, and it names the leaf the walk came from on its back link.
    if (steps > pageCount_) throw Damaged{};
    const std::string& pg = page(leaf);
    if (static_cast<std::uint8_t>(pg[0]) != kLeaf || get32(pg.data() + 12) != static_cast<std::uint32_t>(tag))
        throw Damaged{};
    if (from != 0 && get32(pg.data() + backLink) != from) throw Damaged{};
    return pg;
}

bool Index::firstFrom(int tag, std::uint32_t leaf, int pos, std::string& out) {
    // Steps to the right: each leaf must name the one it came from as its left
    // neighbour, and no walk is longer than the file.
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    std::uint32_t from = 0;
    for (std::uint32_t guard = 0; leaf != 0; ++guard) {
        const std::string& pg = walkLeaf(tag, leaf, from, 8, guard);
        int count = get16(pg.data() + 2);
        if (pos < count) {
            out.assign(pg.data() + kPageHeader + pos * e, static_cast<std::size_t>(e));
            return true;
        }
        from = leaf;
        leaf = get32(pg.data() + 4);
        pos = 0;
    }
    return false;
}

bool Index::lastFrom(int tag, std::uint32_t leaf, int pos, std::string& out) {
    // pos: index of the entry wanted in `leaf`, or -1 for "the leaf before".
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    std::uint32_t from = 0;
    for (std::uint32_t guard = 0; leaf != 0; ++guard) {
        const std::string& pg = walkLeaf(tag, leaf, from, 4, guard);
        int count = get16(pg.data() + 2);
        if (pos >= count) pos = count - 1;
        if (pos >= 0) {
            out.assign(pg.data() + kPageHeader + pos * e, static_cast<std::size_t>(e));
            return true;
        }
        from = leaf;
        leaf = get32(pg.data() + 8);
        pos = 1 << 30;
    }
    return false;
}

bool Index::lowerBound(int tag, const std::string& probe, std::string& out) {
    return readOp(tag, [&] {
        const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
        std::uint32_t leaf = descend(tag, probe, nullptr);
        const std::string& pg = page(leaf);
        std::string found;  // out may be probe itself
        bool have = firstFrom(tag, leaf, leafLowerBound(pg, e, get16(pg.data() + 2), probe), found);
        if (have && found < probe) throw Damaged{};
        if (have) out = std::move(found);
        return have;
    });
}

bool Index::next(int tag, const std::string& entry, std::string& out) {
    return readOp(tag, [&] {
        const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
        std::uint32_t leaf = descend(tag, entry, nullptr);
        const std::string& pg = page(leaf);
        int count = get16(pg.data() + 2);
        int pos = leafLowerBound(pg, e, count, entry);
        if (pos < count && std::memcmp(pg.data() + kPageHeader + pos * e, entry.data(), static_cast<std::size_t>(e)) == 0)
            ++pos;
        // A step must move forward, or a walk through the order never ends.
        std::string found;  // out may be entry itself
        bool have = firstFrom(tag, leaf, pos, found);
        if (have && !(entry < found)) throw Damaged{};
        if (have) out = std::move(found);
        return have;
    });
}

bool Index::prev(int tag, const std::string& entry, std::string& out) {
    return readOp(tag, [&] {
        const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
        std::uint32_t leaf = descend(tag, entry, nullptr);
        const std::string& pg = page(leaf);
        int pos = leafLowerBound(pg, e, get16(pg.data() + 2), entry) - 1;
        std::string found;
        bool have = lastFrom(tag, leaf, pos, found);
        if (have && !(found < entry)) throw Damaged{};
        if (have) out = std::move(found);
        return have;
    });
}

bool Index::first(int tag, std::string& out) {
    std::string probe(static_cast<std::size_t>(tags()[static_cast<std::size_t>(tag)].entryLen()), '\0');
    return lowerBound(tag, probe, out);
}

bool Index::last(int tag, std::string& out) {
    return readOp(tag, [&] {
        std::string probe(static_cast<std::size_t>(tags_[static_cast<std::size_t>(tag)].entryLen()), '\xFF');
        std::uint32_t leaf = descend(tag, probe, nullptr);
        return lastFrom(tag, leaf, 1 << 30, out);
    });
}

std::vector<std::uint32_t> Index::leavesInOrder(int tag) {
    // The pages above the leaves list them in key order.
    std::vector<std::uint32_t> level{tags_[static_cast<std::size_t>(tag)].root};
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    for (int depth = 0; depth < 64; ++depth) {
        const std::string& top = page(level[0]);
        if (static_cast<std::uint8_t>(top[0]) == kLeaf) return level;
        std::vector<std::uint32_t> below;
        for (std::uint32_t id : level) {
            const std::string& pg = page(id);
            if (static_cast<std::uint8_t>(pg[0]) != kInner || get32(pg.data() + 12) != static_cast<std::uint32_t>(tag))
                throw Damaged{};
            int count = get16(pg.data() + 2);
            if (count > innerCap(e)) throw Damaged{};
            for (int i = 0; i <= count; ++i) below.push_back(innerChild(pg, e, i));
            if (below.size() > pageCount_) throw Damaged{};  // pages named twice: a loop
        }
        level = std::move(below);
    }
    throw Damaged{};
}

void Index::scan(int tag, const std::function<bool(const char*)>& fn, const std::function<void()>& restart) {
    // The leaves are read in batches, each batch in file order with
    // neighbouring pages in one read: a tree grown by splits, whose leaves lie
    // anywhere in the file, reads each leaf once and nothing else; a built
    // one reads long runs. The generation is checked before and after, and
    // the sweep repeated (after restart()) when a writer came between.
    bool started = false;
    readOp(tag, [&] {
        if (started && restart) restart();
        started = true;
        const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
        const std::vector<std::uint32_t> leaves = leavesInOrder(tag);
        constexpr std::size_t kBatch = 256;
        std::string buf(kBatch * kPageSize, '\0');
        std::vector<std::pair<std::uint32_t, std::size_t>> byPlace;  // (page, place in the batch)
        std::vector<const char*> at(kBatch);
        std::string last;
        for (std::size_t b = 0; b < leaves.size(); b += kBatch) {
            const std::size_t m = std::min(kBatch, leaves.size() - b);
            byPlace.clear();
            for (std::size_t k = 0; k < m; ++k) {
                std::uint32_t id = leaves[b + k];
                if (id == 0 || id >= pageCount_) throw Damaged{};
                if (const std::string* held = cache_.find(id))  // a page this handle changed and has not written yet
                    at[k] = held->data();
                else byPlace.push_back({id, k});
            }
            std::sort(byPlace.begin(), byPlace.end());
            for (std::size_t i = 0; i < byPlace.size();) {
                std::size_t j = i + 1;
                while (j < byPlace.size() && byPlace[j].first == byPlace[j - 1].first + 1) ++j;
                const std::size_t len = (j - i) * kPageSize;
                char* dst = buf.data() + i * kPageSize;
                if (file_.readAt(static_cast<std::uint64_t>(byPlace[i].first) * kPageSize, dst, len) != len)
                    throw Damaged{};
                ++diskReads_;
                for (std::size_t k = i; k < j; ++k) {
                    at[byPlace[k].second] = buf.data() + k * kPageSize;
                    checkPage(buf.data() + k * kPageSize, byPlace[k].first);
                }
                i = j;
            }
            pagesVisited_ += m;
            for (std::size_t k = 0; k < m; ++k) {
                const char* p = at[k];
                if (static_cast<std::uint8_t>(p[0]) != kLeaf || get32(p + 12) != static_cast<std::uint32_t>(tag))
                    throw Damaged{};
                int count = get16(p + 2);
                if (count > leafCap(e)) throw Damaged{};
                // Keys ascend inside a leaf (checked as it was read) and from leaf to leaf.
                if (count > 0 && !last.empty() && std::memcmp(last.data(), p + kPageHeader, static_cast<std::size_t>(e)) >= 0)
                    throw Damaged{};
                if (count > 0) last.assign(p + kPageHeader + (count - 1) * e, static_cast<std::size_t>(e));
                for (int i = 0; i < count; ++i)
                    if (!fn(p + kPageHeader + i * e)) return 0;
            }
        }
        return 0;
    });
}

void Index::prefixScan(int tag, const std::string& prefix, const std::function<void(const char*)>& fn,
                       const std::function<void()>& restart) {
    bool started = false;
    readOp(tag, [&] {
        if (started && restart) restart();
        started = true;
        const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
        std::string probe = prefix;
        probe.resize(static_cast<std::size_t>(e), '\0');
        std::uint32_t leaf = descend(tag, probe, nullptr);
        int pos = leafLowerBound(page(leaf), e, get16(page(leaf).data() + 2), probe);
        std::uint32_t from = 0;
        for (std::uint32_t guard = 0; leaf != 0; ++guard) {
            const std::string& pg = walkLeaf(tag, leaf, from, 8, guard);
            int count = get16(pg.data() + 2);
            for (; pos < count; ++pos) {
                const char* p = pg.data() + kPageHeader + pos * e;
                if (std::memcmp(p, prefix.data(), prefix.size()) != 0) return 0;
                fn(p);
            }
            from = leaf;
            leaf = get32(pg.data() + 4);
            pos = 0;
        }
        return 0;
    });
}

void Index::begin(int timeoutMs) {
    // A writer that never reads through readOp() is held to the bound here; a
    // long bulk transaction keeps only what it changed.
    trimCache();
    if (inTx_) return;
    if (!lockIndex(timeoutMs))
        throw EngineError("The index " + file_.path() + " is locked by another user; please try again.");
    try {
        std::uint64_t g = readGen();
        bool damaged = false;
        if (!cacheValid_ || g != cacheGen_) {
            cache_.clear();
            try {
                loadHeader();
            } catch (const Damaged&) {
                damaged = true;  // built again from the tags this handle read at open
                cacheGen_ = std::max(cacheGen_, g);
            }
        }
        inTx_ = true;
        cache_.clearDirty();
        headerDirty_ = false;
        cacheGen_ = (cacheGen_ | 1);
        char b[8];
        put64(b, cacheGen_);
        file_.writeAt(16, b, 8);
        // The last writer died half-way, the header is damaged, or the table
        // holds writes the index never saw: built again before this change.
        if (damaged) rebuildInTx();
        else if ((g & 1) || stale()) rebuildLocked();
        // Before any page changes in place, the disk says pages are pending.
        markPending();
    } catch (...) {
        inTx_ = false;
        cacheValid_ = false;
        file_.unlock(kLockByte, 1);
        throw;
    }
}

void Index::end() {
    if (!inTx_ || held_) return;
    try {
        placeDeferred(-1);
        // In file order, neighbouring pages in one write (a bulk transaction
        // changes thousands); the header lists the last ones written.
        const std::vector<std::uint32_t> ids = cache_.dirtyIds();
        std::string run;
        for (std::size_t i = 0; i < ids.size();) {
            std::size_t j = i + 1;
            while (j < ids.size() && ids[j] == ids[j - 1] + 1 && j - i < 256) ++j;
            if (j - i == 1) {
                file_.writeAt(static_cast<std::uint64_t>(ids[i]) * kPageSize, cache_[ids[i]].data(), kPageSize);
            } else {
                run.clear();
                for (std::size_t k = i; k < j; ++k) run += cache_[ids[k]];
                file_.writeAt(static_cast<std::uint64_t>(ids[i]) * kPageSize, run.data(), run.size());
            }
            i = j;
        }
        const std::size_t from = ids.size() > kRecentMax ? ids.size() - kRecentMax : 0;
        for (std::size_t i = from; i < ids.size(); ++i) {
            const std::uint32_t id = ids[i];
            auto same = std::find_if(recent_.begin(), recent_.end(), [&](const auto& r) { return r.first == id; });
            if (same != recent_.end()) recent_.erase(same);
            recent_.insert(recent_.begin(), {id, crc32(cache_[id].data(), kPageSize)});
        }
        if (recent_.size() > kRecentMax) recent_.resize(kRecentMax);
        cacheGen_ += 1;
        file_.writeAt(0, headerPage().data(), kPageSize);
        cacheValid_ = true;
    } catch (...) {
        abort();
        throw;
    }
    cache_.clearDirty();
    inTx_ = false;
    file_.unlock(kLockByte, 1);
    trimCache();
}

bool Index::lockIndex(int timeoutMs) {
    if (file_.tryLock(kLockByte, 1, File::LockKind::Write)) return true;
    const bool knocked = knockHeld_ || file_.lock(kKnockByte, 1, File::LockKind::Read, timeoutMs);
    const bool got = file_.lock(kLockByte, 1, File::LockKind::Write, timeoutMs);
    // A read keeps its knock until it is done, so the bulk loop that let it
    // in does not take the index back in the middle of it.
    if (knocked && readKnock_) knockHeld_ = true;
    else if (knocked) file_.unlock(kKnockByte, 1);
    return got;
}

void Index::dropKnock() {
    if (!knockHeld_) return;
    knockHeld_ = false;
    if (file_.isOpen()) file_.unlock(kKnockByte, 1);
}

bool Index::othersKnock() {
    if (!file_.tryLock(kKnockByte, 1, File::LockKind::Write)) return true;
    file_.unlock(kKnockByte, 1);
    return false;
}

bool Index::releaseIfWanted() {
    if (!held_) return false;
    const bool knocked = othersKnock();
    if (!knocked && cache_.dirtyCount() * kPageSize < limitNow() / 2) return false;
    release();
    // The handles that knocked take the index before this loop goes on: the
    // knock byte is free once each of them holds the index lock (or gave up).
    if (knocked && file_.lock(kKnockByte, 1, File::LockKind::Write, Table::lockTimeoutMs()))
        file_.unlock(kKnockByte, 1);
    return true;
}

void Index::abort() {
    held_ = false;
    dropDeferred();
    if (!inTx_) return;
    inTx_ = false;
    cache_.clear();
    cacheValid_ = false;
    file_.unlock(kLockByte, 1);
}

void Index::insert(int tag, const std::string& entry) {
    if (held_ && entry.size() == static_cast<std::size_t>(tags_[static_cast<std::size_t>(tag)].entryLen())) {
        // A bulk loop: its entries go in by key order, tag by tag, when read
        // or written out; a run in order finds most of its leaves without
        // walking down from the root.
        if (deferred_.size() < tags_.size()) deferred_.resize(tags_.size());
        deferred_[static_cast<std::size_t>(tag)].append(entry);  // entries of one tag have one length
        // Each entry may change a page: they wait only while the pages they
        // may change fit a quarter of the bound.
        if (++deferredCount_ >= std::min(kDeferredMax, limitNow() / kPageSize / 4)) placeDeferred(-1);
        return;
    }
    try {
        insertIn(tag, entry);
    } catch (const Damaged&) {
        rebuildInTx();  // the rebuild read the record as it is now
    }
}

void Index::placeDeferred(int tag) {
    if (deferredCount_ == 0) return;
    const std::size_t from = tag < 0 ? 0 : static_cast<std::size_t>(tag);
    const std::size_t to = tag < 0 ? deferred_.size() : std::min(deferred_.size(), from + 1);
    for (std::size_t t = from; t < to; ++t) {
        const std::string run = std::move(deferred_[t]);
        deferred_[t].clear();
        if (run.empty()) continue;
        const auto e = static_cast<std::size_t>(tags_[t].entryLen());
        const std::size_t n = run.size() / e;
        deferredCount_ -= std::min(deferredCount_, n);
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareEntry(run.data() + a * e, run.data() + b * e, e) < 0;
        });
        Finger finger;
        const char* last = nullptr;
        try {
            for (std::uint32_t i : order) {
                const char* at = run.data() + i * e;
                if (last && std::memcmp(last, at, e) == 0) continue;
                insertIn(static_cast<int>(t), std::string_view(at, e), &finger);
                last = at;
            }
        } catch (const Damaged&) {
            rebuildInTx();  // from the records as they are now, the deferred ones' too
            return;
        } catch (...) {
            // Entries taken out and not placed: the transaction ends with the
            // generation odd, so the index is rebuilt from the records at its
            // next use instead of being written without them.
            abort();
            throw;
        }
    }
}

void Index::dropDeferred() {
    for (auto& d : deferred_) d.clear();
    deferredCount_ = 0;
}

void Index::erase(int tag, const std::string& entry) {
    placeDeferred(tag);
    try {
        eraseIn(tag, entry);
    } catch (const Damaged&) {
        rebuildInTx();
    }
}

void Index::insertIn(int tag, std::string_view entry, Finger* finger) {
    auto& t = tags_[static_cast<std::size_t>(tag)];
    const int e = t.entryLen();
    std::vector<std::pair<std::uint32_t, int>> ownPath;
    auto& path = finger ? finger->path : ownPath;
    std::uint32_t leafId = 0;
    if (finger && finger->valid &&
        (!finger->bounded || compareEntry(entry.data(), finger->upper.data(), static_cast<std::size_t>(e)) < 0)) {
        leafId = finger->leaf;  // entries come in order: at or after the last one, below the bound
    } else {
        path.clear();
        leafId = descend(tag, entry, &path);
        if (finger) {
            // The leaf's bound: the separator right of the path at the lowest
            // level that has one.
            finger->valid = true;
            finger->bounded = false;
            finger->leaf = leafId;
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                const std::string& pg = page(it->first);
                if (it->second < get16(pg.data() + 2)) {
                    finger->upper.assign(innerSep(pg, e, it->second), static_cast<std::size_t>(e));
                    finger->bounded = true;
                    break;
                }
            }
        }
    }
    std::string& leaf = writablePage(leafId);
    int count = get16(leaf.data() + 2);
    int pos = leafLowerBound(leaf, e, count, entry);
    if (pos < count && std::memcmp(leaf.data() + kPageHeader + pos * e, entry.data(), static_cast<std::size_t>(e)) == 0)
        return;
    if (count < leafCap(e)) {  // room in the leaf: the entries after pos move up one
        char* at = leaf.data() + kPageHeader + pos * e;
        std::memmove(at + e, at, static_cast<std::size_t>((count - pos) * e));
        std::memcpy(at, entry.data(), static_cast<std::size_t>(e));
        put16(leaf.data() + 2, static_cast<std::uint16_t>(count + 1));
        return;
    }
    // A full leaf (a buffer one entry larger for the moment). The split
    // changes the path: the next entry of a run walks down again.
    if (finger) finger->valid = false;
    std::string body(leaf.data() + kPageHeader, static_cast<std::size_t>(count * e));
    body.insert(static_cast<std::size_t>(pos * e), entry);
    ++count;
    // Split: the upper half goes to a new right sibling.
    int leftCount = count / 2;
    std::uint32_t rightId = allocPage();
    std::string& right = cache_[rightId];
    std::string& left = cache_[leafId];
    std::uint32_t oldNext = get32(left.data() + 4);
    right[0] = static_cast<char>(kLeaf);
    put16(right.data() + 2, static_cast<std::uint16_t>(count - leftCount));
    put32(right.data() + 4, oldNext);
    put32(right.data() + 8, leafId);
    put32(right.data() + 12, static_cast<std::uint32_t>(tag));
    std::memcpy(right.data() + kPageHeader, body.data() + leftCount * e, static_cast<std::size_t>((count - leftCount) * e));
    std::memset(left.data() + kPageHeader, 0, kPageSize - kPageHeader);
    std::memcpy(left.data() + kPageHeader, body.data(), static_cast<std::size_t>(leftCount * e));
    put16(left.data() + 2, static_cast<std::uint16_t>(leftCount));
    put32(left.data() + 4, rightId);
    if (oldNext != 0) put32(writablePage(oldNext).data() + 8, rightId);
    std::string sep = body.substr(static_cast<std::size_t>(leftCount * e), static_cast<std::size_t>(e));
    std::uint32_t newChild = rightId;
    // Carry the separator up.
    while (!path.empty()) {
        auto [pid, childIdx] = path.back();
        path.pop_back();
        std::string& pg = writablePage(pid);
        int n = get16(pg.data() + 2);
        // Pairs after child0: pair i = (sep, child); insert at childIdx.
        std::string pairs(pg.data() + kPageHeader, static_cast<std::size_t>(n * (e + 4)));
        std::string pair = sep;
        char c[4];
        put32(c, newChild);
        pair.append(c, 4);
        pairs.insert(static_cast<std::size_t>(childIdx * (e + 4)), pair);
        ++n;
        if (n <= innerCap(e)) {
            std::memcpy(pg.data() + kPageHeader, pairs.data(), pairs.size());
            put16(pg.data() + 2, static_cast<std::uint16_t>(n));
            return;
        }
        int leftN = n / 2;  // pairs kept on the left; pair leftN moves up
        std::uint32_t rid = allocPage();
        std::string& r = cache_[rid];
        std::string& l = cache_[pid];
        const char* up = pairs.data() + leftN * (e + 4);
        r[0] = static_cast<char>(kInner);
        put16(r.data() + 2, static_cast<std::uint16_t>(n - leftN - 1));
        put32(r.data() + 4, get32(up + e));
        put32(r.data() + 12, static_cast<std::uint32_t>(tag));
        std::memcpy(r.data() + kPageHeader, up + e + 4, static_cast<std::size_t>((n - leftN - 1) * (e + 4)));
        std::memset(l.data() + kPageHeader, 0, kPageSize - kPageHeader);
        std::memcpy(l.data() + kPageHeader, pairs.data(), static_cast<std::size_t>(leftN * (e + 4)));
        put16(l.data() + 2, static_cast<std::uint16_t>(leftN));
        sep.assign(up, static_cast<std::size_t>(e));
        newChild = rid;
    }
    // The root split: a new root above.
    std::uint32_t rootId = allocPage();
    std::string& root = cache_[rootId];
    root[0] = static_cast<char>(kInner);
    put16(root.data() + 2, 1);
    put32(root.data() + 4, t.root);
    put32(root.data() + 12, static_cast<std::uint32_t>(tag));
    std::memcpy(root.data() + kPageHeader, sep.data(), static_cast<std::size_t>(e));
    put32(root.data() + kPageHeader + e, newChild);
    t.root = rootId;
    headerDirty_ = true;
}

void Index::eraseIn(int tag, const std::string& entry) {
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    std::uint32_t leafId = descend(tag, entry, nullptr);
    // Equal entries never span leaves (entries are unique), but an emptied
    // leaf may sit before the one that holds it: walk right.
    for (std::uint32_t guard = 0; leafId != 0; ++guard) {
        if (guard > pageCount_) throw Damaged{};
        const std::string& pg = page(leafId);
        int count = get16(pg.data() + 2);
        int pos = leafLowerBound(pg, e, count, entry);
        if (pos < count) {
            if (std::memcmp(pg.data() + kPageHeader + pos * e, entry.data(), static_cast<std::size_t>(e)) != 0) return;
            std::string& w = writablePage(leafId);
            char* base = w.data() + kPageHeader;
            std::memmove(base + pos * e, base + (pos + 1) * e, static_cast<std::size_t>((count - pos - 1) * e));
            std::memset(base + (count - 1) * e, 0, static_cast<std::size_t>(e));
            put16(w.data() + 2, static_cast<std::uint16_t>(count - 1));
            return;
        }
        leafId = get32(pg.data() + 4);
    }
}

std::uint32_t Index::buildTree(int tag, std::vector<std::string>& entries, std::string& out, std::uint32_t& nextPage) {
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    std::sort(entries.begin(), entries.end());
    auto newPage = [&](std::uint8_t type) {
        std::uint32_t id = nextPage++;
        out.append(kPageSize, '\0');
        char* p = out.data() + (static_cast<std::size_t>(id) - 1) * kPageSize;  // out starts at page 1
        p[0] = static_cast<char>(type);
        put32(p + 12, static_cast<std::uint32_t>(tag));
        return id;
    };
    auto at = [&](std::uint32_t id) { return out.data() + (static_cast<std::size_t>(id) - 1) * kPageSize; };
    // Leaves filled to about 80%, so later inserts do not split at once.
    int per = std::max(1, leafCap(e) * 4 / 5);
    std::vector<std::pair<std::string, std::uint32_t>> level;  // (first entry, page)
    std::uint32_t prevLeaf = 0;
    std::size_t i = 0;
    do {
        std::uint32_t id = newPage(kLeaf);
        int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(per), entries.size() - i));
        char* p = at(id);
        put16(p + 2, static_cast<std::uint16_t>(n));
        put32(p + 8, prevLeaf);
        if (prevLeaf) put32(at(prevLeaf) + 4, id);
        for (int k = 0; k < n; ++k) std::memcpy(p + kPageHeader + k * e, entries[i + static_cast<std::size_t>(k)].data(), static_cast<std::size_t>(e));
        level.push_back({n > 0 ? entries[i] : std::string(static_cast<std::size_t>(e), '\0'), id});
        i += static_cast<std::size_t>(n);
        prevLeaf = id;
    } while (i < entries.size());
    int perInner = std::max(2, innerCap(e) * 4 / 5);
    while (level.size() > 1) {
        std::vector<std::pair<std::string, std::uint32_t>> up;
        for (std::size_t j = 0; j < level.size();) {
            std::uint32_t id = newPage(kInner);
            std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(perInner) + 1, level.size() - j);
            if (level.size() - j - n == 1) --n;  // never leave a lone child for the next page
            char* p = at(id);
            put32(p + 4, level[j].second);
            for (std::size_t k = 1; k < n; ++k) {
                std::memcpy(p + kPageHeader + (k - 1) * (e + 4), level[j + k].first.data(), static_cast<std::size_t>(e));
                put32(p + kPageHeader + (k - 1) * (e + 4) + e, level[j + k].second);
            }
            put16(p + 2, static_cast<std::uint16_t>(n - 1));
            up.push_back({level[j].first, id});
            j += n;
        }
        level = std::move(up);
    }
    entries.clear();
    entries.shrink_to_fit();
    return level[0].second;
}

void Index::rebuildLocked() {
    // Every tag from the records as they are now; pages written from 1 on.
    dropDeferred();
    std::vector<std::vector<std::string>> all(tags_.size());
    source_([&](std::uint32_t recno, const char* rec) {
        for (std::size_t t = 0; t < tags_.size(); ++t) {
            if (!tags_[t].spec.digits) {
                all[t].push_back(entryOf(static_cast<int>(t), rec, recno));
                continue;
            }
            for (auto& e : entriesOf(static_cast<int>(t), rec, recno)) all[t].push_back(std::move(e));
        }
    });
    std::string out;
    std::uint32_t nextPage = 1;
    for (std::size_t t = 0; t < tags_.size(); ++t)
        tags_[t].root = buildTree(static_cast<int>(t), all[t], out, nextPage);
    pageCount_ = nextPage;
    // Pages other handles may still read are overwritten: the odd generation
    // reaches the disk first, so a rebuild cut short by a power cut is found
    // and done again; the pages reach it before the header that names them.
    char g[8];
    put64(g, cacheGen_ | 1);
    file_.writeAt(16, g, 8);
    file_.sync();
    file_.writeAt(kPageSize, out.data(), out.size());
    file_.truncate(static_cast<std::uint64_t>(pageCount_) * kPageSize);
    file_.sync();
    covered_ = state_ ? state_() : TableState{};
    recent_.clear();  // every page is on the disk now
    // Pages are all on the disk; writers still at work keep the mark.
    pending_ = pendingMine_ || othersPending();
    cache_.clear();
    headerDirty_ = true;
}

void Index::rebuild() {
    begin(Table::lockTimeoutMs());
    try {
        rebuildLocked();
    } catch (...) {
        abort();
        throw;
    }
    end();
}

void Index::create(const std::string& path, const std::vector<FieldLayout>& fields, const std::vector<TagSpec>& tags,
                   RecordSource source, StateSource state) {
    close();
    if (tags.size() > static_cast<std::size_t>(kMaxTags))
        throw EngineError("Too many index tags (at most " + std::to_string(kMaxTags) + ")");
    std::vector<TagInfo> infos;
    for (const auto& s : tags) {
        TagInfo t;
        t.spec = s;
        t.spec.name = codec::upperAscii(s.name);
        if (t.spec.name.empty() || t.spec.name.size() > 16) throw EngineError("Invalid tag name [" + s.name + "]");
        if (s.key.size() > static_cast<std::size_t>(kExprMax)) throw EngineError("Invalid index expression [" + s.key + "]");
        t.key = KeyExpr::compile(s.key, fields);
        shapeDigitTag(t);
        infos.push_back(std::move(t));
    }
    // Built in a new file that replaces the old one only when it is whole:
    // a failed or killed build leaves the old index (and its tags) as it was.
    const std::string tmp = path + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (!file_.open(tmp, true)) throw EngineError("Unable to create index: " + path);
    fields_ = fields;
    source_ = std::move(source);
    state_ = std::move(state);
    tags_ = std::move(infos);
    try {
        cacheGen_ = 1;  // odd while the build runs
        rebuildLocked();
        cacheGen_ = 2;
        file_.writeAt(0, headerPage().data(), kPageSize);
        file_.sync();
        if (::rename(tmp.c_str(), path.c_str()) != 0)
            throw EngineError("Unable to create index: " + path + " (" + errnoText(errno) + ")");
    } catch (...) {
        file_.close();
        ::unlink(tmp.c_str());
        tags_.clear();
        throw;
    }
    syncFolderOf(path);
    file_.close();
    if (!file_.open(path)) throw EngineError("Unable to create index: " + path);
    cacheValid_ = false;
}

std::string Index::verify() {
    std::string problems;
    struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{repairOnDamage_, repairOnDamage_};
    repairOnDamage_ = false;
    try {
        for (std::size_t t = 0; t < tags().size(); ++t) {
            std::string prevE;
            bool havePrev = false;
            bool bad = false;
            scan(static_cast<int>(t), [&](const char* p) {
                std::string cur(p, static_cast<std::size_t>(tags_[t].entryLen()));
                if (havePrev && !(prevE < cur)) bad = true;
                prevE = cur;
                havePrev = true;
                return true;
            }, [&] { havePrev = false; bad = false; });
            if (bad) problems += "tag " + tags_[t].spec.name + ": entries out of order\n";
        }
    } catch (const EngineError& e) {
        problems += e.what();
    }
    return problems;
}

}  // namespace qd::store::engine
