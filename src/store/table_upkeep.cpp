// Upkeep of a whole table: the digit search of telephone fields, the index
// cache limits, emptying (zap), copying and verifying a table.
#include "store/table_impl.h"

namespace qd::store {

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
