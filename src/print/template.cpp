/*
 * Fills template lines with item values, reads templates from CP949 text into UTF-8 lines, and
 * turns template names into paths. fillItems scans a line once, tries the items at each character
 * start, and pads or absorbs blanks so columns stay aligned. parseTemplate splits, trims, converts
 * and pads lines and moves cut marks; loadTemplate feeds it a whole file. templatePath passes a
 * name only after safeFileName accepts it, and withoutControls strips bytes headed for a raw
 * printer.
 */
#include "print/template.h"

#include "print/fontcodes.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/text.h"

#include <fstream>
#include <iterator>

namespace qd::print {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only ASCII letters are folded to lower case. An empty word never matches, so an item with an
// empty word is never put in.
bool matchesAt(std::string_view line, std::size_t at, std::string_view word) {
    if (word.empty() || line.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(line[at + k]) != lower(word[k])) return false;
    return true;
}

std::size_t findNoCase(std::string_view line, std::string_view word) {
    for (std::size_t i = 0; i + word.size() <= line.size(); ++i)
        if (matchesAt(line, i, word)) return i;
    return std::string_view::npos;
}

}  // namespace

std::string fillItems(std::string_view line, const PrintItems& items) {
    std::string out;
    out.reserve(line.size() + 32);
    std::size_t i = 0;
    while (i < line.size()) {
        const PrintItem* hit = nullptr;
        // The first item in the list that matches at i is used, which is why variants must be
        // listed before the plain item.
        for (const PrintItem& it : items)
            if (matchesAt(line, i, it.item)) {
                hit = &it;
                break;
            }
        if (!hit) {
            // Copies one whole UTF-8 character at a time, so items are only tried at character
            // starts. The min keeps a character cut off at the end of the line from reading past
            // it.
            const std::size_t n = std::min(utf8CharLength(static_cast<unsigned char>(line[i])),
                                           line.size() - i);
            out.append(line.substr(i, n));
            i += n;
            continue;
        }
        const int itemCols = codec::columns(hit->item);
        const int valueCols = codec::columns(hit->value);
        std::size_t next = i + hit->item.size();
        out += inertData(hit->value);  // the font codes are the template's
        // Take item .TSD05, which is 6 columns. A value "AB" of 2 columns is followed by 4 blanks.
        // A value of 9 columns swallows the next 3 characters only when all 3 are spaces;
        // otherwise none are swallowed and the rest of the line shifts right.
        if (valueCols < itemCols) {
            out += blanks(itemCols - valueCols);
        } else if (valueCols > itemCols) {
            // The value takes the blank columns after the item when all it
            // needs are there; otherwise the rest of the line moves right.
            const std::size_t extra = std::size_t(valueCols - itemCols);
            std::size_t k = next;
            while (k < line.size() && k - next < extra && line[k] == ' ') ++k;
            if (k - next == extra) next = k;
        }
        i = next;
    }
    return out;
}

std::vector<std::string> parseTemplate(std::string_view cp949, int n) {
    std::vector<std::string> lines;
    lines.reserve(std::size_t(std::max(n, 0)));
    std::size_t pos = 0;
    while (int(lines.size()) < n && pos < cp949.size()) {
        std::size_t end = cp949.find('\n', pos);
        if (end == std::string_view::npos) end = cp949.size();
        std::string_view raw = cp949.substr(pos, end - pos);
        // Strips a CR so CRLF files read cleanly. The length cut counts CP949 bytes and happens
        // before conversion to UTF-8.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        raw = raw.substr(0, codec::safeCut(raw, kMaxTemplateLine));
        lines.push_back(codec::fromCp949(raw));
        pos = end + 1;
    }
    while (int(lines.size()) < n) lines.emplace_back();

    // Cut marks for receipt printers: the paper is cut some lines further down.
    for (int i = 0; i + 5 <= n; ++i) {
        std::string& l = lines[std::size_t(i)];
        // A line holding both marks only has .FCUT handled, because of the else branch.
        if (findNoCase(l, ".FCUT") != std::string::npos) {
            l = replaceAll(l, ".FCUT", "");
            if (i + 5 < n) lines[std::size_t(i + 5)] += "#FCUT";
        } else if (findNoCase(l, ".WCUT") != std::string::npos) {
            l = replaceAll(l, ".WCUT", "");
            if (i + 4 < n) lines[std::size_t(i + 4)] += "#WCUT";
        }
    }
    return lines;
}

std::optional<std::vector<std::string>> loadTemplate(const std::string& path, int n) {
    if (!fileExists(path)) return std::nullopt;  // also a folder of that name
    try {
        std::ifstream f(path, std::ios::binary);
        if (!f) return std::nullopt;
        // The whole file is read at once. A stream error or any exception gives nothing back
        // rather than a partial template.
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (f.bad()) return std::nullopt;
        return parseTemplate(bytes, n);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string missingTemplateText(const std::string& path) {
    return "출력양식이 존재하지않습니다: " + path +
           "\r\r홈페이지를 방문해서 출력양식을 다운받으십시오.\r"
           "출력양식을 설치해야만 인쇄작업이 가능합니다.\r";
}

bool safeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Any ".." in the name is refused, even inside a name like "a..b". Bytes from 0x80 up pass, so
    // UTF-8 names remain allowed.
    if (name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

std::optional<std::string> templatePath(const std::string& dataFolder, std::string_view name) {
    if (!safeFileName(name)) return std::nullopt;
    std::string file(name);
    // A name such as TSPRT#01 becomes TSPRT#01.txt, while a name with any dot is kept as given.
    if (file.find('.') == std::string::npos) file += ".txt";
    return findPath(withSlash(dataFolder) + "sys", file);
}

std::string withoutControls(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value)
        if (c >= 0x20 && c != 0x7F) out += char(c);
    return out;
}

}  // namespace qd::print
