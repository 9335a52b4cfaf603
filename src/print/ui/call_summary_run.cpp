#include "print/ui/call_summary_run.h"

#include "print/call_summary_report.h"
#include "print/template.h"
#include "print/ui/pagesetup.h"
#include "store/folders.h"
#include "store/ui/messages.h"

#include <QString>

namespace qd::print::ui {

CallSummaryPrint::CallSummaryPrint(const ReportPlace& place, const cid::CallSummary& summary)
    : title_(callSummaryTitle(summary)) {
    const std::optional<std::string> path = templatePath(place.dataFolder, kCallSummaryFile);
    if (!path) throw ReportError(missingTemplateText(withSlash(place.dataFolder) + "sys/" + kCallSummaryFile));
    std::optional<std::vector<std::string>> lines = loadTemplate(*path, kCallSummaryLines);
    if (!lines) throw ReportError(missingTemplateText(*path));
    page_ = makeCallSummaryReport(std::move(*lines), summary);
}

std::unique_ptr<Job> CallSummaryPrint::makeJob(PrintOutput& out, const std::string&, int copies) {
    return std::make_unique<PageReportJob>(*page_, out, title_, 0, true, copies);
}

void printCallSummary(QWidget* parent, const ReportPlace& place, const cid::CallSummary& summary) {
    std::unique_ptr<CallSummaryPrint> report;
    try {
        report = std::make_unique<CallSummaryPrint>(place, summary);
    } catch (const std::exception& e) {
        return qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = kCallSummaryKey;
    opt.templateFile = kCallSummaryFile;
    opt.rangeOne = true;
    opt.sheetAllowed = true;
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode) {
        runOutput(parent, *report, dialog, kCallSummaryKey);
        return DialogTurn::Done;
    });
}

}  // namespace qd::print::ui
