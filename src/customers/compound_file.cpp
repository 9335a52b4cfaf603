#include "customers/compound_file.h"

#include <cstdint>
#include <cstring>

namespace qd {
namespace {

bool startsWith(std::string_view b, std::size_t at, std::string_view sig) {
    return b.size() >= at + sig.size() && b.compare(at, sig.size(), sig) == 0;
}

const std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
const std::string_view kJpeg("\xFF\xD8\xFF", 3);

std::uint32_t le32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// A BMP file header at `at` that fits what follows it.
bool plausibleBmp(std::string_view b, std::size_t at) {
    if (!startsWith(b, at, "BM") || b.size() < at + 26) return false;
    const std::uint32_t size = le32(b, at + 2);
    const std::uint32_t offset = le32(b, at + 10);
    const std::uint32_t header = le32(b, at + 14);
    return le32(b, at + 6) == 0 && size >= 26 && size <= b.size() - at && offset < size &&
           (header == 12 || header == 40 || header == 52 || header == 56 || header == 108 ||
            header == 124);
}

// The picture that starts at `at`, cut where its own format ends.
std::string pictureAt(std::string_view b, std::size_t at, ImageKind kind) {
    std::string_view rest = b.substr(at);
    if (kind == ImageKind::Bmp) return std::string(rest.substr(0, le32(rest, 2)));
    if (kind == ImageKind::Png) {
        const std::size_t end = rest.find(std::string_view("IEND\xAE\x42\x60\x82", 8));
        if (end != std::string_view::npos) return std::string(rest.substr(0, end + 8));
    }
    return std::string(rest);
}

// The first picture inside a stream: at its start, or after a header of
// its own (a paint object's size word, an embedded file's package header).
std::optional<std::string> pictureIn(std::string_view s) {
    for (std::size_t at = 0; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '\x89' && startsWith(s, at, kPng)) return pictureAt(s, at, ImageKind::Png);
        if (c == '\xFF' && startsWith(s, at, kJpeg)) return pictureAt(s, at, ImageKind::Jpeg);
        if (c == 'B' && plausibleBmp(s, at)) return pictureAt(s, at, ImageKind::Bmp);
        if (c == 'G' && (startsWith(s, at, "GIF87a") || startsWith(s, at, "GIF89a")))
            return pictureAt(s, at, ImageKind::Gif);
    }
    return std::nullopt;
}

// A presentation stream ("\x02OlePres000") holding a device-independent
// bitmap (clipboard format 8), made into a BMP file.
std::optional<std::string> presentationBitmap(std::string_view s) {
    if (s.size() < 8 || le32(s, 0) != 0xFFFFFFFF || le32(s, 4) != 8) return std::nullopt;
    std::size_t at = 8;
    if (s.size() < at + 4) return std::nullopt;
    const std::uint32_t device = le32(s, at);  // target device: its size includes itself
    at += device >= 4 ? device : 4;
    at += 4 * 4;      // aspect, lindex, advf, reserved
    at += 4 * 2;      // width, height
    if (s.size() < at + 4) return std::nullopt;
    const std::uint32_t size = le32(s, at);
    at += 4;
    if (size < 40 || size > s.size() - at) return std::nullopt;
    const std::string_view dib = s.substr(at, size);
    const std::uint32_t header = le32(dib, 0);
    if (header < 12 || header > size) return std::nullopt;
    const unsigned bits = static_cast<unsigned char>(dib[14]) | static_cast<unsigned char>(dib[15]) << 8;
    std::uint32_t colours = header >= 40 ? le32(dib, 32) : 0;
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    const std::uint32_t masks = header == 40 && le32(dib, 16) == 3 ? 12 : 0;
    const std::uint32_t offset = 14 + header + masks + colours * (header == 12 ? 3 : 4);
    if (offset > 14 + size) return std::nullopt;
    std::string bmp = "BM";
    auto put = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put(14 + size);
    put(0);
    put(offset);
    bmp.append(dib);
    return bmp;
}

}  // namespace

ImageKind imageKindOf(std::string_view b) {
    if (startsWith(b, 0, kPng)) return ImageKind::Png;
    if (startsWith(b, 0, kJpeg)) return ImageKind::Jpeg;
    if (startsWith(b, 0, "GIF87a") || startsWith(b, 0, "GIF89a")) return ImageKind::Gif;
    if (plausibleBmp(b, 0)) return ImageKind::Bmp;
    return ImageKind::None;
}

std::optional<std::string> pictureFromCompound(std::string_view bytes) {
    if (bytes.size() > kMaxCompoundFileBytes) return std::nullopt;
    try {
        // Streams one at a time: a picture found ends the reading; a
        // presentation bitmap is kept for when no stream holds a picture.
        std::optional<std::string> picture, presentation;
        cfb::forEachStream(bytes, [&](cfb::Stream s) {
            picture = pictureIn(s.data);
            if (!picture && !presentation) presentation = presentationBitmap(s.data);
            return !picture;
        });
        return picture ? picture : presentation;
    } catch (const std::exception&) {  // damage, or memory the file asked for
        return std::nullopt;
    }
}

}  // namespace qd
