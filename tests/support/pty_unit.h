// The unit's end of a pseudo-terminal: the program opens device() as its
// serial port, the test writes what a caller-ID unit would send and reads
// what the program sent to the unit.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace qdtest {

class PtyUnit {
public:
    PtyUnit() {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return;
        device_ = ::ptsname(fd_);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyUnit() {
        if (fd_ >= 0) ::close(fd_);
    }
    PtyUnit(const PtyUnit&) = delete;
    PtyUnit& operator=(const PtyUnit&) = delete;

    // Empty when the machine gave no pseudo-terminal.
    const std::string& device() const { return device_; }

    bool send(const std::string& bytes) const {
        return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // What the program sent, up to and including the first `until` byte.
    std::string receiveUntil(char until) {
        EXPECT_TRUE(QTest::qWaitFor([&] {
            char b[256];
            ssize_t n;
            while ((n = ::read(fd_, b, sizeof b)) > 0) got_.append(b, static_cast<std::size_t>(n));
            return got_.find(until) != std::string::npos;
        })) << "nothing ending in " << int(until) << " came; got " << got_.size() << " bytes";
        const std::size_t end = got_.find(until);
        if (end == std::string::npos) return std::exchange(got_, {});
        std::string out = got_.substr(0, end + 1);
        got_.erase(0, end + 1);
        return out;
    }

private:
    int fd_ = -1;
    std::string device_;
    std::string got_;
};

}  // namespace qdtest
