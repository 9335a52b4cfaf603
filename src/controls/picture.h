// Pictures of the formatted edit field: what a field with a text format shows
// and stores, and what a key press does to its text and caret.
//
// A text format is one of three kinds:
//  - empty: a plain field;
//  - containing ",999": a numeric picture ("9,999,999"): whole numbers with
//    thousands separators, right-aligned to the picture's width;
//  - anything else: an input picture ("9999.99.99", "99:99", "###-###"): a
//    fixed number of positions, some taking input, the others literals.
//
// Input-picture texts are ASCII only, so a position is a byte is a column.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd::controls {

enum class PictureKind { Plain, Numeric, Input };

PictureKind pictureKind(std::string_view textFormat);

// The text a numeric field shows for value: the value's digits laid into the
// picture from the right, separators copied only between digits, "-" in front
// when the value starts with one, blanks on the left up to the picture's width.
// A value with more digits than the picture's count of "9" keeps every digit,
// grouped the same way, and is wider than the picture (as the number
// helpers' formatPicture does): a digit is never dropped. A negative number that fills
// every digit position is one character wider than the picture as well.
std::string formatNumeric(std::string_view value, std::string_view picture);

// The numeric picture for a number field of that many digits: "9"s grouped by
// three with "," ("999,999,999,999" for 12); never fewer than four digits
// ("9,999"), so that it is always a numeric picture.
std::string numericPicture(int digits);

// The value an edit with an input picture holds: "" when nothing was typed
// (no letter or digit among the literals); otherwise the text with the
// literals ("-", blanks) left over at the end of a partly typed text dropped.
std::string pictureValue(std::string_view text);

// The positions of an input picture.
class InputPicture {
public:
    // timeSeparator and dateSeparator are what ":" and "/" show.
    explicit InputPicture(std::string_view picture = {}, char timeSeparator = ':',
                          char dateSeparator = '/');

    const std::string& picture() const { return picture_; }
    // Number of positions, literals included.
    int size() const { return static_cast<int>(shown_.size()); }
    bool isLiteral(int pos) const;
    // The character a literal position shows (a blank for an input position).
    char literalAt(int pos) const;
    // Whether an input position takes the character c (a Unicode code point).
    bool accepts(int pos, char32_t c) const;

    // The empty text: blanks in input positions, literals in place.
    std::string blankText() const;
    // Writing a value: each part of value between literals, padded with blanks
    // on the right or cut to its part of the picture. Characters are not
    // checked, except that a character outside ASCII becomes blanks (one per
    // display column), so that the text stays one byte per position.
    std::string fit(std::string_view value) const;

    // Caret positions. An input position, or end() just past the last one.
    int first() const;                  // first input position, or end()
    int end() const;                    // past the last input position
    int next(int pos) const;            // first input position after pos, or end()
    int previous(int pos) const;        // last input position before pos, or -1
    int atOrAfter(int pos) const;       // first input position >= pos, or end()

private:
    std::string picture_;
    std::string shown_;                 // what each position shows when empty
    std::vector<char> kind_;            // picture character per position
};

// Outcome of a key press in a field.
enum class KeyOutcome {
    Done,       // applied (the text may or may not have changed)
    Refused,    // refused: the field beeps
};

// Text and caret of a field with an input picture. The caret stands on one
// input position and is shown as a one-character selection; past the last
// position it is an empty selection. Shift+movement makes an extended
// selection between an anchor and the caret.
class PictureEditor {
public:
    explicit PictureEditor(InputPicture picture = InputPicture());

    const InputPicture& picture() const { return picture_; }
    const std::string& text() const { return text_; }

    // Writes the field's text (fitted to the picture); the written text
    // becomes the one Esc restores. The caret goes to the first position.
    void setText(std::string_view value);
    // Entering the field: the text is remembered for Esc; with selectAll the
    // whole text is selected, otherwise the caret stands on the first position.
    void enter(bool selectAll);
    // The text differs from the one remembered at entry or last write.
    bool changed() const { return text_ != remembered_; }

    // Shown selection: [selectionStart, selectionStart + selectionLength).
    int selectionStart() const;
    int selectionLength() const;
    // Caret position (where an extended selection's moving end is).
    int caret() const { return caret_; }
    bool extended() const { return anchor_ >= 0; }
    std::string selectedText() const;

    // Typing one character.
    KeyOutcome type(char32_t c);
    KeyOutcome backspace();
    KeyOutcome del();
    void left(bool shift);
    void right(bool shift);
    void home(bool shift);
    void end(bool shift);
    void selectAll();
    // Fills positions from the caret with text's characters; a refused one
    // becomes a blank. A character equal to the literal of its position is
    // taken as that literal. The text ends at its first line break.
    KeyOutcome paste(std::string_view utf8);
    // Returns the selection and blanks it.
    std::string cut();
    // Restores the remembered text when the field has been changed; false
    // when there was nothing to restore (the key then goes to the window).
    bool escape();

    // Mouse: caret at the first input position at or after pos.
    void placeCaret(int pos);
    // Mouse: selects [start, start + length) as an extended selection
    // (length may be negative for a selection made backwards).
    void select(int start, int length);

private:
    void collapse(int pos);
    void moveTo(int pos, bool shift);
    void blankRange(int from, int to);
    bool blankSelection();   // blanks an extended selection; caret to its start

    InputPicture picture_;
    std::string text_;
    std::string remembered_;
    int caret_ = 0;
    int anchor_ = -1;
};

}  // namespace qd::controls
