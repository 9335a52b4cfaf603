// Full commits whose sync fails (EIO from the disk or the file server): the
// write is taken back under the locks it was made under, or the failure says
// it is in the file; a retry never adds it twice.
#include "store/fault/sync_faults.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace qd::store;
namespace faults = qdtest::faults;

namespace {

std::string readAll(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string nameOf(int i) { return "이름" + std::to_string(100 + i); }

// 20 records, NAME and CODE tags, and a memo field.
std::string makeTable(const qdtest::TempDir& dir) {
    const std::string p = dir.file("T.DBF");
    Table::create(p, {{"NAME", 'C', 12, 0}, {"CODE", 'C', 6, 0}, {"NOTE", 'M', 10, 0}});
    Table t;
    t.open(p, Access::Exclusive);
    for (int i = 1; i <= 20; ++i) {
        t.appendBlank();
        t.replace("NAME", nameOf(i));
        t.replace("CODE", std::to_string(500 + i));
    }
    t.createTags({{"NAME", "NAME", false, false}, {"CODE", "CODE", false, false}});
    return p;
}

// The write the case makes on handle t (shared, full commit), ending as
// writeLocked() does: unlock, then commit.
enum class Write { Append, Change, Delete };
void write(Table& t, Write w) {
    int r = 3;
    if (w == Write::Append) {
        t.appendBlank();
        r = t.recNo();
    } else {
        t.go(r);
        t.lock(r);
    }
    if (w == Write::Delete) {
        t.deleteRecord();
    } else {
        t.replace("NAME", "새이름");
        t.replace("CODE", "999");
        t.replace("NOTE", "메모");
    }
    t.unlock(r);
    t.commit();
}

struct Case {
    const char* what;
    Write write;
};
const Case kCases[] = {{"append", Write::Append}, {"change", Write::Change}, {"delete", Write::Delete}};

// What another PC sees of record 3 and of the new key.
void expectUnwritten(const std::string& p, const std::string& before) {
    EXPECT_EQ(readAll(p), before) << "the table file is as it was";
    Table b;
    b.open(p, Access::Shared, CommitLevel::Full);
    EXPECT_EQ(b.recCount(), 20);
    b.setOrder("NAME");
    EXPECT_FALSE(b.seekExact("새이름"));
    EXPECT_TRUE(b.seekExact(nameOf(3)));
    EXPECT_EQ(b.recNo(), 3);
    b.setOrder("CODE");
    EXPECT_FALSE(b.seekExact("999"));
    EXPECT_TRUE(b.verify().empty()) << ::testing::PrintToString(b.verify());
}

}  // namespace

// The sync of a full commit fails: the failure says nothing was written, and
// nothing was: the record count, the file's length and the record's bytes
// are as before, no tag names the new key, and a retry writes it once.
TEST(TableSyncFault, AFailedSyncTakesTheWriteBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        qdtest::TempDir dir;
        const std::string p = makeTable(dir);
        const std::string before = readAll(p);
        Table a;
        a.open(p, Access::Shared, CommitLevel::Full);
        faults::failSyncsOf("T.DBF");
        bool written = false;
        try {
            write(a, c.write);
        } catch (const NotDurableError& e) {
            written = true;
            ADD_FAILURE() << "taken back, yet told as written: " << e.what();
        } catch (const EngineError&) {
        }
        const int failed = faults::failedSyncs();
        faults::heal();
        EXPECT_GE(failed, 1);
        EXPECT_FALSE(written);
        a.close();
        expectUnwritten(p, before);

        // A retry writes it once; another PC then adds the record after it.
        a.open(p, Access::Shared, CommitLevel::Full);
        write(a, c.write);
        Table b;
        b.open(p, Access::Shared, CommitLevel::Full);
        b.appendBlank();
        b.replace("NAME", "다른PC");
        b.unlock(b.recNo());
        b.commit();
        EXPECT_EQ(b.recNo(), c.write == Write::Append ? 22 : 21);
        a.setOrder("NAME");
        EXPECT_EQ(a.seekExact("새이름"), c.write != Write::Delete);
        EXPECT_TRUE(a.seekExact("다른PC"));
        EXPECT_TRUE(a.verify().empty()) << ::testing::PrintToString(a.verify());
    }
}

// The sync fails and so does every write after it: the write cannot be
// taken back. The failure says so (NotDurableError) and the record is what
// it says: in the file and found through every tag once the index is rebuilt.
TEST(TableSyncFault, AWriteThatCannotBeTakenBackIsToldAsInTheFile) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        qdtest::TempDir dir;
        const std::string p = makeTable(dir);
        Table a;
        a.open(p, Access::Shared, CommitLevel::Full);
        faults::failSyncsOf("T.DBF", /*thenWrites=*/true);
        EXPECT_THROW(write(a, c.write), NotDurableError);
        faults::heal();
        a.close();
        Table b;
        b.open(p, Access::Shared, CommitLevel::Full);
        EXPECT_EQ(b.recCount(), c.write == Write::Append ? 21 : 20);
        b.setOrder("NAME");
        if (c.write == Write::Delete) {
            EXPECT_FALSE(b.seekExact(nameOf(3)));
        } else {
            ASSERT_TRUE(b.seekExact("새이름"));
            EXPECT_EQ(b.getTrimmed("CODE"), "999");
            EXPECT_EQ(b.getMemo("NOTE"), "메모");
        }
        EXPECT_TRUE(b.verify().empty()) << ::testing::PrintToString(b.verify());
    }
}
