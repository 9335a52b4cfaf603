// Another PC adding records while the test works on the same folder: a child
// process that calls add(i) for i = 1, 2, ... until it is stopped. Each add
// that returned is noted in a file, so the test can check that nothing the
// other PC saved was lost; an add that threw (the table held by this PC) is
// only counted.
#pragma once

#include "store/table.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qdtest {

class OtherPcAdding {
public:
    // open() runs in the child: it opens the child's own tables and returns
    // the add. lockTimeoutMs is the child's lock time-out.
    OtherPcAdding(const std::string& folder, std::function<std::function<void(int)>()> open,
                  int lockTimeoutMs = 300)
        : added_(folder + "/other-pc-added"), stop_(folder + "/other-pc-stop") {
        std::filesystem::remove(added_);
        std::filesystem::remove(stop_);
        pid_ = fork();
        if (pid_ != 0) return;
        int rc = 0;
        try {
            qd::store::Table::setLockTimeoutMs(lockTimeoutMs);
            const std::function<void(int)> add = open();
            const int fd = ::open(added_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            for (int i = 1; !std::filesystem::exists(stop_); ++i) {
                try {
                    add(i);
                    const std::string line = std::to_string(i) + "\n";
                    if (::write(fd, line.data(), line.size()) < 0) rc = 2;
                } catch (const std::exception&) {
                    // held by the other PC: try the next one
                }
                usleep(500);
            }
            ::close(fd);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "other PC: %s\n", e.what());
            rc = 1;
        }
        _exit(rc);
    }
    ~OtherPcAdding() {
        if (pid_ > 0 && !stopped_) stop();
    }
    OtherPcAdding(const OtherPcAdding&) = delete;
    OtherPcAdding& operator=(const OtherPcAdding&) = delete;

    // Waits until the other PC has saved n records (it is working).
    void waitForAdds(std::size_t n) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (added().size() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The i of every add that returned so far.
    std::vector<int> added() const {
        std::vector<int> out;
        std::ifstream in(added_);
        for (int i; in >> i;) out.push_back(i);
        return out;
    }
    // Stops the child; its exit code (0: it ran to the stop).
    int stop() {
        stopped_ = true;
        std::ofstream(stop_.c_str()).put('\n');
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string added_, stop_;
    pid_t pid_ = -1;
    bool stopped_ = false;
};

}  // namespace qdtest
