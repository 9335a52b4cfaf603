// Printing from the history and receivables windows: the receivables bill
// (TSPRT#M1-M3), the period statement (TSPRT#34) and the ageing of
// receivables, each through the print dialog and its outputs (printer,
// preview, text, PDF, spreadsheet).
#pragma once

#include "accounts/ageing.h"
#include "accounts/receivables.h"
#include "print/ui/pagesetup.h"
#include "print/ui/report_run.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qd::print::ui {

// A bill or a statement with its tables open and its template read. Throws
// ReportError when it cannot start (a missing template, a table).
std::unique_ptr<PrintableReport> billReport(const ReportPlace& place,
                                            const std::string& customerNumber, const DateRange& r);
std::unique_ptr<PrintableReport> statementReport(const ReportPlace& place,
                                                 const std::string& customerNumber,
                                                 const DateRange& r);
// The ageing view as a list: no template, one line per customer and the
// office's total (report key "TSMISUAGE").
std::unique_ptr<PrintableReport> ageingReport(const AgeingView& view, std::string title);
inline constexpr const char* kAgeingKey = "TSMISUAGE";

// Said when "현재위치" is chosen for one of these reports (they have no
// current record); the print dialog comes back.
inline constexpr const char* kNoCurrentRangeText =
    "이 보고서는 현재위치만 출력할 수 없습니다.\r출력범위를 처음부터로 바꾸어 출력하십시오.";

// The print dialog's options for one of these reports; the ageing is
// printed landscape.
DialogOptions printableDialogOptions(const ReportPlace& place, const std::string& key,
                                     const std::string& templateFile);

// The print dialog loop over a report (key: its SLPRINT.INI section).
void runPrintable(QWidget* parent, PrintableReport& report, const ReportPlace& place,
                  const std::string& key, const std::string& templateFile);

// Build and run from a window; a report that cannot start is told.
void printBill(QWidget* parent, const ReportPlace& place, const std::string& customerNumber,
               const DateRange& r);
void printStatement(QWidget* parent, const ReportPlace& place, const std::string& customerNumber,
                    const DateRange& r);
void printAgeing(QWidget* parent, const ReportPlace& place, const AgeingView& view,
                 const std::string& title);

}  // namespace qd::print::ui
