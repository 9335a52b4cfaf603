#include "store/filelock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace qd {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
    throw std::runtime_error("Lock of " + path + ": " + what + " (" + std::strerror(err) + ")");
}

}  // namespace

FileLock::FileLock(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) fail("cannot create the folder " + parent.string(), path, ec.value());
    const std::string lockPath = path + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("cannot open the lock file", path, errno);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    while ((r = ::fcntl(fd_, F_OFD_SETLKW, &fl)) < 0 && errno == EINTR) {}
    if (r < 0 && errno == EINVAL) {  // no open-file-description locks here
        while ((r = ::flock(fd_, LOCK_EX)) < 0 && errno == EINTR) {}
    }
    if (r < 0) {
        const int err = errno;
        ::close(fd_);
        fail("cannot lock", path, err);
    }
}

FileLock::~FileLock() { ::close(fd_); }  // closing releases the lock

}  // namespace qd
