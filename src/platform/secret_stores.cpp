#include "platform/secret_stores.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qd::platform {

using store::SecretResult;
using Status = store::SecretResult::Status;

namespace {

std::string escape(std::string_view v) {
    std::string out;
    for (const char c : v) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string unescape(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += v[i];
        }
    }
    return out;
}

// Secrets in one file that only its owner may read or write, in a folder
// only its owner may enter. The folder and every file in it are checked at
// each read and write: a link, a device or pipe, another owner, or any
// permission for group or others refuses them (nothing is repaired: someone
// changed them). Files are opened relative to the checked folder, never
// following a link and never waiting on a pipe.
class FileSecretStore final : public store::SecretStore {
public:
    explicit FileSecretStore(std::string folder) : folder_(std::move(folder)), path_(folder_ + "/secrets") {}

    SecretResult get(std::string_view key) override {
        if (!store::validSecretKey(key)) return bad();
        Session s;
        if (auto r = s.open(folder_); !r.ok()) return r;
        std::map<std::string, std::string> all;
        if (auto r = load(s.dir, all); !r.ok()) return r;
        const auto it = all.find(std::string(key));
        if (it == all.end()) return SecretResult::fail(Status::NotFound, "저장된 값이 없습니다");
        return SecretResult::done(it->second);
    }

    SecretResult set(std::string_view key, std::string_view value) override {
        if (!store::validSecretKey(key)) return bad();
        return change([&](std::map<std::string, std::string>& all) {
            all[std::string(key)] = std::string(value);
            return true;
        });
    }

    SecretResult remove(std::string_view key) override {
        if (!store::validSecretKey(key)) return bad();
        return change([&](std::map<std::string, std::string>& all) { return all.erase(std::string(key)) > 0; });
    }

    std::string where() const override { return path_; }

private:
    // The longest secrets file read: a few passwords take a few hundred bytes.
    static constexpr off_t kMaxFileBytes = 1 << 20;

    static SecretResult bad() { return SecretResult::fail(Status::Refused, "비밀 값의 이름이 올바르지 않습니다"); }

