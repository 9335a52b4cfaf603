// Font codes inside a template line (printer output): "#F", "#B", "#U", "#J"
// or "#W", two characters of point size (or "OC": 12 point in the OCR
// font), the text of the span, then "#L". #F and #U set the size only, #B is
// bold, #J bold italic, #W bold underlined. A line quoting a template file
// name ("SLPRT#F1") has no codes of that letter. The codes take no columns
// on paper; in the preview's text and in text files each code shows as four
// blanks and each "#L" as two, so the columns stay as in the template.
// Codes are the template's alone: a "#" in a filled value is kept in the
// filled line as kDataHash (inertData()), so a customer named "#B20x#L"
// neither switches the font nor ends a span; fontSpans() and
// stripFontCodes() give it back as "#".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd::print {

enum class SpanStyle { Plain, SizeOnly, Bold, BoldItalic, BoldUnderline };

struct TextSpan {
    std::string text;
    SpanStyle style = SpanStyle::Plain;
    int pointSize = 0;  // 0: the page's font size
    bool ocr = false;   // "OC": the OCR font at 12 point
    int column = 0;     // columns of the line before the span (codes not counted)
};

// Stands for a "#" of filled data inside a filled line (one byte, one column).
inline constexpr char kDataHash = '\x1F';
// The value with every "#" turned into kDataHash.
std::string inertData(std::string_view value);

// The line cut into plain text and coded spans, in order. A line without
// codes is one plain span.
std::vector<TextSpan> fontSpans(std::string_view line);
// The line with every code turned into blanks (four for a code, two for "#L")
// and the data's "#" given back.
std::string stripFontCodes(std::string_view line);

}  // namespace qd::print
