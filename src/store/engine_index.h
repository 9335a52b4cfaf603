// The compound index file (.NSX): one B+tree per tag in one file of 4 KiB
// pages, changed in place. Page 0 is the header: in its first sector a
// signature, a generation number, the roots and what the index covers, under
// a checksum; page 1 is the tag directory, written only when the index is
// made, so a header torn by a power cut is mended from it (the trees are
// built again) by any handle, shared or alone. A writer holds the index lock, makes the
// generation odd, writes its pages and writes the header back with an even
// generation; a generation found odd with nobody holding the lock is a writer
// that died half-way, and the index is rebuilt from the table. Readers keep
// pages cached while the generation stays the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/engine_expr.h"
#include "store/engine_file.h"
#include "store/table.h"

namespace qd::store::engine {

struct TagInfo {
    TagSpec spec;
    KeyExpr key;
    std::uint32_t root = 0;
    int entryLen() const { return key.length + 4; }
};

// Every record of the table, for building: callback(recno, record bytes).
using RecordSource = std::function<void(const std::function<void(std::uint32_t, const char*)>&)>;

// What state of the table an index covers: the table's change counter and its
// header's record count. The index header keeps the pair it was last brought
// up to; a table whose pair differs has writes the index never saw (lost in a
// power cut), and the index is rebuilt.
struct TableState {
    std::uint32_t stamp = 0;
    std::uint32_t records = 0;
    bool operator==(const TableState&) const = default;
};
using StateSource = std::function<TableState()>;

// The pages a handle holds in memory, by page number: a slot per page of the
// file, so finding a page is one step, and the buffers of pages let go are
// used again. Pages changed and not yet written are marked dirty.
class PageCache {
public:
    const std::string* find(std::uint32_t id) const { return id < slots_.size() ? slots_[id].get() : nullptr; }
    std::string* find(std::uint32_t id) { return id < slots_.size() ? slots_[id].get() : nullptr; }
    // The page held, or a page of zeros made for it.
    std::string& operator[](std::uint32_t id);
    // A buffer of one page to read into (contents undefined), then put().
    std::unique_ptr<std::string> spare();
    std::string& put(std::uint32_t id, std::unique_ptr<std::string> page);
    void clear();  // every page, dirty ones too
    std::size_t size() const { return count_; }
    void markDirty(std::uint32_t id);
    bool dirty(std::uint32_t id) const { return id < dirty_.size() && dirty_[id]; }
    std::size_t dirtyCount() const { return dirtyList_.size(); }
    std::vector<std::uint32_t> dirtyIds() const;  // ascending
    void clearDirty();
    // Lets go of every clean page drop(id, page) chooses.
    template <class Drop>
    void dropClean(Drop&& drop) {
        for (std::uint32_t id = 0; id < slots_.size(); ++id)
            if (slots_[id] && !dirty(id) && drop(id, *slots_[id])) release(id);
    }

private:
    void release(std::uint32_t id);
    std::vector<std::unique_ptr<std::string>> slots_;
    std::vector<std::unique_ptr<std::string>> spares_;
    std::vector<std::uint8_t> dirty_;
    std::vector<std::uint32_t> dirtyList_;
    std::size_t count_ = 0;
};

class Index {
public:
    static constexpr std::uint32_t kPageSize = 4096;
    static constexpr int kMaxTags = 31;

    static IndexState probe(const std::string& path);
    // True when every tag of a readable index file compiles against these
    // fields with the key length it was built with (or the file is missing).
    static bool fitsLayout(const std::string& path, const std::vector<FieldLayout>& fields);

    // Opens an existing index; false when the file is missing. Throws
    // EngineError when the file is not ours or its header is damaged.
    // A stale index (see TableState) is rebuilt under the index lock.
    bool open(const std::string& path, const std::vector<FieldLayout>& fields, RecordSource source,
              StateSource state = {});
    void close();
    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return file_.path(); }

    // Writes a new index with these tags, built from the table's records,
    // into a new file that then replaces whatever the file held (a failure or
    // a kill leaves the old file whole). Caller has the table to itself.
    void create(const std::string& path, const std::vector<FieldLayout>& fields,
                const std::vector<TagSpec>& tags, RecordSource source, StateSource state = {});
    // Rebuilds every tag in place under the index lock.
    void rebuild();

