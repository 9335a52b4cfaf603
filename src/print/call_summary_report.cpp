#include "print/call_summary_report.h"

#include "store/numbers.h"
#include "store/text.h"

namespace qd::print {

// A month's column is 7 columns wide ("999,999") and one blank.
const char* const kCallSummaryTemplate = R"TPL(.HEAD

        1월     2월     3월     4월     5월     6월     7월     8월     9월    10월    11월    12월
----------------------------------------------------------------------------------------------------
 1일  .CELL11 .CELL21 .CELL31 .CELL41 .CELL51 .CELL61 .CELL71 .CELL81 .CELL91 .CELLA1 .CELLB1 .CELLC1
 2일  .CELL12 .CELL22 .CELL32 .CELL42 .CELL52 .CELL62 .CELL72 .CELL82 .CELL92 .CELLA2 .CELLB2 .CELLC2
 3일  .CELL13 .CELL23 .CELL33 .CELL43 .CELL53 .CELL63 .CELL73 .CELL83 .CELL93 .CELLA3 .CELLB3 .CELLC3
 4일  .CELL14 .CELL24 .CELL34 .CELL44 .CELL54 .CELL64 .CELL74 .CELL84 .CELL94 .CELLA4 .CELLB4 .CELLC4
 5일  .CELL15 .CELL25 .CELL35 .CELL45 .CELL55 .CELL65 .CELL75 .CELL85 .CELL95 .CELLA5 .CELLB5 .CELLC5
 6일  .CELL16 .CELL26 .CELL36 .CELL46 .CELL56 .CELL66 .CELL76 .CELL86 .CELL96 .CELLA6 .CELLB6 .CELLC6
 7일  .CELL17 .CELL27 .CELL37 .CELL47 .CELL57 .CELL67 .CELL77 .CELL87 .CELL97 .CELLA7 .CELLB7 .CELLC7
 8일  .CELL18 .CELL28 .CELL38 .CELL48 .CELL58 .CELL68 .CELL78 .CELL88 .CELL98 .CELLA8 .CELLB8 .CELLC8
 9일  .CELL19 .CELL29 .CELL39 .CELL49 .CELL59 .CELL69 .CELL79 .CELL89 .CELL99 .CELLA9 .CELLB9 .CELLC9
10일  .CELL1A .CELL2A .CELL3A .CELL4A .CELL5A .CELL6A .CELL7A .CELL8A .CELL9A .CELLAA .CELLBA .CELLCA
11일  .CELL1B .CELL2B .CELL3B .CELL4B .CELL5B .CELL6B .CELL7B .CELL8B .CELL9B .CELLAB .CELLBB .CELLCB
12일  .CELL1C .CELL2C .CELL3C .CELL4C .CELL5C .CELL6C .CELL7C .CELL8C .CELL9C .CELLAC .CELLBC .CELLCC
13일  .CELL1D .CELL2D .CELL3D .CELL4D .CELL5D .CELL6D .CELL7D .CELL8D .CELL9D .CELLAD .CELLBD .CELLCD
14일  .CELL1E .CELL2E .CELL3E .CELL4E .CELL5E .CELL6E .CELL7E .CELL8E .CELL9E .CELLAE .CELLBE .CELLCE
15일  .CELL1F .CELL2F .CELL3F .CELL4F .CELL5F .CELL6F .CELL7F .CELL8F .CELL9F .CELLAF .CELLBF .CELLCF
16일  .CELL1G .CELL2G .CELL3G .CELL4G .CELL5G .CELL6G .CELL7G .CELL8G .CELL9G .CELLAG .CELLBG .CELLCG
17일  .CELL1H .CELL2H .CELL3H .CELL4H .CELL5H .CELL6H .CELL7H .CELL8H .CELL9H .CELLAH .CELLBH .CELLCH
18일  .CELL1I .CELL2I .CELL3I .CELL4I .CELL5I .CELL6I .CELL7I .CELL8I .CELL9I .CELLAI .CELLBI .CELLCI
19일  .CELL1J .CELL2J .CELL3J .CELL4J .CELL5J .CELL6J .CELL7J .CELL8J .CELL9J .CELLAJ .CELLBJ .CELLCJ
20일  .CELL1K .CELL2K .CELL3K .CELL4K .CELL5K .CELL6K .CELL7K .CELL8K .CELL9K .CELLAK .CELLBK .CELLCK
21일  .CELL1L .CELL2L .CELL3L .CELL4L .CELL5L .CELL6L .CELL7L .CELL8L .CELL9L .CELLAL .CELLBL .CELLCL
22일  .CELL1M .CELL2M .CELL3M .CELL4M .CELL5M .CELL6M .CELL7M .CELL8M .CELL9M .CELLAM .CELLBM .CELLCM
23일  .CELL1N .CELL2N .CELL3N .CELL4N .CELL5N .CELL6N .CELL7N .CELL8N .CELL9N .CELLAN .CELLBN .CELLCN
24일  .CELL1O .CELL2O .CELL3O .CELL4O .CELL5O .CELL6O .CELL7O .CELL8O .CELL9O .CELLAO .CELLBO .CELLCO
25일  .CELL1P .CELL2P .CELL3P .CELL4P .CELL5P .CELL6P .CELL7P .CELL8P .CELL9P .CELLAP .CELLBP .CELLCP
26일  .CELL1Q .CELL2Q .CELL3Q .CELL4Q .CELL5Q .CELL6Q .CELL7Q .CELL8Q .CELL9Q .CELLAQ .CELLBQ .CELLCQ
27일  .CELL1R .CELL2R .CELL3R .CELL4R .CELL5R .CELL6R .CELL7R .CELL8R .CELL9R .CELLAR .CELLBR .CELLCR
28일  .CELL1S .CELL2S .CELL3S .CELL4S .CELL5S .CELL6S .CELL7S .CELL8S .CELL9S .CELLAS .CELLBS .CELLCS
29일  .CELL1T .CELL2T .CELL3T .CELL4T .CELL5T .CELL6T .CELL7T .CELL8T .CELL9T .CELLAT .CELLBT .CELLCT
30일  .CELL1U .CELL2U .CELL3U .CELL4U .CELL5U .CELL6U .CELL7U .CELL8U .CELL9U .CELLAU .CELLBU .CELLCU
31일  .CELL1V .CELL2V .CELL3V .CELL4V .CELL5V .CELL6V .CELL7V .CELL8V .CELL9V .CELLAV .CELLBV .CELLCV
----------------------------------------------------------------------------------------------------
합계  .CELL1W .CELL2W .CELL3W .CELL4W .CELL5W .CELL6W .CELL7W .CELL8W .CELL9W .CELLAW .CELLBW .CELLCW

연간 합계 : .SUM)TPL";

