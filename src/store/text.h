// Small text routines used by every window and report: blank tests, padding,
// cutting and centring in display columns (a Hangul syllable is two columns,
// as in the CP949 files), and the wrapping of memo and message texts.
// All texts are UTF-8; no routine ever splits a character.
#pragma once

#include <string>
#include <string_view>

namespace qd {

// Trimmed of blanks and control characters on both sides / on the right.
std::string trim(std::string_view text);
std::string trimRight(std::string_view text);

// Blanks and tabs taken off both sides, as a view into text (the rule of
// settings files: other control characters stay).
std::string_view trimBlanks(std::string_view text);

// Equal when ASCII letters are compared without regard to case (names of
// settings sections and keys, of files); other bytes compare as they are.
bool sameAsciiName(std::string_view a, std::string_view b);

// True when the text is empty after trimming or is the empty date mask "    .  .  ".
bool isBlank(std::string_view text);

// n blanks (none when n <= 0).
std::string blanks(int n);

// The text cut to width columns (a two-column character that would be split
// is left out) and filled up to width with fill on the left / on the right.
// A fill of '\0' means a blank.
std::string padLeft(std::string_view text, int width, char fill = ' ');
std::string padRight(std::string_view text, int width, char fill = ' ');

// The decimal n padded on the left to width with fill ("07" for numberText(7, 2, '0')).
// A number wider than width is kept whole; with '0' fill a minus sign stays in front.
std::string numberText(long long n, int width, char fill = ' ');

// Every occurrence of from, found without regard to ASCII letter case, replaced by to.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Half of (width - columns) blanks on each side (the smaller half when odd);
// a text that is already as wide or wider comes back unchanged.
std::string centre(std::string_view text, int width);

// The columns from position from (counted from 1), count of them (0: to the
// end). A shorter text is padded with blanks so the result has count columns;
// half of a two-column character at either edge becomes a blank.
std::string part(std::string_view text, int from, int count = 0);

struct Cut {
    std::string first;
    std::string rest;
};
// first: up to width columns of the text from column from (counted from 1),
// never ending inside a character; CR and LF inside it do not count toward
// the width. rest: what follows, less one leading CR or LF.
Cut cutAtWidth(std::string_view text, int from, int width);

// The digits of the text in order ("0" when there are none); with keepSign a
// "-" in front when the trimmed text starts with "-".
std::string digitsOnly(std::string_view text, bool keepSign = false);

// Message bodies: split at each "<br>" (any letter case) and joined with
// CR LF; without "<br>" cut into pieces of width columns joined with CR LF.
// A piece wider than width is itself cut into pieces of width columns.
std::string wrap(std::string_view text, int width);

// width 0: the non-blank lines, trimmed, joined with ",". Otherwise each
// non-empty line padded with blanks to a multiple of width and followed by
// LF; blanks and line ends at the end of the whole removed.
std::string memoLines(std::string_view memo, int width);

// The memo with trailing blanks removed and a leading blank replaced by ".".
std::string memoText(std::string_view memo);

// Bytes of the UTF-8 character that starts with lead (1 for a stray byte).
std::size_t utf8CharLength(unsigned char lead);

}  // namespace qd
