// Damaged index pages, power cuts, failed writes, lost memo files: what a
// table must survive without losing or mixing up committed records and
// without ending the program.
#include "store/engine_index.h"
#include "store/record_writes.h"
#include "store/table.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd::store;
using qdtest::TempDir;

namespace {

constexpr std::size_t kPage = 4096;

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void writeAll(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}
std::string nsxOf(const std::string& dbf) { return dbf.substr(0, dbf.size() - 3) + "NSX"; }

std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put64(std::string& b, std::size_t at, std::uint64_t v) { std::memcpy(b.data() + at, &v, 8); }
std::uint64_t get64(const std::string& b, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

std::string nameOf(int i) { return "김" + std::to_string(100000 + i * 7); }
std::string codeOf(int i) { return std::to_string(50000 - i * 3); }

// NAME ascending and CODE descending over n records, built in one pass so
// that the leaves are several and nearly full.
std::string makeTable(const TempDir& dir, int n, bool memo = false) {
    std::string p = dir.file("T.DBF");
    std::vector<Field> fields{{"NAME", 'C', 12, 0}, {"CODE", 'C', 8, 0}};
    if (memo) fields.push_back({"NOTE", 'M', 10, 0});
    Table::create(p, fields);
    Table t;
    t.open(p, Access::Exclusive);
    for (int i = 0; i < n; ++i) {
        t.appendBlank();
        t.replace("NAME", nameOf(i));
        t.replace("CODE", codeOf(i));
    }
    t.createTags({{"NAME", "NAME", false, false}, {"CODE", "CODE", true, false}});
    t.close();
    return p;
}

// Leaf pages of the first tag, in file order.
std::vector<std::size_t> leavesOfFirstTag(const std::string& nsx) {
    std::vector<std::size_t> out;
    for (std::size_t pg = 1; (pg + 1) * kPage <= nsx.size(); ++pg) {
        const char* p = nsx.data() + pg * kPage;
        if (p[0] == 1 && get32(nsx, pg * kPage + 12) == 0) out.push_back(pg);
    }
    return out;
}

// What every tag answers must be what the records hold: each visible record
// exactly once in every tag's order, keys in order, and a seek of each key
// finds a record with that key. Returns the first wrong answer, or "".
std::string wrongAnswer(Table& t, const std::set<int>& mustFind) {
    std::set<int> visible;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) visible.insert(t.recNo());
    for (int r : mustFind)
        if (!visible.count(r)) return "record " + std::to_string(r) + " lost from the table itself";
    for (std::string tag : {"NAME", "CODE"}) {
        t.setOrder(tag);
        std::multiset<int> seen;
        std::string prev;
        bool first = true;
        for (t.goTop(); !t.eof() && seen.size() <= visible.size(); t.skip()) {
            seen.insert(t.recNo());
            std::string k = t.getString(tag);
            if (!first && !(tag == "NAME" ? prev <= k : prev >= k)) return tag + " out of order at " + k;
            prev = k;
            first = false;
        }
        if (seen != std::multiset<int>(visible.begin(), visible.end()))
            return "the walk of " + tag + " lists " + std::to_string(seen.size()) + " records of " +
                   std::to_string(visible.size());
        for (int r : visible) {
            t.setOrder(0);
            t.go(r);
            std::string key = t.getString(tag);
            t.setOrder(tag);
            if (!t.seekExact(key) || t.getString(tag) != key)
                return tag + " misses record " + std::to_string(r) + " (" + key + ")";
        }
    }
    return {};
}

void expectAnswersRight(Table& t, const std::set<int>& mustFind) { EXPECT_EQ(wrongAnswer(t, mustFind), ""); }

std::vector<std::string> gNotices;

struct NoticeCatcher {
    NoticeCatcher() {
        gNotices.clear();
        Table::setNoticeHandler([](const std::string& s) { gNotices.push_back(s); });
    }
    ~NoticeCatcher() { Table::setNoticeHandler({}); }
};

// Runs fn in a child process that may not write past `limit` bytes into any
// file (writes beyond fail with EFBIG); returns the child's exit status.
int inChildWithFileLimit(rlim_t limit, const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        int rc = 99;
        try {
            rc = fn();
        } catch (...) {
            rc = 98;
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A table of 400 records as a power cut may find it on disk: before and
// after its last commit, which adds 60 records (enough to split leaves of
// both tags) and, when asked, changes the key of record 10.
struct LastCommit {
    std::string path, dbfBefore, nsxBefore, dbfAfter, nsxAfter;
    std::string nsxUnsynced;  // the index once the records were written, before the commit's sync
};
// With `spread` the new keys fall between the old ones all over the tags.
LastCommit lastCommit(const TempDir& dir, bool changeOne, int base = 400, int adds = 60, bool spread = false) {
    LastCommit c;
    c.path = makeTable(dir, base);
    {
        Table t;
        t.open(c.path, Access::Shared, CommitLevel::Full);  // the opener's first rebuild, if any, is over
    }
    c.dbfBefore = readAll(c.path);
    c.nsxBefore = readAll(nsxOf(c.path));
    Table t;
    t.open(c.path, Access::Shared, CommitLevel::Full);
    for (int i = base; i < base + adds; ++i) {
        const int k = spread ? i * 7919 % base : i;
        t.appendBlank();
        t.replace("NAME", nameOf(k));
        t.replace("CODE", codeOf(k));
        t.unlock(t.recNo());
    }
    if (changeOne) {
        t.go(10);
        t.lock(10);
        t.replace("NAME", "가나다");
        t.unlock(10);
    }
    c.nsxUnsynced = readAll(nsxOf(c.path));
    t.commit();
    t.close();
    c.dbfAfter = readAll(c.path);
    c.nsxAfter = readAll(nsxOf(c.path));
    return c;
}

}  // namespace

// A full-commit writer syncs the records at each commit (in a bulk loop at
// each bulkCommit()) and its index pages only when it closes; meanwhile the
// index header on disk carries the pending mark it holds. A power cut while
// it is open finds the index as it was before its first write, or with any of
// the pages written since: the next open rebuilds it and finds every record
// committed. After the writer closed nothing is rebuilt.
TEST(EngineDurability, PowerCutWhileAWriterIsOpenNeverHidesItsCommits) {
    for (const bool bulk : {false, true}) {
        SCOPED_TRACE(bulk ? "bulk loop" : "one commit per record");
        TempDir dir;
        const std::string p = makeTable(dir, 400);
        {
            Table t;
            t.open(p, Access::Shared, CommitLevel::Full);
        }
        const std::string nsxBefore = readAll(nsxOf(p));
        Table t;
        t.open(p, Access::Shared, CommitLevel::Full);
        if (bulk) t.beginBulk();
        std::set<int> committed, committedMidLoop;
        std::pair<std::string, std::string> midLoop;  // table and index files
        for (int r = 1; r <= 400; ++r) committed.insert(r);
        for (int batch = 0; batch < 2; ++batch) {
            for (int i = 0; i < 150; ++i) {
                const int k = (400 + batch * 150 + i) * 7919 % 400;  // keys all over the tags
                t.appendBlank();
                t.replace("NAME", nameOf(k));
                t.replace("CODE", codeOf(k));
                committed.insert(t.recNo());
                t.unlock(t.recNo());
                if (!bulk) t.commit();
            }
            if (bulk) t.bulkCommit();
            if (bulk && batch == 0) {  // a cut in the middle of the loop, the index still held
                midLoop = {readAll(p), readAll(nsxOf(p))};
                committedMidLoop = committed;
            }
        }
        if (bulk) t.endBulk();
        const std::string dbfCommitted = readAll(p), nsxWritten = readAll(nsxOf(p));
        ASSERT_GT(nsxWritten.size(), nsxBefore.size());
        std::string oldPagesMarkedHeader = nsxBefore;
        oldPagesMarkedHeader.replace(0, kPage, nsxWritten, 0, kPage);
        std::string halfWritten = nsxWritten;
        for (std::size_t pg = 1; pg * kPage < nsxBefore.size(); pg += 2)
            halfWritten.replace(pg * kPage, kPage, nsxBefore, pg * kPage, kPage);
        const std::pair<const char*, std::string> cuts[] = {
            {"every page written", nsxWritten},
            {"no page written since the first write", oldPagesMarkedHeader},
            {"every other old page as before", halfWritten},
        };
        TempDir other;
        const std::string q = other.file("T.DBF");
        for (const auto& [name, nsx] : cuts) {
            SCOPED_TRACE(name);
            writeAll(q, dbfCommitted);
            writeAll(nsxOf(q), nsx);
            NoticeCatcher notices;
            Table u;
            u.open(q);
            EXPECT_FALSE(gNotices.empty()) << "the index was not rebuilt";
            expectAnswersRight(u, committed);
        }
        if (bulk) {
            SCOPED_TRACE("in the middle of the bulk loop");
            writeAll(q, midLoop.first);
            writeAll(nsxOf(q), midLoop.second);
            Table u;
            u.open(q);
            expectAnswersRight(u, committedMidLoop);
        }
        t.close();
        writeAll(q, readAll(p));
        writeAll(nsxOf(q), readAll(nsxOf(p)));
        NoticeCatcher notices;
        Table u;
        u.open(q);
        EXPECT_TRUE(gNotices.empty());
        expectAnswersRight(u, committed);
    }
}

// Damage of the index file found at open by a new handle, or while running by
// a handle that had the index cached: the same answer either way — the index
// is rebuilt (the operator told), the answers are right, the program stays
// up. An escaped internal signal used to end the process here, and a damaged
// leaf made walks skip records or never end.
TEST(EngineDamage, DamagedIndexIsRebuiltAtOpenAndWhileRunning) {
    struct Damage {
        const char* what;
        bool bumpGeneration;
        std::function<void(std::string&)> apply;
    };
    const std::vector<Damage> damages = {
        {"header directory garbled, generation moved on", true,
         [](std::string& x) { std::memset(x.data() + 40, 0x5A, 60); }},
        {"header garbled with an odd generation", false,
         [](std::string& x) {
             std::memset(x.data() + 40, 0x5A, 60);
             put64(x, 16, get64(x, 16) + 1);
         }},
        {"a leaf zeroed", true,
         [](std::string& x) {
             auto leaves = leavesOfFirstTag(x);
             std::memset(x.data() + leaves.at(1) * kPage, 0, kPage);
         }},
        {"two entries of a leaf swapped", true,
         [](std::string& x) {
             std::size_t at = leavesOfFirstTag(x).at(0) * kPage + 16;
             std::string a = x.substr(at, 16), b = x.substr(at + 16, 16);
             x.replace(at, 16, b);
             x.replace(at + 16, 16, a);
         }},
        {"a leaf linked back to an earlier one", true,
         [](std::string& x) {
             auto leaves = leavesOfFirstTag(x);
             std::uint32_t back = static_cast<std::uint32_t>(leaves.at(0));
             std::memcpy(x.data() + leaves.at(2) * kPage + 4, &back, 4);
         }},
        {"the last leaf's count beyond its page", true,
         [](std::string& x) {
             std::uint16_t big = 4000;
             std::memcpy(x.data() + leavesOfFirstTag(x).back() * kPage + 2, &big, 2);
         }},
    };
    const int n = 700;
    for (const auto& dmg : damages) {
        for (bool running : {false, true}) {
            SCOPED_TRACE(std::string(dmg.what) + (running ? " (while running)" : " (at open)"));
            TempDir dir;
            std::string p = makeTable(dir, n);
            ASSERT_GE(leavesOfFirstTag(readAll(nsxOf(p))).size(), 3u);
            NoticeCatcher notices;
            Table t;
            if (running) {
                t.open(p);
                t.setOrder("NAME");
                ASSERT_TRUE(t.seekExact(nameOf(5)));  // pages now cached
            }
            std::string x = readAll(nsxOf(p));
            dmg.apply(x);
            if (dmg.bumpGeneration) put64(x, 16, get64(x, 16) + 2);
            writeAll(nsxOf(p), x);

            if (!running) {
                // The program's opener sees it first: rebuilt when it can have the table alone.
                if (Table::indexState(p) != IndexState::Valid) {
                    Table alone;
                    alone.open(p, Access::Exclusive);
                    alone.createTags({{"NAME", "NAME", false, false}, {"CODE", "CODE", true, false}});
                }
                t.open(p);
            }
            std::set<int> all;
            for (int r = 1; r <= n; ++r) all.insert(r);
            expectAnswersRight(t, all);
            // And it takes writes.
            t.appendBlank();
            t.replace("NAME", "새기록");
            t.replace("CODE", "1");
            t.commit();
            t.setOrder("NAME");
            EXPECT_TRUE(t.seekExact("새기록"));
            EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
            if (running) {
                EXPECT_FALSE(gNotices.empty()) << "the operator is told";
            }
        }
    }
}

// The check tool reports damage; it does not mend it behind the operator's back.
TEST(EngineDamage, CheckReportsDamagedPagesInsteadOfMendingThem) {
    TempDir dir;
    std::string p = makeTable(dir, 400);
    std::string x = readAll(nsxOf(p));
    std::size_t at = leavesOfFirstTag(x).at(0) * kPage + 16;
    std::string a = x.substr(at, 16), b = x.substr(at + 16, 16);
    x.replace(at, 16, b);
    x.replace(at + 16, 16, a);
    writeAll(nsxOf(p), x);
    Table t;
    t.open(p);
    EXPECT_FALSE(t.verify().empty());
    EXPECT_FALSE(t.verify().empty()) << "still damaged: check changed nothing";
}

// A power cut loses writes that had not reached the disk. The table file of
// the last commit is there; its index may be as it was before that commit
// (the index file was never synced), or any mix of its pages before and
// after. Every committed record must still be found through every tag, and
// nothing the tags answer may be wrong.
TEST(EngineDurability, PowerCutLosingIndexWritesNeverHidesCommittedRecords) {
    TempDir dir;
    const LastCommit c = lastCommit(dir, true);
    const std::string &p = c.path, &nsxBefore = c.nsxBefore, &nsxAfter = c.nsxAfter, &dbfAfter = c.dbfAfter;
    std::vector<std::size_t> changed;
    for (std::size_t pg = 0; pg * kPage < nsxAfter.size(); ++pg)
        if (pg * kPage >= nsxBefore.size() || nsxBefore.compare(pg * kPage, kPage, nsxAfter, pg * kPage, kPage) != 0)
            changed.push_back(pg);
    ASSERT_GE(changed.size(), 5u);
    ASSERT_LE(changed.size(), 14u);

    std::set<int> committed;
    for (int r = 1; r <= 460; ++r) committed.insert(r);
    // The table as committed; the index: every subset of the changed pages
    // that reached the disk (the header is page 0 among them).
    const std::uint32_t subsets = 1u << changed.size();
    int rebuilt = 0;
    for (std::uint32_t mask = 0; mask < subsets; mask += (subsets > 512 ? 7 : 1)) {
        SCOPED_TRACE("pages kept: mask " + std::to_string(mask));
        std::string nsx = nsxBefore;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (!(mask & (1u << i))) continue;
            std::size_t at = changed[i] * kPage;
            if (nsx.size() < at + kPage) nsx.resize(at + kPage, '\0');
            nsx.replace(at, kPage, nsxAfter, at, kPage);
        }
        writeAll(p, dbfAfter);
        writeAll(nsxOf(p), nsx);
        NoticeCatcher notices;
        Table t;
        t.open(p);
        const bool rebuiltAtOpen = !gNotices.empty();
        std::string wrong = wrongAnswer(t, committed);
        if (!wrong.empty()) {
            // Damage met in the middle of an answer: that answer may miss
            // what the rebuild moved behind it, but the index is rebuilt then
            // and every answer after it is right.
            EXPECT_FALSE(rebuiltAtOpen) << wrong;
            EXPECT_FALSE(gNotices.empty()) << wrong;
            EXPECT_EQ(wrongAnswer(t, committed), "");
            EXPECT_NE(mask, 0u) << "the whole index from before the commit is found stale at open: " << wrong;
        }
        if (!gNotices.empty()) ++rebuilt;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(rebuilt, 0);
}

// One commit that changes far more index pages than the header can list (200
// records spread over a table of 4,000). Until the commit's sync is over the header on disk marks the
// index's pages as pending, so a cut that loses any one of them, with the
// table as committed or as before, is found at the next open and the index
// rebuilt; once the commit is over nothing is rebuilt.
TEST(EngineDurability, PowerCutInALongCommitNeverHidesCommittedRecords) {
    TempDir dir;
    const LastCommit c = lastCommit(dir, false, 4000, 200, true);
    const std::string header = c.nsxUnsynced.substr(0, kPage);  // as it stood before the sync
    std::vector<std::size_t> changed;  // pages the commit changed in place
    for (std::size_t pg = 1; (pg + 1) * kPage <= c.nsxBefore.size(); ++pg)
        if (c.nsxBefore.compare(pg * kPage, kPage, c.nsxAfter, pg * kPage, kPage) != 0) changed.push_back(pg);
    ASSERT_GT(changed.size(), 11u);
    ASSERT_EQ(c.nsxUnsynced.substr(kPage), c.nsxAfter.substr(kPage)) << "the sync writes only the header";

    struct Cut {
        std::string what;
        std::string nsx, dbf;
        int records;
        bool rebuilt;
    };
    std::vector<Cut> cuts;
    cuts.push_back({"whole commit on disk", c.nsxAfter, c.dbfAfter, 4200, false});
    cuts.push_back({"header before the commit, every page after", c.nsxBefore.substr(0, kPage) + c.nsxAfter.substr(kPage),
                    c.dbfAfter, 4200, true});
    for (std::size_t i = 0; i < changed.size(); i += (i < 3 || i + 3 >= changed.size()) ? 1 : 4) {
        std::string nsx = header + c.nsxAfter.substr(kPage);
        nsx.replace(changed[i] * kPage, kPage, c.nsxBefore, changed[i] * kPage, kPage);
        cuts.push_back({"page " + std::to_string(changed[i]) + " lost, table committed", nsx, c.dbfAfter, 4200, true});
        cuts.push_back({"page " + std::to_string(changed[i]) + " lost, table before", nsx, c.dbfBefore, 4000, true});
    }
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.what);
        writeAll(c.path, cut.dbf);
        writeAll(nsxOf(c.path), cut.nsx);
        NoticeCatcher notices;
        Table t;
        t.open(c.path);
        EXPECT_EQ(!gNotices.empty(), cut.rebuilt);
        std::set<int> committed;
        for (int r = 1; r <= cut.records; ++r) committed.insert(r);
        expectAnswersRight(t, committed);
        EXPECT_EQ(t.recCount(), cut.records);
        if (::testing::Test::HasFailure()) break;
    }
}

