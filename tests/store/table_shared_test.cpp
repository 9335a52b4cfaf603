// Several processes on one folder: what two PCs of an office do to one table.
#include "store/table.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd::store;
using qdtest::TempDir;

namespace {

std::string makeTable(const TempDir& dir) {
    std::string p = dir.file("SHARED.DBF");
    Table::create(p, {{"WHO", 'C', 4, 0}, {"SEQ", 'C', 8, 0}, {"NAME", 'C', 20, 0}, {"COUNT", 'N', 10, 0},
                      {"NOTE", 'M', 10, 0}});
    Table t;
    t.open(p, Access::Exclusive);
    t.createTags({{"WHOSEQ", "WHO+SEQ", false, false}, {"NAME", "NAME", false, false}, {"COUNT", "COUNT", true, false}});
    t.close();
    return p;
}

// Runs fn in a child process; returns its pid.
template <class F>
pid_t spawn(F fn) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 0;
        try {
            fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child failed: %s\n", e.what());
            rc = 1;
        }
        _exit(rc);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lock, read again, add one, unlock: retried while the other process holds the record.
void bump(Table& t, int recno) {
    for (;;) {
        try {
            t.go(recno);
            t.lock(recno);
            break;
        } catch (const EngineError&) {
        }
    }
    t.replaceInteger("COUNT", t.getInteger("COUNT") + 1);
    t.unlock(recno);
}

}  // namespace

TEST(TableShared, TwoProcessesAppendAndCountWithoutLosingAnything) {
    TempDir dir;
    std::string p = makeTable(dir);
    {
        Table t;
        t.open(p);
        t.appendBlank();
        t.replace("WHO", "CNT");
        t.replaceInteger("COUNT", 0);
        t.commit();
    }
    constexpr int kEach = 300;
    auto work = [&](const char* who) {
        Table t;
        t.open(p);
        for (int i = 0; i < kEach; ++i) {
            t.appendBlank();
            t.replace("WHO", who);
            t.replace("SEQ", std::to_string(i));
            t.replace("NAME", std::string(who) + "손님" + std::to_string(i));
            if (i % 10 == 0) t.replace("NOTE", std::string(who) + " 메모 " + std::to_string(i));
            t.commit();
            t.unlock(t.recNo());
            bump(t, 1);
        }
    };
    pid_t a = spawn([&] { work("A"); });
    pid_t b = spawn([&] { work("B"); });
    ASSERT_EQ(waitFor(a), 0);
    ASSERT_EQ(waitFor(b), 0);

    Table t;
    t.open(p);
    EXPECT_EQ(t.recCount(), 1 + 2 * kEach);
    t.go(1);
    EXPECT_EQ(t.getInteger("COUNT"), 2 * kEach);  // no increment lost
    t.setOrder("WHOSEQ");
    for (const char* who : {"A", "B"})
        for (int i = 0; i < kEach; ++i) {
            std::string key = std::string(who) + std::string(3, ' ') + std::to_string(i);
            ASSERT_TRUE(t.seekExact(key)) << key;
            EXPECT_EQ(t.getTrimmed("NAME"), std::string(who) + "손님" + std::to_string(i));
            if (i % 10 == 0) {
                EXPECT_EQ(t.getMemo("NOTE"), std::string(who) + " 메모 " + std::to_string(i));
            }
        }
    auto problems = t.verify();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// One PC adds under the table lock (a number taken, a key asked again, a
// table replaced) while another adds plainly: the plain add holds the append
// lock and needs its record, the other holds every record and needs the
// append lock. Neither may wait for the other: every add of both goes through.
namespace {

enum class AddHow { Plain, TableThenAppend, TableAndAppends };

void adds(const std::string& path, const std::string& who, int n, AddHow how) {
    Table t;
    t.open(path);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        try {
            if (how == AddHow::TableThenAppend) t.lockTable();
            if (how == AddHow::TableAndAppends) t.lockTableAndAppends();
            t.appendBlank();
            t.replace("WHO", who);
            t.replace("SEQ", std::to_string(i));
            t.unlock(t.recNo());
            if (how != AddHow::Plain) t.unlockTable();
            t.commit();
        } catch (const EngineError& e) {
            std::fprintf(stderr, "%s %d: %s\n", who.c_str(), i, e.what());
            t.discard();
            if (t.tableLocked()) t.unlockTable();
            ++failed;
        }
        usleep(300);
    }
    if (failed) throw EngineError(who + ": " + std::to_string(failed) + " adds failed");
}

}  // namespace

