// Pictures inside compound files: older pictures of customers were saved as
// embedded objects (the file format itself is read by store/compound_file.h).
#pragma once

#include "store/compound_file.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

// The kinds of picture bytes the program shows.
enum class ImageKind { None, Png, Jpeg, Bmp, Gif };
// By the bytes' signature.
ImageKind imageKindOf(std::string_view bytes);

// The picture embedded in a compound file: a PNG, JPEG, BMP or GIF found in
// one of its streams (an embedded file, a paint object's bitmap), else a
// device-independent bitmap of its presentation stream made into a BMP.
// Nothing when the file holds no picture or cannot be read, and for a file
// larger than kMaxCompoundFileBytes; the reading takes at most about twice
// the file's size, whatever its directory says, and never throws.
inline constexpr std::size_t kMaxCompoundFileBytes = 32u << 20;
std::optional<std::string> pictureFromCompound(std::string_view bytes);

}  // namespace qd