// A writer whose pages are not yet synced is at work, not lost: another PC
// opening the table meanwhile does not rebuild the index, and after the
// commit nothing is left marked.
TEST(EngineDurability, WriterBeforeItsCommitIsNotTakenForAPowerCut) {
    TempDir dir;
    const std::string p = makeTable(dir, 50);
    NoticeCatcher notices;
    Table a;
    a.open(p, Access::Shared, CommitLevel::Full);
    a.appendBlank();
    a.replace("NAME", nameOf(50));
    a.replace("CODE", codeOf(50));
    a.unlock(a.recNo());
    {
        Table b;
        b.open(p, Access::Shared, CommitLevel::Full);
        b.setOrder("NAME");
        EXPECT_TRUE(b.seekExact(nameOf(50)));
        b.go(3);
        b.lock(3);
        b.replace("NAME", "가나다");
        b.unlock(3);
        b.commit();  // the other writer's mark stays while it is at work
    }
    EXPECT_TRUE(gNotices.empty()) << gNotices.front();
    a.commit();
    a.close();
    const std::string committed = readAll(nsxOf(p));
    Table c;
    c.open(p);
    EXPECT_TRUE(gNotices.empty()) << gNotices.front();
    EXPECT_EQ(readAll(nsxOf(p)), committed);
    std::set<int> all;
    for (int r = 1; r <= 51; ++r) all.insert(r);
    expectAnswersRight(c, all);
}

