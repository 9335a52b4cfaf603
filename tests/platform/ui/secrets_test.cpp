// The secrets stores: the file fallback (mode, round trip, refusal of a file
// others can read, two handles), moving an old INI password in, and the
// desktop keyring where a session bus with a secret service is there.
#include "platform/secret_stores.h"
#include "store/ini.h"
#include "store/secrets.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using qd::store::SecretResult;
using Status = qd::store::SecretResult::Status;

namespace {

unsigned modeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(SecretFile, KeepsSecretsInAFileOnlyTheUserReads) {
    qdtest::TempDir dir;
    const std::string folder = dir.path() + "/cfg/quickdesk";
    auto store = qd::platform::makeFileSecretStore(folder);
    EXPECT_EQ(store->get("sms/User5Pass").status, Status::NotFound);
    const std::string odd = "a=b\\c\nline2 한글";
    ASSERT_TRUE(store->set("sms/User5Pass", odd).ok());
    ASSERT_TRUE(store->set("cid/KT/UserPW", "kt").ok());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(store->where()), 0600u);
    EXPECT_EQ(store->get("sms/User5Pass").value, odd);

    // A second handle (another program) sees and keeps what the first wrote.
    auto other = qd::platform::makeFileSecretStore(folder);
    EXPECT_EQ(other->get("cid/KT/UserPW").value, "kt");
    ASSERT_TRUE(other->remove("cid/KT/UserPW").ok());
    EXPECT_EQ(store->get("cid/KT/UserPW").status, Status::NotFound);
    EXPECT_EQ(store->remove("cid/KT/UserPW").status, Status::NotFound);
    EXPECT_EQ(store->get("sms/User5Pass").value, odd);

    for (const char* bad : {"", "a b", "x=y", "k\n", "키"}) {
        EXPECT_EQ(store->set(bad, "v").status, Status::Refused) << bad;
        EXPECT_EQ(store->get(bad).status, Status::Refused) << bad;
    }
}

TEST(SecretFile, TwoProcessesWritingAtOnceLoseNothing) {
    qdtest::TempDir dir;
    const std::string folder = dir.path() + "/cfg";
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        ASSERT_GE(kids[k], 0);
        if (kids[k] == 0) {
            auto store = qd::platform::makeFileSecretStore(folder);
            int bad = 0;
            for (int i = 0; i < 40; ++i)
                bad += store->set("p" + std::to_string(k) + "/k" + std::to_string(i), std::to_string(i)).ok() ? 0 : 1;
            ::_exit(bad);
        }
    }
    for (const pid_t kid : kids) {
        int status = 0;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = qd::platform::makeFileSecretStore(folder);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(store->get("p" + std::to_string(k) + "/k" + std::to_string(i)).value, std::to_string(i));
}

TEST(SecretFile, RefusesAFileOthersCanReadOrWrite) {
    qdtest::TempDir dir;
    auto store = qd::platform::makeFileSecretStore(dir.path());
    ASSERT_TRUE(store->set("k", "v").ok());
    for (const mode_t m : {0644, 0640, 0602, 0660}) {
        ::chmod(store->where().c_str(), m);
        const SecretResult r = store->get("k");
        EXPECT_EQ(r.status, Status::Refused) << std::oct << m;
        EXPECT_TRUE(r.value.empty());
        EXPECT_NE(r.error.find(store->where()), std::string::npos);
        EXPECT_EQ(store->set("k2", "w").status, Status::Refused);
    }
    ::chmod(store->where().c_str(), 0600);
    EXPECT_EQ(store->get("k").value, "v");
}

