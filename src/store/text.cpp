#include "store/text.h"

#include "store/codec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qd {
namespace {

bool isSpace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One character of UTF-8 text: its bytes and its display columns.
struct Char {
    std::size_t size;
    int cols;
};

Char charAt(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = utf8CharLength(b);
    if (i + n > s.size()) n = s.size() - i;
    return {n, b < 0x80 ? 1 : 2};
}

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// Finds from in text at or after pos, ASCII letters matched without regard to case.
std::size_t findNoCase(std::string_view text, std::string_view from, std::size_t pos) {
    if (from.empty() || from.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = pos; i + from.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < from.size() && foldAscii(text[i + k]) == foldAscii(from[k])) ++k;
        if (k == from.size()) return i;
    }
    return std::string_view::npos;
}

// Pieces of at most width columns (at least one character each), in order.
std::vector<std::string> pieces(std::string_view text, int width) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = i;
        int used = 0;
        while (i < text.size()) {
            Char c = charAt(text, i);
            if (used + c.cols > width && i > start) break;
            used += c.cols;
            i += c.size;
        }
        out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i])) continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

std::size_t utf8CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b])) ++b;
    while (e > b && isSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::string trimRight(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && isSpace(text[e - 1])) --e;
    return std::string(text.substr(0, e));
}

std::string_view trimBlanks(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool sameAsciiName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool isBlank(std::string_view text) {
    return text == "    .  .  " || trim(text).empty();
}

std::string blanks(int n) { return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '); }

std::string padLeft(std::string_view text, int width, char fill) {
    if (width < 0) width = 0;
    if (fill == '\0') fill = ' ';
    std::string s = codec::cutColumns(text, width);
    return std::string(static_cast<std::size_t>(width - codec::columns(s)), fill) + s;
}

std::string padRight(std::string_view text, int width, char fill) {
    if (width < 0) width = 0;
    if (fill == '\0') fill = ' ';
    std::string s = codec::cutColumns(text, width);
    s.append(static_cast<std::size_t>(width - codec::columns(s)), fill);
    return s;
}

std::string numberText(long long n, int width, char fill) {
    if (fill == '\0') fill = ' ';
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) >= width) return digits;
    if (n < 0 && fill == '0')
        return "-" + std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits.substr(1);
    return std::string(static_cast<std::size_t>(width) - digits.size(), fill) + digits;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = findNoCase(text, from, pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string centre(std::string_view text, int width) {
    int cols = codec::columns(text);
    if (cols >= width) return std::string(text);
    std::string side = blanks((width - cols) / 2);
    return side + std::string(text) + side;
}

std::string part(std::string_view text, int from, int count) {
    if (from < 1) from = 1;
    if (count < 0) count = 0;
    const long a = from - 1;
    const long b = count == 0 ? -1 : a + count;  // -1: to the end
    std::string out;
    long col = 0;
    for (std::size_t i = 0; i < text.size();) {
        Char c = charAt(text, i);
        long end = col + c.cols;
        if (b >= 0 && col >= b) break;
        if (end > a) {
            if (col >= a && (b < 0 || end <= b))
                out.append(text.substr(i, c.size));
            else  // half of the character lies outside the part
                out.append(static_cast<std::size_t>(std::min(end, b < 0 ? end : b) - std::max(col, a)), ' ');
        }
        col = end;
        i += c.size;
    }
    if (b >= 0) out.append(static_cast<std::size_t>(count - codec::columns(out)), ' ');
    return out;
}

Cut cutAtWidth(std::string_view text, int from, int width) {
    std::size_t i = 0;
    for (int col = 0; i < text.size() && col < from - 1;) {
        Char c = charAt(text, i);
        col += c.cols;
        i += c.size;
    }
    std::size_t start = i;
    int used = 0;
    while (i < text.size() && used < width) {
        Char c = charAt(text, i);
        if (!isBreak(text[i])) {
            if (used + c.cols > width) break;  // would end inside a two-column character
            used += c.cols;
        }
        i += c.size;
    }
    Cut cut;
    cut.first = std::string(text.substr(start, i - start));
    if (i < text.size() && isBreak(text[i])) ++i;
    cut.rest = std::string(text.substr(i));
    return cut;
}

std::string digitsOnly(std::string_view text, bool keepSign) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) digits = "0";
    if (keepSign) {
        std::string t = trim(text);
        if (!t.empty() && t.front() == '-') digits.insert(0, 1, '-');
    }
    return digits;
}

std::string wrap(std::string_view text, int width) {
    if (width <= 0) return std::string(text);
    std::vector<std::string> lines;
    if (findNoCase(text, "<br>", 0) != std::string_view::npos) {
        std::size_t pos = 0;
        for (;;) {
            std::size_t hit = findNoCase(text, "<br>", pos);
            std::string_view piece = text.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
            if (codec::columns(piece) > width) {
                for (auto& p : pieces(piece, width)) lines.push_back(std::move(p));
            } else {
                lines.emplace_back(piece);
            }
            if (hit == std::string_view::npos) break;
            pos = hit + 4;
        }
    } else {
        lines = pieces(text, width);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

std::string memoLines(std::string_view memo, int width) {
    std::string out;
    for (std::string_view line : splitLines(memo)) {
        if (width <= 0) {
            std::string t = trim(line);
            if (t.empty()) continue;
            if (!out.empty()) out += ",";
            out += t;
        } else {
            if (line.empty()) continue;
            int cols = codec::columns(line);
            int full = (cols + width - 1) / width * width;
            out += line;
            out += blanks(full - cols);
            out += "\n";
        }
    }
    return trimRight(out);
}

std::string memoText(std::string_view memo) {
    std::string s = trimRight(memo);
    if (!s.empty() && s.front() == ' ') s.front() = '.';
    return s;
}

}  // namespace qd