// A full-commit writer that died between its writes and its commit left the
// pending mark: the next open, shared or alone, rebuilds the index.
TEST(EngineDurability, MarkOfAWriterThatDiedIsMendedAtTheNextOpen) {
    TempDir dir;
    const std::string p = makeTable(dir, 50);
    std::string marked;
    {
        Table a;
        a.open(p, Access::Shared, CommitLevel::Full);
        a.appendBlank();
        a.replace("NAME", nameOf(50));
        a.replace("CODE", codeOf(50));
        a.unlock(a.recNo());
        marked = readAll(nsxOf(p));
    }
    std::set<int> all;
    for (int r = 1; r <= 51; ++r) all.insert(r);
    for (Access access : {Access::Shared, Access::Exclusive}) {
        SCOPED_TRACE(access == Access::Shared ? "shared" : "alone");
        writeAll(nsxOf(p), marked);
        NoticeCatcher notices;
        Table t;
        ASSERT_NO_THROW(t.open(p, access));
        EXPECT_EQ(gNotices.size(), 1u);
        expectAnswersRight(t, all);
    }
}

// The header damaged (with its generation moved on) while a writer's pages
// wait for its commit: the commit still returns and the program stays up
// (the damage is left for the next open, which refuses or rebuilds).
TEST(EngineDurability, HeaderDamagedBeforeTheCommitIsNotFatal) {
    TempDir dir;
    const std::string p = makeTable(dir, 50);
    {
        Table a;
        a.open(p, Access::Shared, CommitLevel::Full);
        a.appendBlank();
        a.replace("NAME", nameOf(50));
        a.replace("CODE", codeOf(50));
        a.unlock(a.recNo());
        std::string nsx = readAll(nsxOf(p));
        std::memset(nsx.data() + 40, 0x5A, 60);
        put64(nsx, 16, get64(nsx, 16) + 2);
        writeAll(nsxOf(p), nsx);
        EXPECT_NO_THROW(a.commit());
    }
    Table t;
    t.open(p, Access::Exclusive);
    EXPECT_EQ(t.recCount(), 51);
}