    static std::string modeText(const struct stat& st) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return mode;
    }

    // Why a file in the folder may not be used; empty when it may.
    static std::string unsafeFile(const struct stat& st, const std::string& path) {
        if (!S_ISREG(st.st_mode)) return "비밀 값 폴더의 파일이 보통 파일이 아니어서 쓰지 않습니다: " + path;
        if (st.st_uid != ::geteuid())
            return "비밀 값 파일의 주인이 이 사용자가 아니어서 쓰지 않습니다: " + path;
        if ((st.st_mode & 077) != 0)
            return "비밀 값 파일을 다른 사람도 읽거나 쓸 수 있어 쓰지 않습니다 (" + modeText(st) + "): " + path;
        return {};
    }

    // Opens name in the folder without following a link or waiting on a
    // pipe, and checks what it opened; fd stays -1 when it does not exist
    // (and O_CREAT is not given).
    static SecretResult openChecked(int dir, const std::string& folder, const char* name, int flags, int& fd) {
        const std::string path = folder + "/" + name;
        fd = ::openat(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == ENOENT && !(flags & O_CREAT)) return SecretResult::done();
            if (errno == ELOOP)
                return SecretResult::fail(Status::Refused, "비밀 값 파일이 다른 곳을 가리키는 링크여서 쓰지 않습니다: " + path);
            return SecretResult::fail(Status::Unavailable,
                                      "비밀 값 파일을 열 수 없습니다: " + path + " (" + std::strerror(errno) + ")");
        }
        struct stat st {};
        std::string why = ::fstat(fd, &st) != 0 ? "비밀 값 파일을 확인할 수 없습니다: " + path : unsafeFile(st, path);
        if (why.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            why = "비밀 값 파일을 열 수 없습니다: " + path;
        if (!why.empty()) {
            ::close(fd);
            fd = -1;
            return SecretResult::fail(Status::Refused, why);
        }
        return SecretResult::done();
    }

    // The checked folder, held open, and an exclusive lock on its lock file
    // for one read or change, so two programs changing different secrets
    // lose neither.
    struct Session {
        int dir = -1, lock = -1;
        SecretResult open(const std::string& folder) {
            if (auto r = makeFolder(folder); !r.ok()) return r;
            dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0) {
                if (errno == ELOOP || errno == ENOTDIR)
                    return SecretResult::fail(Status::Refused,
                                              "비밀 값 폴더가 링크이거나 폴더가 아니어서 쓰지 않습니다: " + folder);
                return SecretResult::fail(Status::Unavailable, "비밀 값 폴더를 열 수 없습니다: " + folder + " (" +
                                                                   std::strerror(errno) + ")");
            }
            struct stat st {};
            if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
                return SecretResult::fail(Status::Refused,
                                          "비밀 값 폴더는 이 사용자만 쓸 수 있어야 합니다 (주인 " + std::to_string(st.st_uid) +
                                              ", 권한 " + modeText(st) + "): " + folder +
                                              " — 이 사용자의 폴더로 권한 700이면 됩니다");
            if (auto r = openChecked(dir, folder, "secrets.lock", O_RDWR | O_CREAT, lock); !r.ok()) return r;
            if (::flock(lock, LOCK_EX) != 0)
                return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 잠글 수 없습니다: " + folder + " (" +
                                                                   std::strerror(errno) + ")");
            return SecretResult::done();
        }
        ~Session() {
            if (lock >= 0) ::close(lock);
            if (dir >= 0) ::close(dir);
        }
    };

    static SecretResult makeFolder(const std::string& folder) {
        std::string part;
        for (std::size_t i = 1; i <= folder.size(); ++i) {
            if (i == folder.size() || folder[i] == '/') {
                part = folder.substr(0, i);
                if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                    return SecretResult::fail(Status::Unavailable,
                                              "폴더를 만들 수 없습니다: " + part + " (" + std::strerror(errno) + ")");
            }
        }
        return SecretResult::done();
    }

    SecretResult load(int dir, std::map<std::string, std::string>& all) const {
        int fd = -1;
        if (auto r = openChecked(dir, folder_, "secrets", O_RDONLY, fd); !r.ok()) return r;
        if (fd < 0) return SecretResult::done();  // none stored yet
        std::string text;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || static_cast<off_t>(text.size()) + n > kMaxFileBytes) {
                ::close(fd);
                return SecretResult::fail(n < 0 ? Status::Unavailable : Status::Refused,
                                          n < 0 ? "비밀 값 파일을 읽을 수 없습니다: " + path_
                                                : "비밀 값 파일이 1MB를 넘어 읽지 않습니다: " + path_);
            }
            if (n == 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && eq > 0) all[line.substr(0, eq)] = unescape(line.substr(eq + 1));
            start = end + 1;
        }
        return SecretResult::done();
    }

    SecretResult change(const std::function<bool(std::map<std::string, std::string>&)>& f) {
        Session s;
        if (auto r = s.open(folder_); !r.ok()) return r;
        std::map<std::string, std::string> all;
        if (auto r = load(s.dir, all); !r.ok()) return r;
        if (!f(all)) return SecretResult::fail(Status::NotFound, "저장된 값이 없습니다");
        std::string text = "# quickdesk secrets: only this user may read this file.\n";
        for (const auto& [k, v] : all) text += k + "=" + escape(v) + "\n";
        const char* temp = "secrets.new";
        ::unlinkat(s.dir, temp, 0);
        const int fd = ::openat(s.dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 쓸 수 없습니다: " + folder_ + "/" + temp +
                                                               " (" + std::strerror(errno) + ")");
        ::fchmod(fd, 0600);  // whatever the umask
        bool ok = true;
        for (std::size_t done = 0; ok && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (!ok || ::renameat(s.dir, temp, s.dir, "secrets") != 0) {
            ::unlinkat(s.dir, temp, 0);
            return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 쓸 수 없습니다: " + path_);
        }
        ::fsync(s.dir);
        return SecretResult::done();
    }

    std::string folder_;
    std::string path_;
};

// Where no folder of the user's own is known: every call refuses, saying so.
class NoSecretStore final : public store::SecretStore {
public:
    SecretResult get(std::string_view) override { return refused(); }
    SecretResult set(std::string_view, std::string_view) override { return refused(); }
    SecretResult remove(std::string_view) override { return refused(); }
    std::string where() const override { return {}; }

private:
    static SecretResult refused() {
        return SecretResult::fail(Status::Unavailable,
                                  "이 사용자의 홈 폴더를 알 수 없어 서비스 비밀번호를 둘 곳이 없습니다 "
                                  "(HOME을 설정하거나 데스크톱 키링을 쓰십시오)");
    }
};

