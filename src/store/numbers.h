// Numbers typed into edit fields and numbers shown with pictures
// ("9,999,999" for amounts, "9999.99.99" for dates), and the next-code rule
// that numbers customers.
#pragma once

#include <string>
#include <string_view>

namespace qd {

// 0 for a blank text; otherwise the trimmed text up to its first ".", a
// leading "-" kept and every other non-digit dropped ("1,234" -> 1234,
// "12.5" -> 12, "-" -> 0). Numbers too large for 64 bits stop at the limit.
long long numberFromText(std::string_view text);

// The text with every "," removed, read as a decimal number; 0 when it cannot be read.
double decimalFromText(std::string_view text);

// A picture holding ",999" groups the value's digits from the right ("1,234"),
// with "-" in front of a negative value, right-aligned to the picture's length;
// digits beyond the picture are kept, grouped the same way. Any other picture
// is positional: "9" takes the next value character, ".", "-" and ":" are
// written (and a matching value character skipped).
std::string formatPicture(std::string_view value, std::string_view picture);

// The code after text: its trailing digits plus one, their width kept
// ("0099" -> "0100", "A12" -> "A13", "999" -> "1000"); the result is trimmed.
std::string nextCode(std::string_view text);

}  // namespace qd
