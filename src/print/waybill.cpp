#include "print/waybill.h"

#include "print/fontcodes.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/text.h"

#include "store/folders.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace qd::print {

namespace {

constexpr double kBand = 1047;
constexpr double kPanelLeft[3] = {7, 367, 732};
constexpr double kPanelWidth = 306;
constexpr double kTitleBox = 63, kBodyBox = 512, kFooterBox = 92;

// A value as it is printed: trimmed, no control characters, "#" as text.
std::string value(const std::string& v) { return inertData(withoutControls(trim(v))); }

// The number is formatted with the picture "9,999,999", then trimmed of padding.
std::string amount(long long n) { return trim(formatPicture(std::to_string(n), "9,999,999")); }

// Where the boxes lie on a layout's lines and columns.
struct Geometry {
    double cols = 1;
    int width = 10;  // of a panel, in columns
    double titleTop = 1, bodyTop = 1, footerTop = 1, bottom = 1;
};

Geometry geometry(const PageLayout& layout) {
    Geometry g;
    // The layout's counts are raised to at least 1, so an empty layout never divides by zero.
    g.cols = double(std::max(1, layout.maxChar));
    const double lines = double(std::max(1, layout.usableLines));
    // Example: with 200 columns, 306/1047 × 200 = 58.45, so a panel is 58 columns wide; it is
    // never fewer than 10.
    g.width = std::max(10, int(std::floor(kPanelWidth / kBand * g.cols)));
    // Example: with 80 usable lines a unit is 80/667 ≈ 0.1199 lines, so bodyTop ≈ 8.56, footerTop
    // ≈ 69.97 and bottom ≈ 81.0, which is always 1 + lines.
    const double unitLines = lines / (kTitleBox + kBodyBox + kFooterBox);
    g.bodyTop = g.titleTop + kTitleBox * unitLines;
    g.footerTop = g.bodyTop + kBodyBox * unitLines;
    g.bottom = g.footerTop + kFooterBox * unitLines;
    return g;
}

// Columns count from 1. Example: panel 1 at 200 columns starts at 1 + 367/1047 × 200 ≈ 71.1.
double panelColumn(const Geometry& g, int panel) { return 1 + kPanelLeft[panel] / kBand * g.cols; }

// The logo's box in the footer: between its two borders, a quarter of the
// panel wide; 0 columns when the footer has no room for it.
int logoColumns(const Geometry& g) {
    // The footer needs at least one line between its two borders. With width 58 the logo is 14
    // columns.
    return g.bottom - g.footerTop - 2 >= 1 ? g.width / 4 : 0;
}

// sizeof minus 1 leaves the literal's closing zero out of the comparison.
constexpr const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// 4 << 20 is 4,194,304 bytes.
constexpr std::size_t kLogoMaxBytes = 4u << 20;

struct Row {
    std::string left;         // caption and value
    std::string right;        // from the panel's middle; may be empty
    bool rule = false;        // a line of "-" across the panel
};

}  // namespace

PageRequirements waybillPage() {
    PageRequirements r;
    r.fontName = "굴림체";
    r.fontSize = 7;
    r.lpi = 8;
    r.cpi = "17";
    r.topMargin = -1;
    r.leftMargin = -1;
    r.bottomMargin = -1;
    r.landscape = true;
    return r;
}

