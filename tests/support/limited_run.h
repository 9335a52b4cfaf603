// Runs a piece of a test in a child process whose memory and time are
// bounded: a reader fed a crafted file must refuse it (or read it) within the
// bounds, never take the machine's memory or run on. The child's address
// space may grow by `extraBytes` over what it has at the fork; past
// `seconds` it is killed.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace qdtest {

struct LimitedRun {
    bool finished = false;  // false: killed at the time limit, or died
    std::string outcome;    // what fn returned, or "throws <type>: <what>"
};

inline LimitedRun runLimited(std::size_t extraBytes, int seconds, const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "no pipe"};
    const pid_t pid = ::fork();
    if (pid < 0) return {false, "no fork"};
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extraBytes;
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_AS, &rl);
        int status = 0;
        try {
            out = fn();
        } catch (const std::exception& e) {
            out = std::string("throws ") + typeid(e).name() + ": " + e.what();
        } catch (...) {
            out = "throws something";
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) {
                status = 2;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::_exit(status);
    }
    ::close(fds[1]);
    LimitedRun r;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool timedOut = false;
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long left = seconds * 1000L - ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L);
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        r.outcome.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    r.finished = !timedOut && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
    if (timedOut) r.outcome = "still running after " + std::to_string(seconds) + " s: " + r.outcome;
    else if (!r.finished) r.outcome = "died (status " + std::to_string(ws) + "): " + r.outcome;
    return r;
}

}  // namespace qdtest
