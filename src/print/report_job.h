// The two report drivers, as jobs of store/job.h (one record per step, so a
// window's progress can run them from the event loop and cancel them
// between records).
//
// ListReportJob (lists with page header, records and page footer): for each
// copy, from the start record: init, page header; before a record, when the
// page is past its usable lines less the footer reserve (and already holds
// a record), page footer, new page, page header; after the last record the
// footer with atEnd set. A page too short for its header and the footer
// reserve still takes one record per page instead of breaking forever.
//
// PageReportJob (one record per page: cards, labels, slips): a new page
// before every record but the first of the job; with the range "현재위치"
// the one record once per copy, a new page between copies.
#pragma once

#include "print/output.h"
#include "store/job.h"

#include <string>
#include <vector>

namespace qd::print {

class ListReport {
public:
    virtual ~ListReport() = default;
    virtual int recordCount() const = 0;
    virtual void onInit(PrintOutput& out) = 0;
    virtual void onPageHeader(PrintOutput& out) = 0;
    virtual void onRecord(PrintOutput& out, int index) = 0;
    // atEnd: the last record was printed (totals go here).
    virtual void onPageFooter(PrintOutput& out, bool atEnd) = 0;
};

class PageReport {
public:
    virtual ~PageReport() = default;
    virtual int recordCount() const = 0;
    virtual void onRecord(PrintOutput& out, int index) = 0;
};

inline constexpr const char* kPrintingPageText = "현재 인쇄중인 페이지 : ";

class ListReportJob : public Job {
public:
    ListReportJob(ListReport& report, PrintOutput& out, std::string title, int footerReserve,
                  int startIndex = 0, int copies = 1);
    bool step() override;
    long long done() const override { return done_; }
    long long total() const override;
    std::string caption() const override { return title_; }
    std::string line() const override;

private:
    void beginCopy();

    ListReport& report_;
    PrintOutput& out_;
    std::string title_;
    int footerReserve_;
    int start_;
    int copies_;
    int copy_ = 0;
    int index_ = 0;
    bool begun_ = false;
    bool recordOnPage_ = false;
    long long done_ = 0;
};

class PageReportJob : public Job {
public:
    // oneRecord: only the record at startIndex, once per copy ("현재위치").
    PageReportJob(PageReport& report, PrintOutput& out, std::string title, int startIndex,
                  bool oneRecord, int copies = 1);
    bool step() override;
    long long done() const override { return done_; }
    long long total() const override;
    std::string caption() const override { return title_; }
    std::string line() const override;

private:
    PageReport& report_;
    PrintOutput& out_;
    std::string title_;
    int start_;
    bool one_;
    int copies_;
    int copy_ = 0;
    int index_ = 0;
    long long done_ = 0;
};

}  // namespace qd::print