// The same cut one step earlier: the table file too lost the last commit's
// writes, while some index pages of it reached the disk. The records
// committed before are all found; the lost ones are not invented.
TEST(EngineDurability, PowerCutBeforeACommitKeepsTheRecordsBefore) {
    TempDir dir;
    const LastCommit c = lastCommit(dir, false);
    const std::string &p = c.path, &nsxBefore = c.nsxBefore, &nsxAfter = c.nsxAfter, &dbfBefore = c.dbfBefore;
    std::set<int> committed;
    for (int r = 1; r <= 400; ++r) committed.insert(r);
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        std::string nsx;
        if (variant == 0) nsx = nsxAfter;                                              // the whole new index
        if (variant == 1) nsx = nsxAfter.substr(0, kPage) + nsxBefore.substr(kPage);  // only its header
        if (variant == 2) nsx = nsxBefore.substr(0, kPage) + nsxAfter.substr(kPage);  // all but its header
        if (variant == 3) {                                                            // header odd: a writer at work
            nsx = nsxBefore;
            put64(nsx, 16, get64(nsx, 16) + 1);
        }
        writeAll(p, dbfBefore);
        writeAll(nsxOf(p), nsx);
        Table t;
        t.open(p);
        expectAnswersRight(t, committed);
        EXPECT_EQ(t.recCount(), 400);
    }
}

