/*
 * Handles masked text entry. A picture marks digit positions ('9' takes digits only; '#' takes
 * digits, blank, plus or minus) and literal positions. InputPicture turns the picture into the
 * blank text that is shown, swapping ':' and '/' for the given separators. It also answers which
 * positions are literal and where the caret may move. PictureEditor keeps a text with one byte per
 * picture position, a caret and an optional anchor, and asks InputPicture on every key, paste and
 * selection change. remembered_ holds the text from setText or enter so that escape() can restore
 * it.
 */
#include "controls/picture.h"

#include <cctype>

#include "store/numbers.h"

#include <algorithm>

namespace qd::controls {

std::string pictureValue(std::string_view text) {
    // Text with no letter or digit counts as unfilled and returns empty. Otherwise trailing dashes
    // and blanks are cut, so "AB-  " gives "AB".
    bool typed = false;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c))) typed = true;
    if (!typed) return {};
    std::string t(text);
    while (!t.empty() && (t.back() == '-' || t.back() == ' ')) t.pop_back();
    return t;
}


namespace {

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Length of the UTF-8 sequence that starts with byte b (a stray byte counts 1).
std::size_t utf8Len(unsigned char b) {
    // Continuation bytes 0x80 to 0xBF fall under the first test and count as one byte.
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    return 4;
}

// The code point of the UTF-8 character at s[i]; i moves past it.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // n is capped at the bytes left, so a sequence cut short at the end of the string is not read
    // past.
    std::size_t n = std::min(utf8Len(b), s.size() - i);
    // The mask keeps the lead byte's payload bits: for n=2, 0x7F>>2 = 0x1F keeps five bits. So C3
    // A9 gives (0x03<<6)|0x29 = 0xE9.
    char32_t c = n == 1 ? b : (b & (0x7F >> n));
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return c;
}

}  // namespace

PictureKind pictureKind(std::string_view textFormat) {
    if (textFormat.empty()) return PictureKind::Plain;
    // Any format containing ",999" is numeric; every other non-empty format is an input picture.
    if (textFormat.find(",999") != std::string_view::npos) return PictureKind::Numeric;
    return PictureKind::Input;
}

std::string formatNumeric(std::string_view value, std::string_view picture) {
    // No digit: nothing to show but the blanks.
    if (value.find_first_of("0123456789") == std::string_view::npos)
        return std::string(picture.size(), ' ');
    return formatPicture(value, picture);
}

std::string numericPicture(int digits) {
    std::string out;
    // The picture is built right to left, with a comma before each third digit and at least four
    // digits: 7 gives "9,999,999", and 2 still gives "9,999".
    for (int i = 0; i < std::max(digits, 4); ++i) {
        if (i > 0 && i % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), '9');
    }
    return out;
}

// ---- InputPicture ----------------------------------------------------------

InputPicture::InputPicture(std::string_view picture, char timeSeparator, char dateSeparator)
    : picture_(picture) {
    for (char p : picture_) {
        // kind_ keeps the raw picture character that decides the position's rule; shown_ keeps
        // what is displayed there.
        kind_.push_back(p);
        switch (p) {
            case '9':
            case '#': shown_ += ' '; break;
            case ':': shown_ += timeSeparator; break;
            case '/': shown_ += dateSeparator; break;
            default: shown_ += p; break;
        }
    }
}

bool InputPicture::isLiteral(int pos) const {
    // A position outside the picture is neither literal nor editable.
    if (pos < 0 || pos >= size()) return false;
    char k = kind_[static_cast<std::size_t>(pos)];
    return k != '9' && k != '#';
}

char InputPicture::literalAt(int pos) const {
    return pos >= 0 && pos < size() ? shown_[static_cast<std::size_t>(pos)] : ' ';
}

bool InputPicture::accepts(int pos, char32_t c) const {
    if (pos < 0 || pos >= size()) return false;
    switch (kind_[static_cast<std::size_t>(pos)]) {
        case '9': return isDigit(c);
        case '#': return isDigit(c) || c == ' ' || c == '+' || c == '-';
        default: return false;
    }
}

std::string InputPicture::blankText() const { return shown_; }