// The desktop keyring. Each call runs one QtKeychain job and waits for its
// answer in a local event loop (a D-Bus round trip), with a time-out.
class KeyringSecretStore final : public store::SecretStore {
public:
    SecretResult get(std::string_view key) override {
        if (!store::validSecretKey(key)) return bad();
        QKeychain::ReadPasswordJob job(QStringLiteral("quickdesk"));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(std::string(key)));
        if (auto r = run(job); !r.ok()) return r;
        return SecretResult::done(job.textData().toStdString());
    }
    SecretResult set(std::string_view key, std::string_view value) override {
        if (!store::validSecretKey(key)) return bad();
        QKeychain::WritePasswordJob job(QStringLiteral("quickdesk"));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(std::string(key)));
        job.setTextData(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
        return run(job);
    }
    SecretResult remove(std::string_view key) override {
        if (!store::validSecretKey(key)) return bad();
        // The secret service deletes a missing entry without a word; the
        // store's answer for it is NotFound, as the file's.
        if (SecretResult had = get(key); !had.ok()) return had;
        QKeychain::DeletePasswordJob job(QStringLiteral("quickdesk"));
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(std::string(key)));
        return run(job);
    }
    std::string where() const override { return "desktop keyring"; }

private:
    static SecretResult bad() { return SecretResult::fail(Status::Refused, "비밀 값의 이름이 올바르지 않습니다"); }

    static SecretResult run(QKeychain::Job& job) {
        if (!QCoreApplication::instance())
            return SecretResult::fail(Status::Unavailable, "keyring: no application object");
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        job.start();
        if (!finished) loop.exec();
        if (!finished) return SecretResult::fail(Status::Unavailable, "keyring: no answer");
        switch (job.error()) {
        case QKeychain::NoError: return SecretResult::done();
        case QKeychain::EntryNotFound: return SecretResult::fail(Status::NotFound, "저장된 값이 없습니다");
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return SecretResult::fail(Status::Unavailable, "keyring: " + job.errorString().toStdString());
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return SecretResult::fail(Status::Refused, "keyring: " + job.errorString().toStdString());
        default: return SecretResult::fail(Status::Failed, "keyring: " + job.errorString().toStdString());
        }
    }
};

std::mutex gMutex;
std::unique_ptr<store::SecretStore> gStore;
std::function<void(const std::string&)> gWarn;
std::string gWarnedFor;  // the file whose warning was shown

}  // namespace

std::unique_ptr<store::SecretStore> makeFileSecretStore(const std::string& folder) {
    return std::make_unique<FileSecretStore>(folder);
}

std::unique_ptr<store::SecretStore> makeKeyringSecretStore() { return std::make_unique<KeyringSecretStore>(); }

std::string configFolderOf(const char* xdgConfigHome, const char* home, const char* passwdHome) {
    // Only an absolute folder of this user's own counts; a shared one (/tmp)
    // is never chosen in its place.
    auto absolute = [](const char* p) { return p && p[0] == '/'; };
    if (absolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/quickdesk";
    if (absolute(home)) return std::string(home) + "/.config/quickdesk";
    if (absolute(passwdHome)) return std::string(passwdHome) + "/.config/quickdesk";
    return {};
}

std::string userConfigFolder() {
    std::string passwdHome;
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        passwdHome = found->pw_dir;
    return configFolderOf(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                          passwdHome.empty() ? nullptr : passwdHome.c_str());
}

static bool keyringAnswers() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    KeyringSecretStore k;
    const auto r = k.get("quickdesk/probe");
    return r.ok() || r.status == Status::NotFound;
}

store::SecretStore& secretStore() {
    std::lock_guard<std::mutex> g(gMutex);
    if (!gStore) {
        const char* choice = std::getenv("QUICKDESK_SECRETS");
        const bool fileOnly = choice && std::string(choice) == "file";
        if (!fileOnly && keyringAnswers()) {
            gStore = makeKeyringSecretStore();
        } else {
            const std::string folder = userConfigFolder();
            if (folder.empty()) {
                gStore = std::make_unique<NoSecretStore>();
                return *gStore;
            }
            gStore = makeFileSecretStore(folder);
            // Told once: when the file is about to be used for the first time.
            struct stat st {};
            const bool firstUse = ::stat(gStore->where().c_str(), &st) != 0;
            // Marked given (for this file) only once a handler showed it.
            if (gWarnedFor != gStore->where() && !fileOnly && firstUse && gWarn) {
                gWarnedFor = gStore->where();
                gWarn("데스크톱 키링을 쓸 수 없어 서비스 비밀번호를 이 사용자만 읽을 수 있는 파일에 둡니다: " +
                      gStore->where());
            }
        }
    }
    return *gStore;
}

void setSecretWarning(std::function<void(const std::string&)> warn) {
    std::lock_guard<std::mutex> g(gMutex);
    gWarn = std::move(warn);
}

void setSecretStoreForTests(std::unique_ptr<store::SecretStore> s) {
    std::lock_guard<std::mutex> g(gMutex);
    gStore = std::move(s);
}

}  // namespace qd::platform
