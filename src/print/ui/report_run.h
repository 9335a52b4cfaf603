// Running a catalogue report: its tables and template, the print dialog
// loop, and each output — printer (Qt PrintSupport / CUPS), preview, text
// file, PDF file, spreadsheet (through the export window). The printer and
// the PDF file are painted by the same code (painter.h). The job runs in
// steps under the progress window " 인쇄중", so the program stays live and
// the operator can cancel between records.
#pragma once

#include "print/catalogue.h"
#include "print/output.h"
#include "print/page.h"
#include "store/dates.h"
#include "store/table.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QPrinter;
class QPdfWriter;
class QWidget;

namespace qd::print::ui {

class PaintedSink;

struct ReportPlace {
    std::string programFolder;
    std::string dataFolder;
    bool fullCommit = false;
};

// A report that cannot start: the operator's message (a missing template,
// a table that cannot be opened).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an output runs: a report's title and its job over an output.
class PrintableReport {
public:
    virtual ~PrintableReport() = default;
    virtual const std::string& title() const = 0;
    // A job over the output for the chosen range and copies.
    virtual std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) = 0;
    // What the report leaves off its pages and the preview says over them
    // (a logo that cannot be read); "" when nothing. Never a failure.
    virtual std::string notice() const { return {}; }
};

// A catalogue report with its tables open and its template read.
class CatalogueReport : public PrintableReport {
public:
    // The day's orders: TSPRT#07 (listed under the list filter), TSPRT#03
    // (driver not blank) or TSPRT#04, TSPRT#11 (the cancelled orders).
    // currentRecNo: the daily list's current order ("현재이하").
    static std::unique_ptr<CatalogueReport> forDay(const ReportPlace& place, ReportKind kind,
                                                   const Date& day, const char* listFilter,
                                                   const std::string& driver = {},
                                                   int currentRecNo = 0);
    // Customer cards of the given customers (record numbers in order; empty:
    // every customer by number).
    static std::unique_ptr<CatalogueReport> forCustomers(const ReportPlace& place,
                                                         std::vector<int> recNos = {},
                                                         int currentRecNo = 0);
    ~CatalogueReport() override;

    const ReportDef& def() const { return *def_; }
    const std::string& title() const override { return title_; }
    int recordCount() const;
    bool onePerPage() const { return page_ != nullptr; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) override;

private:
    CatalogueReport() = default;
    void loadTemplate(const ReportPlace& place);

    const ReportDef* def_ = nullptr;
    std::string title_;
    std::vector<std::string> lines_;
    store::Table day_, customers_, history_;
    std::unique_ptr<ListReport> list_;
    std::unique_ptr<PageReport> page_;
    int currentIndex_ = 0;
};

enum class OutputKind { Printer, Preview, Text, Pdf, Sheet };

// One output of a report: prepare, run the job (runJob or the progress
// window), finish.
class OutputRun {
public:
    // printer: the printer to paint on for OutputKind::Printer (the caller
    // keeps it; a test gives one that writes a file).
    OutputRun(PrintableReport& report, const PageSetup& setup, OutputKind kind,
              std::string path = {}, QPrinter* printer = nullptr);
    ~OutputRun();
    // "" when ready; otherwise why the output cannot start.
    std::string prepare();
    Job& job() { return *job_; }
    // Ends the document or writes the file ("" or the failure). With
    // cancelled, a text or PDF file still gets what was printed.
    std::string finish();
    // prepare, the job to its end on this thread, finish: "" or why not.
    std::string runToEnd();

    const PageLayout& layout() const { return layout_; }
    const PageSetup& setup() const { return setup_; }
    PageRecorder& preview() { return recorder_; }
    const SheetRows& rows() const { return out_->sheet(); }
    int pages() const { return out_ ? out_->pageNo() : 0; }

private:
    PrintableReport& report_;
    PageSetup setup_;
    OutputKind kind_;
    std::string path_;
    QPrinter* printer_;
    PageLayout layout_;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<PaintedSink> painted_;
    PageRecorder recorder_;
    TextLines text_;
    std::unique_ptr<PrintOutput> out_;
    std::unique_ptr<Job> job_;
};

class TFormPrtPageSetUp;
struct DialogOptions;
enum class DialogMode;
// One output as the operator chose it in the print dialog (sheetKey: the
// spreadsheet mapping's key). True when the job ran to its end; a failure
// was told.
bool runOutput(QWidget* parent, PrintableReport& report, TFormPrtPageSetUp& dialog,
               const std::string& sheetKey);

// What a report makes of one choice in the print dialog.
enum class DialogTurn {
    Done,   // the output ran, or was told why not: the dialog comes back when
            // its "back to the menu after printing" box (loopMenu) is ticked
    Again,  // a choice this report cannot take, told: the dialog comes back
    Leave,  // the print ends here (a refusal that no other choice mends)
};
// The print dialog loop every report shares: the dialog with these options
// until the operator leaves it; a choice that changed only the dialog (a
// file name not chosen, an impossible page) shows it again; every output
// chosen goes to onChoice with the dialog that chose it.
void printDialogLoop(QWidget* parent, const DialogOptions& options,
                     const std::function<DialogTurn(TFormPrtPageSetUp& dialog, DialogMode mode)>& onChoice);

// The print dialog loop of a report, as the operator drives it.
void runReport(QWidget* parent, CatalogueReport& report, const ReportPlace& place,
               bool keepRange = false);

// Builds and runs a catalogue report from a window; a report that cannot
// start is told to the operator.
void printDayReport(QWidget* parent, const ReportPlace& place, ReportKind kind, const Date& day,
                    const char* listFilter, const std::string& driver = {}, int currentRecNo = 0);

// quickdesk --home DIR --report KEY [--date YYYY.MM.DD] [--driver NAME]
// [--to FILE.pdf|.txt|.xlsx]: renders without a screen. 0 done, 1 failed (the
// reason in message). TSPRT#03 needs the driver's name; no other report takes one.
int reportWithoutWindows(const std::string& programFolder, const std::string& key,
                         const std::string& date, const std::string& to, std::string& message,
                         const std::string& driver = {});

// The message after a text file: where it is.
QString textFileDoneText(const std::string& path);

}  // namespace qd::print::ui