TEST(TableShared, AddsUnderTheTableLockAndPlainAddsNeverWaitOnEachOther) {
    TempDir dir;
    std::string p = makeTable(dir);
    constexpr int kLocked = 60, kPlain = 200;
    for (AddHow how : {AddHow::TableThenAppend, AddHow::TableAndAppends}) {
        SCOPED_TRACE(static_cast<int>(how));
        int before = 0;
        {
            Table t;
            t.open(p);
            before = t.recCount();
        }
        pid_t a = spawn([&] { adds(p, "L", kLocked, how); });
        pid_t b = spawn([&] { adds(p, "P", kPlain, AddHow::Plain); });
        EXPECT_EQ(waitFor(a), 0);
        EXPECT_EQ(waitFor(b), 0);
        Table t;
        t.open(p);
        EXPECT_EQ(t.recCount() - before, kLocked + kPlain);
        EXPECT_TRUE(t.verify().empty());
    }
}

TEST(TableShared, ALockedRecordIsRefusedToTheOtherProcess) {
    TempDir dir;
    std::string p = makeTable(dir);
    Table t;
    t.open(p);
    t.appendBlank();
    t.replace("WHO", "X");
    t.commit();
    t.lock(1);  // still held (the append's own lock)
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = spawn([&] {
        Table::setLockTimeoutMs(50);
        Table u;
        u.open(p);
        bool refused = false;
        try {
            u.lock(1);
        } catch (const EngineError& e) {
            refused = std::strstr(e.what(), "in use by another user") != nullptr;
        }
        char c = refused ? 'R' : 'G';
        if (write(fds[1], &c, 1) != 1) _exit(2);
    });
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'R');
    EXPECT_EQ(waitFor(child), 0);
    close(fds[0]);
    close(fds[1]);
}

// Lines in the writer's journal so far (none before it is made).
static int journalLines(const std::string& path) {
    FILE* j = std::fopen(path.c_str(), "r");
    if (!j) return 0;
    int lines = 0;
    for (int c; (c = std::fgetc(j)) != EOF;)
        if (c == '\n') ++lines;
    std::fclose(j);
    return lines;
}

TEST(TableShared, AWriterKilledMidWayLeavesATableThatOpensWithItsCommittedWork) {
    TempDir dir;
    std::string p = makeTable(dir);
    // A file the writer appends one line to after every commit: what it knows is on disk.
    std::string journal = dir.file("committed.txt");
    for (int round = 0; round < 6; ++round) {
        const int before = journalLines(journal);
        pid_t child = spawn([&] {
            Table t;
            t.open(p);
            FILE* j = std::fopen(journal.c_str(), "a");
            for (int i = 0;; ++i) {
                std::string seq = std::to_string(round) + "-" + std::to_string(i);
                t.appendBlank();
                t.replace("WHO", "K");
                t.replace("SEQ", seq);
                t.replace("NAME", "이름" + std::to_string(i % 97));
                t.replaceInteger("COUNT", i);
                if (i % 7 == 0) t.replace("NOTE", "메모 " + seq);
                t.commit();
                t.unlock(t.recNo());
                std::fprintf(j, "%s\n", seq.c_str());
                std::fflush(j);
                if (i > 3) {  // change an earlier record too: index entries move
                    int r = 1 + (i * 31) % t.recCount();
                    t.go(r);
                    t.lock(r);
                    t.replace("NAME", "바뀜" + std::to_string(i));
                    t.unlock(r);
                }
            }
        });
        // The kill comes some time after the writer's first commit of this
        // round, however slow the machine is to start it.
        for (int waited = 0; journalLines(journal) <= before && waited < 30000; ++waited) usleep(1000);
        const bool started = journalLines(journal) > before;
        usleep(static_cast<useconds_t>(5000 + round * 15000));
        kill(child, SIGKILL);
        waitFor(child);
        ASSERT_TRUE(started) << "round " << round << ": the writer committed nothing in 30 s";

        Table t;
        t.open(p);  // opens, whatever the moment of the kill
        t.setOrder("WHOSEQ");
        FILE* j = std::fopen(journal.c_str(), "r");
        ASSERT_NE(j, nullptr);
        char line[64];
        int checked = 0;
        while (std::fgets(line, sizeof line, j)) {
            std::string seq(line);
            seq.pop_back();
            EXPECT_TRUE(t.seekExact("K   " + seq)) << "committed record lost: " << seq;
            ++checked;
        }
        std::fclose(j);
        EXPECT_GT(checked, 0);
        // A kill between an append's record and the header's count leaves that
        // record beyond the count: check says so (the next append counts it as a
        // deleted record); any other problem is damage.
        auto problems = t.verify();
        std::erase_if(problems, [](const std::string& p) {
            return p.find("records lie beyond the header's count") != std::string::npos;
        });
        EXPECT_TRUE(problems.empty()) << "round " << round << ": " << problems.front();
    }
}
