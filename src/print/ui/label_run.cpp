#include "print/ui/label_run.h"

#include "orders/daily.h"
#include "orders/dayfile.h"
#include "orders/settings.h"
#include "print/catalogue.h"
#include "print/order_settings.h"
#include "print/receipt_printers.h"
#include "print/templates.h"
#include "print/ui/pagesetup.h"
#include "print/ui/serial_printer.h"
#include "print/ui/waybill_run.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/serial_ports.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"

#include <QPrinter>

#include <algorithm>

namespace qd::print::ui {

std::unique_ptr<PrinterSink> sinkFor(const PrinterPort& port, const std::string& programFolder,
                                     const std::string& title) {
    if (port.kind == PrinterPort::Kind::Serial) {
        // Never a port a caller-ID unit uses: the commands would reach the unit.
        const std::string unit =
            unitOnDeviceOf(programLog(programFolder), port.name, unitPortsInUse(programFolder));
        if (!unit.empty())
            throw std::runtime_error("LPT1의 포트 " + port.name + "은(는) 발신자표시 단말기(" + unit +
                                     ")가 쓰고 있는 장치입니다 (TSTYPE.INI [PORTS] LPT1)");
        // The caller-ID units' COM map serves receipt printers too; the speed
        // of the first serial receipt printer of the settings.
        std::string baud;
        try {
            baud = readTTSSet(programFolder).TSS_P1Baud;
        } catch (const std::exception&) {
        }
        return std::make_unique<SerialPrinterSink>(programLog(programFolder), port.name, receiptBaud(baud));
    }
    return makePlainSink(port, title);
}

std::unique_ptr<PrinterSink> labelSink(const std::string& programFolder, const std::string& title) {
    return sinkFor(labelPort(programFolder), programFolder, title);
}

// ---- the label report ----

LabelReport::~LabelReport() = default;

std::unique_ptr<LabelReport> LabelReport::open(const ReportPlace& place, LabelFields fields,
                                               const Date& day, const char* listFilter,
                                               const std::string& templateName) {
    std::string setting = templateName;
    if (setting.empty()) {
        try {
            setting = readTTSSet(place.programFolder).TSS_SFormName;
        } catch (const std::exception& e) {
            throw ReportError(e.what());
        }
    }
    std::optional<LabelPlan> plan = planLabel(setting, fields.fromCallerId);
    if (!plan) throw ReportError(kNoCallerLabelText);

    const std::optional<std::string> path = templatePath(place.dataFolder, plan->templateName);
    const std::string shown = withSlash(place.dataFolder) + "sys/" + plan->templateName;
    if (!path) throw ReportError(missingTemplateText(shown));
    std::optional<std::vector<std::string>> lines = print::loadTemplate(*path, kLabelLines);
    if (!lines) throw ReportError(missingTemplateText(*path));

    std::unique_ptr<LabelReport> r(new LabelReport);
    if (fields.title.empty()) fields.title = fields.fromCallerId ? kCallerLabelTitle : kOrderLabelTitle;
    TTSPrt3L::Source src;
    src.dataFolder = place.dataFolder;
    try {
        openTable(r->customers_, TableId::Customers, place.dataFolder, place.fullCommit);
        r->customers_.setOrder("SLM05");
        src.customers = &r->customers_;
        if (!fields.fromCallerId) {
            if (!dayExists(place.dataFolder, day))
                throw ReportError("접수번호를 찾을 수 없습니다: " + trim(fields.orderNo));
            openDay(r->day_, place.dataFolder, place.fullCommit, day);
            r->day_.setOrder("TSD00");
            const std::string key = codec::padRight(trim(fields.orderNo), r->day_.fieldWidth("TSD00"));
            if (trim(fields.orderNo).empty() || !r->day_.seek(key) || !r->day_.found() || r->day_.eof())
                throw ReportError("접수번호를 찾을 수 없습니다: " + trim(fields.orderNo));
            const int current = r->day_.recNo();
            std::vector<int> recNos =
                listedOrders(r->day_, listFilter ? listFilter : listModeFilter(ListMode::All));
            auto at = std::find(recNos.begin(), recNos.end(), current);
            if (at == recNos.end()) {
                recNos = {current};  // an order the list does not show prints alone
                at = recNos.begin();
            }
            r->currentIndex_ = int(at - recNos.begin());
            src.day = &r->day_;
            src.recNos = std::move(recNos);
        }
    } catch (const ReportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ReportError(e.what());
    }
    r->fields_ = fields;
    r->label_ = std::make_unique<TTSPrt3L>(*plan, std::move(*lines), std::move(fields), std::move(src));
    return r;
}

std::unique_ptr<Job> LabelReport::makeJob(PrintOutput& out, const std::string& range, int copies) {
    const std::string r = labelRange(fields_, range);
    const int start = r == kRangeAll ? 0 : currentIndex_;
    return std::make_unique<PageReportJob>(*label_, out, fields_.title, start, r == kRangeCurrent, copies);
}

std::unique_ptr<Job> LabelReport::makeRawJob(PrinterSink& sink, const std::string& range, int copies) {
    label_->setSink(&sink);
    const std::string r = labelRange(fields_, range);
    const int start = r == kRangeAll ? 0 : currentIndex_;
    return std::make_unique<DirectReportJob>(*label_, fields_.title, start, r == kRangeCurrent, copies);
}

// ---- from a window ----

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

inline constexpr const char* kNotPrintedText = "라벨을 인쇄하지 못했습니다.";

bool tell(QWidget* parent, const std::string& why) {
    qd::ui::inform(QString::fromUtf8(kNotPrintedText) + QStringLiteral("\r\r") + q(why), parent);
    return false;
}

DialogOptions labelDialog(const ReportPlace& place, const LabelReport& r) {
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = r.plan().templateName;
    opt.templateFile = r.plan().templateName;
    opt.required = r.plan().required;
    opt.rangeOne = true;
    opt.keepRange = r.fields().keepRange;
    opt.noPreview = r.plan().raw();
    opt.ownPrinter = r.plan().raw();
    opt.sheetAllowed = false;
    return opt;
}

bool runRaw(QWidget* parent, const ReportPlace& place, LabelReport& r, PrinterSink& sink,
            const std::string& range, int copies) {
    (void)place;
    std::unique_ptr<Job> job = r.makeRawJob(sink, range, copies);
    const JobOutcome o = qd::ui::runWithProgress(*job, qd::ui::ProgressWindow::Kind::Print, parent);
    if (o.end == JobEnd::Failed) return tell(parent, o.message);
    return o.end == JobEnd::Finished;
}

}  // namespace

