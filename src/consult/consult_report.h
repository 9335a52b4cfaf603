// The printed consultation log: the list report TSLPrt3F ("보고서[F9]", the
// table in its current order and filter, layout "SLPRT#F1" or "SLPRT#F2" by
// RFORM) and the receipt-printer slip TSLPrt3L ("6. SRP350", "SLPRT#L1.TXT",
// bytes through a printer sink).
//
// Template line roles of the list:
//   SLPRT#F1 (18 lines): header 1-10, separator 11, record 12-17, footer 18,
//     then an empty closing line;
//   SLPRT#F2: header 1-6, separator 7, record 8-9, footer 10, closing 11.
//   Template line 17 prints (as ".MEMO6") each notes line the record block
//   does not hold (the block holds the lines of its ".MEMO1" to ".MEMO6"
//   items), so every notes line is printed once: F1 prints lines 7 on with
//   it, F2 every line.
// Notes are split into at most 100 lines of at most 67 bytes, cut at a
// character; control characters never reach a page or a printer.
#pragma once

#include "print/direct.h"
#include "print/report_job.h"
#include "print/template.h"

#include <array>
#include <string>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::consult {

struct FrontReportDef {
    const char* key;   // report key and SLPRINT.INI section
    const char* file;  // template in "sys"
    int lines;
};
// RFORM "2": SLPRT#F2, anything else SLPRT#F1.
const FrontReportDef& listReportDef(const std::string& rform);
const FrontReportDef& slipReportDef();
inline constexpr const char* kListTitle = "상담관리대장";
inline constexpr const char* kSlipTitle = "라벨출력";
inline constexpr int kListFooterReserve = 10;

// The notes as printed lines: at most 100, each cut to 67 bytes at a
// character, control characters out.
std::vector<std::string> noteLines(const std::string& notes);

class TSLPrt3F : public print::ListReport {
public:
    // recNos: the records in the order printed (the table's current set).
    TSLPrt3F(std::vector<std::string> lines, const std::string& rform, std::string title, store::Table& t,
             std::vector<int> recNos);
    int recordCount() const override { return int(recNos_.size()); }
    void onInit(print::PrintOutput& out) override;
    void onPageHeader(print::PrintOutput& out) override;
    void onRecord(print::PrintOutput& out, int index) override;
    void onPageFooter(print::PrintOutput& out, bool atEnd) override;

private:
    const std::string& line(int n) const { return lines_[std::size_t(n - 1)]; }
    std::vector<std::string> lines_;
    bool f2_;
    std::string title_;
    store::Table& t_;
    std::vector<int> recNos_;
    std::array<bool, 6> blockMemo_{};  // the notes lines the record block holds (".MEMO1" ..)
    int page_ = 1, seq_ = 0;
    bool firstOnPage_ = true;
};

class TSLPrt3L : public print::DirectReport {
public:
    TSLPrt3L(std::vector<std::string> lines, store::Table& t, std::vector<int> recNos)
        : lines_(std::move(lines)), t_(t), recNos_(std::move(recNos)) {}
    int recordCount() const override { return int(recNos_.size()); }
    void onRecord(int index) override;
    // The sink of the next records (the report does not own it).
    void setSink(print::PrinterSink* sink) { sink_ = sink; }

private:
    std::vector<std::string> lines_;
    store::Table& t_;
    std::vector<int> recNos_;
    print::PrinterSink* sink_ = nullptr;
};

// The bytes of one slip for a record (commands, 13 template lines, feed and cut).
void writeSlip(print::RawWriter& w, const std::vector<std::string>& lines, store::Table& t, int recNo);

}  // namespace qd::consult
