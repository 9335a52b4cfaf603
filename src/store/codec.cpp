#include "store/codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <cstdint>
#include <vector>

namespace qd::codec {
namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length of the UTF-8 sequence that starts with b (1 for a stray byte).
int utf8Len(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw CodecError(std::string("text conversion ") + from + " -> " + to + " is not available");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts in; on an invalid or unconvertible sequence returns false with
    // *badOffset set to its position in `in`.
    bool convert(std::string_view in, std::string& out, std::size_t* badOffset) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() * 2 + 8, '\0');
        char* inp = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outp = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            std::size_t r = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                std::size_t used = static_cast<std::size_t>(outp - out.data());
                out.resize(out.size() * 2);
                outp = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            *badOffset = in.size() - inLeft;
            out.resize(static_cast<std::size_t>(outp - out.data()));
            return false;
        }
        out.resize(static_cast<std::size_t>(outp - out.data()));
        return true;
    }

    // Converts in whole: each invalid or unconvertible character becomes
    // `replacement` (a lead byte with its trail, or one byte) and the
    // conversion goes on from after it, in one pass over in.
    void convertLossy(std::string_view in, std::string& out, std::string_view replacement,
                      bool (*twoBytes)(unsigned char)) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() + in.size() / 2 + 16, '\0');
        char* inp = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        std::size_t used = 0;
        auto room = [&](std::size_t need) {
            if (out.size() - used < need) out.resize(std::max(out.size() * 2, used + need));
        };
        while (inLeft > 0) {
            char* outp = out.data() + used;
            std::size_t outLeft = out.size() - used;
            std::size_t r = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
            const int err = errno;
            used = static_cast<std::size_t>(outp - out.data());
            if (r != static_cast<std::size_t>(-1)) break;
            if (err == E2BIG) {
                room(out.size());
                continue;
            }
            room(replacement.size());
            out.replace(used, replacement.size(), replacement);
            used += replacement.size();
            const std::size_t skip = twoBytes(static_cast<unsigned char>(*inp)) && inLeft > 1 ? 2 : 1;
            inp += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
    }

private:
    iconv_t cd_;
};

Converter& encoder() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}
Converter& decoder() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}

}  // namespace

namespace {
// The 11,172 Hangul syllables (U+AC00..U+D7A3) in code page 949, taken once
// from the converter itself: most Korean text is these and ASCII, and is then
// converted without it. 0 where the converter gave no two-byte code.
constexpr char32_t kHangulFirst = 0xAC00, kHangulLast = 0xD7A3;
const std::vector<std::uint16_t>& hangulTable() {
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> t(kHangulLast - kHangulFirst + 1, 0);
        Converter c("CP949", "UTF-8");
        std::string out;
        for (char32_t cp = kHangulFirst; cp <= kHangulLast; ++cp) {
            const char in[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                                static_cast<char>(0x80 | (cp & 0x3F))};
            std::size_t bad = 0;
            if (c.convert(std::string_view(in, 3), out, &bad) && out.size() == 2)
                t[cp - kHangulFirst] = static_cast<std::uint16_t>((static_cast<unsigned char>(out[0]) << 8) |
                                                                  static_cast<unsigned char>(out[1]));
        }
        return t;
    }();
    return table;
}

// ASCII and Hangul syllables only; false (out unspecified) for anything else.
bool hangulToCp949(std::string_view in, std::string& out) {
    const auto& table = hangulTable();
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        if ((b & 0xF0) != 0xE0 || in.size() - i < 3) return false;
        const auto b1 = static_cast<unsigned char>(in[i + 1]), b2 = static_cast<unsigned char>(in[i + 2]);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
        const char32_t cp = (static_cast<char32_t>(b & 0x0F) << 12) | (static_cast<char32_t>(b1 & 0x3F) << 6) | (b2 & 0x3F);
        if (cp < kHangulFirst || cp > kHangulLast) return false;
        const std::uint16_t code = table[cp - kHangulFirst];
        if (code == 0) return false;
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
        i += 3;
    }
    return true;
}
}  // namespace

std::optional<std::string> tryToCp949(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    {
        std::string fast;
        if (hangulToCp949(utf8, fast)) return fast;
    }
    std::string out;
    std::size_t bad = 0;
    if (!encoder().convert(utf8, out, &bad)) return std::nullopt;
    return out;
}

std::string firstUnencodable(std::string_view utf8) {
    std::string out;
    std::size_t bad = 0;
    if (isAscii(utf8) || hangulToCp949(utf8, out) || encoder().convert(utf8, out, &bad)) return {};
    std::size_t len = static_cast<std::size_t>(utf8Len(static_cast<unsigned char>(utf8[bad])));
    return std::string(utf8.substr(bad, len));
}

std::string toCp949(std::string_view utf8) {
    if (auto r = tryToCp949(utf8)) return *r;
    throw CodecError("The character \"" + firstUnencodable(utf8) +
                     "\" cannot be stored (code page 949 has no such character).");
}

std::string fromCp949(std::string_view cp949) {
    if (isAscii(cp949)) return std::string(cp949);
    std::string result;
    // A bad character becomes U+FFFD: a lead byte with its trail, or one byte.
    decoder().convertLossy(cp949, result, "\xEF\xBF\xBD", isLeadByte);
    return result;
}

std::size_t safeCut(std::string_view cp949, std::size_t n) {
    if (n >= cp949.size()) return cp949.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t step = isLeadByte(static_cast<unsigned char>(cp949[i])) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return i;
}

std::size_t findCp949(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return 0;
    std::size_t walk = 0;  // always a character boundary
    while (walk < hay.size()) {
        const void* hit = memmem(hay.data() + walk, hay.size() - walk, needle.data(), needle.size());
        if (!hit) return std::string_view::npos;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
        while (walk < at) walk += isLeadByte(static_cast<unsigned char>(hay[walk])) ? 2 : 1;
        if (walk == at) return at;
        // The hit began on a trail byte; look again from the next boundary.
    }
    return std::string_view::npos;
}

int columns(std::string_view utf8) {
    int cols = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        cols += b < 0x80 ? 1 : 2;
        i += static_cast<std::size_t>(utf8Len(b));
    }
    return cols;
}

std::string cutColumns(std::string_view utf8, int cols) {
    int used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        int w = b < 0x80 ? 1 : 2;
        if (used + w > cols) break;
        used += w;
        i += static_cast<std::size_t>(utf8Len(b));
    }
    if (i > utf8.size()) i = utf8.size();
    return std::string(utf8.substr(0, i));
}

std::string padRight(std::string_view utf8, int cols) {
    std::string s = cutColumns(utf8, cols);
    s.append(static_cast<std::size_t>(cols - columns(s)), ' ');
    return s;
}

std::string padLeft(std::string_view utf8, int cols) {
    std::string s = cutColumns(utf8, cols);
    return std::string(static_cast<std::size_t>(cols - columns(s)), ' ') + s;
}

std::string centre(std::string_view utf8, int cols) {
    std::string s = cutColumns(utf8, cols);
    int spare = cols - columns(s);
    int left = spare / 2;
    return std::string(static_cast<std::size_t>(left), ' ') + s +
           std::string(static_cast<std::size_t>(spare - left), ' ');
}

std::string upperAscii(std::string_view utf8) {
    std::string r(utf8);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string upperAsciiCp949(std::string_view cp949) {
    std::string r(cp949);
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(r[i]))) {
            ++i;  // skip the trail byte
        } else if (r[i] >= 'a' && r[i] <= 'z') {
            r[i] = static_cast<char>(r[i] - 'a' + 'A');
        }
    }
    return r;
}

}  // namespace qd::codec
