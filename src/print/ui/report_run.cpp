/*
 * Builds the catalogue's reports, day reports from the day's order file and the customer card from
 * the customer table, then sends any printable report to one output: preview, printer, PDF, text
 * file or sheet rows. An OutputRun is driven in order: prepare picks the page geometry, computes
 * the layout, opens the sink and makes the job; the job runs; finish closes the painted document
 * or writes the text file. runOutput does this for one choice made in the set-up dialog and shows
 * the result, printDialogLoop reopens that dialog until the user leaves, and reportWithoutWindows
 * takes the same path from a command line, choosing the output by the file name and returning 0 or
 * 1 with a message.
 */
#include "print/ui/report_run.h"

#include "export/export_job.h"
#include "export/sheet.h"
#include "export/ui/dbf2excel.h"
#include "orders/daily.h"
#include "orders/dayfile.h"
#include "print/template.h"
#include "print/templates.h"
#include "print/ui/pagesetup.h"
#include "print/ui/painter.h"
#include "print/ui/prtboard.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/job.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/messages.h"
#include "store/ui/progress.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

namespace qd::print::ui {

// ---- the report ----

CatalogueReport::~CatalogueReport() = default;

// def_ must be set before this is called. A template that cannot be found is reported under the
// data folder's sys/ path; one found but not loaded is reported under the path where it was found.
void CatalogueReport::loadTemplate(const ReportPlace& place) {
    const std::optional<std::string> path = templatePath(place.dataFolder, def_->file);
    const std::string shown = withSlash(place.dataFolder) + "sys/" + def_->file;
    if (!path) throw ReportError(missingTemplateText(shown));
    std::optional<std::vector<std::string>> lines = print::loadTemplate(*path, def_->lines);
    if (!lines) throw ReportError(missingTemplateText(*path));
    lines_ = std::move(*lines);
}

std::unique_ptr<CatalogueReport> CatalogueReport::forDay(const ReportPlace& place, ReportKind kind,
                                                         const Date& day, const char* listFilter,
                                                         const std::string& driver,
                                                         int currentRecNo) {
    std::unique_ptr<CatalogueReport> r(new CatalogueReport);
    // Should several definitions share the kind, the last one in the catalogue wins.
    for (const ReportDef& d : reportCatalogue())
        if (d.kind == kind) r->def_ = &d;
    // The customer card is refused here; it is built only through forCustomers.
    if (!r->def_ || kind == ReportKind::CustomerCard01) throw ReportError("unknown report");
    // The template is loaded first, so a missing template is reported before any table is opened.
    r->loadTemplate(place);
    try {
        openDay(r->day_, place.dataFolder, place.fullCommit, day);
        openTable(r->customers_, TableId::Customers, place.dataFolder, place.fullCommit);
        r->customers_.setOrder("SLM05");
        // The order history is opened only for the two driver reports; for the others it stays
        // closed and the report data gets a null history.
        if (kind == ReportKind::Driver03 || kind == ReportKind::Drivers04)
            openTable(r->history_, TableId::OrderHistory, place.dataFolder, place.fullCommit);
    } catch (const std::exception& e) {
        // Any open failure is rethrown as a ReportError carrying the same text.
        throw ReportError(e.what());
    }
    // The cancelled report lists the day's cancelled orders; every other kind lists the orders
    // under the given filter, or under the All filter when none is given.
    std::vector<int> recNos = kind == ReportKind::Cancelled11
                                  ? cancelledOrders(r->day_)
                                  : listedOrders(r->day_, listFilter ? listFilter
                                                                     : listModeFilter(ListMode::All));
    switch (kind) {
        case ReportKind::Orders07: r->title_ = ordersTitle(day); break;
        case ReportKind::Driver03:
            r->title_ = driverTitle(day, trim(driver));
            // The driver report keeps only that driver's orders from the list just made.
            recNos = ordersOfDriver(r->day_, recNos, driver);
            break;
        case ReportKind::Drivers04: r->title_ = driversTitle(day); break;
        // Any kind not named above gets the cancelled orders' title.
        default: r->title_ = cancelledTitle(day); break;
    }
    // currentIndex_ is the current record's place in the final list, 0 when it is not there: a
    // list {12, 40, 57} with record 40 current gives 1.
    const auto at = std::find(recNos.begin(), recNos.end(), currentRecNo);
    r->currentIndex_ = at == recNos.end() ? 0 : int(at - recNos.begin());
    // The data points into the report's own tables; r lives on the heap, so those addresses stay
    // valid after the pointer is returned.
    OrderReportData data{&r->day_, &r->customers_, r->history_.isOpen() ? &r->history_ : nullptr,
                         std::move(recNos)};
    r->list_ = makeOrderReport(kind, r->lines_, r->title_, std::move(data));
    return r;
}

std::unique_ptr<CatalogueReport> CatalogueReport::forCustomers(const ReportPlace& place,
                                                               std::vector<int> recNos,
                                                               int currentRecNo) {
    std::unique_ptr<CatalogueReport> r(new CatalogueReport);
    r->def_ = findReport("TSPRT#01");
    r->loadTemplate(place);
    try {
        openTable(r->customers_, TableId::Customers, place.dataFolder, place.fullCommit);
    } catch (const std::exception& e) {
        throw ReportError(e.what());
    }
    // No records given means every customer, taken in the SLM05 order.
    if (recNos.empty()) {
        r->customers_.setOrder("SLM05");
        for (r->customers_.goTop(); !r->customers_.eof(); r->customers_.skip(1))
            recNos.push_back(r->customers_.recNo());
    }
    const auto at = std::find(recNos.begin(), recNos.end(), currentRecNo);
    r->currentIndex_ = at == recNos.end() ? 0 : int(at - recNos.begin());
    r->title_ = kCardTitle;
    const std::string ini = printSettingsPath(place.programFolder);
    bool password = false;
    // Only "Y" turns the password setting on; a missing or unreadable settings file leaves it off.
    try {
        password = ini::readValue(ini, "TSPRT#01", kCardPasswordKey, "N") == "Y";
    } catch (const std::exception&) {
    }
    r->page_ = makeCardReport(r->lines_, {&r->customers_, std::move(recNos), place.dataFolder, password});
    return r;
}

int CatalogueReport::recordCount() const {
    // Whichever of the two reports was built answers; with neither the count is 0.
    return list_ ? list_->recordCount() : page_ ? page_->recordCount() : 0;
}

std::unique_ptr<Job> CatalogueReport::makeJob(PrintOutput& out, const std::string& range,
                                              int copies) {
    // Both "from current" and "current" start at the current record; only a page report is told to
    // stop after that one, and only a list report gets the definition's footer reserve.
    const bool fromCurrent = range == kRangeFromCurrent || range == kRangeCurrent;
    const int start = fromCurrent ? currentIndex_ : 0;
    if (list_) return std::make_unique<ListReportJob>(*list_, out, title_, def_->footerReserve, start, copies);
    return std::make_unique<PageReportJob>(*page_, out, title_, start, range == kRangeCurrent, copies);
}

// ---- one output ----

OutputRun::OutputRun(PrintableReport& report, const PageSetup& setup, OutputKind kind,
                     std::string path, QPrinter* printer)
    : report_(report), setup_(setup), kind_(kind), path_(std::move(path)), printer_(printer) {}

OutputRun::~OutputRun() = default;

std::string OutputRun::prepare() {
    // Without a device the geometry comes from noPrinterGeometry; the preview takes the named
    // printer's geometry only when some printer is installed, so it shows pages as that printer
    // would cut them.
    PageGeometry page = noPrinterGeometry(setup_.landscape);
    if (kind_ == OutputKind::Pdf) {
        pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(path_));
        // The writer is set up completely before its geometry is read, so the layout is computed
        // for the page it will really produce.
        pdf_->setResolution(600);
        pdf_->setTitle(QString::fromStdString(report_.title()));
        pdf_->setCreator(QStringLiteral("quickdesk"));
        setUpPdf(*pdf_, setup_.landscape);
        page = geometryOf(*pdf_);
    } else if (kind_ == OutputKind::Printer) {
        // A printer run without a printer stops here with the no-printer text.
        if (!printer_) return kNoPrinterText;
        printer_->setDocName(QString::fromStdString(report_.title()));
        printer_->setPageOrientation(setup_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        page = geometryOf(*printer_);
    } else if (kind_ == OutputKind::Preview && !TFormPrtPageSetUp::printerNames().isEmpty()) {
        page = printerGeometry(setup_.printerName, setup_.landscape);
    }
    const LayoutResult r = computeLayout(setup_, page);
    // A layout failure stops every output but the sheet, which then keeps a default-built layout.
    if (!r.layout && kind_ != OutputKind::Sheet) return r.message;
    if (r.layout) layout_ = *r.layout;
    LineSink* sink = nullptr;
    OutputMode mode = OutputMode::Preview;
    switch (kind_) {
        case OutputKind::Pdf:
        case OutputKind::Printer:
            painted_ = std::make_unique<PaintedSink>(kind_ == OutputKind::Pdf
                                                         ? static_cast<QPagedPaintDevice&>(*pdf_)
                                                         : static_cast<QPagedPaintDevice&>(*printer_),
                                                     layout_, setup_);
            // When begin fails, nothing else is prepared and the message names the PDF file or the
            // printer.
            if (!painted_->begin())
                return kind_ == OutputKind::Pdf ? "PDF 화일을 만들 수 없습니다: " + path_
                                                : std::string("프린터를 사용할 수 없습니다");
            sink = painted_.get();
            mode = OutputMode::Printer;
            break;
        // The preview records its lines in recorder_ and keeps the Preview mode.
        case OutputKind::Preview: sink = &recorder_; break;
        case OutputKind::Text:
            sink = &text_;
            mode = OutputMode::Text;
            break;
        // The sheet gets no line sink at all.
        case OutputKind::Sheet: mode = OutputMode::Sheet; break;
    }
    out_ = std::make_unique<PrintOutput>(mode, layout_, sink);
    // A copy count of zero or less in the set-up still prints once.
    job_ = report_.makeJob(*out_, setup_.range, std::max(1, setup_.copies));
    // An empty string means the run is ready.
    return {};
}

std::string OutputRun::finish() {
    switch (kind_) {
        case OutputKind::Pdf:
        case OutputKind::Printer:
            // A painted sink that was never made counts as a failed device.
            if (!painted_ || !painted_->end())
                return kind_ == OutputKind::Pdf ? "PDF 화일을 쓸 수 없습니다: " + path_
                                                : std::string("프린터를 사용할 수 없습니다");
            return {};
        case OutputKind::Text: {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any old file as it was.
            QSaveFile f(QString::fromStdString(path_));
            const std::string t = text_.text();
            // A short write fails as well as a failed open or commit.
            if (!f.open(QIODevice::WriteOnly) || f.write(t.data(), qint64(t.size())) != qint64(t.size()) ||
                !f.commit())
                return path_ + ": " + f.errorString().toStdString();
            return {};
        }
        default: return {};
    }
}

std::string OutputRun::runToEnd() {
    if (std::string why = prepare(); !why.empty()) return why;
    const JobOutcome o = runJob(*job_);
    // finish runs even after a failed or cancelled job, so the document is always closed; a job's
    // own message outranks finish's.
    const std::string finished = finish();
    if (o.end != JobEnd::Finished) return o.message;
    return finished;
}

QString textFileDoneText(const std::string& path) {
    return QString::fromUtf8(
               "보고서가 텍스트 화일로 생성되었습니다.\r편집기(Editor)나 워드프로세서(WordProcessor)에서\r"
               "불러들여 재구성이나 인쇄작업이 가능합니다.\r\r") +
           QString::fromStdString(path);
}

namespace {

// Header first, then each row: a header with 3 rows gives a table of 4.
std::vector<std::vector<std::string>> sheetTable(const SheetRows& rows) {
    std::vector<std::vector<std::string>> t;
    t.reserve(rows.rows.size() + 1);
    t.push_back(rows.header);
    for (const auto& r : rows.rows) t.push_back(r);
    return t;
}

}  // namespace

bool runOutput(QWidget* parent, PrintableReport& report, TFormPrtPageSetUp& dialog,
               const std::string& sheetKey) {
    const DialogMode m = dialog.mode();
    OutputKind kind = OutputKind::Preview;
    // Any mode not named here runs as a preview.
    if (m == DialogMode::Printer) kind = OutputKind::Printer;
    else if (m == DialogMode::Text) kind = OutputKind::Text;
    else if (m == DialogMode::Pdf) kind = OutputKind::Pdf;
    else if (m == DialogMode::Sheet) kind = OutputKind::Sheet;
    std::unique_ptr<QPrinter> printer;
    if (kind == OutputKind::Printer) {
        // Without a chosen name the printer stays on the system's default printer.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!dialog.setup().printerName.empty())
            printer->setPrinterName(QString::fromStdString(dialog.setup().printerName));
    }
    OutputRun run(report, dialog.setup(), kind, dialog.filePath(), printer.get());
    if (const std::string why = run.prepare(); !why.empty()) {
        qd::ui::inform(QString::fromStdString(why), parent);
        return false;
    }
    const JobOutcome o = qd::ui::runWithProgress(run.job(), qd::ui::ProgressWindow::Kind::Print, parent);
    // After a failure finish is still called to close the device, but only the job's message is
    // shown.
    if (o.end == JobEnd::Failed) {
        run.finish();
        qd::ui::inform(QString::fromStdString(o.message), parent);
        return false;
    }
    // A cancel keeps what was printed: pages sent stay, files get their lines.
    if (const std::string why = run.finish(); !why.empty()) {
        qd::ui::inform(QString::fromStdString(why), parent);
        return false;
    }
    // Reached after a finished or a cancelled job; the result is shown in both cases.
    switch (kind) {
        case OutputKind::Preview: {
            // The board gets its own copies of the recorded pages and pictures.
            TFormPrtBoard board(run.preview().pages(), run.layout(), run.setup(), parent,
                                run.preview().pictures());
            board.setNote(QString::fromStdString(report.notice()));
            board.exec();
            break;
        }
        case OutputKind::Text:
            qd::ui::inform(textFileDoneText(dialog.filePath()), parent);
            break;
        case OutputKind::Pdf:
            qd::ui::inform(QStringLiteral("PDF 화일로 저장되었습니다.\r\r") +
                               QString::fromStdString(dialog.filePath()),
                           parent);
            break;
        case OutputKind::Sheet:
            // No rows means no export window, only the no-record notice.
            if (run.rows().rows.empty())
                qd::ui::inform(QString::fromUtf8(sheet::ui::kNoRecordFileText), parent);
            else
                sheet::ui::exportRows(parent, sheet::SourceKind::Sdf, sheetKey,
                                      sheetTable(run.rows()));
            break;
        case OutputKind::Printer: break;
    }
    // True only for a finished job; a cancelled one returns false though its output is kept.
    return o.end == JobEnd::Finished;
}

void printDialogLoop(QWidget* parent, const DialogOptions& options,
                     const std::function<DialogTurn(TFormPrtPageSetUp&, DialogMode)>& onChoice) {
    // Each turn builds a fresh dialog. Exit leaves, Loop reopens without calling onChoice, Leave
    // leaves, Done leaves unless the set-up asks to loop back to the menu, and any other turn
    // reopens.
    for (;;) {
        TFormPrtPageSetUp dialog(options, parent);
        dialog.exec();
        const DialogMode m = dialog.mode();
        if (m == DialogMode::Exit) return;
        if (m == DialogMode::Loop) continue;
        const DialogTurn turn = onChoice(dialog, m);
        if (turn == DialogTurn::Leave) return;
        if (turn == DialogTurn::Done && !dialog.setup().loopMenu) return;
    }
}

// Ranges of one record are offered only to one-per-page reports, and the sheet output only to list
// reports.
void runReport(QWidget* parent, CatalogueReport& report, const ReportPlace& place, bool keepRange) {
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = report.def().key;
    opt.templateFile = report.def().file;
    opt.rangeOne = report.onePerPage();
    opt.keepRange = keepRange;
    opt.sheetAllowed = !report.onePerPage();
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode m) {
        // "현재위치" makes no job in a list report.
        if (!(m != DialogMode::Sheet && !report.onePerPage() && dialog.setup().range == kRangeCurrent))
            runOutput(parent, report, dialog, report.def().key);
        return DialogTurn::Done;
    });
}

