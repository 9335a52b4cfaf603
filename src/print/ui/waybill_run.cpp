/*
 * Gathers one order's waybill and sends it out through the report engine. loadWaybill finds the
 * order by number in the day's file, adds its customer and the office's details and logo, and
 * turns every failure into a ReportError. WaybillReport holds that data, and its makeJob hands it
 * to a WaybillJob that prints one page per copy. printWaybill shows the load error or runs the
 * print dialog loop; waybillToPdf writes straight to a PDF with this PC's page set-up and returns
 * an error text instead of showing it.
 */
#include "print/ui/waybill_run.h"

#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "print/ui/pagesetup.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/job.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "store/ui/messages.h"

#include <QImage>
#include <QString>

namespace qd::print::ui {

namespace {

// One step: the page once per copy.
class WaybillJob : public Job {
public:
    // Copies below 1 are raised to 1, so 0 still prints one page. The job keeps references to the
    // report's data and to the output, so both must outlive it.
    WaybillJob(const WaybillData& data, PrintOutput& out, int copies)
        : data_(data), out_(out), copies_(std::max(1, copies)) {}
    // Each call prints one copy and returns whether another remains. With copies 3, the first two
    // calls return true and the third returns false; calls after that print nothing.
    bool step() override {
        if (done_ >= copies_) return false;
        out_.setNoAutoBreak(true);
        // A page is started only between copies, so the first copy goes on the page the output
        // already has.
        if (done_ > 0) out_.newPage();
        // The logo pictures are placed before the text lines of the same copy.
        for (const PlacedPicture& p : waybillPictures(data_, out_.layout())) out_.placePicture(p);
        for (const PrintedLine& l : waybillLines(data_, out_.layout()))
            out_.printLineAt(l.line, l.column, l.text, l.lineFraction, l.columnFraction);
        ++done_;
        return done_ < copies_;
    }
    long long done() const override { return done_; }
    long long total() const override { return copies_; }
    std::string caption() const override { return "송장 인쇄중"; }

private:
    const WaybillData& data_;
    PrintOutput& out_;
    int copies_;
    int done_ = 0;
};

}  // namespace

WaybillReport::WaybillReport(WaybillData data) : data_(std::move(data)) {}

std::unique_ptr<Job> WaybillReport::makeJob(PrintOutput& out, const std::string&, int copies) {
    return std::make_unique<WaybillJob>(data_, out, copies);
}

// The date text is trimmed once and kept as given; it is also parsed to pick the day's file.
WaybillData loadWaybill(const ReportPlace& place, const std::string& orderNo,
                        const std::string& dateText) {
    WaybillData d;
    d.dateText = trim(dateText);
    try {
        const Date day = dateFromText(d.dateText);
        bool found = false;
        if (dayExists(place.dataFolder, day)) {
            store::Table t;
            openDay(t, place.dataFolder, place.fullCommit, day);
            t.setOrder("TSD00");
            // The number is trimmed and then padded on the right to the TSD00 field's width before
            // seeking, so the key has the field's full width. A hit needs seek, found() and a
            // record that is not at eof.
            if (t.seek(codec::padRight(trim(orderNo), t.fieldWidth("TSD00"))) && t.found() && !t.eof()) {
                d.order = loadOrder(t);
                found = true;
            }
        }
        // A missing day file and a missing order give the same error.
        if (!found) throw ReportError("접수번호를 찾을 수 없습니다: " + trim(orderNo));
        store::Table tbm;
        openTable(tbm, TableId::Customers, place.dataFolder, place.fullCommit);
        // An unknown customer leaves d.customer empty, and the waybill still loads.
        if (findCustomer(tbm, d.order.TSD01)) d.customer = loadCustomer(tbm);
        d.office = readOffice(place.dataFolder);
        OfficeLogo logo = readOfficeLogo(place.dataFolder, d.office);
        // A PNG that does not decode is left out like a missing one.
        QImage image;
        if (!logo.bytes.empty() &&
            !image.loadFromData(reinterpret_cast<const uchar*>(logo.bytes.data()),
                                int(logo.bytes.size()), "PNG")) {
            logo.notice = "로고 그림을 읽을 수 없습니다: " + officeLogoPath(place.dataFolder, d.office) +
                          " (송장은 로고 없이 인쇄됩니다)";
            logo.bytes.clear();
        }
        d.logo = std::move(logo.bytes);
        d.logoNotice = std::move(logo.notice);
    } catch (const ReportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ReportError(e.what());
    }
    return d;
}

PageSetup waybillSetup(const std::string& programFolder) {
    return applyRequirements(readPageSetup(printSettingsPath(programFolder), kWaybillKey), waybillPage());
}

bool printWaybill(QWidget* parent, const ReportPlace& place, const std::string& orderNo,
                  const std::string& dateText) {
    // An optional is used because the report exists only once loading has succeeded, and it has to
    // live through the whole dialog loop that the lambda captures by reference.
    std::optional<WaybillReport> report;
    try {
        report.emplace(loadWaybill(place, orderNo, dateText));
    } catch (const std::exception& e) {
        qd::ui::inform(QString::fromStdString(e.what()), parent);
        return false;
    }
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = kWaybillKey;
    opt.required = waybillPage();
    opt.rangeOne = true;
    opt.sheetAllowed = false;
    bool printed = false;
    // The lambda runs once per output from the dialog and always answers Done.
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode m) {
        const bool ok = runOutput(parent, *report, dialog, kWaybillKey);
        // Only a successful printer run counts. Once true, printed stays true, so a later preview
        // or PDF run does not clear it.
        printed = printed || (ok && m == DialogMode::Printer);
        return DialogTurn::Done;
    });
    return printed;
}

std::string waybillToPdf(const ReportPlace& place, const std::string& orderNo,
                         const std::string& dateText, const std::string& path) {
    try {
        WaybillReport report(loadWaybill(place, orderNo, dateText));
        // No dialog is shown: the page set-up is this PC's saved one with the waybill's
        // requirements applied.
        OutputRun run(report, waybillSetup(place.programFolder), OutputKind::Pdf, path);
        return run.runToEnd();
    } catch (const std::exception& e) {
        // Load and output errors both come back as the returned text.
        return e.what();
    }
}

}  // namespace qd::print::ui