std::vector<PrintedLine> waybillLines(const WaybillData& d, const PageLayout& layout) {
    const OrderRecord& o = d.order;
    // A missing customer becomes an empty Customer, so its rows print only their captions.
    const Customer c = d.customer.value_or(Customer{});
    const std::vector<Row> body = {
        {"배차증: " + value(o.TSD00), "접 수 일: " + value(d.dateText)},
        {"고객번호: " + value(o.TSD01), "접수시간: " + value(o.TSD03)},
        {"기사명: " + value(o.TSD05), "전화: " + value(o.TSD35)},
        {"배송비: " + amount(o.TSD36), "(추가요금: " + amount(o.TSD37) + ")"},
        {{}, {}, true},
        {"배송고객명: " + value(c.SLM01), {}},
        {"고객정보: " + value(c.SLM24), {}},
        {"주소: " + value(c.SLM32), {}},
        {"      " + value(c.SLM33), {}},
        {"위치: " + value(o.TSD11), {}},
        {"      " + value(o.TSD12), {}},
        {"전화: " + value(c.SLM34), {}},
        {{}, {}, true},
        {"수령고객 " + value(o.TSD31), "(서명)"},
        {"전화: " + value(o.TSD23), {}},
        {"주소: " + value(o.TSD21), {}},
        {"      " + value(o.TSD22), {}},
        {"배달품목: " + value(o.TSD42), {}},
        {"배송내역: " + value(o.TSD04), {}},
        {"          " + value(o.TSD41), {}},
    };

    const Geometry g = geometry(layout);
    const int width = g.width;
    // Two-part rows split at half. Example: with width 58 the left part gets 28 columns and the
    // right part starts at column 29 and gets 29, which leaves one column empty between them.
    const int half = width / 2;
    const double titleTop = g.titleTop, bodyTop = g.bodyTop, footerTop = g.footerTop, bottom = g.bottom;
    const std::string border(std::size_t(width), '=');
    const std::string rule(std::size_t(width), '-');

    std::vector<PrintedLine> out;
    auto put = [&](double line, double column, std::string text) {
        const int l = int(std::floor(line));
        const int cl = int(std::floor(column));
        out.push_back({l, cl, std::move(text), line - l, column - cl});
    };
    for (int p = 0; p < 3; ++p) {
        const double col = panelColumn(g, p);
        auto text = [&](double line, double column, const std::string& t, int w) {
            put(line, column, padRight(t, w));
        };
        // Title box.
        put(titleTop, col, border);
        const std::string title = kWaybillPanelTitles[p];
        // Bold at twice the page's size: each column of the title takes two.
        const int titleCols = 2 * codec::columns(title);
        // The title sits half a line above the middle of its box.
        put(titleTop + (bodyTop - titleTop) / 2 - 0.5,
            col + std::max(0, (width - titleCols) / 2), "#B14" + title + "#L");
        put(bodyTop - 1, col, border);
        // Body: its rows spread evenly over the box.
        const double step = (footerTop - bodyTop - 1) / double(body.size() + 1);
        for (std::size_t i = 0; i < body.size(); ++i) {
            const double line = bodyTop + step * double(i + 1);
            const Row& r = body[i];
            if (r.rule) {
                put(line, col, rule);
            } else if (r.right.empty()) {
                text(line, col, r.left, width);
            } else {
                text(line, col, r.left, half - 1);
                text(line, col + half, r.right, width - half);
            }
        }
        // Footer box: the office, right of its logo when there is one.
        put(footerTop, col, border);
        // Four gaps between the footer borders; name, address and telephone use gaps 1 to 3.
        // Example: (81.0 − 69.97 − 1)/4 ≈ 2.51.
        const double fstep = (bottom - footerTop - 1) / 4.0;
        const int logo = d.logo.empty() ? 0 : logoColumns(g);
        // Example: a 14-column logo moves the text to col + 15 and leaves it 58 − 15 = 43 columns.
        const double fcol = col + (logo > 0 ? logo + 1 : 0);
        const int fwidth = width - (logo > 0 ? logo + 1 : 0);
        const std::string name = value(d.office.name);
        // An empty name, address or telephone prints no line at all. The width inside the font
        // codes is never below 1.
        if (!name.empty()) put(footerTop + fstep, fcol, "#B09" + padRight(name, std::max(1, fwidth - 2)) + "#L");
        if (!trim(d.office.address).empty())
            text(footerTop + 2 * fstep, fcol, value(d.office.address), fwidth);
        if (!trim(d.office.phone).empty())
            put(footerTop + 3 * fstep, fcol,
                "#B09" + padRight("TEL " + value(d.office.phone), std::max(1, fwidth - 2)) + "#L");
        put(bottom - 1, col, border);
    }
    return out;
}

std::vector<PlacedPicture> waybillPictures(const WaybillData& d, const PageLayout& layout) {
    std::vector<PlacedPicture> out;
    const Geometry g = geometry(layout);
    const int logo = logoColumns(g);
    if (d.logo.empty() || logo <= 0) return out;
    // Below the footer's top border, down to its bottom border.
    const double top = g.footerTop + 1, height = (g.bottom - 1) - top;
    for (int p = 0; p < 3; ++p) {
        const double col = panelColumn(g, p);
        PlacedPicture pic;
        pic.line = int(std::floor(top));
        pic.lineFraction = top - pic.line;
        pic.column = int(std::floor(col));
        pic.columnFraction = col - pic.column;
        pic.widthColumns = logo;
        pic.heightLines = height;
        pic.bytes = d.logo;
        out.push_back(std::move(pic));
    }
    return out;
}

OfficeLogo readOfficeLogo(const std::string& dataFolder, const OfficeInfo& office) {
    OfficeLogo l;
    const std::string name = trim(office.logo);
    // No logo named: both the bytes and the notice stay empty.
    if (name.empty()) return l;
    const std::string without = " (송장은 로고 없이 인쇄됩니다)";
    if (std::string why = logoRefusal(name); !why.empty()) {
        l.notice = why + without;
        return l;
    }
    const std::string path = officeLogoPath(dataFolder, office);
    // An empty path means no file was found; the notice names the place it was looked for, the
    // data folder's "sys" folder.
    if (path.empty()) {
        l.notice = "로고 그림 파일이 없습니다: " + withSlash(dataFolder) + "sys/" + name + without;
        return l;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
        char buf[65536];
        // Reads in 64 KiB chunks. The last, partial chunk is also taken through gcount. Reading
        // stops as soon as the total passes the limit, so a huge file is never read whole.
        while (in.read(buf, sizeof buf) || in.gcount() > 0) {
            bytes.append(buf, std::size_t(in.gcount()));
            if (bytes.size() > kLogoMaxBytes) break;
        }
    }
    // The checks run in order: a read that stopped short of end of file (also a file that failed
    // to open), then size, then signature. An empty file reaches eof with no bytes, fails the
    // signature and is reported as not a PNG.
    if (!in.eof() && bytes.size() <= kLogoMaxBytes) {
        l.notice = "로고 그림 파일을 읽을 수 없습니다: " + path + without;
    } else if (bytes.size() > kLogoMaxBytes) {
        l.notice = "로고 그림 파일이 너무 큽니다 (4MB 까지): " + path + without;
    } else if (bytes.compare(0, sizeof kPngSignature - 1, kPngSignature) != 0) {
        l.notice = "로고 그림 파일이 PNG 그림이 아닙니다: " + path + without;
    } else {
        l.bytes = std::move(bytes);
    }
    return l;
}

}  // namespace qd::print