// A key whose positions overflow crashed the tool or threw from inside the
// standard library, and the index was rewritten before the key was known to
// be bad. Bad keys are refused first, and the tags already there stay.
TEST(EngineKeys, BadKeyIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    std::string p = makeTable(dir, 50);
    const std::string nsxBefore = readAll(nsxOf(p));
    for (const char* key : {"SUBSTR(NAME,2147483647,2)", "SUBSTR(NAME,2,2147483647)", "SUBSTR(NAME,4294967297,1)",
                            "SUBSTR(NAME,99999999999999999999,1)", "SUBSTR(NAME,0,2)", "SUBSTR(NAME,13,1)",
                            "SUBSTR(NAME,12,2)", "SUBSTR(NAME,3,0)", "SUBSTR(NAME,-1,2)", "NAME+SUBSTR(CODE,2,2147483646)"}) {
        SCOPED_TRACE(key);
        Table t;
        t.open(p, Access::Exclusive);
        try {
            t.createTag({"BAD", key, false, false});
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid index expression [" + std::string(key) + "]");
        }
        t.close();
        EXPECT_EQ(readAll(nsxOf(p)), nsxBefore);
    }
    Table t;
    t.open(p, Access::Exclusive);
    EXPECT_EQ(t.tags().size(), 2u);
    t.createTag({"X", "SUBSTR(NAME,12,1)", false, false});  // the last byte is a fine key
    EXPECT_EQ(t.tags().size(), 3u);
}

