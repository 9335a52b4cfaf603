// Reads of index files and syncs of tables that fail (a disk or a file
// server answering EIO), in a program of their own: pread and fdatasync are
// replaced here for the whole program.
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> gFailIndexReads{false};
std::atomic<bool> gFailTableSyncs{false};

bool endsWith(int fd, const char* ext) {
    char link[512];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    return n > 4 && std::string(link + n - 4, 4) == ext;
}
bool isIndexFile(int fd) { return endsWith(fd, ".NSX"); }
}  // namespace

extern "C" int fdatasync(int fd) {
    if (gFailTableSyncs && endsWith(fd, ".DBF")) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    if (gFailIndexReads && isIndexFile(fd)) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buf, count, offset));
}

using namespace qd::store;

// A bulk loop's entries wait to be placed until their tag is read; a read
// that fails while placing them must not leave them out of the index the
// loop later writes: every committed record is found afterwards.
TEST(IndexReadFault, EntriesWaitingInABulkLoopAreNeverLostToAFailedRead) {
    qdtest::TempDir dir;
    const std::string p = dir.file("T.DBF");
    Table::create(p, {{"CODE", 'C', 10, 0}, {"NAME", 'C', 20, 0}});
    {
        Table t;
        t.open(p, Access::Exclusive);
        for (int i = 0; i < 20000; ++i) {
            t.appendBlank();
            t.replace("CODE", std::to_string(i * 2));
            t.replace("NAME", "N" + std::to_string(i));
        }
        t.commit();
        t.createTags({{"CODE", "CODE", false, false}, {"NAME", "NAME", false, false}});
    }
    auto code = [](int i) { return std::to_string((i * 7919) % 40000 * 2 + 1); };
    {
        Table a;
        a.open(p, Access::Shared, CommitLevel::Full);
        a.beginBulk();
        for (int i = 0; i < 50; ++i) {
            a.appendBlank();
            a.replace("CODE", code(i));
            a.replace("NAME", "X" + std::to_string(i));
            a.unlock(a.recNo());
        }
        a.bulkCommit();  // the 50 records are committed
        a.setOrder("NAME");
        EXPECT_TRUE(a.seekExact("N5"));
        gFailIndexReads = true;
        bool failed = false;
        try {
            a.setOrder("CODE");
            a.seekExact(code(7));
        } catch (const EngineError&) {
            failed = true;
        }
        gFailIndexReads = false;
        EXPECT_TRUE(failed) << "the read could not have been answered";
        a.endBulk();
    }
    Table t;
    t.open(p, Access::Shared);
    t.setOrder("CODE");
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(t.seekExact(code(i))) << i;
    EXPECT_TRUE(t.verify().empty()) << ::testing::PrintToString(t.verify());
}

// A bulk loop whose last commit fails still lets other handles add records
// once it ended (they waited and failed while it ran); the table lock it kept
// goes with unlockTable().
TEST(TableSyncFault, AFailedEndOfABulkLoopGivesTheAppendLockBack) {
    qdtest::TempDir dir;
    const std::string p = dir.file("T.DBF");
    Table::create(p, {{"CODE", 'C', 10, 0}});
    Table::setLockTimeoutMs(300);
    Table a, b;
    a.open(p, Access::Shared, CommitLevel::Full);
    b.open(p, Access::Shared, CommitLevel::Full);
    a.beginBulk();
    for (int i = 0; i < 10; ++i) {
        a.appendBlank();
        a.replace("CODE", std::to_string(i));
        a.unlock(a.recNo());
    }
    EXPECT_THROW(b.appendBlank(), EngineError);  // the loop holds the appends
    gFailTableSyncs = true;
    EXPECT_THROW(a.endBulk(), EngineError);
    gFailTableSyncs = false;
    a.unlockTable();
    EXPECT_NO_THROW({
        b.appendBlank();
        b.replace("CODE", "b");
        b.commit();
        b.unlock(b.recNo());
    });
    EXPECT_EQ(b.recCount(), 11);
    Table::setLockTimeoutMs(2000);
}
