#include "consult/consult_report.h"

#include "consult/consult.h"
#include "print/labels.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/table.h"
#include "store/text.h"

#include <algorithm>

namespace qd::consult {

using print::PrintItems;
using print::PrintOutput;

const FrontReportDef& listReportDef(const std::string& rform) {
    static const FrontReportDef f1 = {"SLPRT#F1", "SLPRT#F1.txt", 18};
    static const FrontReportDef f2 = {"SLPRT#F2", "SLPRT#F2.txt", 18};
    return trim(rform) == "2" ? f2 : f1;
}

const FrontReportDef& slipReportDef() {
    static const FrontReportDef l1 = {"SLPRT#L1.TXT", "SLPRT#L1.TXT", 98};
    return l1;
}

std::vector<std::string> noteLines(const std::string& notes) {
    std::vector<std::string> out;
    const std::string text = replaceAll(replaceAll(notes, "\r\n", "\n"), "\r", "\n");
    std::size_t at = 0;
    while (at <= text.size() && out.size() < 100) {
        const std::size_t nl = text.find('\n', at);
        const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        out.push_back(codec::cutColumns(print::withoutControls(line), 67));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    while (!out.empty() && trim(out.back()).empty()) out.pop_back();
    return out;
}

namespace {

std::string cut40(const std::string& v) { return cutAtWidth(v, 1, 40).first; }

std::string memoItem(int n) { return ".MEMO" + std::to_string(n); }

// The items of a record, as both reports name them.
PrintItems recordItems(const Consultation& c, const std::vector<std::string>& notes, const std::string& seq,
                       bool list) {
    const auto f = [&](int i) { return trimRight(c.fields[std::size_t(i)]); };
    const auto note = [&](int n) { return std::size_t(n) <= notes.size() ? notes[std::size_t(n - 1)] : std::string(); };
    PrintItems items = {
        {".SEQ", seq, "순번"},
        {".F01", f(kDate), "상담일자"},
        {".F02", f(kTime), "상담시간"},
        {".F03", f(kCounsellor), "상 담 자"},
        {".F10", f(kCustNo), "고객번호"},
        {".F04", f(kCustomer), "고객정보"},
        {".F05", f(kPhone), "전화번호"},
        {".F12", f(kMobile), "휴 대 폰"},
        {".F06", list ? cut40(f(kSubject)) : f(kSubject), "상담제목"},
        {".F11", list ? cut40(f(kRemark1)) : f(kRemark1), "기타사항1"},
    };
    for (int i = 0; i < 4; ++i)
        items.push_back({".F" + std::to_string(13 + i), list ? cut40(f(kRemark2 + i)) : f(kRemark2 + i),
                         "기타사항" + std::to_string(2 + i)});
    items.push_back({".F07", f(kDoneDate), "처리일자"});
    items.push_back({".F08", f(kDoneTime), "처리시간"});
    items.push_back({".F09", f(kHandler), "처 리 자"});
    for (int n = 1; n <= (list ? 6 : 5); ++n) items.push_back({memoItem(n), note(n), "상담내용" + std::to_string(n)});
    if (list) {
        items.push_back({".ADD1", "", "주소(행정구역)"});
        items.push_back({".ADD2", "", "주소(상세주소)"});
    }
    return items;
}

bool holds(const std::string& line, const std::string& word) {
    return codec::upperAscii(line).find(word) != std::string::npos;
}

}  // namespace

// ---- the list ------------------------------------------------------------------

TSLPrt3F::TSLPrt3F(std::vector<std::string> lines, const std::string& rform, std::string title, store::Table& t,
                   std::vector<int> recNos)
    : lines_(std::move(lines)), f2_(&listReportDef(rform) == &listReportDef("2")), title_(std::move(title)), t_(t),
      recNos_(std::move(recNos)) {
    lines_.resize(std::max<std::size_t>(lines_.size(), 18));
    // The notes lines the record block prints through its ".MEMOn" items.
    const int from = f2_ ? 8 : 12, to = f2_ ? 9 : 17;
    for (int n = from; n <= to; ++n)
        for (int k = 1; k <= 6; ++k)
            if (holds(line(n), memoItem(k))) blockMemo_[std::size_t(k - 1)] = true;
}

void TSLPrt3F::onInit(PrintOutput&) {
    page_ = 1;
    seq_ = 0;
    firstOnPage_ = true;
}

void TSLPrt3F::onPageHeader(PrintOutput& out) {
    const PrintItems items = {
        {".TITLE", centre(title_, codec::columns(line(4))), ""},
        {".DATE", todayText(), ""},
        {".PG", numberText(page_, 3), ""},
    };
    for (int n = 1; n <= (f2_ ? 6 : 10); ++n) out.printNext(print::fillItems(line(n), items));
    ++page_;
    firstOnPage_ = true;
}

void TSLPrt3F::onRecord(PrintOutput& out, int index) {
    ++seq_;
    const Consultation c = readConsultation(t_, recNos_[std::size_t(index)]);
    const std::vector<std::string> notes = noteLines(c.notes);
    const PrintItems items = recordItems(c, notes, numberText(seq_, 4), true);
    if (!firstOnPage_) out.printNext(line(f2_ ? 7 : 11));
    for (int n = f2_ ? 8 : 12; n <= (f2_ ? 9 : 17); ++n) out.printNext(print::fillItems(line(n), items));
    out.writeSheetRow(items);
    // Each notes line the block did not hold, once.
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (k >= blockMemo_.size() || !blockMemo_[k])
            out.printNext(print::fillItems(line(17), {{".MEMO6", notes[k], ""}}));
    firstOnPage_ = false;
}

void TSLPrt3F::onPageFooter(PrintOutput& out, bool) {
    out.printNext(line(f2_ ? 10 : 18));
    out.printNext(f2_ ? line(11) : std::string());
}

// ---- the receipt-printer slip ------------------------------------------------------

void writeSlip(print::RawWriter& w, const std::vector<std::string>& lines, store::Table& t, int recNo) {
    const Consultation c = readConsultation(t, recNo);
    const PrintItems items = recordItems(c, noteLines(c.notes), "", false);
    w.open();
    w.command(print::esc::kStart);
    for (int n = 1; n <= 13; ++n) {
        const std::string& l = std::size_t(n) <= lines.size() ? lines[std::size_t(n - 1)] : std::string();
        w.command(print::receiptLine(l, items) + "\r\n");
    }
    w.command(print::esc::kEnd);
    w.close();
}

void TSLPrt3L::onRecord(int index) {
    if (!sink_) throw print::PrinterError("출력할 프린터가 정해지지 않았습니다.");
    print::RawWriter w(*sink_);
    writeSlip(w, lines_, t_, recNos_[std::size_t(index)]);
}

}  // namespace qd::consult
