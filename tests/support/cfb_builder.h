// Builds compound files for tests: version 3 (512-byte sectors), streams of
// 4096 bytes or more in sectors of their own, smaller ones in the mini
// stream. Sectors and mini sectors are handed out in a shuffled order, so
// every chain jumps back and forth through the file (fragmented streams).
// Enough sectors for the table to need the header's extension list can be
// asked for with padSectors.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qdtest {

class CfbBuilder {
public:
    void add(std::string name, std::string data) { streams_.push_back({std::move(name), std::move(data)}); }
    void padSectors(std::size_t n) { pad_ = n; }

    std::string build(unsigned seed = 7) const {
        constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                                kDifSect = 0xFFFFFFFC;
        std::mt19937 rng(seed);
        // Mini stream: 64-byte pieces of the small streams, shuffled.
        std::vector<std::pair<std::size_t, std::size_t>> minis;  // stream, piece
        for (std::size_t s = 0; s < streams_.size(); ++s)
            if (small(s))
                for (std::size_t p = 0; p * 64 < streams_[s].second.size(); ++p) minis.push_back({s, p});
        std::shuffle(minis.begin(), minis.end(), rng);
        std::vector<std::uint32_t> miniFat(minis.size(), kEnd);
        std::string ministream(minis.size() * 64, '\0');
        std::vector<std::uint32_t> miniStart(streams_.size(), kEnd);
        for (std::size_t s = 0; s < streams_.size(); ++s) {
            std::uint32_t prev = kEnd;
            for (std::size_t p = 0; small(s) && p * 64 < streams_[s].second.size(); ++p) {
                const auto at = static_cast<std::uint32_t>(
                    std::find(minis.begin(), minis.end(), std::make_pair(s, p)) - minis.begin());
                ministream.replace(at * 64, std::min<std::size_t>(64, streams_[s].second.size() - p * 64),
                                   streams_[s].second.substr(p * 64, 64));
                if (prev == kEnd) miniStart[s] = at;
                else miniFat[prev] = at;
                prev = at;
            }
        }
        // Everything that lives in sectors: big streams, the mini stream, the
        // mini table, the directory, padding.
        std::vector<std::string> blobs;
        for (std::size_t s = 0; s < streams_.size(); ++s) blobs.push_back(small(s) ? "" : streams_[s].second);
        const std::size_t kMini = blobs.size();
        blobs.push_back(ministream);
        std::string miniFatBytes;
        for (auto v : miniFat) put(miniFatBytes, v);
        const std::size_t kMiniFat = blobs.size();
        blobs.push_back(miniFatBytes);
        const std::size_t kDir = blobs.size();
        blobs.push_back(std::string((streams_.size() + 1) * 128, '\0'));
        blobs.push_back(std::string(pad_ * 512, 'p'));
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        for (std::size_t b = 0; b < blobs.size(); ++b)
            for (std::size_t p = 0; p * 512 < blobs[b].size(); ++p) pieces.push_back({b, p});
        std::shuffle(pieces.begin(), pieces.end(), rng);
        const std::size_t dataSectors = pieces.size();
        std::size_t fatSectors = 1, difSectors = 0;
        for (;;) {
            const std::size_t total = dataSectors + fatSectors + difSectors;
            const std::size_t needFat = (total + 127) / 128;
            const std::size_t needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
            if (needFat == fatSectors && needDif == difSectors) break;
            fatSectors = needFat;
            difSectors = needDif;
        }
        std::vector<std::uint32_t> fat((fatSectors * 128), kFree);
        std::vector<std::uint32_t> start(blobs.size(), kEnd);
        for (std::size_t b = 0; b < blobs.size(); ++b) {
            std::uint32_t prev = kEnd;
            for (std::size_t p = 0; p * 512 < blobs[b].size(); ++p) {
                const auto at = static_cast<std::uint32_t>(
                    std::find(pieces.begin(), pieces.end(), std::make_pair(b, p)) - pieces.begin());
                if (prev == kEnd) start[b] = at;
                else fat[prev] = at;
                fat[at] = kEnd;
                prev = at;
            }
        }
        std::vector<std::uint32_t> fatAt, difAt;
        for (std::size_t i = 0; i < fatSectors; ++i) {
            fatAt.push_back(static_cast<std::uint32_t>(dataSectors + i));
            fat[dataSectors + i] = kFatSect;
        }
        for (std::size_t i = 0; i < difSectors; ++i) {
            difAt.push_back(static_cast<std::uint32_t>(dataSectors + fatSectors + i));
            fat[dataSectors + fatSectors + i] = kDifSect;
        }
        // Directory: the root (holding the mini stream), then the streams as
        // a chain of right siblings under it.
        std::string& dir = blobs[kDir];
        entry(dir, 0, "Root Entry", 5, streams_.empty() ? kFree : 1, kFree, start[kMini],
              ministream.size());
        for (std::size_t s = 0; s < streams_.size(); ++s)
            entry(dir, s + 1, streams_[s].first, 2, kFree,
                  s + 1 < streams_.size() ? static_cast<std::uint32_t>(s + 2) : kFree,
                  small(s) ? miniStart[s] : start[s], streams_[s].second.size());
        // The file.
        std::string out(512, '\0');
        const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(sig[i]);
        set16(out, 0x18, 0x3E);
        set16(out, 0x1A, 3);
        set16(out, 0x1C, 0xFFFE);
        set16(out, 0x1E, 9);
        set16(out, 0x20, 6);
        set32(out, 0x2C, static_cast<std::uint32_t>(fatSectors));
        set32(out, 0x30, start[kDir]);
        set32(out, 0x38, 4096);
        set32(out, 0x3C, miniFat.empty() ? kEnd : start[kMiniFat]);
        set32(out, 0x40, static_cast<std::uint32_t>((miniFatBytes.size() + 511) / 512));
        set32(out, 0x44, difAt.empty() ? kEnd : difAt[0]);
        set32(out, 0x48, static_cast<std::uint32_t>(difSectors));
        for (std::size_t i = 0; i < 109; ++i) set32(out, 0x4C + 4 * i, i < fatAt.size() ? fatAt[i] : kFree);
        std::vector<std::string> sectors(dataSectors + fatSectors + difSectors, std::string(512, '\0'));
        for (std::size_t i = 0; i < dataSectors; ++i) {
            const auto [b, p] = pieces[i];
            sectors[i].replace(0, std::min<std::size_t>(512, blobs[b].size() - p * 512), blobs[b].substr(p * 512, 512));
        }
        for (std::size_t i = 0; i < fatSectors; ++i)
            for (std::size_t k = 0; k < 128; ++k) set32(sectors[fatAt[i]], 4 * k, fat[i * 128 + k]);
        for (std::size_t d = 0; d < difSectors; ++d) {
            for (std::size_t k = 0; k < 127; ++k) {
                const std::size_t f = 109 + d * 127 + k;
                set32(sectors[difAt[d]], 4 * k, f < fatAt.size() ? fatAt[f] : kFree);
            }
            set32(sectors[difAt[d]], 508, d + 1 < difSectors ? difAt[d + 1] : kEnd);
        }
        for (const auto& s : sectors) out += s;
        return out;
    }

private:
    bool small(std::size_t s) const { return streams_[s].second.size() < 4096; }
    static void put(std::string& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    }
    static void set16(std::string& b, std::size_t at, std::uint32_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
    }
    static void set32(std::string& b, std::size_t at, std::uint32_t v) {
        set16(b, at, v & 0xFFFF);
        set16(b, at + 2, v >> 16);
    }
    static void entry(std::string& dir, std::size_t i, const std::string& name, int type,
                      std::uint32_t child, std::uint32_t right, std::uint32_t start, std::size_t size) {
        const std::size_t at = i * 128;
        for (std::size_t k = 0; k < name.size() && k < 31; ++k)
            set16(dir, at + 2 * k, static_cast<unsigned char>(name[k]));
        set16(dir, at + 0x40, static_cast<std::uint32_t>((std::min<std::size_t>(name.size(), 31) + 1) * 2));
        dir[at + 0x42] = static_cast<char>(type);
        dir[at + 0x43] = 1;
        set32(dir, at + 0x44, 0xFFFFFFFF);
        set32(dir, at + 0x48, right);
        set32(dir, at + 0x4C, child);
        set32(dir, at + 0x74, start);
        set32(dir, at + 0x78, static_cast<std::uint32_t>(size));
    }

    std::vector<std::pair<std::string, std::string>> streams_;
    std::size_t pad_ = 0;
};

}  // namespace qdtest