namespace {

constexpr const char* kCodes = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string cellItem(int month, int day) {
    return std::string(".CELL") + kCodes[month - 1] + kCodes[day - 1];
}

class CallSummaryReport : public PageReport {
public:
    CallSummaryReport(std::vector<std::string> lines, cid::CallSummary s)
        : lines_(std::move(lines)), items_(callSummaryItems(s)) {}
    int recordCount() const override { return 1; }
    void onRecord(PrintOutput& out, int) override {
        for (const std::string& line : lines_) out.printNext(fillItems(line, items_));
        out.writeSheetRow(items_);
    }

private:
    std::vector<std::string> lines_;
    PrintItems items_;
};

}  // namespace

std::string callSummaryTitle(const cid::CallSummary& s) {
    return std::to_string(s.year) + "년도 통화량 집계" + (s.stopped ? " (집계 중단)" : "");
}

PrintItems callSummaryItems(const cid::CallSummary& s) {
    PrintItems items;
    // Longer items first where one starts another (".CELL1A" before ".CELL1").
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 32; ++d) {
            const long long n = d == 32 ? s.months[std::size_t(m - 1)]
                                        : s.days[std::size_t(m - 1)][std::size_t(d - 1)];
            items.push_back({cellItem(m, d), formatPicture(std::to_string(n), "999,999"),
                             std::to_string(m) + "월" + (d == 32 ? std::string("합계") : std::to_string(d) + "일")});
        }
    items.push_back({".HEAD", callSummaryTitle(s), "제목"});
    items.push_back({".SUM", trim(formatPicture(std::to_string(s.total), "999,999,999")), "합계"});
    return items;
}

std::unique_ptr<PageReport> makeCallSummaryReport(std::vector<std::string> lines, cid::CallSummary s) {
    lines.resize(kCallSummaryLines);
    // Only the lines the template has; the blank ones after its last are not printed.
    while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    return std::make_unique<CallSummaryReport>(std::move(lines), std::move(s));
}

}  // namespace qd::print
