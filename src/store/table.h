// The table engine: dBASE tables (.DBF) with a memo file (.DBT) and our own
// compound index file (.NSX), shared by several processes on one folder.
//
// Semantics every caller relies on:
//  - deleted records are hidden from navigation, seeks, filters and counts,
//    but counted by recCount() (the physical count);
//  - seek() is non-exact: it compares over the length of the value sought;
//    a miss leaves the table at its end (eof());
//  - text goes in and out as UTF-8; the files hold CP949;
//  - in shared mode a record must be locked (or the table locked) before it
//    is changed; lock() reads the record again, so a change always starts
//    from what is on disk;
//  - changes reach the file on commit(), unlock(), a move to another record
//    or close(); each handle sees other handles' committed work on its next
//    navigation, seek, filter or count.
//  - durability: with full commit, what commit() returned for is on disk
//    (table, memo and index files), so a power cut loses none of it; after
//    any crash the index is either right or found stale or damaged and
//    rebuilt (at open, or at the next read or write), never trusted;
//  - a failed write is not in the file (what reached it is taken back: with
//    full commit the sync is part of the write, made under its locks), or
//    the failure is a NotDurableError, which says the write is in the file
//    but may not be on the disk: the caller counts it as written and never
//    writes it again, so a retry never adds a second record.
// Failures throw EngineError with a message for the operator; damage found
// while running never ends the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write that failed after it reached the file and could not be taken back
// (its sync or its index update failed, and so did the taking back): the
// record or change is in the table but may not be on the disk.
class NotDurableError : public EngineError {
public:
    using EngineError::EngineError;
};

struct Field {
    std::string name;
    char type = 'C';  // C, N or M (other dBASE types are read as text)
    int width = 0;
    int decimals = 0;
};

struct TagSpec {
    std::string name;
    std::string key;  // a field, or C fields joined with '+'
    bool descending = false;
    bool unique = false;
    // A digit tag: one entry per run of digits in the key field, for each
    // start in the run that leaves at least Table::kDigitMin digits, holding
    // the first kDigitKey of them. It answers "digits occur in the field"
    // (digitMatches) without reading every key; it cannot be an order.
    bool digits = false;
};

