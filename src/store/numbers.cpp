#include "store/numbers.h"

#include "store/text.h"

#include <charconv>
#include <limits>

namespace qd {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

long long numberFromText(std::string_view text) {
    if (isBlank(text)) return 0;
    std::string t = trim(text);
    t = t.substr(0, t.find('.'));
    bool negative = !t.empty() && t.front() == '-';
    constexpr long long limit = std::numeric_limits<long long>::max();
    long long n = 0;
    for (char c : t) {
        if (!isDigit(c)) continue;
        int d = c - '0';
        n = n > (limit - d) / 10 ? limit : n * 10 + d;
    }
    return negative ? -n : n;
}

double decimalFromText(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ',') t += c;
    t = trim(t);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return 0;
    double d = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || end != v.data() + v.size()) return 0;
    return d;
}

std::string formatPicture(std::string_view value, std::string_view picture) {
    std::string out;
    if (picture.find(",999") != std::string_view::npos) {
        std::string digits = digitsOnly(value);
        std::size_t left = digits.size();  // digits not yet placed, taken from the right
        int group = 0;                      // digits placed since the last ","
        for (std::size_t p = picture.size(); p-- > 0 && left > 0;) {
            char c = picture[p];
            if (c == '9') {
                out.insert(out.begin(), digits[--left]);
                ++group;
            } else if (c == ',' || c == '.' || c == '-') {
                out.insert(out.begin(), c);
                if (c == ',') group = 0;
            }
        }
        // A value wider than the picture keeps all its digits.
        while (left > 0) {
            if (group == 3) {
                out.insert(out.begin(), ',');
                group = 0;
            }
            out.insert(out.begin(), digits[--left]);
            ++group;
        }
        std::string t = trim(value);
        if (!t.empty() && t.front() == '-') out.insert(out.begin(), '-');
        if (out.size() < picture.size()) out.insert(0, picture.size() - out.size(), ' ');
        return out;
    }
    std::size_t v = 0;
    for (std::size_t p = 0; p < picture.size() && v < value.size(); ++p) {
        char c = picture[p];
        if (c == '9') {
            std::size_t n = utf8CharLength(static_cast<unsigned char>(value[v]));
            out.append(value.substr(v, n));
            v += n;
        } else if (c == '.' || c == '-' || c == ':') {
            out += c;
            if (value[v] == c) ++v;
        }
    }
    return out;
}

std::string nextCode(std::string_view text) {
    std::string s = trim(text);
    if (s.empty()) return "1";
    std::size_t run = s.size();
    while (run > 0 && isDigit(s[run - 1])) --run;
    if (run == s.size()) {
        // No digit at the end: a code that filled its field keeps its length.
        if (s.size() == text.size()) {
            std::size_t first = utf8CharLength(static_cast<unsigned char>(s[0]));
            return s.substr(first) + "1";
        }
        return s + "1";
    }
    std::string digits = s.substr(run);
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
        digits.insert(digits.begin(), '1');
    else
        ++digits[i - 1];
    return s.substr(0, run) + digits;
}

}  // namespace qd
