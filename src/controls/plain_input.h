// Typing into a field without an input picture: the byte limit (display
// columns = CP949 bytes, a Hangul syllable takes two and is never cut in
// half), the character case, and characters CP949 cannot hold.
#pragma once

#include <string>
#include <string_view>

namespace qd::controls {

enum class CharCase { Normal, Upper, Lower };

// Changes the case of ASCII letters only.
std::string applyCharCase(std::string_view utf8, CharCase charCase);

// The first line of a text (a single-line field takes no line breaks).
std::string_view firstLine(std::string_view utf8);

struct Insertion {
    enum Fit { Whole, Cut, Refused };
    std::string text;         // what goes into the field
    Fit fit = Whole;
    std::string unencodable;  // the first character CP949 cannot hold; it and
                              // everything after it were left out
};

// What of `inserted` goes into a field that keeps `kept` (its text without the
// selection being replaced), with a limit of maxBytes (0: no limit). The case
// is applied first; the text ends before the first character CP949 cannot
// hold; the rest is cut to the room left.
Insertion limitInsertion(std::string_view kept, std::string_view inserted, int maxBytes,
                         CharCase charCase = CharCase::Normal);

// Whether an edit from `before` to `after` keeps within the limit. An edit
// that does not grow the text is always allowed, so that a longer text written
// by the program can still be shortened by the operator. A new character that
// CP949 cannot hold is not allowed.
bool acceptableChange(std::string_view before, std::string_view after, int maxBytes);

}  // namespace qd::controls
