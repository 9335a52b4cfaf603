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


inline constexpr char kMagic[8] = {'Q', 'D', 'N', 'S', 'X', 0x1A, 0x01, 0x00};
inline constexpr std::uint64_t kLockByte = 1ULL << 40;  // beyond any real index file
// Held shared by every handle whose pending writes are not yet synced; a
// pending mark nobody holds this for was left by a power cut or a dead writer.
inline constexpr std::uint64_t kPendingByte = kLockByte + 1;
// Held shared by a handle while it waits for the index lock: a bulk loop that
// holds the index across its commits lets it go when someone knocks.
inline constexpr std::uint64_t kKnockByte = kLockByte + 2;
inline constexpr int kPageHeader = 16;
inline constexpr int kDirOffset = 32;
inline constexpr int kDirEntry = 128;
inline constexpr int kExprMax = 103;
// After the tag directory: the table state the index covers (stamp, records).
inline constexpr int kCoveredOffset = kDirOffset + Index::kMaxTags * kDirEntry;
// Then the pending mark: nonzero from before a full-commit writer changes a
// page in place until every page it wrote is on the disk.
inline constexpr int kPendingOffset = kCoveredOffset + 8;
// Then up to 10 (page, checksum) pairs of the pages written last.
inline constexpr int kRecentOffset = kPendingOffset + 8;
inline constexpr std::size_t kRecentMax = (Index::kPageSize - kRecentOffset) / 8;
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
