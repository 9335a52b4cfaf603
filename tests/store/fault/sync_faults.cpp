#include "store/fault/sync_faults.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::mutex gMutex;
std::string gFile;
bool gThenWrites = false;
bool gWritesFail = false;
std::atomic<int> gFailed{0};

bool isFaulty(int fd) {
    char link[512];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    std::lock_guard<std::mutex> g(gMutex);
    return !gFile.empty() && n >= static_cast<ssize_t>(gFile.size()) &&
           std::string(link + n - static_cast<ssize_t>(gFile.size()), gFile.size()) == gFile;
}
}  // namespace

namespace qdtest::faults {
void failSyncsOf(const std::string& file, bool thenWrites) {
    std::lock_guard<std::mutex> g(gMutex);
    gFile = file;
    gThenWrites = thenWrites;
    gWritesFail = false;
    gFailed = 0;
}
void heal() { failSyncsOf(""); }
int failedSyncs() { return gFailed; }
}  // namespace qdtest::faults

extern "C" int fdatasync(int fd) {
    if (isFaulty(fd)) {
        ++gFailed;
        std::lock_guard<std::mutex> g(gMutex);
        gWritesFail = gThenWrites;
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    bool fail = false;
    if (isFaulty(fd)) {
        std::lock_guard<std::mutex> g(gMutex);
        fail = gWritesFail;
    }
    if (fail) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(::syscall(SYS_pwrite64, fd, buf, count, offset));
}
