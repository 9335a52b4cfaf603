#include "print/waybill.h"

#include "print/fontcodes.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <cmath>

namespace qd::print {

namespace {

constexpr double kBand = 1047;
constexpr double kPanelLeft[3] = {7, 367, 732};
constexpr double kPanelWidth = 306;
constexpr double kTitleBox = 63, kBodyBox = 512, kFooterBox = 92;

// A value as it is printed: trimmed, no control characters, "#" as text.
std::string value(const std::string& v) { return inertData(withoutControls(trim(v))); }

std::string amount(long long n) { return trim(formatPicture(std::to_string(n), "9,999,999")); }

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

    const double cols = double(std::max(1, layout.maxChar));
    const double lines = double(std::max(1, layout.usableLines));
    const int width = std::max(10, int(std::floor(kPanelWidth / kBand * cols)));
    const int half = width / 2;
    const double unitLines = lines / (kTitleBox + kBodyBox + kFooterBox);
    const double titleTop = 1, bodyTop = titleTop + kTitleBox * unitLines,
                 footerTop = bodyTop + kBodyBox * unitLines, bottom = footerTop + kFooterBox * unitLines;
    const std::string border(std::size_t(width), '=');
    const std::string rule(std::size_t(width), '-');

    std::vector<PrintedLine> out;
    auto put = [&](double line, double column, std::string text) {
        const int l = int(std::floor(line));
        const int cl = int(std::floor(column));
        out.push_back({l, cl, std::move(text), line - l, column - cl});
    };
    for (int p = 0; p < 3; ++p) {
        const double col = 1 + kPanelLeft[p] / kBand * cols;
        auto text = [&](double line, double column, const std::string& t, int w) {
            put(line, column, padRight(t, w));
        };
        // Title box.
        put(titleTop, col, border);
        const std::string title = kWaybillPanelTitles[p];
        // Bold at twice the page's size: each column of the title takes two.
        const int titleCols = 2 * codec::columns(title);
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
        // Footer box: the office.
        put(footerTop, col, border);
        const double fstep = (bottom - footerTop - 1) / 4.0;
        const std::string name = value(d.office.name);
        if (!name.empty()) put(footerTop + fstep, col, "#B09" + padRight(name, width - 2) + "#L");
        if (!trim(d.office.address).empty())
            text(footerTop + 2 * fstep, col, value(d.office.address), width);
        if (!trim(d.office.phone).empty())
            put(footerTop + 3 * fstep, col, "#B09" + padRight("TEL " + value(d.office.phone), width - 2) + "#L");
        put(bottom - 1, col, border);
    }
    return out;
}

}  // namespace qd::print