// A rebuild of the whole index file that fails half-way (here: the disk will
// not take more bytes) leaves the old index file and every tag in it; it used
// to be rewritten in place, losing every tag of a table the catalogue does
// not know.
TEST(EngineKeys, FailedRebuildLeavesTheOldIndexWhole) {
    TempDir dir;
    std::string p = makeTable(dir, 2000);
    const std::string nsxBefore = readAll(nsxOf(p));
    ASSERT_GT(nsxBefore.size(), 3 * kPage);
    int rc = inChildWithFileLimit(2 * kPage, [&] {
        Table t;
        t.open(p, Access::Exclusive);
        try {
            t.reindex();
        } catch (const EngineError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(rc, 0) << "the rebuild must fail with the engine's message";
    EXPECT_EQ(readAll(nsxOf(p)), nsxBefore);
    Table t;
    t.open(p);
    EXPECT_EQ(t.tags().size(), 2u);
    t.setOrder("CODE");
    EXPECT_TRUE(t.seekExact(codeOf(1234)));
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(f.path().string().find(".new"), std::string::npos) << "left behind: " << f.path();
}

// A lost memo file: made anew on the next memo write, it must not hand the
// old records' memo pointers other records' texts.
TEST(EngineMemo, MissingMemoFileNeverCrossLinksOldRecords) {
    TempDir dir;
    std::string p = makeTable(dir, 0, true);
    {
        Table t;
        t.open(p);
        for (const char* memo : {"첫째 메모", "둘째 메모는 조금 더 깁니다"}) {
            t.appendBlank();
            t.replace("NAME", memo);
            t.replace("NOTE", memo);
            t.commit();
            t.unlock(t.recNo());
        }
    }
    std::filesystem::remove(dir.file("T.DBT"));
    NoticeCatcher notices;
    Table t;
    t.open(p);
    t.go(1);
    EXPECT_EQ(t.getMemo("NOTE"), "");
    auto problems = t.verify();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("missing"), std::string::npos) << problems[0];

    // A ringing phone is still logged, memo and all.
    t.appendBlank();
    t.replace("NAME", "새 전화");
    t.replace("NOTE", "새 메모");
    t.commit();
    t.unlock(t.recNo());
    t.appendBlank();
    t.replace("NOTE", "또 새 메모");
    t.commit();
    t.unlock(t.recNo());
    ASSERT_EQ(gNotices.size(), 1u) << "told once";
    EXPECT_NE(gNotices[0].find(dir.file("T.DBT")), std::string::npos) << gNotices[0];

    Table other;  // another PC sees the same
    other.open(p);
    for (Table* h : {&t, &other}) {
        h->go(1);
        EXPECT_EQ(h->getMemo("NOTE"), "");
        h->go(2);
        EXPECT_EQ(h->getMemo("NOTE"), "");
        h->go(3);
        EXPECT_EQ(h->getMemo("NOTE"), "새 메모");
        h->go(4);
        EXPECT_EQ(h->getMemo("NOTE"), "또 새 메모");
    }
    problems = other.verify();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].substr(0, 2), "2 ") << problems[0];
}

// A damaged memo pointer (far beyond any memo file) with the memo file lost
// used to place the new memo file's free space near 2 TiB, and the next memos
// then wrapped to block 0. Damaged pointers are ignored there and reported
// by check; a memo that would pass the last block a memo file may have is
// refused and nothing of it written.
TEST(EngineMemo, DamagedMemoPointersNeverPlaceOrWrapNewMemos) {
    TempDir dir;
    const std::string p = makeTable(dir, 0, true), dbt = dir.file("T.DBT");
    {
        Table t;
        t.open(p);
        for (const char* memo : {"첫째 메모", "둘째 메모"}) {
            t.appendBlank();
            t.replace("NOTE", memo);
            t.commit();
            t.unlock(t.recNo());
        }
    }
    // Record 2's pointer damaged to a block no memo file reaches.
    std::string dbf = readAll(p);
    const std::size_t headerLen = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const std::size_t recLen = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
    dbf.replace(headerLen + recLen + 1 + 12 + 8, 10, "4000000000");
    writeAll(p, dbf);
    std::filesystem::remove(dbt);
    {
        NoticeCatcher notices;
        Table t;
        t.open(p);
        for (const char* memo : {"새 메모", "또 새 메모"}) {
            t.appendBlank();
            t.replace("NOTE", memo);
            t.commit();
            t.unlock(t.recNo());
        }
        EXPECT_LT(std::filesystem::file_size(dbt), 64u * 1024) << "new memos placed after the damaged pointer";
        const std::vector<std::string> notes = {"", "", "새 메모", "또 새 메모"};
        for (int r = 1; r <= 4; ++r) {
            t.go(r);
            EXPECT_EQ(t.getMemo("NOTE"), notes[static_cast<std::size_t>(r - 1)]) << "record " << r;
        }
        auto problems = t.verify();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].substr(0, 2), "2 ") << problems[0];
    }

    // The memo file's next free block (header bytes 0-3) at or near the
    // last block a memo file may have: refused, nothing written.
    struct Near {
        std::uint32_t next;
        std::string text;
    };
    for (const Near& n : {Near{1u << 24, "짧은 메모"}, Near{(1u << 24) - 1, std::string(600, 'x')}}) {
        SCOPED_TRACE(n.next);
        std::string memoFile = readAll(dbt);
        std::memcpy(memoFile.data(), &n.next, 4);
        writeAll(dbt, memoFile);
        const std::string tableBefore = readAll(p);
        Table t;
        t.open(p);
        t.appendBlank();
        t.replace("NOTE", n.text);
        EXPECT_THROW(t.commit(), EngineError);
        t.close();
        EXPECT_EQ(readAll(dbt), memoFile);
        Table again;
        again.open(p);
        EXPECT_EQ(again.recCount(), 4);
    }
}

