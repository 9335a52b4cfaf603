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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Secrets in one file that only its owner may read or write. The file is
// checked before every read and write: another owner, or any permission for
// group or others, refuses it (it is not repaired: someone changed it).
class FileSecretStore final : public store::SecretStore {
public:
    explicit FileSecretStore(std::string folder) : folder_(std::move(folder)), path_(folder_ + "/secrets") {}

    SecretResult get(std::string_view key) override {
        if (!store::validSecretKey(key)) return bad();
        Lock lock;
        if (auto r = lock.take(folder_); !r.ok()) return r;
        std::map<std::string, std::string> all;
        if (auto r = load(all); !r.ok()) return r;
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
    static SecretResult bad() { return SecretResult::fail(Status::Refused, "비밀 값의 이름이 올바르지 않습니다"); }

    // An exclusive lock on the folder's lock file for one read or change, so
    // two programs changing different secrets lose neither.
    struct Lock {
        int fd = -1;
        SecretResult take(const std::string& folder) {
            if (auto r = makeFolder(folder); !r.ok()) return r;
            fd = ::open((folder + "/secrets.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 잠글 수 없습니다: " + folder + " (" +
                                                                   std::strerror(errno) + ")");
            return SecretResult::done();
        }
        ~Lock() {
            if (fd >= 0) ::close(fd);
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

    SecretResult load(std::map<std::string, std::string>& all) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT) return SecretResult::done();
            return SecretResult::fail(Status::Unavailable,
                                      "비밀 값 파일을 열 수 없습니다: " + path_ + " (" + std::strerror(errno) + ")");
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0) {
            ::close(fd);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            return SecretResult::fail(Status::Refused, "비밀 값 파일을 다른 사람도 읽거나 쓸 수 있어 쓰지 않습니다 (" +
                                                           std::string(mode) + "): " + path_);
        }
        std::string text;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ::close(fd);
                return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 읽을 수 없습니다: " + path_);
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
        Lock lock;
        if (auto r = lock.take(folder_); !r.ok()) return r;
        std::map<std::string, std::string> all;
        if (auto r = load(all); !r.ok()) return r;
        if (!f(all)) return SecretResult::fail(Status::NotFound, "저장된 값이 없습니다");
        std::string text = "# quickdesk secrets: only this user may read this file.\n";
        for (const auto& [k, v] : all) text += k + "=" + escape(v) + "\n";
        const std::string temp = path_ + ".new";
        ::unlink(temp.c_str());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return SecretResult::fail(Status::Unavailable,
                                      "비밀 값 파일을 쓸 수 없습니다: " + temp + " (" + std::strerror(errno) + ")");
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
        if (!ok || ::rename(temp.c_str(), path_.c_str()) != 0) {
            ::unlink(temp.c_str());
            return SecretResult::fail(Status::Unavailable, "비밀 값 파일을 쓸 수 없습니다: " + path_);
        }
        return SecretResult::done();
    }

    std::string folder_;
    std::string path_;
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

std::string userConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return std::string(xdg) + "/quickdesk";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/quickdesk";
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
            gStore = makeFileSecretStore(userConfigFolder());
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
