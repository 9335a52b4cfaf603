// The index file's frame: the page cache, the checksum, opening and closing
// (with the header read and written), and the cache limits.
#include "store/engine_index_layout.h"

#include <sys/stat.h>

namespace qd::store::engine {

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
    // The tag directory decides: a damaged state is mended by the next open,
    // and an index of format 1 is built again in this one with its tags.
    char page[kPageSize];
    if (f.readAt(kDirPage * kPageSize, page, kPageSize) == kPageSize && dirIntact(page, kMagic[6]))
        return IndexState::Valid;
    if (f.readAt(0, page, kPageSize) == kPageSize && dirIntact(page, kFormat1)) return IndexState::Valid;
    return IndexState::Foreign;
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
        std::string dir(kPageSize, '\0');
        bool format1 = false;
        if (file_.readAt(kDirPage * kPageSize, dir.data(), kPageSize) != kPageSize || !dirIntact(dir.data(), kMagic[6])) {
            // Format 1 kept its tags in page 0.
            if (file_.readAt(0, dir.data(), kPageSize) != kPageSize || !dirIntact(dir.data(), kFormat1)) throw Damaged{};
            format1 = true;
        }
        parseDirectory(dir);
        if (format1) {
            // (Not for a look at the layout alone: it has no records to build from.)
            if (source_) upgrade(path);
            cacheValid_ = false;
            return true;
        }
        std::string head(kStateSize, '\0');
        bool torn = false;
        try {
            file_.readExact(0, head.data(), kStateSize);
            parseState(head);
        } catch (const Damaged&) {
            torn = true;
        }
        // A torn state is mended from the tag directory. Writes the index
        // never saw (lost in a power cut, or made by another program) are
        // rebuilt now, under the lock, like a writer that died.
        if (source_ && (torn || (!(get64(head.data() + 16) & 1) && (stale() || lastWritesLost() || pendingLost()))))
            mend(torn);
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

void Index::upgrade(const std::string& path) {
    // Under the old file's index lock, so that of two handles one builds and
    // the other opens what it built.
    if (!lockIndex(Table::lockTimeoutMs()))
        throw EngineError("The index " + path + " is locked by another user; please try again.");
    struct stat mine {}, now {};
    const bool same = ::fstat(file_.fd(), &mine) == 0 && ::stat(path.c_str(), &now) == 0 &&
                      mine.st_ino == now.st_ino && mine.st_dev == now.st_dev;
    std::vector<TagSpec> specs;
    for (const auto& t : tags_) specs.push_back(t.spec);
    const std::vector<FieldLayout> fields = fields_;
    const RecordSource source = source_;
    const StateSource state = state_;
    File old = std::move(file_);  // its lock goes once the new file is in place
    if (same) create(path, fields, specs, source, state);
    else if (!open(path, fields, source, state)) throw EngineError("Unable to open index: " + path);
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

void Index::parseDirectory(const std::string& dir) {
    std::uint32_t n = get32(dir.data() + 12);
    if (n > static_cast<std::uint32_t>(kMaxTags)) throw Damaged{};
    tags_.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char* d = dir.data() + kDirOffset + i * kDirEntry;
        TagInfo t;
        t.spec.name = std::string(d, strnlen(d, 16));
        t.spec.descending = (d[16] & kDescFlag) != 0;
        t.spec.unique = (d[16] & kUniqueFlag) != 0;
        t.spec.digits = (d[16] & kDigitsFlag) != 0;
        t.spec.key = std::string(d + 24, strnlen(d + 24, kExprMax));
        t.key = KeyExpr::compile(t.spec.key, fields_);  // EngineError when the table changed
        shapeDigitTag(t);
        if (t.key.length != get16(d + 18)) throw Damaged{};
        tags_.push_back(std::move(t));
    }
}

void Index::parseState(const std::string& head) {
    if (std::memcmp(head.data(), kMagic, 8) != 0 || get32(head.data() + 8) != kPageSize) throw Damaged{};
    if (get32(head.data() + 28) != stateCrc(head.data())) throw Damaged{};
    if (get32(head.data() + 12) != tags_.size()) throw Damaged{};
    const std::uint32_t pages = get32(head.data() + 24);
    if (pages < kFirstPage) throw Damaged{};
    std::vector<std::uint32_t> roots(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        roots[i] = get32(head.data() + kRootsOffset + i * 4);
        if (roots[i] < kFirstPage || roots[i] >= pages) throw Damaged{};
    }
    // Callers hold references into tags_: only the roots move.
    for (std::size_t i = 0; i < tags_.size(); ++i) tags_[i].root = roots[i];
    pageCount_ = pages;
    covered_ = {get32(head.data() + kCoveredOffset), get32(head.data() + kCoveredOffset + 4)};
    pending_ = get32(head.data() + kPendingOffset) != 0;
    recent_.clear();
    for (std::size_t i = 0; i < kRecentMax; ++i) {
        std::uint32_t id = get32(head.data() + kRecentOffset + i * 8);
        if (id == 0) break;
        recent_.push_back({id, get32(head.data() + kRecentOffset + i * 8 + 4)});
    }
}

std::string Index::statePage() const {
    std::string h(kStateSize, '\0');
    std::memcpy(h.data(), kMagic, 8);
    put32(h.data() + 8, kPageSize);
    put32(h.data() + 12, static_cast<std::uint32_t>(tags_.size()));
    put64(h.data() + 16, cacheGen_);
    put32(h.data() + 24, pageCount_);
    for (std::size_t i = 0; i < tags_.size(); ++i) put32(h.data() + kRootsOffset + i * 4, tags_[i].root);
    put32(h.data() + kCoveredOffset, covered_.stamp);
    put32(h.data() + kCoveredOffset + 4, covered_.records);
    put32(h.data() + kPendingOffset, pending_ ? 1 : 0);
    for (std::size_t i = 0; i < recent_.size() && i < kRecentMax; ++i) {
        put32(h.data() + kRecentOffset + i * 8, recent_[i].first);
        put32(h.data() + kRecentOffset + i * 8 + 4, recent_[i].second);
    }
    put32(h.data() + 28, stateCrc(h.data()));
    return h;
}

void Index::writeState() { file_.writeAt(0, statePage().data(), kStateSize); }

std::string Index::directoryPage() const {
    std::string h(kPageSize, '\0');
    std::memcpy(h.data(), kMagic, 8);
    put32(h.data() + 8, kPageSize);
    put32(h.data() + 12, static_cast<std::uint32_t>(tags_.size()));
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        char* d = h.data() + kDirOffset + i * kDirEntry;
        const auto& t = tags_[i];
        std::memcpy(d, t.spec.name.data(), std::min<std::size_t>(t.spec.name.size(), 16));
        d[16] = static_cast<char>((t.spec.descending ? kDescFlag : 0) | (t.spec.unique ? kUniqueFlag : 0) |
                                  (t.spec.digits ? kDigitsFlag : 0));
        put16(d + 18, static_cast<std::uint16_t>(t.key.length));
        std::memcpy(d + 24, t.spec.key.data(), std::min<std::size_t>(t.spec.key.size(), kExprMax));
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
    std::string head(kStateSize, '\0');
    file_.readExact(0, head.data(), kStateSize);
    parseState(head);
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

}  // namespace qd::store::engine
