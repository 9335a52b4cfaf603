// Low-level file access for the table engine: whole reads and writes at an
// offset, and byte-range locks owned by the open file (OFD locks), so two
// handles in one process lock against each other like two PCs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace qd::store::engine {

// Little-endian integers inside headers and pages (the files are written on
// and for little-endian machines, as dBASE files are).
template <class T>
inline T getLE(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void putLE(char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
inline std::uint16_t get16(const char* p) { return getLE<std::uint16_t>(p); }
inline std::uint32_t get32(const char* p) { return getLE<std::uint32_t>(p); }
inline std::uint64_t get64(const char* p) { return getLE<std::uint64_t>(p); }
inline void put16(char* p, std::uint16_t v) { putLE(p, v); }
inline void put32(char* p, std::uint32_t v) { putLE(p, v); }
inline void put64(char* p, std::uint64_t v) { putLE(p, v); }

class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& o) noexcept;
    File& operator=(File&& o) noexcept;

    // Opens read-write (read-only when the file allows no more). Returns false
    // when the file does not exist; throws on other failures.
    bool open(const std::string& path, bool create = false);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Reads up to n bytes; returns the count read (short at end of file).
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) const;
    void readExact(std::uint64_t off, void* buf, std::size_t n) const;
    void writeAt(std::uint64_t off, const void* buf, std::size_t n);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();

    enum class LockKind { Read, Write };
    // Waits up to the lock time-out; false when another holder kept it.
    bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, int timeoutMs);
    // Does not wait.
    bool tryLock(std::uint64_t start, std::uint64_t len, LockKind kind);
    void unlock(std::uint64_t start, std::uint64_t len);

private:
    int fd_ = -1;
    std::string path_;
};

std::string errnoText(int err);

// Tells the operator about something the engine mended on its own (an index
// rebuilt after damage, a memo file found missing). The handler is set once
// by the program (Table::setNoticeHandler); without one the text is dropped.
void notice(const std::string& text);
void setNoticeHandler(std::function<void(const std::string&)> handler);

// Makes a rename or a new file in the folder of path survive a power cut.
void syncFolderOf(const std::string& path);

// Writes a whole new file atomically: the bytes go to a temporary file in the
// same folder, which is then linked to path. Fails (returns false) when path
// already exists.
bool createExclusive(const std::string& path, const std::string& bytes);

}  // namespace qd::store::engine