enum class Access { Shared, Exclusive };
enum class CommitLevel { Full, Normal };
enum class IndexState { Missing, Valid, Foreign };

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Creates an empty table (and its memo file when a field is M). Fails when
    // the file exists: creation is atomic, so of two creators one wins.
    static void create(const std::string& path, const std::vector<Field>& fields);
    // As create(), but false (and nothing touched) when the table exists.
    static bool createIfMissing(const std::string& path, const std::vector<Field>& fields);
    // What the index file beside a table holds.
    static IndexState indexState(const std::string& dbfPath);
    // How long a lock waits for another handle before failing (default 2000 ms).
    static void setLockTimeoutMs(int ms);
    static int lockTimeoutMs();
    // Where the engine tells the operator what it mended on its own (an index
    // rebuilt after damage or a power cut, a memo file found missing). The
    // handler may be called in the middle of any table operation: it should
    // queue the text and show it later. Without a handler the text is dropped.
    static void setNoticeHandler(std::function<void(const std::string&)> handler);

    void open(const std::string& path, Access access = Access::Shared,
              CommitLevel level = CommitLevel::Normal);
    // folder + "/" + file; a folder ending in a separator works as well.
    void open(const std::string& folder, const std::string& file, Access access,
              CommitLevel level);
    void close();
    bool isOpen() const;
    const std::string& path() const;
    Access access() const;

    // Structure.
    const std::vector<Field>& fields() const;
    int fieldIndex(std::string_view name) const;  // -1 when absent; any letter case
    char fieldType(std::string_view name) const;
    int fieldWidth(std::string_view name) const;
    int codePage() const;  // 949 for our tables; 0 when the header names none

    // Index tags (numbered from 1 in creation order; order 0 is physical).
    void createTag(const TagSpec& tag);  // exclusive only
    void createTags(const std::vector<TagSpec>& tags);  // exclusive only, one pass
    void reindex();  // rebuilds every tag from its stored definition
    std::vector<TagSpec> tags() const;
    int tagArea(std::string_view name) const;  // 0 when there is no such tag
    void setOrder(int order);                  // the current record stays current
    void setOrder(std::string_view tagName);
    int order() const;

    // Digit tags (TagSpec::digits).
    static constexpr int kDigitMin = 7;
    static constexpr int kDigitKey = 12;
    // The records whose field holds these digits (ASCII '0'-'9' only) inside
    // its text, ascending; deleted ones left out unless shown; the filter and
    // scope are not applied. Answered from the field's digit tag: false (and
    // recnos empty) when the field has none or fewer than kDigitMin digits are
    // asked for, and the caller filters instead.
    bool digitMatches(std::string_view field, std::string_view digits, std::vector<int>& recnos);
    // Index pages this handle has looked at (from its cache or the file), for
    // checks of how much one operation reads.
    std::uint64_t indexPagesVisited() const;
    // Upper bound of the index page cache of every handle (default 64 MiB).
    // Set from the program's settings by the openers (see store/openers.h).
    static void setIndexCacheBytes(std::size_t bytes);
    static std::size_t indexCacheBytes();
    // The bound of a handle's index page cache between beginBulk() and
    // endBulk() (default 1 GiB; never below indexCacheBytes()): a large
    // import finds the pages it changes in memory. endBulk() trims back.
    static void setBulkIndexCacheBytes(std::size_t bytes);
    static std::size_t bulkIndexCacheBytes();
    // Bytes of index pages this handle holds in memory now: at most
    // indexCacheBytes() between operations, besides the pages an open bulk
    // transaction changed.
    std::size_t indexCacheInUse() const;

    // Seeks on the current order. seek() compares over the length of key;
    // seekExact() compares the whole key (key padded with blanks).
    bool seek(std::string_view key);
    bool seekExact(std::string_view key);
    bool found() const;

    // Filter: an expression of the engine's subset. Every '?' outside a
    // string literal is a bound value taken from params in order: the value is
    // data and is never parsed. Returns the number of records in the new set.
    int setFilter(std::string_view expr, const std::vector<std::string>& params = {});
    void clearFilter();
    int queryRecCount() const;  // count returned by the last setFilter
    // Scope on the current order's key (compared over the length of each bound).
    void setScope(std::string_view low, std::string_view high);
    void clearScope();

    // Deleted records count as present for navigation, seeks and counts while
    // this is on (off by default): for questions about every record ever
    // written, such as which numbers are taken.
    void setShowDeleted(bool on);
    bool showDeleted() const;
    // While on, the filter is kept but not applied (a question about the
    // whole table in the middle of a filtered list).
    void suspendFilter(bool on);
    bool filterSuspended() const;

    // A value that changes whenever any handle writes a record of this table
    // (the index generation; for a table without index the file's change
    // time and size). Costs one small read: for live lists that refresh on a
    // timer and want to know whether anything changed at all.
    std::uint64_t changeStamp();

    // Visits every record of the current set in physical order (the filter
    // applies, the order and scope do not), reading the file in large runs:
    // for lists that read the whole table. Each record is current while fn
    // runs (fn only reads); fn returns false to stop. Ends at the table's end.
    void sweep(const std::function<bool()>& fn);
    // The same walk handing over each record's bytes as stored (deleted flag
    // first) without making it current: for lists that read a few fields of
    // every record, through fieldSpan().
    void sweepRecords(const std::function<bool(int recno, const char* record)>& fn);
    struct FieldSpan {
        int offset = 0;
        int width = 0;
    };
    FieldSpan fieldSpan(std::string_view field) const;

    int count();        // records in the current set
    int recCount();     // physical records, deleted ones included
    int orderRecNo();   // position of the current record in the current set

    // Navigation.
    int recNo() const;
    void go(int recno);
    void goTop();
    void goBottom();
    void skip(int n = 1);
    bool eof() const;
    bool bof() const;

    // Reading the current record.
    std::string getString(std::string_view field) const;   // C at full width, blank-padded
    std::string getTrimmed(std::string_view field) const;  // trailing blanks removed
    std::string getRaw(std::string_view field) const;      // the CP949 bytes as stored
    long long getInteger(std::string_view field) const;
    double getNumber(std::string_view field) const;
    std::string getMemo(std::string_view field) const;
    bool deleted() const;

    // Writing.
    void appendBlank();  // the new record is current and locked by this handle
    void replace(std::string_view field, std::string_view utf8);  // C text, N text, or M text
    void replaceInteger(std::string_view field, long long value);
    void replaceNumber(std::string_view field, double value);
    void deleteRecord();
    void lock(int recno);
    void unlock(int recno);
    bool isLocked(int recno) const;
    void lockTable();  // every record; for bulk loops
    // The table lock and the append lock together, in the order every writer
    // takes them (table first; an append that holds the append lock never
    // waits for a record, it gives the append lock back and asks again), so
    // two handles never wait on each other. Both are held until
    // unlockTable(): this handle's appends meanwhile add at once, other
    // handles' appends wait and fail. For jobs that replace a table's records.
    void lockTableAndAppends();
    void unlockTable();  // gives back the append lock held with it too
    bool tableLocked() const;  // this handle holds the table lock
    void commit();
    // Drops the change made to the current record since it was last written
    // (fields, memo texts, deletion), so that unlock() writes nothing; a record
    // added by appendBlank() and not yet written is dropped, its number given
    // back and the table left at its end. For the failure path of a change.
    void discard();
    // Bulk loops (imports): beginBulk() takes the table lock and the append
    // lock (other handles' appends wait and fail meanwhile) and keeps them
    // and the index lock across writes; lockTable(), unlockTable() and commit()
    // inside leave both held and sync nothing. bulkCommit() syncs as commit()
    // does; it writes the index out and lets other handles take it when one
    // of them waits for it (it gets in at that commit) or the pages changed
    // fill half the bulk cache. endBulk() writes the index out, syncs and
    // gives the table lock back (the append lock even when the sync fails).
    void beginBulk();
    void bulkCommit();
    void endBulk();
    void zap();  // exclusive only
    // Copies the table (and its memo file) to a new file; fails when dest exists.
    void copyFile(const std::string& destPath);
    // As copyFile(), but false (and nothing touched) when dest exists.
    bool copyIfMissing(const std::string& destPath);

    // Checks header, records, memo pointers and every tag against the
    // records. Returns one line per problem; empty when the table is sound.
    std::vector<std::string> verify();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace qd::store