// A write whose index update fails after the record reached the table file:
// the failure used to say nothing was added while the record was in the
// file, so a retry made a second order. The record is taken back.
TEST(EngineWrites, FailedIndexWriteTakesTheRecordBack) {
    struct Case {
        const char* what;
        bool append;
    };
    for (const Case& c : {Case{"append", true}, Case{"change", false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string p = makeTable(dir, 20);
        ASSERT_LT(readAll(p).size(), kPage);
        // The index pages lie beyond the first 4 KiB, the table file within them.
        int rc = inChildWithFileLimit(kPage, [&] {
            Table t;
            t.open(p, Access::Shared, CommitLevel::Full);
            if (c.append) {
                t.appendBlank();
            } else {
                t.go(3);
                t.lock(3);
            }
            t.replace("NAME", "실패할 기록");
            try {
                t.commit();
            } catch (const EngineError& e) {
                std::string m = e.what();
                return m.find("was added") == std::string::npos && m.find("was written") == std::string::npos ? 0 : 2;
            }
            return 1;
        });
        EXPECT_EQ(rc, 0) << "the write must fail and say nothing was written";
        Table t;
        t.open(p);
        EXPECT_EQ(t.recCount(), 20);
        t.go(3);
        EXPECT_EQ(t.getTrimmed("NAME"), nameOf(2));
        t.setOrder("NAME");
        EXPECT_FALSE(t.seekExact("실패할 기록"));
        EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
        // A retry adds exactly one record.
        t.appendBlank();
        t.replace("NAME", "실패할 기록");
        t.commit();
        EXPECT_EQ(t.recCount(), 21);
    }
}

// A change that fails half-way under a record's lock must not be written
// when the lock is given back; a new record that fails is not added.
TEST(EngineWrites, FailedChangeUnderALockIsDiscarded) {
    TempDir dir;
    std::string p = makeTable(dir, 5);
    Table t;
    t.open(p);
    t.go(2);
    t.lock(2);
    EXPECT_THROW(qd::writeLocked(t, 2, [&] {
                     t.replace("NAME", "반쯤 바뀜");
                     throw EngineError("the second field does not fit");
                 }),
                 EngineError);
    EXPECT_FALSE(t.isLocked(2));
    Table other;
    other.open(p);
    other.go(2);
    EXPECT_EQ(other.getTrimmed("NAME"), nameOf(1));
    t.go(2);
    EXPECT_EQ(t.getTrimmed("NAME"), nameOf(1));

    t.appendBlank();
    t.replace("NAME", "추가 안 됨");
    t.discard();
    t.commit();
    EXPECT_EQ(other.recCount(), 5);
    EXPECT_TRUE(t.eof());
    t.appendBlank();  // the number is free again
    t.commit();
    EXPECT_EQ(t.recNo(), 6);
}

// Bytes beyond the header's count that hold a record (another program, or a
// writer that died between the record and the header): check reports them,
// and an append goes after them instead of over them.
TEST(EngineWrites, RecordsBeyondTheHeaderCountAreReportedAndNeverOverwritten) {
    TempDir dir;
    std::string p = makeTable(dir, 3);
    std::string b = readAll(p);
    const std::uint16_t headerLen = static_cast<std::uint16_t>(get32(b, 8) & 0xFFFF);
    const std::uint16_t recLen = static_cast<std::uint16_t>(get32(b, 10) & 0xFFFF);
    std::string extra = " HIDDEN" + std::string(6, ' ') + std::string(8, ' ');
    ASSERT_EQ(extra.size(), recLen);
    b.resize(headerLen + 3u * recLen);
    b += extra + extra + "\x1A";
    writeAll(p, b);

    Table t;
    t.open(p);
    EXPECT_EQ(t.recCount(), 3);
    auto problems = t.verify();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].substr(0, 2), "2 ") << problems[0];

    t.appendBlank();
    t.replace("NAME", "새");
    t.commit();
    EXPECT_EQ(t.recNo(), 6);
    EXPECT_EQ(t.recCount(), 6);
    std::string after = readAll(p);
    for (int r : {4, 5}) EXPECT_EQ(after.substr(headerLen + (r - 1) * recLen + 1, recLen - 1), extra.substr(1)) << r;
    t.setShowDeleted(true);
    t.go(4);
    EXPECT_TRUE(t.deleted());
    EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
}