    // Tag definitions change only when the table is open alone, so what the
    // open read holds for the life of this handle; roots are read afresh.
    const std::vector<TagInfo>& tags() const { return tags_; }
    // The generation on disk (odd while a writer is at work).
    std::uint64_t generation() { return readGen(); }
    int tagCount();

    // Stored form of a key (descending tags hold complemented bytes).
    std::string storedKey(int tag, const std::string& ascendingKey) const;
    std::string entryOf(int tag, const char* record, std::uint32_t recno) const;
    // Every entry a record gives a tag, sorted and without repeats: one for a
    // key tag, one per digit-run start for a digit tag.
    std::vector<std::string> entriesOf(int tag, const char* record, std::uint32_t recno) const;

    // Reads. Entries are stored key + record number (4 bytes, big-endian).
    bool lowerBound(int tag, const std::string& probe, std::string& out);  // first >= probe
    bool next(int tag, const std::string& entry, std::string& out);        // first > entry
    bool prev(int tag, const std::string& entry, std::string& out);        // last < entry
    bool first(int tag, std::string& out);
    bool last(int tag, std::string& out);
    // Every entry of a tag in order; fn returns false to stop. When another
    // writer came between, restart() is called and the sweep begins again.
    void scan(int tag, const std::function<bool(const char* entry)>& fn,
              const std::function<void()>& restart = {});
    // Every entry whose first prefix.size() bytes are prefix, in order.
    void prefixScan(int tag, const std::string& prefix, const std::function<void(const char* entry)>& fn,
                    const std::function<void()>& restart = {});
    // Pages looked at so far (cache hits included).
    std::uint64_t pagesVisited() const { return pagesVisited_; }
    static void setCacheLimit(std::size_t bytes);
    static std::size_t cacheLimit();
    // The bound while a bulk loop holds the index (setBulk): pages it read
    // and changed stay, so a large import reads and writes each page rarely.
    static void setBulkCacheLimit(std::size_t bytes);
    static std::size_t bulkCacheLimit();
    // A bulk loop (Table::beginBulk .. endBulk): the cache may grow to the
    // bulk bound; off trims it back to the common one.
    void setBulk(bool on);
    // Bytes of pages this handle holds in memory now.
    std::size_t cachedBytes() const { return cache_.size() * kPageSize; }

    // Writes, between begin() and end().
    void begin(int timeoutMs);
    void insert(int tag, const std::string& entry);
    void erase(int tag, const std::string& entry);
    void end();
    void abort();  // releases the lock, leaving the generation odd (the index will be rebuilt)
    // Inside a transaction: the table state the index covers once it ends.
    void cover(const TableState& state);
    // Writes between begin() and end() belong to full commits: sync() then
    // brings them to the disk before the header says they are all there.
    void setDurable(bool on) { durable_ = on; }
    // Full commit. With letGo the pages this handle wrote reach the disk,
    // then the header that no longer marks them pending (unless other
    // writers still hold the mark). Without, a handle whose mark is on the
    // disk syncs nothing: the mark covers its pages until it lets go.
    void sync(bool letGo = true);
    // This handle holds the pending mark on the disk.
    bool keepsMark() const { return pendingMine_; }
    // An entry read through this index did not match its record. When no
    // writer came between since the entry was read, that is damage and the
    // index is rebuilt (true); false when another writer may explain it.
    bool entryMismatch();
    // While held, end() keeps the transaction open; release() ends it.
    void hold() { held_ = true; }
    void release() {
        held_ = false;
        end();
    }
    bool held() const { return held_; }
    // A held (bulk) transaction at a commit: ends it, writing its pages and
    // letting other handles take the index, when another handle waits for
    // the index (and then waits until they took it) or the pages it changed
    // fill half the bulk bound. True when it ended the transaction.
    bool releaseIfWanted();
    bool inTransaction() const { return inTx_; }

    // Structure check for the table tool: empty when sound. Damage is
    // reported here, not mended.
    std::string verify();
    // While off, damage found by a read fails it with EngineError instead of
    // rebuilding the index (for checks that report damage).
    void setMendOnDamage(bool on) { repairOnDamage_ = on; }