bool printLabel(QWidget* parent, const ReportPlace& place, const LabelFields& fields, const Date& day,
                const char* listFilter) {
    std::unique_ptr<LabelReport> r;
    try {
        r = LabelReport::open(place, fields, day, listFilter);
    } catch (const std::exception& e) {
        if (std::string(e.what()) == kNoCallerLabelText) {
            qd::ui::inform(QString::fromUtf8(kNoCallerLabelText), parent);
            return false;
        }
        return tell(parent, e.what());
    }
    const std::string key = r->plan().templateName;

    if (fields.autoStart) {
        // Straight to the printer with the saved set-up, the current label only.
        PageSetup setup;
        try {
            setup = applyRequirements(readPageSetup(printSettingsPath(place.programFolder), key),
                                      r->plan().required);
        } catch (const std::exception& e) {
            return tell(parent, e.what());
        }
        if (r->plan().raw()) {
            std::unique_ptr<PrinterSink> sink;
            try {
                sink = labelSink(place.programFolder, r->title());
            } catch (const std::exception& e) {
                return tell(parent, e.what());
            }
            return runRaw(parent, place, *r, *sink, kRangeCurrent, std::max(1, setup.copies));
        }
        if (TFormPrtPageSetUp::printerNames().isEmpty()) return tell(parent, kNoPrinterText);
        setup.range = kRangeCurrent;
        QPrinter printer(QPrinter::HighResolution);
        if (!setup.printerName.empty()) printer.setPrinterName(q(setup.printerName));
        OutputRun run(*r, setup, OutputKind::Printer, {}, &printer);
        if (std::string why = run.prepare(); !why.empty()) return tell(parent, why);
        const JobOutcome o = qd::ui::runWithProgress(run.job(), qd::ui::ProgressWindow::Kind::Print, parent);
        const std::string finished = run.finish();
        if (o.end == JobEnd::Failed) return tell(parent, o.message);
        if (!finished.empty()) return tell(parent, finished);
        return o.end == JobEnd::Finished;
    }

    const DialogOptions opt = labelDialog(place, *r);
    bool printed = false;
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode m) {
        if (r->plan().raw()) {
            // Receipt printer bytes: to "LPT1", or into the chosen text file.
            std::unique_ptr<PrinterSink> sink;
            if (m == DialogMode::Printer) {
                try {
                    sink = labelSink(place.programFolder, r->title());
                } catch (const std::exception& e) {
                    tell(parent, e.what());
                    return DialogTurn::Leave;
                }
            } else if (m == DialogMode::Text) {
                sink = std::make_unique<FilePrinterSink>(dialog.filePath());
            } else {
                qd::ui::inform(QStringLiteral("영수증 프린터 라벨은 프린터나 문서파일로만 보낼 수 있습니다."), parent);
                return DialogTurn::Again;
            }
            const bool ok = runRaw(parent, place, *r, *sink, dialog.setup().range,
                                   std::max(1, dialog.setup().copies));
            printed = printed || (ok && m == DialogMode::Printer);
            if (ok && m == DialogMode::Text) qd::ui::inform(textFileDoneText(dialog.filePath()), parent);
        } else {
            const bool ok = runOutput(parent, *r, dialog, key);
            printed = printed || (ok && m == DialogMode::Printer);
        }
        return DialogTurn::Done;
    });
    return printed;
}

