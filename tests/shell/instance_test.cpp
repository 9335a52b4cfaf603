#include "shell/instance.h"
#include "shell/startup.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd::shell;

TEST(InstanceRequest, RoundTripsCommandsWithArguments) {
    const InstanceRequest cases[] = {
        {"show", {}},
        {"call", {"0212345678"}},
        {"call", {"01012345678", "내선 1"}},
        {"call", {"", "x"}},  // an empty argument survives
    };
    for (const auto& r : cases) {
        auto back = decodeRequest(encodeRequest(r));
        ASSERT_TRUE(back.has_value()) << r.command;
        EXPECT_EQ(*back, r);
    }
}

TEST(InstanceRequest, RefusesMalformedBytes) {
    using namespace std::string_literals;
    const std::string cases[] = {
        ""s, "show"s /* no NUL */, "\0"s /* empty command */, "Show\0"s, "sh ow\0"s,
        "show\0arg"s /* last part unterminated */, "\xea\xb0\x80\0"s,
    };
    for (const auto& bytes : cases) EXPECT_FALSE(decodeRequest(bytes).has_value()) << bytes;
}

TEST(InstanceRequest, ARequestTooLongToHandOverIsNamedBeforeSending) {
    // "call", the number and their two NUL bytes make up the request.
    const std::size_t fits = kMaxRequestBytes - 6;
    EXPECT_EQ(requestProblem(callRequest(std::string(fits, '1'), "")), "");
    const std::string problem = requestProblem(callRequest(std::string(fits + 1, '1'), ""));
    EXPECT_NE(problem.find("too long"), std::string::npos) << problem;
    EXPECT_NE(problem.find(std::to_string(kMaxRequestBytes)), std::string::npos) << problem;
    EXPECT_NE(requestProblem(callRequest("0311234567", std::string(kMaxRequestBytes, 'x'))), "");
}

TEST(InstanceSocketName, SameFolderSameNameWhateverTheSpelling) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.file("home/sub"));
    std::filesystem::create_directory_symlink(dir.file("home"), dir.file("link"));
    const std::string name = instanceSocketName(dir.file("home"));
    EXPECT_EQ(name.rfind("quickdesk-", 0), 0u);
    EXPECT_EQ(name.size(), 10u + 16u);
    EXPECT_EQ(instanceSocketName(dir.file("home/")), name);
    EXPECT_EQ(instanceSocketName(dir.file("home/sub/..")), name);
    EXPECT_EQ(instanceSocketName(dir.file("link/")), name);
    EXPECT_NE(instanceSocketName(dir.file("home/sub")), name);
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    qdtest::TempDir dir;
    InstanceLock first, second;
    ASSERT_EQ(first.acquire(dir.path()), InstanceLock::State::Mine) << first.error();
    // Two handles in one process behave like two processes.
    EXPECT_EQ(second.acquire(dir.path()), InstanceLock::State::Taken);
    EXPECT_FALSE(second.held());
    first.release();
    EXPECT_EQ(second.acquire(dir.path()), InstanceLock::State::Mine);
}

TEST(InstanceLock, KilledHolderLeavesAFileButNoLock) {
    qdtest::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        char ok = lock.acquire(dir.path()) == InstanceLock::State::Mine ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &ok, 1);
        for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    InstanceLock mine;
    EXPECT_EQ(mine.acquire(dir.path()), InstanceLock::State::Taken);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(qd::fileExists(dir.file(kLockFileName)));
    EXPECT_EQ(mine.acquire(dir.path()), InstanceLock::State::Mine);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(InstanceLock, FolderThatCannotHoldTheFileFails) {
    qdtest::TempDir dir;
    InstanceLock lock;
    EXPECT_EQ(lock.acquire(dir.file("missing")), InstanceLock::State::Failed);
    EXPECT_FALSE(lock.error().empty());
}

TEST(InstanceLock, HolderIsSeenWithoutTakingTheLock) {
    qdtest::TempDir dir;
    EXPECT_FALSE(InstanceLock::heldElsewhere(dir.path()));  // no lock file yet
    InstanceLock holder;
    ASSERT_EQ(holder.acquire(dir.path()), InstanceLock::State::Mine);
    EXPECT_TRUE(InstanceLock::heldElsewhere(dir.path()));
    EXPECT_TRUE(InstanceLock::heldElsewhere(dir.path()));  // looking took nothing
    holder.release();
    EXPECT_FALSE(InstanceLock::heldElsewhere(dir.path()));
    InstanceLock next;
    EXPECT_EQ(next.acquire(dir.path()), InstanceLock::State::Mine);
}

