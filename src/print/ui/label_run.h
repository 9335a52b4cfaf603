// Printing a label from a window or without one: the label job `TTSPrt3L`
// (print/labels.h) with its tables open and its template read, the print
// dialog unless the job starts by itself, and the output — pages through the
// report engine (printer, preview, text, PDF) or receipt-printer bytes to
// this PC's "LPT1" (print/printer_sinks.h; a serial "LPT1" through
// serial_printer.h).
//
// A label that did not reach its printer is never reported as printed: the
// outcome says printed only when every byte or page went out, and a failing
// printer is told to the operator in plain words.
#pragma once

#include "print/labels.h"
#include "print/printer_sinks.h"
#include "print/ui/report_run.h"
#include "store/dates.h"
#include "store/table.h"

#include <memory>
#include <string>

class QWidget;

namespace qd::print::ui {

// The sink of a port (a serial port through the program LOG's COM map).
std::unique_ptr<PrinterSink> sinkFor(const PrinterPort& port, const std::string& programFolder,
                                     const std::string& title);
// The sink of this PC's "LPT1"; throws std::runtime_error (Korean text) for
// a setting that names no port.
std::unique_ptr<PrinterSink> labelSink(const std::string& programFolder, const std::string& title);

// A label job ready to run: plan, template, tables.
class LabelReport : public PrintableReport {
public:
    // Order mode (fields.fromCallerId off): the orders of the day listed
    // under listFilter (null: every live order), positioned on
    // fields.orderNo. Caller mode: the one caller. templateName: instead of
    // this PC's TSS_SFormName. Throws ReportError with the operator's
    // message (a label type without caller layout, a missing template, an
    // order not found, a table that cannot be opened).
    static std::unique_ptr<LabelReport> open(const ReportPlace& place, LabelFields fields,
                                             const Date& day, const char* listFilter = nullptr,
                                             const std::string& templateName = {});
    ~LabelReport() override;

    const std::string& title() const override { return fields_.title; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) override;
    // The raw job to a sink over the range.
    std::unique_ptr<Job> makeRawJob(PrinterSink& sink, const std::string& range, int copies);
    const LabelPlan& plan() const { return label_->plan(); }
    const LabelFields& fields() const { return fields_; }
    TTSPrt3L& label() { return *label_; }

private:
    LabelReport() = default;
    LabelFields fields_;
    store::Table customers_, day_;
    std::unique_ptr<TTSPrt3L> label_;
    int currentIndex_ = 0;
};

// Prints a label as the fields ask, with the print dialog unless AutoStart.
// True when it was printed; a failure or a refusal was told to the operator
// (a dialog left with "인쇄취소" tells nothing).
bool printLabel(QWidget* parent, const ReportPlace& place, const LabelFields& fields,
                const Date& day, const char* listFilter = nullptr);

// The day of an order number "YYMMDD-nnnn"; nothing for another text.
std::optional<Date> dayOfOrderNumber(const std::string& orderNo);

// quickdesk --home DIR --label ORDERNO [--type N] [--to FILE]: the label of
// an order without a screen. Raw types: the bytes to FILE, or to this PC's
// "LPT1" without --to; page types: a PDF file (FILE, default
// DOC/LABEL-<order>.pdf); type 24 (the three-part waybill): a PDF file
// (FILE, default DOC/WAYBILL-<order>.pdf). type 0: this PC's label type.
// 0 done (message: where it went), 1 failed (message: why).
int labelWithoutWindows(const std::string& programFolder, const std::string& orderNo, int type,
                        const std::string& to, std::string& message);

}  // namespace qd::print::ui