// The checksums the index header keeps of pages and of itself are CRC-32 of
// the zip format: known values, and every length and alignment agrees with
// the bit-by-bit definition (index files written before stay readable).
TEST(EngineChecksum, PageChecksumIsTheZipCrc32) {
    using qd::store::engine::crc32;
    EXPECT_EQ(crc32("", 0), 0u);
    EXPECT_EQ(crc32("a", 1), 0xE8B7BE43u);
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    auto bitwise = [](const unsigned char* p, std::size_t n) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    std::vector<unsigned char> page(4096 + 8);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
    for (std::size_t offset = 0; offset < 8; ++offset)
        for (std::size_t n : {std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(63),
                              std::size_t(4096)})
            EXPECT_EQ(crc32(page.data() + offset, n), bitwise(page.data() + offset, n)) << offset << " " << n;
}

// A power cut in the middle of an index header write leaves any mix of the
// header's 512-byte sectors as they were before and after it. Every mix is
// found and mended by a shared open (another PC has the table open, so
// nobody can have it alone) with every tag kept, though the tags are known
// only to the index file, as for a table whose tags the table tool made.
TEST(EngineIndexHeader, AHeaderTornAtAnySectorIsMendedByASharedOpenWithItsTags) {
    constexpr std::size_t kSector = 512;
    TempDir dir;
    const std::string p = makeTable(dir, 300);
    std::vector<TagSpec> tagsBefore;
    std::string nsxBefore, nsxAfter, dbfAfter;
    {
        Table t;
        t.open(p);
        tagsBefore = t.tags();
        nsxBefore = readAll(nsxOf(p));
        t.appendBlank();
        t.replace("NAME", nameOf(300));
        t.replace("CODE", codeOf(300));
        t.unlock(t.recNo());
        t.commit();
        nsxAfter = readAll(nsxOf(p));  // the header the commit wrote, as it reached the file
        dbfAfter = readAll(p);
    }
    ASSERT_EQ(tagsBefore.size(), 2u);
    std::set<int> all;
    for (int r = 1; r <= 301; ++r) all.insert(r);
    Table other;  // another PC keeps the table open throughout
    other.open(p);

    struct Cut {
        std::string what, nsx;
    };
    std::vector<Cut> cuts;
    const std::size_t sectors = kPage / kSector;
    for (unsigned mask = 0; mask < (1u << sectors); ++mask) {
        std::string nsx = nsxAfter;
        for (std::size_t s = 0; s < sectors; ++s)
            if (mask & (1u << s)) nsx.replace(s * kSector, kSector, nsxBefore, s * kSector, kSector);
        cuts.push_back({"old sectors mask " + std::to_string(mask), nsx});
    }
    // A disk that tears inside a sector as well.
    std::string halfSector = nsxAfter;
    halfSector.replace(kSector / 2, kSector / 2, nsxBefore, kSector / 2, kSector / 2);
    cuts.push_back({"torn inside the first sector", halfSector});

    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.what);
        writeAll(p, dbfAfter);
        writeAll(nsxOf(p), cut.nsx);
        Table t;
        try {
            t.open(p);
        } catch (const EngineError& e) {
            ADD_FAILURE() << "a shared open refused the index: " << e.what();
            continue;
        }
        const auto tags = t.tags();
        ASSERT_EQ(tags.size(), tagsBefore.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(tags[i].name, tagsBefore[i].name);
            EXPECT_EQ(tags[i].key, tagsBefore[i].key);
            EXPECT_EQ(tags[i].descending, tagsBefore[i].descending);
        }
        const std::string wrong = wrongAnswer(t, all);
        EXPECT_EQ(wrong, "");
        EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
        if (!wrong.empty()) break;
    }
}

// An index file of the earlier format (one header holding the tags and the
// state) is built again in the present one when the table is opened shared,
// with the tags it held.
TEST(EngineIndexHeader, AnIndexOfTheEarlierFormatKeepsItsTags) {
    TempDir dir;
    const std::string p = makeTable(dir, 200);
    std::string nsx = readAll(nsxOf(p));
    // The earlier format: the tag directory (its checksum over the same
    // bytes) in page 0, format byte 1, pages of the trees from page 1 on.
    std::string old = nsx.substr(kPage, kPage);
    old[6] = 1;
    old += nsx.substr(2 * kPage);
    writeAll(nsxOf(p), old);
    EXPECT_EQ(Table::indexState(p), IndexState::Valid);
    Table other;
    other.open(p);
    {
        Table t;
        ASSERT_NO_THROW(t.open(p));
        ASSERT_EQ(t.tags().size(), 2u);
        std::set<int> all;
        for (int r = 1; r <= 200; ++r) all.insert(r);
        expectAnswersRight(t, all);
        EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
    }
    // other opened first and rebuilt it; both see the same file.
    other.setOrder("CODE");
    EXPECT_TRUE(other.seekExact(codeOf(123)));
}
