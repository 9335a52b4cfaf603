// One running program per program folder.
//
// The first start holds a lock on a file in the program folder's LOG for the
// life of the process and answers requests of later starts on a local socket
// whose name comes from the program folder. A later start sends its request
// ("show", later "call NUMBER [LINE]") and ends. A process that was killed
// leaves the lock file behind, but its lock is gone with it, so the next
// start takes over.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::shell {

// A request of a later start to the running one: a command word and its
// arguments, UTF-8.
struct InstanceRequest {
    std::string command;
    std::vector<std::string> args;
    bool operator==(const InstanceRequest&) const = default;
};

// Come forward and show the caller-ID window.
inline constexpr const char* kShowCommand = "show";
// Come forward and show the daily order window, or the driver board.
inline constexpr const char* kDailyCommand = "daily";
inline constexpr const char* kBoardCommand = "board";
// Ring a number: arguments the number and, when given, the line's name.
inline constexpr const char* kCallCommand = "call";
// Write the call list into a file of the program LOG: argument the file's
// name (a plain name, see plainFileName).
inline constexpr const char* kCallsCommand = "calls";

// The request bytes: the command and each argument, each followed by a NUL
// byte (a command-line argument can never hold one).
std::string encodeRequest(const InstanceRequest& request);
// Reads request bytes; std::nullopt for an empty or malformed request (no
// terminating NUL, empty command, command other than lower-case ASCII letters).
std::optional<InstanceRequest> decodeRequest(std::string_view bytes);

// What a later start asks of the running program, from its own arguments:
// "daily" or "board" ask for that window; a plain later start (or any other
// word) asks the running one to come forward with the caller-ID window.
InstanceRequest requestFromArguments(const std::vector<std::string>& args);

// A call rung from the command line; an empty line name is left out (the
// running program then takes its own).
InstanceRequest callRequest(const std::string& number, const std::string& line);

// The most bytes one request may have; the running program refuses a longer one.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// Why a request cannot be handed to the running program (it is too long for
// one request: a number or line name of many thousand characters); empty
// when it can.
std::string requestProblem(const InstanceRequest& request);

// A file name without a folder: not empty, no "/" or "\", not "." or "..",
// no control character. Names that come through a request must be plain.
bool plainFileName(std::string_view name);

// Name of the local socket for a program folder: "quickdesk-" and 16 hex
// digits of a hash of the folder's canonical path, so two spellings of one
// folder (trailing slash, "..", a symbolic link) give one name.
std::string instanceSocketName(const std::string& programFolder);

inline constexpr const char* kLockFileName = "QUICKDESK.LCK";

// The lock of the running program on LOG/QUICKDESK.LCK.
class InstanceLock {
public:
    enum class State { Mine, Taken, Failed };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates the lock file in logFolder when missing and tries to lock it
    // without waiting. Mine: this process holds it until release() or its end.
    // Taken: another process holds it. Failed: no file could be made or
    // locked (error() says why).
    State acquire(const std::string& logFolder);
    // Whether another process holds the lock in logFolder, found without
    // taking it (a start at the same moment is never turned away). False
    // when there is no lock file.
    static bool heldElsewhere(const std::string& logFolder);
    void release();
    bool held() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace qd::shell
