// A reader of compound files (the structured storage format older pictures
// of customers were saved in as embedded objects): the header, the sector
// allocation table with its extension sectors, the directory, sector chains
// and the mini stream of small streams. Only reading; nothing is trusted:
// sector numbers outside the file, chains that loop or run short and sizes
// beyond the file are damage and end the reading with CompoundError.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cfb {

class CompoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first eight bytes of every compound file.
bool isCompoundFile(std::string_view bytes);

struct Stream {
    std::string name;  // UTF-8 ("\x01Ole10Native", "CONTENTS", ...)
    std::string data;
};

// Every stream of the file, in directory order. Throws CompoundError, also
// when the streams together would be larger than the file (they never are
// in a sound one).
std::vector<Stream> readStreams(std::string_view bytes);

}  // namespace qd::cfb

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
