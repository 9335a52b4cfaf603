// Finding records: seeks on the current tag, the filter (compiled once,
// caught up as records are appended) and the scope, the sweeps and counts
// over what is visible.
#include "store/table_impl.h"

namespace qd::store {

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

}  // namespace qd::store
