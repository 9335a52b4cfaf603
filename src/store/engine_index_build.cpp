// Whole trees: one tag's tree built from its sorted entries, the index
// rebuilt from the table, a new index file created, and the check of every
// tag against the table.
#include "store/engine_index_layout.h"

namespace qd::store::engine {

std::uint32_t Index::buildTree(int tag, std::vector<std::string>& entries, std::string& out, std::uint32_t& nextPage) {
    const int e = tags_[static_cast<std::size_t>(tag)].entryLen();
    std::sort(entries.begin(), entries.end());
    auto newPage = [&](std::uint8_t type) {
        std::uint32_t id = nextPage++;
        out.append(kPageSize, '\0');
        char* p = out.data() + (static_cast<std::size_t>(id) - kFirstPage) * kPageSize;  // out starts at the first tree page
        p[0] = static_cast<char>(type);
        put32(p + 12, static_cast<std::uint32_t>(tag));
        return id;
    };
    auto at = [&](std::uint32_t id) { return out.data() + (static_cast<std::size_t>(id) - kFirstPage) * kPageSize; };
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
    // Every tag from the records as they are now; pages written from the first tree page on.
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
    std::uint32_t nextPage = kFirstPage;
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
    file_.writeAt(std::uint64_t{kFirstPage} * kPageSize, out.data(), out.size());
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
        file_.writeAt(std::uint64_t{kDirPage} * kPageSize, directoryPage().data(), kPageSize);
        writeState();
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