// What another user (or a mistake) could have laid in the secrets folder:
// each is refused at once, by get and by set, nothing is made through a
// link and no read waits on a pipe. Each case runs in a child process that
// an alarm ends should it hang.
TEST(SecretFile, RefusesLinksPipesAndWhatIsNotTheUsersOwn) {
    const bool root = ::geteuid() == 0;  // only root can hand a file to another owner
    const struct {
        const char* name;
        std::function<void(const std::string& folder, const std::string& victim)> lay;
        bool needsRoot;
    } cases[] = {
        {"lock file is a link",
         [](const std::string& f, const std::string& victim) {
             ::unlink((f + "/secrets.lock").c_str());
             ::symlink(victim.c_str(), (f + "/secrets.lock").c_str());
         },
         false},
        {"secrets file is a link",
         [](const std::string& f, const std::string& victim) {
             std::ofstream(victim) << "k=stolen\n";
             ::chmod(victim.c_str(), 0600);
             ::unlink((f + "/secrets").c_str());
             ::symlink(victim.c_str(), (f + "/secrets").c_str());
         },
         false},
        {"secrets file is a pipe",
         [](const std::string& f, const std::string&) {
             ::unlink((f + "/secrets").c_str());
             ::mkfifo((f + "/secrets").c_str(), 0600);
         },
         false},
        {"lock file is a pipe",
         [](const std::string& f, const std::string&) {
             ::unlink((f + "/secrets.lock").c_str());
             ::mkfifo((f + "/secrets.lock").c_str(), 0600);
         },
         false},
        {"folder open to others", [](const std::string& f, const std::string&) { ::chmod(f.c_str(), 0755); },
         false},
        {"folder writable by all", [](const std::string& f, const std::string&) { ::chmod(f.c_str(), 0777); },
         false},
        {"folder is a link",
         [](const std::string& f, const std::string& victim) {
             std::filesystem::rename(f, victim);
             ::symlink(victim.c_str(), f.c_str());
         },
         false},
        {"lock file of another user",
         [](const std::string& f, const std::string&) { ::chown((f + "/secrets.lock").c_str(), 65534, 65534); },
         true},
        {"folder of another user", [](const std::string& f, const std::string&) { ::chown(f.c_str(), 65534, 65534); },
         true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root) continue;
        qdtest::TempDir dir;
        const std::string folder = dir.path() + "/cfg";
        const std::string victim = dir.path() + "/elsewhere";
        {
            auto store = qd::platform::makeFileSecretStore(folder);
            ASSERT_TRUE(store->set("k", "v").ok()) << c.name;
        }
        c.lay(folder, victim);
        const pid_t kid = ::fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            ::alarm(10);
            auto store = qd::platform::makeFileSecretStore(folder);
            const SecretResult got = store->get("k");
            const SecretResult put = store->set("k", "new");
            int bad = 0;
            if (got.status != Status::Refused || !got.value.empty() || got.error.empty()) bad |= 1;
            if (put.status != Status::Refused) bad |= 2;
            ::_exit(bad);
        }
        int status = 0;
        ::waitpid(kid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << c.name << ": hung or crashed";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << c.name << " (1: read, 2: write not refused)";
        // Nothing made or changed through a link.
        if (std::string(c.name) == "lock file is a link") {
            EXPECT_FALSE(std::filesystem::exists(victim)) << c.name;
        }
        if (std::string(c.name) == "secrets file is a link") {
            EXPECT_EQ(slurp(victim), "k=stolen\n");
        }
    }
}

// The folder is the user's own even when HOME and XDG_CONFIG_HOME are
// unset: the home of the user's entry in the password database, never a
// shared folder; with no home known at all there is none.
TEST(SecretFile, TheFolderIsTheUsersOwnWithoutHomeToo) {
    const struct {
        const char *xdg, *home, *passwd;
        std::string folder;
    } cases[] = {
        {"/x", "/h", "/p", "/x/quickdesk"},
        {"relative", "/h", "/p", "/h/.config/quickdesk"},
        {nullptr, "", "/p", "/p/.config/quickdesk"},
        {nullptr, nullptr, "/p", "/p/.config/quickdesk"},
        {"", "relative", nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qd::platform::configFolderOf(c.xdg, c.home, c.passwd), c.folder)
            << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-") << " " << (c.passwd ? c.passwd : "-");

    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = home ? home : "", savedXdg = xdg ? xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    const std::string folder = qd::platform::userConfigFolder();
    if (!savedHome.empty()) ::setenv("HOME", savedHome.c_str(), 1);
    if (!savedXdg.empty()) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    const passwd* pw = ::getpwuid(::geteuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
        EXPECT_EQ(folder, std::string(pw->pw_dir) + "/.config/quickdesk");
    else
        EXPECT_EQ(folder, "");
    EXPECT_NE(folder.rfind("/tmp", 0), 0u) << folder;
}

TEST(SecretFile, AnOldIniPasswordMovesInOnceAndLeavesTheFile) {
    qdtest::TempDir dir;
    auto store = qd::platform::makeFileSecretStore(dir.path() + "/cfg");
    const std::string ini = dir.path() + "/LOG/SLUSER.INI";
    qd::ini::IniFile f;
    f.setValue("SMS", "SMS", "5");
    f.setValue("SMS", "User5ID", "office");
    f.setValue("SMS", "User5Pass", qd::store::scrambleIniValue("s3cret!&="));
    f.setValue("SERVER", "ServerName", "/data");
    f.save(ini);
    EXPECT_NE(slurp(ini).find(qd::store::scrambleIniValue("s3cret!&=")), std::string::npos);

    SecretResult r = qd::store::moveIniSecret(*store, "sms/User5Pass", ini, "SMS", "User5Pass", true);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value, "s3cret!&=");
    EXPECT_EQ(store->get("sms/User5Pass").value, "s3cret!&=");
    const auto after = qd::ini::IniFile::load(ini);
    EXPECT_FALSE(after.has("SMS", "User5Pass"));
    EXPECT_EQ(after.value("SMS", "User5ID"), "office");
    EXPECT_EQ(after.value("SERVER", "ServerName"), "/data");
    EXPECT_EQ(slurp(ini).find("s3cret"), std::string::npos);

    // Later the store answers; an INI value put back by an old program is
    // not taken, but removed all the same.
    qd::ini::writeValue(ini, "SMS", "User5Pass", qd::store::scrambleIniValue("older"));
    EXPECT_EQ(qd::store::moveIniSecret(*store, "sms/User5Pass", ini, "SMS", "User5Pass", true).value, "s3cret!&=");
    EXPECT_FALSE(qd::ini::IniFile::load(ini).has("SMS", "User5Pass"));
    EXPECT_EQ(slurp(ini).find(qd::store::scrambleIniValue("older")), std::string::npos);
    EXPECT_EQ(qd::ini::IniFile::load(ini).value("SMS", "User5ID"), "office");

    // Nothing to move: blank or "_" stays NotFound.
    for (const char* v : {"", "_", " "}) {
        qd::ini::writeValue(ini, "SMS", "User4Pass", v);
        EXPECT_EQ(qd::store::moveIniSecret(*store, "sms/User4Pass", ini, "SMS", "User4Pass", true).status,
                  Status::NotFound);
    }
}

TEST(SecretFile, ScrambledValuesStayPlainSettingsText) {
    const std::string all = "!\"#$%&'()*+,-./0123456789:;<=>?@AZaz[\\]^_`{|}~ 한";
    const std::string s = qd::store::scrambleIniValue(all);
    EXPECT_NE(s, all);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(all[i]) < 0x80) {
            EXPECT_LT(static_cast<unsigned char>(s[i]), 0x80);
        }
    EXPECT_EQ(qd::store::unscrambleIniValue(s), all);
}

