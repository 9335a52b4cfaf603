#include "consult/ui/slfront_print.h"

#include "consult/consult.h"
#include "print/printer_sinks.h"
#include "print/template.h"
#include "print/ui/bill_run.h"
#include "print/ui/label_run.h"
#include "print/ui/pagesetup.h"
#include "store/folders.h"
#include "store/table.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"

#include <QPushButton>

#include <algorithm>

namespace qd::consult::ui {

using print::ui::ReportError;
using print::ui::ReportPlace;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

std::vector<std::string> readTemplate(const ReportPlace& place, const FrontReportDef& def) {
    const std::optional<std::string> path = print::templatePath(place.dataFolder, def.file);
    if (!path) throw ReportError(print::missingTemplateText(withSlash(place.dataFolder) + "sys/" + def.file));
    auto lines = print::loadTemplate(*path, def.lines);
    if (!lines) throw ReportError(print::missingTemplateText(*path));
    return std::move(*lines);
}

}  // namespace

FrontListPrint::FrontListPrint(const ReportPlace& place, store::Table& t, const std::string& rform, std::string title)
    : def_(listReportDef(rform)), title_(std::move(title)) {
    list_ = std::make_unique<TSLPrt3F>(readTemplate(place, def_), rform, title_, t, listRecords(t));
}

std::unique_ptr<Job> FrontListPrint::makeJob(print::PrintOutput& out, const std::string&, int copies) {
    return std::make_unique<print::ListReportJob>(*list_, out, title_, kListFooterReserve, 0, copies);
}

void printFrontList(QWidget* parent, const ReportPlace& place, store::Table& t, const std::string& rform) {
    std::unique_ptr<FrontListPrint> r;
    try {
        r = std::make_unique<FrontListPrint>(place, t, rform, kListTitle);
    } catch (const std::exception& e) {
        return qd::ui::inform(q(e.what()), parent);
    }
    print::ui::runPrintable(parent, *r, place, r->def().key, r->def().file);
}

bool printFrontSlip(QWidget* parent, const ReportPlace& place, store::Table& t, int currentRecNo) {
    const FrontReportDef& def = slipReportDef();
    std::vector<int> recNos;
    std::vector<std::string> lines;
    try {
        lines = readTemplate(place, def);
        recNos = listRecords(t);
    } catch (const std::exception& e) {
        qd::ui::inform(q(e.what()), parent);
        return false;
    }
    const auto at = std::find(recNos.begin(), recNos.end(), currentRecNo);
    const int current = at == recNos.end() ? 0 : int(at - recNos.begin());
    TSLPrt3L slip(std::move(lines), t, recNos);

    print::ui::DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = def.key;
    opt.templateFile = def.file;
    opt.rangeOne = true;
    opt.keepRange = true;
    opt.noPreview = true;
    opt.ownPrinter = true;
    opt.sheetAllowed = false;
    bool printed = false;
    for (;;) {
        print::ui::TFormPrtPageSetUp dialog(opt, parent);
        // A slip goes to the receipt printer or a text file only: no preview,
        // PDF or sheet is offered.
        dialog.BitBtnPdf->setEnabled(false);
        dialog.exec();
        const print::ui::DialogMode m = dialog.mode();
        if (m == print::ui::DialogMode::Exit) return printed;
        if (m == print::ui::DialogMode::Loop) continue;
        std::unique_ptr<print::PrinterSink> sink;
        if (m == print::ui::DialogMode::Printer) {
            try {
                sink = print::ui::labelSink(place.programFolder, kSlipTitle);
            } catch (const std::exception& e) {
                qd::ui::inform(q(e.what()), parent);
                return printed;
            }
        } else if (m == print::ui::DialogMode::Text) {
            sink = std::make_unique<print::FilePrinterSink>(dialog.filePath());
        } else {
            qd::ui::inform(QStringLiteral("영수증 프린터 출력은 프린터나 문서파일로만 보낼 수 있습니다."), parent);
            continue;
        }
        if (recNos.empty()) {
            qd::ui::inform(QStringLiteral("출력할 상담자료가 없습니다."), parent);
            return printed;
        }
        const std::string& range = dialog.setup().range;
        slip.setSink(sink.get());
        print::DirectReportJob job(slip, kSlipTitle, range == print::kRangeAll ? 0 : current,
                                   range == print::kRangeCurrent, std::max(1, dialog.setup().copies));
        const JobOutcome o = qd::ui::runWithProgress(job, qd::ui::ProgressWindow::Kind::Print, parent);
        slip.setSink(nullptr);
        if (o.end == JobEnd::Failed) {
            qd::ui::inform(QStringLiteral("상담내역을 인쇄하지 못했습니다.\r\r") + q(o.message), parent);
            return printed;
        }
        const bool ok = o.end == JobEnd::Finished;
        if (ok && m == print::ui::DialogMode::Text) qd::ui::inform(print::ui::textFileDoneText(dialog.filePath()), parent);
        printed = printed || (ok && m == print::ui::DialogMode::Printer);
        if (!dialog.setup().loopMenu) return printed;
    }
}

}  // namespace qd::consult::ui
