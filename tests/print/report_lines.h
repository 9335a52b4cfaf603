// Reading printed list reports in tests: templates whose lines carry a
// marker of their role, and the markers of the lines printed.
#pragma once

#include "print/output.h"
#include "print/page.h"
#include "store/text.h"

#include <string>
#include <utility>
#include <vector>

namespace qd::print {

// A template whose line n begins with a marker naming its role.
inline std::vector<std::string> marked(int n, std::vector<std::pair<int, std::string>> items) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("L" + std::to_string(i));
    lines[3] = "L4" + std::string(38, '-');  // the title's width: 40 columns
    for (auto& [i, text] : items) lines[std::size_t(i - 1)] += " " + text;
    return lines;
}

// The markers of the printed lines, in order, pages joined with "|".
inline std::string roles(const PageRecorder& pages) {
    std::string s;
    for (int p = 1; p <= pages.pageCount(); ++p) {
        if (p > 1) s += " |";
        for (const std::string& l : pages.pageText(p)) {
            const std::string t = trim(l);
            s += " " + t.substr(0, t.find_first_of(" -"));
        }
    }
    return s.empty() ? s : s.substr(1);
}

// The printed line that starts with a marker ("" when none).
inline std::string lineOf(const PageRecorder& pages, const std::string& marker, int nth = 1) {
    for (int p = 1; p <= pages.pageCount(); ++p)
        for (const std::string& l : pages.pageText(p))
            if ((trimRight(l) == marker || l.rfind(marker + " ", 0) == 0) && --nth == 0)
                return trimRight(l);
    return "";
}

inline PageLayout tall() {
    PageLayout l;
    l.page = noPrinterGeometry(false);
    l.maxLine = l.usableLines = 200;
    l.maxChar = 120;
    return l;
}

}  // namespace qd::print
