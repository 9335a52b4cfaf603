// Changing the trees: the index transaction with its lock and the knock of a
// waiting handle, and the insertion and removal of entries (a bulk loop's
// entries placed in batches).
#include "store/engine_index_layout.h"

namespace qd::store::engine {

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
        writeState();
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

}  // namespace qd::store::engine