TEST(SecretStoreChoice, WithoutAKeyringTheFileIsUsedAndWarnedOnce) {
    qdtest::TempDir dir;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("QUICKDESK_SECRETS");
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    qd::platform::setSecretStoreForTests(nullptr);
    std::vector<std::string> warnings;
    qd::platform::setSecretWarning([&](const std::string& w) { warnings.push_back(w); });
    auto& store = qd::platform::secretStore();
    EXPECT_EQ(store.where(), dir.path() + "/quickdesk/secrets");
    ASSERT_TRUE(store.set("k", "v").ok());
    qd::platform::secretStore();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(dir.path() + "/quickdesk/secrets"), std::string::npos);
    qd::platform::setSecretWarning({});
    qd::platform::setSecretStoreForTests(nullptr);
    if (!savedBus.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
}

// Run by tests/platform/keyring_test.sh under a session bus of its own with
// gnome-keyring's secret service (QUICKDESK_KEYRING_TEST=1: a keyring that
// does not answer fails instead of skipping).
TEST(SecretKeyring, StoresReadsReplacesAndRemovesThroughASecretService) {
    const bool required = std::getenv("QUICKDESK_KEYRING_TEST") != nullptr;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        if (required) FAIL() << "no D-Bus session bus";
        GTEST_SKIP() << "no D-Bus session bus: the keyring is not tested here";
    }
    auto k = qd::platform::makeKeyringSecretStore();
    const SecretResult probe = k->get("quickdesk-test/probe");
    if (probe.status == Status::Unavailable) {
        if (required) FAIL() << "the secret service does not answer: " << probe.error;
        GTEST_SKIP() << "no secret service on the session bus: " << probe.error;
    }
    const std::string key = "quickdesk-test/pw" + std::to_string(::getpid());
    EXPECT_EQ(k->get(key).status, Status::NotFound);
    ASSERT_TRUE(k->set(key, "v&=1 한글").ok());
    EXPECT_EQ(k->get(key).value, "v&=1 한글");
    ASSERT_TRUE(k->set(key, "new").ok());  // typing a new password replaces the old one
    EXPECT_EQ(k->get(key).value, "new");
    ASSERT_TRUE(k->remove(key).ok());
    EXPECT_EQ(k->get(key).status, Status::NotFound);
    EXPECT_EQ(k->remove(key).status, Status::NotFound);
    EXPECT_EQ(k->get("bad key").status, Status::Refused);

    if (!required) return;
    // The program's choice: the keyring that answers, and no secrets file.
    qdtest::TempDir dir;
    ::unsetenv("QUICKDESK_SECRETS");
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    qd::platform::setSecretStoreForTests(nullptr);
    std::vector<std::string> warnings;
    qd::platform::setSecretWarning([&](const std::string& w) { warnings.push_back(w); });
    auto& store = qd::platform::secretStore();
    EXPECT_EQ(store.where(), "desktop keyring");
    ASSERT_TRUE(store.set(key, "pw").ok());
    EXPECT_EQ(store.get(key).value, "pw");
    EXPECT_TRUE(store.remove(key).ok());
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/quickdesk/secrets"));
    qd::platform::setSecretWarning({});
    qd::platform::setSecretStoreForTests(nullptr);
}
