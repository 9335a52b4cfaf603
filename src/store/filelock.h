// An exclusive lock on a file that every process and every handle of this
// one waits for in turn: the settings files' writes and the memos' compare
// and write hold it.
#pragma once

#include <string>

namespace qd {

// Holds an exclusive lock on "<path>.lock" for its lifetime, waiting for it
// while another process or another handle of this one holds it. The lock
// file (and its folder) is made when missing and never
// removed: removing it would let two writers lock two different files.
// Throws std::runtime_error when the lock file cannot be made or locked.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qd
