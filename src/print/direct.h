// Direct printing (the one-record-per-page driver with "Direct" set): no
// output is opened and nothing is painted; each record (per copy) is handed
// to the report, which sends its own bytes to a device through a printer
// sink (receipt printers and their commands).
//
// RawWriter is what such a report writes with:
//  - lines are filled from the template in one pass with every value freed
//    of control bytes first, so data can never send a printer command; the
//    template's own text and the commands the report sends go as they are;
//  - text goes out in CP949, a character CP949 cannot hold as "?", each line
//    ended by CR LF;
//  - a sink that fails stops the report with the sink's reason
//    (PrinterError), never a silent loss.
#pragma once

#include "print/printer_sink.h"
#include "print/report_job.h"
#include "print/template.h"
#include "store/job.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qd::print {

class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RawWriter {
public:
    explicit RawWriter(PrinterSink& sink) : sink_(sink) {}
    ~RawWriter();  // closes a sink left open (a failure part-way)
    void open();
    // Printer command bytes, sent as they are.
    void command(std::string_view bytes);
    // A template line filled with the items (values without control bytes),
    // in CP949, then CR LF.
    void line(std::string_view templateLine, const PrintItems& items = {});
    void close();

private:
    void send(std::string_view bytes);

    PrinterSink& sink_;
    bool open_ = false;
};

// The line as raw output sends it: filled with control-free values, the
// data's "#" given back, UTF-8.
std::string rawLine(std::string_view templateLine, const PrintItems& items);
// CP949 bytes of a text for a raw printer; a character CP949 cannot hold
// becomes "?".
std::string rawCp949(std::string_view utf8);

class DirectReport {
public:
    virtual ~DirectReport() = default;
    virtual int recordCount() const = 0;
    // Prints record index to the report's device; throws to stop the job.
    virtual void onRecord(int index) = 0;
};

// The one-record-per-page driver without an output: for each copy, from
// startIndex to the last record (oneRecord: the record at startIndex once per
// copy, "현재위치"), one record per step.
class DirectReportJob : public Job {
public:
    DirectReportJob(DirectReport& report, std::string title, int startIndex, bool oneRecord,
                    int copies = 1);
    bool step() override { return job_.step(); }
    long long done() const override { return job_.done(); }
    long long total() const override { return job_.total(); }
    std::string caption() const override { return job_.caption(); }

private:
    // The record callback of the page driver, without its output.
    struct Records : PageReport {
        explicit Records(DirectReport& r) : report(r) {}
        int recordCount() const override { return report.recordCount(); }
        void onRecord(PrintOutput&, int index) override { report.onRecord(index); }
        DirectReport& report;
    };
    Records records_;
    PrintOutput none_;  // no sink: nothing is opened or painted
    PageReportJob job_;
};

}  // namespace qd::print
