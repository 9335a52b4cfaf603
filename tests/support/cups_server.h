// A CUPS print service of the test's own: the system's scheduler (cupsd, of
// the cups-daemon package) started as a child on a private setup in a
// temporary folder — its socket, spool, cache, state and logs there — with
// raw queues (no driver, no filter) whose printer is a small backend that
// keeps the bytes of each job in a file of that folder.
//
// Started by root the scheduler runs the backend as root (a backend only its
// owner may run); started by a plain user everything runs as that user. The
// scheduler is a copy of /usr/sbin/cupsd: a confinement profile written for
// the system's one (AppArmor) would keep it out of the temporary folder.
#pragma once

#include "support/tempdir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qdtest {

class CupsServer {
public:
    struct Queue {
        std::string name;
        bool accepting = true;  // false: the queue refuses new jobs
        bool stopped = false;   // true: stopped, as CUPS leaves a queue whose printer failed
        bool failing = false;   // true: its printer fails every job, which is then aborted
    };

    explicit CupsServer(const std::vector<Queue>& queues) {
        namespace fs = std::filesystem;
        const std::string d = dir_.path();
        socket_ = d + "/cups.sock";
        if (socket_.size() >= sizeof(sockaddr_un::sun_path)) {
            error_ = "socket path too long: " + socket_;
            return;
        }
        const char* system = "/usr/sbin/cupsd";
        if (!fs::exists(system)) {
            error_ = std::string("no ") + system + " (package cups-daemon; ./scripts/deps installs it)";
            return;
        }
        for (const char* sub : {"etc", "bin", "bin/backend", "spool", "tmp", "cache", "state", "log", "out"}) {
            fs::create_directories(d + "/" + sub);
            // The scheduler runs no program from a folder others may write to.
            fs::permissions(d + "/" + sub, fs::perms(0755));
        }
        fs::permissions(d, fs::perms(0755));
        fs::copy_file(system, d + "/cupsd");
        fs::permissions(d + "/cupsd", fs::perms(0755));
        // Its helper that starts each backend comes from the system.
        fs::create_directory_symlink("/usr/lib/cups/daemon", d + "/bin/daemon");
        write(d + "/bin/backend/capture",
              "#!/bin/sh\n"
              "# The printer of a test queue: the job's bytes into the file its device names.\n"
              "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Test capture\"'; exit 0; }\n"
              "# Any failure is a failed job (1), not a request for a password (2).\n"
              "out=${DEVICE_URI#capture:}\n"
              "if [ -n \"$6\" ]; then cat -- \"$6\"; else cat; fi > \"$out.part\" && mv \"$out.part\" \"$out\" || exit 1\n");
        fs::permissions(d + "/bin/backend/capture", fs::perms(0700));
        write(d + "/etc/cups-files.conf",
              "ServerRoot " + d + "/etc\nServerBin " + d + "/bin\nRequestRoot " + d + "/spool\nTempDir " + d +
                  "/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
                  "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                  "/log/page_log\nSystemGroup root\n");
        write(d + "/etc/cupsd.conf", "Listen " + socket_ +
                                         "\nLogLevel debug\nBrowsing No\nWebInterface No\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                         "  </Limit>\n</Policy>\n");
        std::string printers;
        for (const Queue& q : queues)
            // A failing printer's file lies in a folder that is not there.
            printers += "<Printer " + q.name + ">\nDeviceURI capture:" +
                        (q.failing ? d + "/none/" + q.name : outFile(q.name)) + "\nState " +
                        (q.stopped ? "Stopped" : "Idle") + "\nAccepting " + (q.accepting ? "Yes" : "No") +
                        "\nErrorPolicy " + (q.failing ? "abort-job" : "stop-printer") + "\nShared No\n</Printer>\n";
        write(d + "/etc/printers.conf", printers);

        // Everything the child needs is made before the fork (the test has threads).
        const std::string exe = d + "/cupsd", conf = d + "/etc/cupsd.conf", files = d + "/etc/cups-files.conf";
        const int out = ::open((d + "/log/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = ::fork();
        if (pid_ == 0) {
            // A test that crashes leaves no scheduler behind.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execl(exe.c_str(), exe.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out);
        if (pid_ < 0) {
            error_ = "fork failed";
            return;
        }
        for (int i = 0; i < 200; ++i) {  // up to 20 s on a busy machine
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error_ = "cupsd ended at its start:\n" + log();
                return;
            }
            if (accepts()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        error_ = "cupsd does not answer on " + socket_ + ":\n" + log();
    }

    ~CupsServer() { stop(); }
    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Empty while the service runs, else why it does not.
    const std::string& error() const { return error_; }
    // The server's address for CUPS_SERVER.
    const std::string& socket() const { return socket_; }

    // The bytes the queue's printer got for its last job, waiting up to
    // timeoutMs for a job to finish; nothing when none came.
    std::optional<std::string> received(const std::string& queue, int timeoutMs = 10000) const {
        const std::string path = outFile(queue);
        for (int waited = 0;; waited += 50) {
            if (std::filesystem::exists(path)) {
                std::ifstream f(path, std::ios::binary);
                return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            }
            if (waited >= timeoutMs) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The scheduler's log, for a failing test's message.
    std::string log() const {
        std::string all;
        for (const char* f : {"/log/stderr", "/log/error_log"}) {
            std::ifstream in(dir_.path() + f, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all.size() > 6000 ? all.substr(all.size() - 6000) : all;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string outFile(const std::string& queue) const { return dir_.path() + "/out/" + queue; }
    bool accepts() const {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0) return false;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        socket_.copy(a.sun_path, sizeof a.sun_path - 1);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }

    TempDir dir_;
    std::string socket_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace qdtest