    static std::uint32_t recnoOf(const std::string& entry) { return recnoAt(entry.data() + entry.size() - 4); }
    static std::uint32_t recnoAt(const char* p);

private:
    struct Damaged {};
    std::uint64_t readGen();
    void loadHeader();
    void parseDirectory(const std::string& page);  // the tags (page 1)
    void parseState(const std::string& sector);    // roots, counts and marks (page 0)
    std::string statePage() const;
    std::string directoryPage() const;
    void writeState();
    // An index of the earlier format, whose tags are built again in this one.
    void upgrade(const std::string& path);
    const std::string& page(std::uint32_t id);
    // One step of a walk along the leaves of a tag (back link at offset 4 when
    // walking left, 8 when walking right), checked; Damaged otherwise.
    const std::string& walkLeaf(int tag, std::uint32_t leaf, std::uint32_t from, int backLink, std::uint32_t steps);
    std::string& writablePage(std::uint32_t id);
    std::uint32_t allocPage();
    void handleOddGeneration();
    void rebuildLocked();
    // Takes the index lock and rebuilds when the index is damaged, stale or
    // left by a writer that died (always when damage was found); the
    // operator is told unless a writer merely died.
    void mend(bool damageFound);
    void rebuildInTx();  // damage found inside a transaction
    bool stale();
    std::string damagedText() const;
    std::string damagedRebuiltText() const;  // the operator's notice after a rebuild
    // The leaf the last entry of a sorted run went to, the path above it and
    // the least separator above it that is greater (none at the right edge):
    // the next entry of the run below that bound goes to the same leaf.
    struct Finger {
        bool valid = false;
        bool bounded = false;
        std::uint32_t leaf = 0;
        std::vector<std::pair<std::uint32_t, int>> path;
        std::string upper;
    };
    void insertIn(int tag, std::string_view entry, Finger* finger = nullptr);
    // A bulk transaction's inserts wait here, per tag, until that tag is read,
    // erased from or written out; then they go into the tree one at a time in
    // key order (tag < 0: every tag).
    void placeDeferred(int tag);
    void dropDeferred();
    std::vector<std::string> deferred_;  // per tag, its entries one after another
    std::size_t deferredCount_ = 0;
    void eraseIn(int tag, const std::string& entry);
    // A page as read from the file: kind, tag, count, links in range and keys
    // ascending, or Damaged.
    void checkPage(const char* p, std::uint32_t id) const;
    std::uint32_t buildTree(int tag, std::vector<std::string>& entries, std::string& out, std::uint32_t& nextPage);
    template <class F>
    auto readOp(int tag, F&& f);
    bool firstFrom(int tag, std::uint32_t leaf, int pos, std::string& out);
    bool lastFrom(int tag, std::uint32_t leaf, int pos, std::string& out);
    std::vector<std::uint32_t> leavesInOrder(int tag);
    void trimCache();
    std::size_t limitNow() const;
    // Takes the index lock, waiting up to timeoutMs; a handle that has to wait
    // says so on the knock byte, so a bulk loop holding the index lets it in
    // at its next commit.
    bool lockIndex(int timeoutMs);
    bool othersKnock();
    void dropKnock();
    bool bulk_ = false;
    bool readKnock_ = false;  // inside a read: a knock is kept until it ends
    bool knockHeld_ = false;
    std::uint32_t descend(int tag, std::string_view probe, std::vector<std::pair<std::uint32_t, int>>* path);

    File file_;
    std::vector<FieldLayout> fields_;
    RecordSource source_;
    StateSource state_;
    TableState covered_;      // what the header on disk (or the one end() writes) says it covers
    // The pages written last and their checksums as written: a page that does
    // not hold what the header says was written to it was lost in a power cut.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> recent_;
    bool lastWritesLost();
    // Full commit: the header's pending mark reaches the disk before the
    // first page changes in place, and leaves it only after every page did.
    bool durable_ = false;
    bool pending_ = false;      // the header's pending mark
    bool pendingMine_ = false;  // this handle holds the pending lock (its pages are not yet synced)
    void markPending();
    bool pendingLost();
    bool othersPending();  // another handle holds the pending lock (never ask while holding it)  // a mark whose writer is gone: pages may have been lost
    bool repairOnDamage_ = true;
    std::vector<TagInfo> tags_;
    std::uint32_t pageCount_ = 2;
    std::uint64_t cacheGen_ = 0;
    bool cacheValid_ = false;
    int diskReads_ = 0;
    PageCache cache_;
    bool inTx_ = false;
    bool held_ = false;
    std::uint64_t pagesVisited_ = 0;
    bool headerDirty_ = false;
};

std::uint32_t crc32(const void* data, std::size_t n);

}  // namespace qd::store::engine