std::string InputPicture::fit(std::string_view value) const {
    // One byte per position: a character outside ASCII becomes two blanks,
    // the columns it would take.
    std::string v;
    for (std::size_t i = 0; i < value.size();) {
        auto b = static_cast<unsigned char>(value[i]);
        if (b < 0x80) {
            v += static_cast<char>(b);
            ++i;
        } else {
            v += "  ";
            i += std::min(utf8Len(b), value.size() - i);
        }
    }

    std::string out;
    std::string_view rest = v;
    int literalTaken = -1;  // the literal the previous part already took from the value
    // Each run of editable positions takes the value up to the next occurrence of the literal that
    // follows the run. literalTaken then stops that literal from being consumed a second time.
    // Example: with picture "99.99", value "3.15" gives "3 " for the first run, then ".", then
    // "15", which makes "3 .15".
    for (int pos = 0; pos < size();) {
        if (isLiteral(pos)) {
            char lit = shown_[static_cast<std::size_t>(pos)];
            // A literal that no run has taken yet drops one matching character from the front of
            // the value, e.g. a value that starts with the separator.
            if (pos != literalTaken && !rest.empty() && rest.front() == lit) rest.remove_prefix(1);
            out += lit;
            ++pos;
            continue;
        }
        int q = pos;
        while (q < size() && !isLiteral(q)) ++q;
        std::string_view piece;
        if (q < size()) {
            std::size_t k = rest.find(shown_[static_cast<std::size_t>(q)]);
            if (k == std::string_view::npos) {
                piece = rest;
                rest = {};
            } else {
                piece = rest.substr(0, k);
                rest.remove_prefix(k + 1);
                literalTaken = q;
            }
        } else {
            piece = rest;
            rest = {};
        }
        std::size_t width = static_cast<std::size_t>(q - pos);
        // The piece is cut to the run's width and padded with blanks, so each run fills exactly
        // its positions.
        std::string part(piece.substr(0, width));
        part.append(width - part.size(), ' ');
        out += part;
        pos = q;
    }
    return out;
}

int InputPicture::atOrAfter(int pos) const {
    // Returns the first editable position at or after pos, or end() when none is left.
    for (int p = std::max(pos, 0); p < size(); ++p)
        if (!isLiteral(p)) return p;
    return end();
}

int InputPicture::first() const { return atOrAfter(0); }

int InputPicture::end() const {
    // end() is one past the last editable position, so trailing literals are excluded: "99.99-"
    // gives 5, and a picture with no editable position gives 0.
    for (int p = size() - 1; p >= 0; --p)
        if (!isLiteral(p)) return p + 1;
    return 0;
}

int InputPicture::next(int pos) const { return pos >= end() ? end() : atOrAfter(pos + 1); }

int InputPicture::previous(int pos) const {
    // Returns -1 when no editable position lies before pos.
    for (int p = std::min(pos, size()) - 1; p >= 0; --p)
        if (!isLiteral(p)) return p;
    return -1;
}

// ---- PictureEditor ---------------------------------------------------------

PictureEditor::PictureEditor(InputPicture picture)
    : picture_(std::move(picture)), text_(picture_.blankText()), remembered_(text_) {
    caret_ = picture_.first();
}

void PictureEditor::setText(std::string_view value) {
    // remembered_ is reset too, so escape() returns to this value rather than to an earlier one.
    text_ = picture_.fit(value);
    remembered_ = text_;
    collapse(picture_.first());
}

void PictureEditor::enter(bool selectAll) {
    remembered_ = text_;
    if (selectAll)
        this->selectAll();
    else
        collapse(picture_.first());
}

int PictureEditor::selectionStart() const { return extended() ? std::min(anchor_, caret_) : caret_; }

int PictureEditor::selectionLength() const {
    // Without an anchor, the selection is the single character under the caret, or nothing when
    // the caret sits at end().
    if (extended()) return std::abs(anchor_ - caret_);
    return caret_ < picture_.end() ? 1 : 0;
}

std::string PictureEditor::selectedText() const {
    return text_.substr(static_cast<std::size_t>(selectionStart()), static_cast<std::size_t>(selectionLength()));
}

void PictureEditor::collapse(int pos) {
    anchor_ = -1;
    // The caret never rests on a literal: in "99.99", collapse(2) lands on 3.
    caret_ = picture_.atOrAfter(std::clamp(pos, 0, picture_.size()));
}

void PictureEditor::moveTo(int pos, bool shift) {
    if (!shift) {
        collapse(pos);
        return;
    }
    // The anchor is set on the first shifted move; when the caret comes back to the anchor, the
    // selection ends.
    if (anchor_ < 0) anchor_ = caret_;
    caret_ = pos;
    if (anchor_ == caret_) anchor_ = -1;
}

void PictureEditor::blankRange(int from, int to) {
    for (int p = std::max(from, 0); p < std::min(to, picture_.size()); ++p)
        if (!picture_.isLiteral(p)) text_[static_cast<std::size_t>(p)] = ' ';
}

bool PictureEditor::blankSelection() {
    if (!extended()) return false;
    int start = selectionStart();
    blankRange(start, start + selectionLength());
    collapse(start);
    return true;
}

