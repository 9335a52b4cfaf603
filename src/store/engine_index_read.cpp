// Reading the trees: one read operation against other writers (readOp),
// the descent to a leaf, first, last, next, previous and lower bound, and
// the scans over a tag.
#include "store/engine_index_layout.h"

namespace qd::store::engine {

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
                if (id < kFirstPage || id >= pageCount_) throw Damaged{};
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

}  // namespace qd::store::engine
