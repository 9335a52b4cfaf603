// Text at the boundary: UTF-8 in memory, CP949 on disk and on the wire.
// Display widths count CP949 bytes: ASCII is one column, every other
// character CP949 holds is two.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qd::codec {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 -> CP949. Throws CodecError naming the first character CP949 cannot hold.
std::string toCp949(std::string_view utf8);
// As above, but nullopt instead of throwing.
std::optional<std::string> tryToCp949(std::string_view utf8);
// The first character of utf8 that CP949 cannot hold, or empty when all fit.
std::string firstUnencodable(std::string_view utf8);

// CP949 -> UTF-8. A byte sequence that is not CP949 becomes U+FFFD, so reading
// a damaged file never fails.
std::string fromCp949(std::string_view cp949);

// A CP949 byte that starts a two-byte character.
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Largest n' <= n such that cp949.substr(0, n') does not end inside a
// two-byte character. Walks from the start: a trail byte may be an ASCII letter.
std::size_t safeCut(std::string_view cp949, std::size_t n);

// Where needle first occurs in hay (both CP949) starting on a character
// boundary of hay; npos when nowhere. An empty needle is found at 0. The two
// bytes of one syllable may stand across two others ("윤" inside "김봉구"),
// so every text search on CP949 bytes goes through here.
std::size_t findCp949(std::string_view hay, std::string_view needle);

// Display columns of UTF-8 text.
int columns(std::string_view utf8);
// The longest start of utf8 that fits in cols columns.
std::string cutColumns(std::string_view utf8, int cols);
// Cut to cols, then pad with blanks on the right (left-aligned) to exactly cols.
std::string padRight(std::string_view utf8, int cols);
// Cut to cols, then pad with blanks on the left (right-aligned) to exactly cols.
std::string padLeft(std::string_view utf8, int cols);
// Cut to cols, then centre in cols columns (an odd blank goes to the right).
std::string centre(std::string_view utf8, int cols);

// Upper-cases ASCII letters of UTF-8 text only; every other byte is kept.
std::string upperAscii(std::string_view utf8);
// The same on CP949 bytes: the trail byte of a two-byte character is never
// touched, even when it looks like an ASCII letter.
std::string upperAsciiCp949(std::string_view cp949);

}  // namespace qd::codec
