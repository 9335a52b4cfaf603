/*
 * Finds the template's font codes with nextCode and either cuts a line into styled spans
 * (fontSpans) or blanks the codes out (stripFontCodes). Both turn kDataHash back into "#" only
 * after the codes are found, so a "#" from the data can never match a code.
 */
#include "print/fontcodes.h"

#include "store/codec.h"

namespace qd::print {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// 'F', 'U' and any other letter set the size only.
SpanStyle styleOf(char letter) {
    switch (letter) {
        case 'B': return SpanStyle::Bold;
        case 'J': return SpanStyle::BoldItalic;
        case 'W': return SpanStyle::BoldUnderline;
        default: return SpanStyle::SizeOnly;
    }
}

// Where a font code starts at or after from, and where its "#L" is; false
// when there is none. A code is "#" + letter + two digits or "OC", its
// letter's "PRT#" form is not in the line, and a "#L" follows.
bool nextCode(std::string_view line, std::size_t from, std::size_t& at, std::size_t& end) {
    // With fewer than four bytes left from a "#", no code can start there or later. A letter whose
    // "PRT#" form appears anywhere in the line is skipped for the whole line. A code without a
    // later "#L" ends the search. For example, "#B20ab#L" gives at 0 and end 6.
    for (std::size_t i = line.find('#', from); i != std::string_view::npos;
         i = line.find('#', i + 1)) {
        if (i + 4 > line.size()) return false;
        const char letter = line[i + 1];
        if (std::string_view("FBUJW").find(letter) == std::string_view::npos) continue;
        const std::string quoted = std::string("PRT#") + letter;
        if (line.find(quoted) != std::string_view::npos) continue;
        const bool ocr = line[i + 2] == 'O' && line[i + 3] == 'C';
        if (!ocr && !(digit(line[i + 2]) && digit(line[i + 3]))) continue;
        const std::size_t l = line.find("#L", i + 4);
        if (l == std::string_view::npos) return false;
        at = i;
        end = l;
        return true;
    }
    return false;
}

void showDataHashes(std::string& text) {
    for (char& c : text)
        if (c == kDataHash) c = '#';
}

}  // namespace

std::string inertData(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '#') c = kDataHash;
    return out;
}

// Columns count only the text printed, never the codes. For example, "ab#B20cd#Lef" gives "ab" at
// column 0, bold 20-point "cd" at column 2 and "ef" at column 4. An empty line gives one default
// span.
std::vector<TextSpan> fontSpans(std::string_view line) {
    std::vector<TextSpan> spans;
    std::size_t pos = 0, at = 0, end = 0;
    int col = 0;
    auto plain = [&](std::string_view text) {
        if (text.empty()) return;
        spans.push_back({std::string(text), SpanStyle::Plain, 0, false, col});
        col += codec::columns(text);
    };
    while (nextCode(line, pos, at, end)) {
        plain(line.substr(pos, at - pos));
        TextSpan s;
        s.text = std::string(line.substr(at + 4, end - at - 4));
        s.style = styleOf(line[at + 1]);
        s.ocr = line[at + 2] == 'O';
        s.pointSize = s.ocr ? 12 : (line[at + 2] - '0') * 10 + (line[at + 3] - '0');
        s.column = col;
        col += codec::columns(s.text);
        spans.push_back(std::move(s));
        pos = end + 2;
    }
    plain(line.substr(pos));
    if (spans.empty()) spans.push_back({});
    for (TextSpan& s : spans) showDataHashes(s.text);
    return spans;
}

// Each code becomes four blanks and each "#L" two, so "ab#B20cd#Lef" becomes "ab    cd  ef" and
// keeps the template's columns.
std::string stripFontCodes(std::string_view line) {
    std::string out;
    std::size_t pos = 0, at = 0, end = 0;
    while (nextCode(line, pos, at, end)) {
        out.append(line.substr(pos, at - pos));
        out += "    ";
        out.append(line.substr(at + 4, end - at - 4));
        out += "  ";
        pos = end + 2;
    }
    out.append(line.substr(pos));
    showDataHashes(out);
    return out;
}

}  // namespace qd::print