TEST(InstanceRequest, CallFromTheCommandLineNamesALineOnlyWhenGiven) {
    EXPECT_EQ(callRequest("0212345678", ""), (InstanceRequest{"call", {"0212345678"}}));
    EXPECT_EQ(callRequest("0212345678", "내선 2"), (InstanceRequest{"call", {"0212345678", "내선 2"}}));
}

TEST(InstanceRequest, ALaterStartAsksForTheWindowItNames) {
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        const char* command;
    } cases[] = {
        {{}, "show"},
        {{"daily"}, "daily"},
        {{"board"}, "board"},
        {{"Daily"}, "show"},     // words are exact
        {{"dailyx"}, "show"},
        {{"../board"}, "show"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestFromArguments(c.args), (InstanceRequest{c.command, {}}))
            << (c.args.empty() ? "" : c.args.front());
}

TEST(InstanceRequest, FileNamesOfRequestsArePlain) {
    struct Case {
        const char* name;
        bool plain;
    };
    for (const Case& c : {Case{"CALLS-123.TXT", true}, Case{"목록.txt", true}, Case{"", false},
                          Case{".", false}, Case{"..", false}, Case{"../x", false},
                          Case{"a/b", false}, Case{"a\\b", false}, Case{"/etc/passwd", false},
                          Case{"a\nb", false}, Case{"a\x7f", false}})
        EXPECT_EQ(plainFileName(c.name), c.plain) << c.name;
}

// ---- the main window's tables ------------------------------------------------------

TEST(MainTables, NewDataFolderOpensBothTablesInTelephoneOrder) {
    qdtest::TempDir dir;
    qd::initDataFolder(dir.file("data"));
    MainTables t;
    const StartResult r = t.open(qd::withSlash(dir.file("data")), false);
    ASSERT_EQ(r.outcome, StartOutcome::Ready) << r.message;
    EXPECT_TRUE(r.callerOn());
    EXPECT_TRUE(t.callLog.isOpen());
    ASSERT_TRUE(t.customers.isOpen());
    EXPECT_EQ(t.customers.order(), t.customers.tagArea("SLM65"));
    EXPECT_EQ(t.close(), "");
    EXPECT_FALSE(t.customers.isOpen());
    EXPECT_FALSE(t.callLog.isOpen());
}

TEST(MainTables, FolderWithoutTablesIsNeverFilled) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.file("empty/LOG"));
    for (const std::string& folder : {dir.file("empty/"), dir.file("absent/")}) {
        MainTables t;
        const StartResult r = t.open(folder, false);
        EXPECT_EQ(r.outcome, StartOutcome::NoTables) << folder;
        EXPECT_FALSE(r.callerOn());
        EXPECT_FALSE(t.callLog.isOpen());
    }
    EXPECT_FALSE(qd::fileExists(dir.file("empty/TBM.DBF")));
    EXPECT_FALSE(qd::fileExists(dir.file("empty/SLCIDT.DBF")));
    EXPECT_FALSE(qd::folderExists(dir.file("absent")));
}

TEST(MainTables, MissingCustomerTableIsAFailureWithTheEngineText) {
    qdtest::TempDir dir;
    qd::initDataFolder(dir.file("data"));
    std::filesystem::remove(qd::findPath(dir.file("data"), "TBM.DBF"));
    MainTables t;
    const StartResult r = t.open(qd::withSlash(dir.file("data")), false);
    EXPECT_EQ(r.outcome, StartOutcome::Failed);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(t.callLog.isOpen());  // nothing stays open
    EXPECT_FALSE(qd::fileExists(dir.file("data/TBM.DBF")));
}

TEST(MainTables, CallLogOfAnOlderLayoutIsClosedAndCallerIdStaysOff) {
    qdtest::TempDir dir;
    qd::initDataFolder(dir.file("data"));
    const std::string callLog = qd::findPath(dir.file("data"), "SLCIDT.DBF");
    std::filesystem::remove(callLog);
    std::filesystem::remove(qd::indexPathOf(callLog));
    // An old call log: the call serial was a number.
    qd::store::Table::create(callLog, {{"CIDDATE", 'C', 10, 0}, {"CIDSNUM", 'N', 10, 0}});
    MainTables t;
    const StartResult r = t.open(qd::withSlash(dir.file("data")), false);
    EXPECT_EQ(r.outcome, StartOutcome::OldCallLog) << r.message;
    EXPECT_FALSE(t.callLog.isOpen());
    EXPECT_FALSE(t.customers.isOpen());
}
