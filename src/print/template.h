// Print forms (출력양식): plain text templates in the data folder's "sys"
// folder, one template line per text line, CP949 on disk. A report fills the
// items of a line (words beginning with "." such as ".TSD05", any letter
// case) with values and hands the finished line to its output.
//
// What every report may rely on:
//  - fillItems() walks the template line once, left to right. A value put in
//    is never looked at again, so a customer named ".SLM01" or a memo holding
//    ".SUM09", ".EOF" or ".CUT" stays as typed; control words (".EOF",
//    ".CUT", ".MEMO", the size words) are decided on the template line, never
//    on a filled one; so are font codes: a "#" of a value is put in as
//    kDataHash (fontcodes.h) and printed as "#".
//  - Where several items start at one place the one listed first wins, so a
//    variant (".TSD04_1") is listed before the plain item (".TSD04").
//  - Widths are display columns (a Hangul syllable is two). A value longer
//    than its item takes as many blank columns after the item as it needs
//    when they are there; otherwise the rest of the line moves right. A
//    shorter value is padded with blanks to the item's width, so an empty
//    value blanks the item's columns.
//  - Template names from settings or data stay inside the "sys" folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::print {

// One item of a line: the template word, the text put in its place, and the
// column title of a spreadsheet export ("고객성명").
struct PrintItem {
    std::string item;
    std::string value;
    std::string caption;
};
using PrintItems = std::vector<PrintItem>;

// The line with every item replaced, in one left-to-right pass.
std::string fillItems(std::string_view line, const PrintItems& items);

// The longest a template line may be, in CP949 bytes; longer lines are cut
// (never inside a character).
inline constexpr int kMaxTemplateLine = 254;

// Reads n lines of a template (UTF-8 in memory); lines missing at the end
// read as empty. Cut marks: a line holding ".FCUT" loses it and "#FCUT" is
// added to the end of the line 5 further down; ".WCUT" likewise "#WCUT" 4
// lines down (a target beyond the last line is left alone). Nothing when the
// file does not exist or cannot be read.
std::optional<std::vector<std::string>> loadTemplate(const std::string& path, int n);
// The same on the CP949 text of a template file.
std::vector<std::string> parseTemplate(std::string_view cp949, int n);

// The message for a missing template.
std::string missingTemplateText(const std::string& path);

// A template or output file name that came from a setting or from data:
// a bare file name (no folder part, no "..", no control characters, not
// empty). Anything else would reach outside its folder.
bool safeFileName(std::string_view name);
// The path of a template in the data folder's "sys" folder (found without
// regard to letter case); nothing for a name that is not a safe file name.
// A name without "." gets ".txt" (the report key alone).
std::optional<std::string> templatePath(const std::string& dataFolder, std::string_view name);

// Bytes that would reach a raw printer: every control character (below 0x20
// and 0x7F) taken out of a value, so data can never send printer commands.
std::string withoutControls(std::string_view value);

}  // namespace qd::print
