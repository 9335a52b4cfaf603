#include "store/compound_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qd::cfb {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::uint16_t u16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) throw CompoundError("compound file: read beyond the end");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : b_(bytes) {
        if (!isCompoundFile(b_) || b_.size() < 512) throw CompoundError("not a compound file");
        if (u16(b_, 0x1C) != 0xFFFE) throw CompoundError("compound file: bad byte order");
        const unsigned shift = u16(b_, 0x1E);
        const unsigned miniShift = u16(b_, 0x20);
        if (shift != 9 && shift != 12) throw CompoundError("compound file: bad sector size");
        if (miniShift != 6) throw CompoundError("compound file: bad mini sector size");
        sector_ = std::size_t{1} << shift;
        mini_ = std::size_t{1} << miniShift;
        sectors_ = (b_.size() - sector_ + sector_ - 1) / sector_;  // a short last sector counts
        if (b_.size() <= sector_) sectors_ = 0;
        cutoff_ = u32(b_, 0x38);
        readFat(u32(b_, 0x2C), u32(b_, 0x44), u32(b_, 0x48));
        dir_ = chain(u32(b_, 0x30), kFree);
        const std::uint32_t miniFatStart = u32(b_, 0x3C);
        if (miniFatStart != kEnd && miniFatStart != kFree) {
            const std::string mf = chain(miniFatStart, kFree);
            for (std::size_t i = 0; i + 4 <= mf.size(); i += 4) miniFat_.push_back(u32(mf, i));
        }
        if (dir_.size() < 128 || u16(dir_, 0x42) % 256 != 5)
            throw CompoundError("compound file: no root entry");
        const std::uint32_t rootStart = u32(dir_, 0x74);
        const std::uint64_t rootSize = size(0);
        if (rootStart != kEnd && rootSize > 0) ministream_ = chain(rootStart, rootSize);
    }

    // Hands every stream to visit() in directory order, one at a time;
    // visit() returns false to stop. In a sound file no two streams share
    // a sector, so together they are never larger than the file: a
    // directory that says more (entries pointing at one stream again and
    // again) is damage, found before the bytes are read.
    template <class Visit>
    void streams(Visit&& visit) const {
        std::uint64_t total = 0;
        for (std::size_t at = 0; at + 128 <= dir_.size(); at += 128)
            if (static_cast<unsigned char>(dir_[at + 0x42]) == 2) {
                total += size(at / 128);
                if (total > b_.size()) throw CompoundError("compound file: streams larger than the file together");
            }
        for (std::size_t at = 0; at + 128 <= dir_.size(); at += 128) {
            const std::size_t entry = at / 128;
            if (static_cast<unsigned char>(dir_[at + 0x42]) != 2) continue;
            Stream s;
            s.name = name(at);
            const std::uint64_t n = size(entry);
            const std::uint32_t start = u32(dir_, at + 0x74);
            if (n == 0) {
            } else if (n < cutoff_) {
                s.data = miniChain(start, n);
            } else {
                s.data = chain(start, n);
            }
            if (!visit(std::move(s))) return;
        }
    }

private:
    std::size_t sectorOffset(std::uint32_t n) const {
        if (n >= sectors_) throw CompoundError("compound file: sector beyond the end");
        return (static_cast<std::size_t>(n) + 1) * sector_;
    }
    std::string_view sectorBytes(std::uint32_t n) const {
        const std::size_t at = sectorOffset(n);
        return b_.substr(at, std::min(sector_, b_.size() - at));
    }

    void readFat(std::uint32_t fatSectors, std::uint32_t difat, std::uint32_t difatSectors) {
        if (fatSectors > sectors_) throw CompoundError("compound file: too many table sectors");
        std::vector<std::uint32_t> list;
        for (std::size_t i = 0; i < 109 && list.size() < fatSectors; ++i)
            list.push_back(u32(b_, 0x4C + 4 * i));
        const std::size_t perSector = sector_ / 4 - 1;
        for (std::uint32_t k = 0; list.size() < fatSectors; ++k) {
            if (k >= difatSectors || difat > kMaxRegular)
                throw CompoundError("compound file: table sector list runs short");
            const std::string_view s = sectorBytes(difat);
            for (std::size_t i = 0; i < perSector && list.size() < fatSectors; ++i)
                list.push_back(u32(s, 4 * i));
            difat = u32(s, 4 * perSector);
        }
        for (std::uint32_t n : list) {
            const std::string_view s = sectorBytes(n);
            for (std::size_t i = 0; i + 4 <= s.size(); i += 4) fat_.push_back(u32(s, i));
        }
    }

    // The bytes of the chain from start; want = kFree reads the whole chain.
    std::string chain(std::uint32_t start, std::uint64_t want) const {
        std::string out;
        std::uint64_t steps = 0;
        for (std::uint32_t n = start; n != kEnd; ++steps) {
            if (n > kMaxRegular || n >= fat_.size() || steps > sectors_)
                throw CompoundError("compound file: broken sector chain");
            out.append(sectorBytes(n));
            if (want != kFree && out.size() >= want) break;
            n = fat_[n];
        }
        if (want == kFree) return out;
        if (out.size() < want) throw CompoundError("compound file: stream runs short");
        out.resize(want);
        return out;
    }

    std::string miniChain(std::uint32_t start, std::uint64_t want) const {
        std::string out;
        std::uint64_t steps = 0;
        for (std::uint32_t n = start; out.size() < want; ++steps) {
            if (n >= miniFat_.size() || steps > miniFat_.size() ||
                (static_cast<std::size_t>(n) + 1) * mini_ > ministream_.size())
                throw CompoundError("compound file: broken mini stream chain");
            out.append(ministream_, static_cast<std::size_t>(n) * mini_, mini_);
            n = miniFat_[n];
        }
        out.resize(want);
        return out;
    }

    std::uint64_t size(std::size_t entry) const {
        const std::size_t at = entry * 128;
        std::uint64_t n = u32(dir_, at + 0x78);
        if (sector_ == 4096) n |= static_cast<std::uint64_t>(u32(dir_, at + 0x7C)) << 32;
        if (n > b_.size()) throw CompoundError("compound file: stream larger than the file");
        return n;
    }

    std::string name(std::size_t at) const {
        const std::size_t bytes = std::min<std::size_t>(u16(dir_, at + 0x40), 64);
        std::string out;
        for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
            const std::uint16_t c = u16(dir_, at + i);
            if (c == 0) break;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | c >> 6);
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | c >> 12);
                out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    std::string_view b_;
    std::size_t sector_ = 512, mini_ = 64, sectors_ = 0;
    std::uint32_t cutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::string dir_, ministream_;
};

}  // namespace

bool isCompoundFile(std::string_view bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

void forEachStream(std::string_view bytes, const std::function<bool(Stream)>& visit) { Reader(bytes).streams(visit); }

std::vector<Stream> readStreams(std::string_view bytes) {
    std::vector<Stream> out;
    forEachStream(bytes, [&](Stream s) {
        out.push_back(std::move(s));
        return true;
    });
    return out;
}

}  // namespace qd::cfb

