// Printing the yearly call volume (SLPRT#32): its template from "sys" and
// the print dialog loop (printer, preview, text, PDF, spreadsheet).
#pragma once

#include "cid/call_history.h"
#include "print/ui/report_run.h"

class QWidget;

namespace qd::print::ui {

class CallSummaryPrint : public PrintableReport {
public:
    // Throws ReportError when the template cannot be read.
    CallSummaryPrint(const ReportPlace& place, const cid::CallSummary& summary);
    const std::string& title() const override { return title_; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) override;

private:
    std::string title_;
    std::unique_ptr<PageReport> page_;
};

// The summary window's "보 고 서[F9]": a report that cannot start is told.
void printCallSummary(QWidget* parent, const ReportPlace& place, const cid::CallSummary& summary);

}  // namespace qd::print::ui
