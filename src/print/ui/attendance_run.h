// Printing the drivers' attendance of a month (TDRPrt05, "DRPRT#05"): its
// template from "sys", the month's listed rows read once, and the print
// dialog loop (printer, preview, text, PDF, spreadsheet), landscape with the
// range kept as the operator last chose it.
#pragma once

#include "print/attendance_report.h"
#include "print/ui/pagesetup.h"
#include "print/ui/report_run.h"

#include <memory>
#include <string>

class QWidget;

namespace qd::print::ui {

class AttendanceReport : public PrintableReport {
public:
    // Throws ReportError when the template or the month cannot be read.
    AttendanceReport(const ReportPlace& place, int year, int month);
    ~AttendanceReport() override;
    const std::string& title() const override { return title_; }
    int recordCount() const;
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string& range, int copies) override;

private:
    std::string title_;
    std::unique_ptr<ListReport> list_;
};

// What the print dialog is told about this report.
DialogOptions attendanceDialogOptions(const ReportPlace& place);

// The attendance window's "보 고 서[F9]": a report that cannot start is told.
void printAttendance(QWidget* parent, const ReportPlace& place, int year, int month);

}  // namespace qd::print::ui
