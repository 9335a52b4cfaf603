/*
 * Prints the monthly attendance report. AttendanceReport locates and loads the attendance
 * template, reads the month's rows, builds the list report, and hands out ListReportJobs for
 * printing. Every failure on the way becomes a ReportError carrying the text to show.
 * printAttendance builds the report before any dialog opens, shows that text and stops on failure,
 * and otherwise runs the print dialog around the same report.
 */
#include "print/ui/attendance_run.h"

#include "drivers/attendance.h"
#include "print/template.h"
#include "store/folders.h"
#include "store/ui/messages.h"

#include <QString>

namespace qd::print::ui {

AttendanceReport::AttendanceReport(const ReportPlace& place, int year, int month)
    : title_(attendanceTitle(year, month)) {
    // The path check comes first. When no path comes back, the message names the expected sys
    // location built from the data folder.
    const std::optional<std::string> path = templatePath(place.dataFolder, kAttendanceFile);
    if (!path) throw ReportError(missingTemplateText(withSlash(place.dataFolder) + "sys/" + kAttendanceFile));
    std::optional<std::vector<std::string>> lines = loadTemplate(*path, kAttendanceLines);
    // loadTemplate gives nothing when the file is missing or cannot be read; both show the
    // missing-template message.
    if (!lines) throw ReportError(missingTemplateText(*path));
    AttendanceReportData data{year, month, {}};
    // Any std::exception from opening or reading the month is rewrapped so callers only need to
    // catch ReportError.
    try {
        store::Table t;
        openAttendanceMonth(t, place.dataFolder, place.fullCommit, year, month);
        data.rows = readMonth(t);
    } catch (const std::exception& e) {
        throw ReportError(e.what());
    }
    // The lines and rows are moved into the report, which list_ then owns for the life of this
    // object.
    list_ = makeAttendanceReport(std::move(*lines), std::move(data));
}

AttendanceReport::~AttendanceReport() = default;

int AttendanceReport::recordCount() const { return list_->recordCount(); }

std::unique_ptr<Job> AttendanceReport::makeJob(PrintOutput& out, const std::string&, int copies) {
    // The second argument is not used here. Every job starts at record 0 and keeps
    // kAttendanceFooterReserve lines free for the footer.
    return std::make_unique<ListReportJob>(*list_, out, title_, kAttendanceFooterReserve, 0, copies);
}

DialogOptions attendanceDialogOptions(const ReportPlace& place) {
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = kAttendanceKey;
    opt.templateFile = kAttendanceFile;
    opt.required.landscape = true;
    opt.required.cpi = "17";  // the 31 days on one line
    opt.keepRange = true;
    opt.sheetAllowed = true;
    return opt;
}

void printAttendance(QWidget* parent, const ReportPlace& place, int year, int month) {
    std::unique_ptr<AttendanceReport> report;
    try {
        report = std::make_unique<AttendanceReport>(place, year, month);
    } catch (const std::exception& e) {
        return qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
    const DialogOptions opt = attendanceDialogOptions(place);
    // The report is captured by reference and outlives the loop. One output run per turn ends the
    // dialog.
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode) {
        runOutput(parent, *report, dialog, kAttendanceKey);
        return DialogTurn::Done;
    });
}

}  // namespace qd::print::ui