KeyOutcome PictureEditor::type(char32_t c) {
    blankSelection();
    // Any extended selection is blanked first, so typing replaces it just as a single character
    // does.
    if (caret_ >= picture_.end()) return KeyOutcome::Refused;
    if (picture_.accepts(caret_, c)) {
        text_[static_cast<std::size_t>(caret_)] = static_cast<char>(c);
        caret_ = picture_.next(caret_);
        return KeyOutcome::Done;
    }
    // A literal typed where the caret has just come past it (the year was
    // typed in full and the caret moved on to the month) is taken as it is.
    if (caret_ > 0 && picture_.isLiteral(caret_ - 1) &&
        static_cast<char32_t>(static_cast<unsigned char>(picture_.literalAt(caret_ - 1))) == c)
        return KeyOutcome::Done;
    // The literal that comes next moves the caret just past it.
    for (int p = caret_ + 1; p < picture_.size(); ++p) {
        if (!picture_.isLiteral(p)) continue;
        // Only the first literal after the caret is tried; a different character stops the search
        // and the key is refused.
        if (static_cast<char32_t>(static_cast<unsigned char>(picture_.literalAt(p))) != c) break;
        collapse(p + 1);
        return KeyOutcome::Done;
    }
    return KeyOutcome::Refused;
}

KeyOutcome PictureEditor::backspace() {
    if (blankSelection()) return KeyOutcome::Done;
    int p = picture_.previous(caret_);
    // At the first editable position nothing changes, but the key still counts as handled.
    if (p < 0) return KeyOutcome::Done;
    text_[static_cast<std::size_t>(p)] = ' ';
    caret_ = p;
    return KeyOutcome::Done;
}

KeyOutcome PictureEditor::del() {
    if (blankSelection()) return KeyOutcome::Done;
    // Delete blanks the character under the caret without moving the caret.
    if (caret_ < picture_.end()) text_[static_cast<std::size_t>(caret_)] = ' ';
    return KeyOutcome::Done;
}

void PictureEditor::left(bool shift) {
    int p = picture_.previous(caret_);
    moveTo(p < 0 ? caret_ : p, shift);
}

void PictureEditor::right(bool shift) { moveTo(picture_.next(caret_), shift); }

void PictureEditor::home(bool shift) { moveTo(picture_.first(), shift); }

void PictureEditor::end(bool shift) { moveTo(picture_.end(), shift); }

void PictureEditor::selectAll() {
    // Select-all spans literals too, from 0 to size(); an empty picture leaves no anchor.
    anchor_ = 0;
    caret_ = picture_.size();
    if (anchor_ == caret_) anchor_ = -1;
}

KeyOutcome PictureEditor::paste(std::string_view utf8) {
    // Only the first line of the pasted text is used.
    std::size_t lineEnd = utf8.find_first_of("\r\n");
    if (lineEnd != std::string_view::npos) utf8 = utf8.substr(0, lineEnd);
    blankSelection();
    int pos = caret_;
    for (std::size_t i = 0; i < utf8.size() && pos < picture_.end();) {
        char32_t c = decodeAt(utf8, i);
        bool tookLiteral = false;
        // Literals are stepped over. A pasted character equal to a passed literal is consumed by
        // it, so "12.34" and "1234" both fill "99.99" the same way.
        while (pos < picture_.end() && picture_.isLiteral(pos)) {
            bool same = static_cast<char32_t>(static_cast<unsigned char>(picture_.literalAt(pos))) == c;
            ++pos;
            if (same) {
                tookLiteral = true;
                break;
            }
        }
        if (tookLiteral || pos >= picture_.end()) continue;
        // A character the position rejects becomes a blank but still uses up that position.
        text_[static_cast<std::size_t>(pos)] = picture_.accepts(pos, c) ? static_cast<char>(c) : ' ';
        ++pos;
    }
    collapse(pos);
    return KeyOutcome::Done;
}

std::string PictureEditor::cut() {
    std::string s = selectedText();
    // With no extended selection, cut still returns the character under the caret and blanks it
    // through del().
    if (!blankSelection()) del();
    return s;
}

bool PictureEditor::escape() {
    // Nothing is restored if the text is unchanged since setText or enter.
    if (!changed()) return false;
    text_ = remembered_;
    collapse(picture_.first());
    return true;
}

void PictureEditor::placeCaret(int pos) { collapse(pos); }

void PictureEditor::select(int start, int length) {
    start = std::clamp(start, 0, picture_.size());
    int stop = std::clamp(start + length, 0, picture_.size());
    if (start == stop) {
        collapse(start);
        return;
    }
    int lo = std::min(start, stop);
    // A one-character span on an editable position becomes a bare caret, which selectionLength
    // already reports as length 1. A span over a literal keeps its anchor.
    if (stop - start == 1 || start - stop == 1) {
        if (!picture_.isLiteral(lo)) {
            collapse(lo);
            return;
        }
    }
    // A negative length leaves the anchor after the caret; selectionStart still takes the smaller
    // end.
    anchor_ = start;
    caret_ = stop;
}

}  // namespace qd::controls
