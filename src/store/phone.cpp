#include "store/phone.h"

#include <algorithm>
#include <array>

#include "store/codec.h"
#include "store/text.h"

namespace qd {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatPhone(std::string_view text) {
    const std::string d = digitsOnly(text);
    const std::size_t n = d.size();
    // Digits x to y, counted from 1 (to the end when y is 0).
    auto D = [&](std::size_t x, std::size_t y = 0) {
        return y == 0 ? d.substr(x - 1) : d.substr(x - 1, y - x + 1);
    };
    const bool seoul = d.compare(0, 2, "02") == 0;
    const bool mobile = d.compare(0, 2, "01") == 0;
    if (n <= 8) return std::string(text);
    if (n == 9 && mobile) return D(1, 3) + "-" + D(4, 6) + "-" + D(7, 9);
    if (seoul && n < 10) return D(1, 2) + "  -" + D(3, 5) + "-" + D(6, 9);
    if (seoul) return D(1, 2) + "  -" + D(3, 6) + "-" + D(7, 10);
    if (mobile) return n == 10 ? D(1, 3) + "-" + D(4, 6) + "-" + D(7, 10)
                               : D(1, 3) + "-" + D(4, 7) + "-" + D(8, 11);
    if (n <= 10) return D(1, 3) + " -" + D(4, 6) + "-" + D(7);
    if (n == 11) return D(1, 3) + " -" + D(4, 7) + "-" + D(8);
    // Twelve digits or more: no padding blank, so 12 digits still fit the
    // 14-character phone fields.
    return D(1, 4) + "-" + D(5, 8) + "-" + D(9);
}

std::string displayPhone(std::string_view text) {
    const std::string t = trim(text);
    const std::string d = digitsOnly(t);
    if (d.size() <= 8) return t;
    const bool plain = t.find_first_not_of("0123456789 -") == std::string::npos;
    std::string f = plain ? formatPhone(t) : t;
    // The area code's padding: the first digits, blanks, then "-".
    std::size_t digitsEnd = 0;
    while (digitsEnd < f.size() && isDigit(f[digitsEnd])) ++digitsEnd;
    std::size_t dash = f.find_first_not_of(' ', digitsEnd);
    if (digitsEnd > 0 && dash != digitsEnd && dash != std::string::npos && f[dash] == '-')
        f.erase(digitsEnd, dash - digitsEnd);
    return f;
}

std::string phoneToStore(std::string_view editText, std::string_view shown) {
    const std::string typed = trim(editText);
    if (typed == displayPhone(shown)) return trimRight(shown);
    return formatPhone(typed);
}

bool isMobileNumber(std::string_view phone) {
    std::string digits;
    for (char ch : phone) {
        if (ch >= '0' && ch <= '9')
            digits += ch;
        else if (ch != '-' && ch != ' ')
            return false;
    }
    if (digits.size() != 10 && digits.size() != 11) return false;
    static const std::array<const char*, 6> prefixes = {"010", "011", "016", "017", "018", "019"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* p) { return digits.compare(0, 3, p) == 0; });
}

bool isPhoneField(std::string_view field) {
    static const char* const fields[] = {"SLM12", "SLM27", "SLM28", "SLM34", "SLM35", "SLM36",
                                         "SLM37", "TSD13", "TSD23", "TSD35", "TBD02", "TBD03",
                                         "CIDTELE"};
    for (const char* f : fields)
        if (codec::upperAscii(field) == f) return true;
    return false;
}

MobileSplit findMobile(std::string_view text) {
    static const char* const prefixes[] = {"010-", "011-", "016-", "017-", "018-", "019-"};
    std::size_t at = std::string_view::npos;
    for (const char* p : prefixes) {
        std::size_t hit = text.find(p);
        if (hit != std::string_view::npos) at = hit;
    }
    if (at == std::string_view::npos) return {"", std::string(text)};

    std::size_t end = at + 4;
    while (end < text.size() && end - at < 15 &&
           (isDigit(text[end]) || text[end] == ' ' || text[end] == '-'))
        ++end;
    MobileSplit r;
    r.mobile = trimRight(text.substr(at, end - at));
    std::string rest = std::string(text.substr(0, at)) + std::string(text.substr(end));
    std::size_t firstDigit = 0;
    while (firstDigit < rest.size() && !isDigit(rest[firstDigit])) ++firstDigit;
    r.rest = trim(std::string_view(rest).substr(firstDigit));
    return r;
}

bool checkBusinessNumber(std::string_view text) {
    if (text == "000-00-00000") return true;
    std::string s;
    for (char c : text)
        if (c != '-') s += c;
    s = trim(s);
    if (s.empty()) return true;
    if (s.size() != 10) return false;
    int d[10];
    for (int i = 0; i < 10; ++i) {
        if (!isDigit(s[static_cast<std::size_t>(i)])) return false;
        d[i] = s[static_cast<std::size_t>(i)] - '0';
    }
    int sum = d[0] + 3 * d[1] + 7 * d[2] + d[3] + 3 * d[4] + 7 * d[5] + d[6] + 3 * d[7] + 5 * d[8] +
              (5 * d[8]) / 10;
    int c = sum % 10;
    if (c > 0) c = 10 - c;
    return c == d[9];
}

}  // namespace qd