void printDayReport(QWidget* parent, const ReportPlace& place, ReportKind kind, const Date& day,
                    const char* listFilter, const std::string& driver, int currentRecNo) {
    std::unique_ptr<CatalogueReport> report;
    try {
        report = CatalogueReport::forDay(place, kind, day, listFilter, driver, currentRecNo);
    } catch (const std::exception& e) {
        // A report that cannot be built is only shown as a message; no dialog opens.
        return qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
    runReport(parent, *report, place);
}

int reportWithoutWindows(const std::string& programFolder, const std::string& key,
                         const std::string& date, const std::string& to, std::string& message,
                         const std::string& driver) {
    const ReportDef* def = findReport(key);
    if (!def) {
        message = "unknown report " + key + " (TSPRT#07, TSPRT#03, TSPRT#04, TSPRT#11, TSPRT#01)";
        return 1;
    }
    // The driver name is required for the driver report and refused for every other one.
    const bool forDriver = def->kind == ReportKind::Driver03;
    if (forDriver && trim(driver).empty()) {
        message = "TSPRT#03 needs --driver NAME (the driver whose deliveries are listed)";
        return 1;
    }
    if (!forDriver && !driver.empty()) {
        message = "--driver is only for TSPRT#03";
        return 1;
    }
    Date day = today();
    if (!date.empty()) {
        day = dateFromText(date);
        // Year 0 marks text that did not parse, and dateText must give back exactly the text
        // given, so only the canonical form passes.
        if (day.year == 0 || dateText(day) != date) {
            message = "not a date (YYYY.MM.DD): " + date;
            return 1;
        }
    }
    std::string lower = to;
    // Only ASCII capitals are lowered, so ".PDF" matches ".pdf".
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    auto endsWith = [&](const char* e) {
        const std::string s(e);
        // The name must be strictly longer than the ending, so a bare ".pdf" is refused.
        return lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    OutputKind kind;
    if (endsWith(".pdf")) kind = OutputKind::Pdf;
    else if (endsWith(".txt")) kind = OutputKind::Text;
    else if (endsWith(".xlsx") && def->kind != ReportKind::CustomerCard01) kind = OutputKind::Sheet;
    else {
        message = "--to needs a file ending in .pdf, .txt or .xlsx (.xlsx not for TSPRT#01): " + to;
        return 1;
    }
    ReportPlace place{programFolder, dataFolderOf(programFolder), fullCommitOf(programFolder)};
    try {
        // A failed install is ignored and the run goes on.
        installTemplates(place.dataFolder);
    } catch (const std::exception&) {
        // A read-only data folder: the templates that are there still serve.
    }
    try {
        std::unique_ptr<CatalogueReport> report =
            def->kind == ReportKind::CustomerCard01
                ? CatalogueReport::forCustomers(place)
                : CatalogueReport::forDay(place, def->kind, day, listModeFilter(ListMode::All), driver);
        PageSetup setup = readPageSetup(printSettingsPath(programFolder), def->key);
        // The saved set-up gives everything but range and copies: the whole report is made, once.
        setup.range = kRangeAll;
        setup.copies = 1;
        // Without a printer pointer, only the file outputs can run here.
        OutputRun run(*report, setup, kind, to);
        if (std::string why = run.runToEnd(); !why.empty()) {
            message = why;
            return 1;
        }
        if (kind == OutputKind::Sheet) {
            // The same cells as the export window makes of a report's rows:
            // the column choice kept for the report and the export's cell rules.
            sheet::RowsSource rows(sheet::SourceKind::Sdf, sheetTable(run.rows()));
            sheet::Choice choice;
            // fill("_") is the choice kept when the saved choice cannot be read.
            choice.fill("_");
            try {
                choice = sheet::readChoice(programLog(programFolder), def->key);
            } catch (const std::exception&) {
                // an unreadable DBF2XLS.INI: every column
            }
            sheet::ExportJob job(rows, choice, to);
            const JobOutcome e = runJob(job);
            if (e.end != JobEnd::Finished) {
                // A failed export is abandoned before its message is returned.
                job.abandon();
                message = e.message;
                return 1;
            }
            // The file is written but the run still reports failure when rows did not fit.
            if (job.rowsLeftOut()) {
                message = to + ": only the first " + std::to_string(job.rowsWritten()) +
                          " rows fit in a sheet; the rest were left out";
                return 1;
            }
        }
        // On success the message is the output file's path.
        message = to;
        return 0;
    } catch (const std::exception& e) {
        message = e.what();
        return 1;
    }
}

}  // namespace qd::print::ui
