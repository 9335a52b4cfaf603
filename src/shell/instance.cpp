#include "shell/instance.h"

#include "store/folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace qd::shell {

std::string encodeRequest(const InstanceRequest& request) {
    std::string out = request.command;
    out.push_back('\0');
    for (const std::string& a : request.args) {
        out += a;
        out.push_back('\0');
    }
    return out;
}

std::optional<InstanceRequest> decodeRequest(std::string_view bytes) {
    if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        parts.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    InstanceRequest r;
    r.command = std::move(parts.front());
    if (r.command.empty()) return std::nullopt;
    for (char c : r.command)
        if (c < 'a' || c > 'z') return std::nullopt;
    r.args.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
    return r;
}

InstanceRequest requestFromArguments(const std::vector<std::string>& args) {
    if (!args.empty())
        for (const char* window : {kDailyCommand, kBoardCommand})
            if (args.front() == window) return InstanceRequest{window, {}};
    return InstanceRequest{kShowCommand, {}};
}

InstanceRequest callRequest(const std::string& number, const std::string& line) {
    InstanceRequest r{kCallCommand, {number}};
    if (!line.empty()) r.args.push_back(line);
    return r;
}

std::string requestProblem(const InstanceRequest& request) {
    const std::size_t size = encodeRequest(request).size();
    if (size <= kMaxRequestBytes) return {};
    std::string what = request.command == kCallCommand ? "the number (and line name) are" : "the request is";
    return what + " too long to hand over: " + std::to_string(size) + " bytes, at most " +
           std::to_string(kMaxRequestBytes) + " go in one request";
}

bool plainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

std::string instanceSocketName(const std::string& programFolder) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(programFolder, ec);
    std::string canon = ec ? programFolder : p.string();
    while (canon.size() > 1 && canon.back() == '/') canon.pop_back();
    // FNV-1a, 64 bits.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : canon) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "quickdesk-%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool InstanceLock::heldElsewhere(const std::string& logFolder) {
    const std::string path = findPath(logFolder, kLockFileName);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    bool held = false;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) {
        held = fl.l_type != F_UNLCK;
    } else {
        // No OFD locks here: the holder used flock, which can only be tested
        // by taking it for a moment.
        held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (!held) ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
    fd_ = -1;
}

InstanceLock::State InstanceLock::acquire(const std::string& logFolder) {
    release();
    error_.clear();
    const std::string path = findPath(logFolder, kLockFileName);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = path + ": " + std::strerror(errno);
        return State::Failed;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    if (rc != 0 && errno == EINVAL) rc = ::flock(fd, LOCK_EX | LOCK_NB);  // no OFD locks here
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES || err == EWOULDBLOCK) return State::Taken;
        error_ = path + ": " + std::strerror(err);
        return State::Failed;
    }
    fd_ = fd;
    return State::Mine;
}

}  // namespace qd::shell
