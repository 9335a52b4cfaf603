// The layout of an index file (store/engine_index.h) as its parts share it:
// the header's offsets and flags, the page capacities, the cache limits and
// the helpers that read an inner page or search a leaf. Private to store/.
#pragma once

#include "store/engine_index.h"
#include "store/codec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>


namespace qd::store::engine {
namespace detail {


// Byte 6 is the format. Format 1 kept the state and the tag directory in one
// 4 KiB header rewritten at every transaction, which a power cut could tear;
// its tags are read and the index built again in this format.
inline constexpr char kMagic[8] = {'Q', 'D', 'N', 'S', 'X', 0x1A, 0x02, 0x00};
inline constexpr char kFormat1 = 0x01;
inline constexpr std::uint64_t kLockByte = 1ULL << 40;  // beyond any real index file
// Held shared by every handle whose pending writes are not yet synced; a
// pending mark nobody holds this for was left by a power cut or a dead writer.
inline constexpr std::uint64_t kPendingByte = kLockByte + 1;
// Held shared by a handle while it waits for the index lock: a bulk loop that
// holds the index across its commits lets it go when someone knocks.
inline constexpr std::uint64_t kKnockByte = kLockByte + 2;
inline constexpr int kPageHeader = 16;
// Page 0 holds the state in its first sector, the only bytes of the file
// header written after the index is made: one 512-byte write, which a power
// cut leaves old or new, and a checksum over all of it but the generation
// (bytes 16-23, which begin() marks odd on its own) finds any other tear.
// Page 1 holds the tag directory, written once when the index is made (in a
// new file that then replaces the old one), so no later write can tear it:
// a damaged state is mended from it by whoever finds it, shared or alone.
inline constexpr std::uint32_t kStateSize = 512;
inline constexpr std::uint32_t kDirPage = 1;
inline constexpr std::uint32_t kFirstPage = 2;  // the first page of a tree
inline constexpr int kRootsOffset = 32;         // a root per tag
inline constexpr int kCoveredOffset = kRootsOffset + Index::kMaxTags * 4;  // the table state the index covers
// The pending mark: nonzero from before a full-commit writer changes a page
// in place until every page it wrote is on the disk.
inline constexpr int kPendingOffset = kCoveredOffset + 8;
// Then (page, checksum) pairs of the pages written last.
inline constexpr int kRecentOffset = kPendingOffset + 4;
inline constexpr std::size_t kRecentMax = (kStateSize - kRecentOffset) / 8;
// The tag directory (page 1; page 0 of format 1, whose checksum covered the same bytes).
inline constexpr int kDirOffset = 32;
inline constexpr int kDirEntry = 128;
inline constexpr int kExprMax = 103;
static_assert(kDirOffset + Index::kMaxTags * kDirEntry <= static_cast<int>(Index::kPageSize));

inline std::uint32_t stateCrc(const char* st) {
    char copy[kStateSize];
    std::memcpy(copy, st, kStateSize);
    std::memset(copy + 16, 0, 8);  // the generation
    std::memset(copy + 28, 0, 4);  // the checksum itself
    return crc32(copy, kStateSize);
}
inline bool dirIntact(const char* dir, char format) {
    return std::memcmp(dir, kMagic, 6) == 0 && dir[6] == format && get32(dir + 8) == Index::kPageSize &&
           get32(dir + 28) == crc32(dir + kDirOffset, Index::kPageSize - kDirOffset);
}
// A bulk loop's entries waiting to be placed are placed at the latest at this many.
inline constexpr std::size_t kDeferredMax = std::size_t{1} << 16;
inline constexpr std::uint8_t kLeaf = 1, kInner = 2;
inline constexpr char kDescFlag = 1, kUniqueFlag = 2, kDigitsFlag = 4;
inline std::atomic<std::size_t> gCacheLimit{64u << 20};
inline std::atomic<std::size_t> gBulkCacheLimit{std::size_t{1024} << 20};

// A digit tag keys the digit runs of one C field; its entries are shorter
// than the field.
inline void shapeDigitTag(TagInfo& t) {
    if (!t.spec.digits) return;
    if (t.key.numeric || t.key.parts.size() != 1 || t.spec.descending || t.spec.unique)
        throw EngineError("Invalid index expression [" + t.spec.key + "]");
    t.key.length = Table::kDigitKey;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string complement(std::string s) {
    for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
    return s;
}

// Entries compare as bytes; the first eight as one number settle most compares.
inline int compareEntry(const char* a, const char* b, std::size_t n) {
    if (n >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
        return std::memcmp(a + 8, b + 8, n - 8);
    }
    return std::memcmp(a, b, n);
}

inline int leafCap(int e) { return (static_cast<int>(Index::kPageSize) - kPageHeader) / e; }
inline int innerCap(int e) { return (static_cast<int>(Index::kPageSize) - kPageHeader - 4) / (e + 4); }

// Inner page: child0 at 4, then pairs (separator, child) from 16.
inline const char* innerSep(const std::string& pg, int e, int i) { return pg.data() + kPageHeader + i * (e + 4); }
inline std::uint32_t innerChild(const std::string& pg, int e, int i) {
    if (i == 0) return get32(pg.data() + 4);
    return get32(pg.data() + kPageHeader + (i - 1) * (e + 4) + e);
}

// Position of the first entry >= probe in a leaf.
inline int leafLowerBound(const std::string& pg, int e, int count, std::string_view probe) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (compareEntry(pg.data() + kPageHeader + mid * e, probe.data(), static_cast<std::size_t>(e)) < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace detail

using namespace detail;

}  // namespace qd::store::engine