// ---- without a screen ----

std::optional<Date> dayOfOrderNumber(const std::string& orderNo) {
    const std::string n = trim(orderNo);
    if (n.size() != 11 || n[6] != '-') return std::nullopt;
    for (int i = 0; i < 11; ++i)
        if (i != 6 && (n[std::size_t(i)] < '0' || n[std::size_t(i)] > '9')) return std::nullopt;
    const std::string text = "20" + n.substr(0, 2) + "." + n.substr(2, 2) + "." + n.substr(4, 2);
    const Date d = dateFromText(text);
    if (d.year == 0 || dateText(d) != text) return std::nullopt;
    return d;
}

int labelWithoutWindows(const std::string& programFolder, const std::string& orderNo, int type,
                        const std::string& to, std::string& message) {
    const std::optional<Date> day = dayOfOrderNumber(orderNo);
    if (!day) {
        message = "not an order number (YYMMDD-nnnn): " + orderNo;
        return 1;
    }
    std::string templateName;
    if (type != 0) {
        const LabelType* t = labelTypeByNumber(type);
        if (!t) {
            message = "--type takes a label type from 1 to 24";
            return 1;
        }
        templateName = t->file;
    }
    ReportPlace place{programFolder, dataFolderOf(programFolder), fullCommitOf(programFolder)};
    // Type 24 (asked for, or this PC's setting): the three-part waybill as PDF.
    bool waybill = type == 24;
    if (type == 0) {
        try {
            waybill = labelTypeChoice(readTTSSet(programFolder)) == 24;
        } catch (const std::exception&) {
            // Unreadable settings: the label of the default type.
        }
    }
    if (waybill) {
        std::string pdf = to;
        try {
            if (pdf.empty())
                pdf = withSlash(ensureFolder(programFolder, "DOC")) + "WAYBILL-" + trim(orderNo) + ".pdf";
        } catch (const std::exception& e) {
            message = e.what();
            return 1;
        }
        message = waybillToPdf(place, orderNo, dateText(*day), pdf);
        if (!message.empty()) return 1;
        message = pdf;
        return 0;
    }
    try {
        installTemplates(place.dataFolder);
    } catch (const std::exception&) {
        // A read-only data folder: the templates that are there still serve.
    }
    LabelFields f;
    f.orderNo = trim(orderNo);
    f.dateText = dateText(*day);
    const DateTime t = now();
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", t.hour, t.minute);
    f.timeText = hm;
    f.title = kOrderLabelTitle;
    try {
        std::unique_ptr<LabelReport> r = LabelReport::open(place, f, *day, nullptr, templateName);
        if (r->plan().raw()) {
            std::unique_ptr<PrinterSink> sink;
            if (to.empty())
                sink = labelSink(programFolder, r->title());
            else
                sink = std::make_unique<FilePrinterSink>(to);
            std::unique_ptr<Job> job = r->makeRawJob(*sink, kRangeCurrent, 1);
            const JobOutcome o = runJob(*job);
            if (o.end != JobEnd::Finished) {
                message = o.message;
                return 1;
            }
            message = to.empty() ? labelPort(programFolder).text() : to;
            return 0;
        }
        std::string pdf = to;
        if (pdf.empty()) pdf = withSlash(ensureFolder(programFolder, "DOC")) + "LABEL-" + f.orderNo + ".pdf";
        PageSetup setup = applyRequirements(
            readPageSetup(printSettingsPath(programFolder), r->plan().templateName), r->plan().required);
        setup.range = kRangeCurrent;
        setup.copies = 1;
        OutputRun run(*r, setup, OutputKind::Pdf, pdf);
        if (std::string why = run.runToEnd(); !why.empty()) {
            message = why;
            return 1;
        }
        message = pdf;
        return 0;
    } catch (const std::exception& e) {
        message = e.what();
        return 1;
    }
}

}  // namespace qd::print::ui
