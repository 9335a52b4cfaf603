// Printing the consultation log through the report engine: the list report
// TSLPrt3F with the print dialog and its outputs (printer, preview, text,
// PDF, sheet), and the slip TSLPrt3L to this PC's receipt printer "LPT1"
// (or into a text file) through the printer sinks.
#pragma once

#include "consult/consult_report.h"
#include "print/ui/report_run.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qd::consult::ui {

// The list over the table's current set (order and filter) with its
// template read. Throws print::ui::ReportError with the template message
// when the template is missing.
class FrontListPrint : public print::ui::PrintableReport {
public:
    FrontListPrint(const print::ui::ReportPlace& place, store::Table& t, const std::string& rform,
                   std::string title);
    const std::string& title() const override { return title_; }
    std::unique_ptr<Job> makeJob(print::PrintOutput& out, const std::string& range, int copies) override;
    const FrontReportDef& def() const { return def_; }

private:
    const FrontReportDef& def_;
    std::string title_;
    std::unique_ptr<TSLPrt3F> list_;
};

// "보고서[F9]": the print dialog loop; a missing template is told.
void printFrontList(QWidget* parent, const print::ui::ReportPlace& place, store::Table& t,
                    const std::string& rform);

// "6. SRP350": the print dialog (the current record preselected), then the
// slips of the chosen range to "LPT1" or a text file. True when printed;
// what went wrong was told.
bool printFrontSlip(QWidget* parent, const print::ui::ReportPlace& place, store::Table& t, int currentRecNo);

}  // namespace qd::consult::ui
