/*
 * Drives reports one step at a time so a caller can run and stop them between records.
 * ListReportJob runs each copy from the start record through the ListReport hooks: init and
 * header, then records, with footer, new page and header whenever a page fills, and a final
 * footer. PageReportJob prints one record per page, over a range or as one record per copy. Both
 * count printed records in done_ against total(), and line() shows the shared PrintOutput's page
 * number.
 */
#include "print/report_job.h"

#include <algorithm>

namespace qd::print {

ListReportJob::ListReportJob(ListReport& report, PrintOutput& out, std::string title,
                             int footerReserve, int startIndex, int copies)
    : report_(report), out_(out), title_(std::move(title)), footerReserve_(footerReserve),
      start_(std::max(0, startIndex)), copies_(std::max(1, copies)) {}

// Records from start_ to the end times copies, floored at zero. For example, 10 records with start
// 3 and 2 copies gives 14.
long long ListReportJob::total() const {
    return (long long)std::max(0, report_.recordCount() - start_) * copies_;
}

std::string ListReportJob::line() const {
    return kPrintingPageText + std::to_string(out_.pageNo());
}

void ListReportJob::beginCopy() {
    index_ = start_;
    recordOnPage_ = false;
    report_.onInit(out_);
    report_.onPageHeader(out_);
}

// The first call only restarts the output and opens copy one. A list job therefore takes one more
// step than it has records, plus one closing step per copy.
bool ListReportJob::step() {
    if (!begun_) {
        begun_ = true;
        out_.restart();
        beginCopy();
        return true;
    }
    if (copy_ >= copies_) return false;
    if (index_ >= report_.recordCount()) {
        report_.onPageFooter(out_, true);
        // Once every copy is done, later calls return false at the check above and print nothing
        // more.
        if (++copy_ >= copies_) return false;
        out_.newPage();
        beginCopy();
        return true;
    }
    // The page only breaks when it already holds a record. A page whose header alone passes the
    // limit still takes one record instead of breaking again and again on empty pages.
    if (recordOnPage_ && out_.currentLine() > out_.usableLines() - footerReserve_) {
        report_.onPageFooter(out_, false);
        out_.newPage();
        report_.onPageHeader(out_);
        recordOnPage_ = false;
    }
    report_.onRecord(out_, index_++);
    recordOnPage_ = true;
    ++done_;
    return true;
}

PageReportJob::PageReportJob(PageReport& report, PrintOutput& out, std::string title,
                             int startIndex, bool oneRecord, int copies)
    : report_(report), out_(out), title_(std::move(title)), start_(std::max(0, startIndex)),
      one_(oneRecord), copies_(std::max(1, copies)) {
    index_ = start_;
    out_.restart();
}

long long PageReportJob::total() const {
    const int n = one_ ? (start_ < report_.recordCount() ? 1 : 0)
                       : std::max(0, report_.recordCount() - start_);
    return (long long)n * copies_;
}

std::string PageReportJob::line() const {
    return kPrintingPageText + std::to_string(out_.pageNo());
}

bool PageReportJob::step() {
    // With oneRecord, end is start+1 clipped to the count. Start 4 of 10 gives end 5, so each copy
    // prints only record 4.
    const int end = one_ ? std::min(start_ + 1, report_.recordCount()) : report_.recordCount();
    // When the index runs past end, the next copy begins back at start_. The loop form also moves
    // past copies that have nothing left to print.
    while (copy_ < copies_ && index_ >= end) {
        ++copy_;
        index_ = start_;
    }
    // start_ >= end means there is nothing to print, because the report is empty or the start is
    // past the last record.
    if (copy_ >= copies_ || start_ >= end) return false;
    // done_ counts across the whole job, so a new page comes between copies but never before the
    // first record. The output was already restarted in the constructor.
    if (done_ > 0) out_.newPage();
    report_.onRecord(out_, index_++);
    ++done_;
    return true;
}

}  // namespace qd::print
