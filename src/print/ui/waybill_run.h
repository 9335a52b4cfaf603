// Printing the three-part waybill of an order (label type 24): the order
// sought by its number in the day's file, its customer, the office's
// details, and the page through the report engine — the print dialog
// (printer, preview, PDF) from the daily window, a PDF file without one.
#pragma once

#include "print/ui/report_run.h"
#include "print/waybill.h"

#include <string>

class QWidget;

namespace qd::print::ui {

// The waybill as a report of one page (copies: the page again).
class WaybillReport : public PrintableReport {
public:
    explicit WaybillReport(WaybillData data);
    const std::string& title() const override { return title_; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) override;
    const WaybillData& data() const { return data_; }
    // Why the logo is not on the page ("" when it is, or there is none).
    std::string notice() const override { return data_.logoNotice; }

private:
    WaybillData data_;
    std::string title_ = kWaybillTitle;
};

// The order of dateText ("YYYY.MM.DD") with number orderNo, its customer
// and the office. Throws ReportError when the order is not there.
WaybillData loadWaybill(const ReportPlace& place, const std::string& orderNo,
                        const std::string& dateText);

// The page set-up of the waybill on this PC (SLPRINT.INI) with its own
// requirements put in.
PageSetup waybillSetup(const std::string& programFolder);

// From a window: the print dialog with the waybill; true when it went to a
// printer. A missing order or a failure is told.
bool printWaybill(QWidget* parent, const ReportPlace& place, const std::string& orderNo,
                  const std::string& dateText);

// Without a screen: the waybill to a PDF file; "" when written, else why not.
std::string waybillToPdf(const ReportPlace& place, const std::string& orderNo,
                         const std::string& dateText, const std::string& path);

}  // namespace qd::print::ui
