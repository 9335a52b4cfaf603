#include "store/engine_file.h"

#include "store/table.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qd::store::engine {

std::string errnoText(int err) { return std::strerror(err); }

namespace {
std::mutex gNoticeMutex;
std::function<void(const std::string&)> gNoticeHandler;
}  // namespace

void setNoticeHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> g(gNoticeMutex);
    gNoticeHandler = std::move(handler);
}

void notice(const std::string& text) {
    std::function<void(const std::string&)> h;
    {
        std::lock_guard<std::mutex> g(gNoticeMutex);
        h = gNoticeHandler;
    }
    if (h) h(text);
}

void syncFolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

File::~File() { close(); }

File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        o.fd_ = -1;
    }
    return *this;
}

bool File::open(const std::string& path, bool create) {
    close();
    int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && !create) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw EngineError("Unable to open table: " + path + " (" + errnoText(errno) + ")");
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t File::readAt(std::uint64_t off, void* buf, std::size_t n) const {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EngineError("Read error on " + path_ + ": " + errnoText(errno));
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void File::readExact(std::uint64_t off, void* buf, std::size_t n) const {
    if (readAt(off, buf, n) != n) throw EngineError("Unexpected end of file in " + path_);
}

void File::writeAt(std::uint64_t off, const void* buf, std::size_t n) {
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EngineError("Write error on " + path_ + ": " + errnoText(errno));
        }
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t File::size() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw EngineError("Cannot read the size of " + path_ + ": " + errnoText(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw EngineError("Cannot truncate " + path_ + ": " + errnoText(errno));
}

void File::sync() {
    if (fdatasync(fd_) != 0) throw EngineError("Cannot write " + path_ + " to disk: " + errnoText(errno));
}

bool File::tryLock(std::uint64_t start, std::uint64_t len, LockKind kind) {
    struct flock fl {};
    fl.l_type = kind == LockKind::Read ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw EngineError("Lock error on " + path_ + ": " + errnoText(errno));
}

bool File::lock(std::uint64_t start, std::uint64_t len, LockKind kind, int timeoutMs) {
    if (tryLock(start, len, kind)) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(200);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        if (tryLock(start, len, kind)) return true;
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
    return false;
}

void File::unlock(std::uint64_t start, std::uint64_t len) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    fcntl(fd_, F_OFD_SETLK, &fl);
}

bool createExclusive(const std::string& path, const std::string& bytes) {
    std::random_device rd;
    std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw EngineError("Unable to create file: " + path + " (" + errnoText(errno) + ")");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw EngineError("Unable to create file: " + path + " (" + errnoText(err) + ")");
        }
        done += static_cast<std::size_t>(r);
    }
    ::fsync(fd);
    ::close(fd);
    int rc = ::link(tmp.c_str(), path.c_str());
    int err = errno;
    ::unlink(tmp.c_str());
    if (rc == 0) return true;
    if (err == EEXIST) return false;
    throw EngineError("Unable to create file: " + path + " (" + errnoText(err) + ")");
}

}  // namespace qd::store::engine
