#include "print/ui/bill_run.h"

#include "accounts/history_rules.h"
#include "print/receivable_bills.h"
#include "print/template.h"
#include "print/ui/pagesetup.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/ui/messages.h"

namespace qd::print::ui {

namespace {

// A bill or statement over its own handles of the history and customers.
class HistoryPrint : public PrintableReport {
public:
    HistoryPrint(const ReportPlace& place, const BillDef& def) : def_(def) {
        const std::optional<std::string> path = templatePath(place.dataFolder, def.file);
        if (!path) throw ReportError(missingTemplateText(withSlash(place.dataFolder) + "sys/" + def.file));
        auto lines = loadTemplate(*path, def.lines);
        if (!lines) throw ReportError(missingTemplateText(*path));
        lines_ = std::move(*lines);
        try {
            openTable(history_, TableId::OrderHistory, place.dataFolder, place.fullCommit);
            openTable(customers_, TableId::Customers, place.dataFolder, place.fullCommit);
            office_ = readOffice(place.dataFolder);
        } catch (const std::exception& e) {
            throw ReportError(e.what());
        }
    }
    const std::string& title() const override { return title_; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string&, int copies) override {
        return std::make_unique<ListReportJob>(*list_, out, title_, def_.footerReserve, 0, copies);
    }
    const BillDef& def() const { return def_; }

    const BillDef& def_;
    std::vector<std::string> lines_;
    std::string title_;
    store::Table history_, customers_;
    OfficeInfo office_;
    std::unique_ptr<ListReport> list_;

    BillData data(const ReportPlace& place, const std::string& number, std::vector<int> recNos) {
        return {&history_, &customers_, place.dataFolder, number, std::move(recNos), office_};
    }
};

// The ageing view: a header, a line per customer, the total; the same rows
// go to a spreadsheet.
class AgeingList : public ListReport, public PrintableReport {
public:
    AgeingList(const AgeingView& view, std::string title)
        : rows_(ageingTable(view)), title_(std::move(title)) {}
    int recordCount() const override { return int(rows_.size()) - 2; }
    void onInit(PrintOutput&) override { page_ = 1; }
    void onPageHeader(PrintOutput& out) override {
        out.printNext(centre(title_, kWidth));
        const std::string date = "출력일자 : " + todayText();
        const std::string page = "페이지 : " + numberText(page_++, 3);
        out.printNext(date + std::string(std::size_t(kWidth - codec::columns(date) - codec::columns(page)), ' ') +
                      page);
        out.printNext(std::string(kWidth, '='));
        out.printNext(line(rows_.front()));
        out.printNext(std::string(kWidth, '-'));
    }
    void onRecord(PrintOutput& out, int index) override {
        const auto& r = rows_[std::size_t(index) + 1];
        out.printNext(line(r));
        out.writeSheetRow(items(r));
    }
    void onPageFooter(PrintOutput& out, bool atEnd) override {
        out.printNext(std::string(kWidth, atEnd ? '=' : '-'));
        if (atEnd) {
            out.printNext(line(rows_.back()));
            out.writeSheetRow(items(rows_.back()));
        }
    }
    const std::string& title() const override { return title_; }
    std::unique_ptr<Job> makeJob(PrintOutput& out, const std::string&, int copies) override {
        return std::make_unique<ListReportJob>(*this, out, title_, 3, 0, copies);
    }

private:
    // Every line holds 110 columns (printed landscape): number 10, name 23,
    // six amounts of 13 and the count of 5, one blank between.
    static constexpr int kWidth = 110;
    static std::string line(const std::vector<std::string>& r) {
        std::string s = codec::padRight(r[0], 10) + " " + codec::padRight(codec::cutColumns(r[1], 23), 23);
        for (std::size_t i = 2; i + 1 < r.size(); ++i) s += " " + codec::padLeft(r[i], 13);
        return s + " " + codec::padLeft(r.back(), 5);
    }
    PrintItems items(const std::vector<std::string>& r) const {
        PrintItems items;
        // Each column an item of its own: the sheet keeps only named items.
        for (std::size_t i = 0; i < r.size(); ++i)
            items.push_back({".AGE" + std::to_string(i + 1), r[i], rows_.front()[i]});
        return items;
    }
    std::vector<std::vector<std::string>> rows_;
    std::string title_;
    int page_ = 1;
};

}  // namespace

std::unique_ptr<PrintableReport> billReport(const ReportPlace& place,
                                            const std::string& customerNumber, const DateRange& r) {
    const MisuOneSettings s = readMisuOneSettings(programLog(place.programFolder));
    auto p = std::make_unique<HistoryPrint>(place, billDef(s.RFORM));
    p->title_ = billTitle(s, r);
    p->list_ = makeBillReport(s, p->lines_, p->title_,
                              p->data(place, customerNumber, billRecords(p->history_, customerNumber, r)));
    return p;
}

std::unique_ptr<PrintableReport> statementReport(const ReportPlace& place,
                                                 const std::string& customerNumber,
                                                 const DateRange& r) {
    auto p = std::make_unique<HistoryPrint>(place, statementDef());
    p->title_ = statementTitle(r);
    p->list_ = makeStatementReport(
        p->lines_, p->title_, p->data(place, customerNumber, statementRecords(p->history_, customerNumber, r)));
    return p;
}

std::unique_ptr<PrintableReport> ageingReport(const AgeingView& view, std::string title) {
    return std::make_unique<AgeingList>(view, std::move(title));
}

DialogOptions printableDialogOptions(const ReportPlace& place, const std::string& key,
                                     const std::string& templateFile) {
    DialogOptions opt;
    opt.programFolder = place.programFolder;
    opt.dataFolder = place.dataFolder;
    opt.reportKey = key;
    opt.templateFile = templateFile;
    // The ageing's 110 columns do not fit a portrait line.
    opt.required.landscape = key == kAgeingKey;
    return opt;
}

void runPrintable(QWidget* parent, PrintableReport& report, const ReportPlace& place,
                  const std::string& key, const std::string& templateFile) {
    const DialogOptions opt = printableDialogOptions(place, key, templateFile);
    printDialogLoop(parent, opt, [&](TFormPrtPageSetUp& dialog, DialogMode m) {
        if (m != DialogMode::Sheet && dialog.setup().range == kRangeCurrent) {
            // These reports have no current record to print alone: said, and
            // back to the dialog.
            qd::ui::inform(QString::fromUtf8(kNoCurrentRangeText), parent);
            return DialogTurn::Again;
        }
        runOutput(parent, report, dialog, key);
        return DialogTurn::Done;
    });
}

namespace {

template <class Make>
void start(QWidget* parent, const ReportPlace& place, Make make) {
    std::unique_ptr<PrintableReport> report;
    try {
        report = make();
    } catch (const std::exception& e) {
        return qd::ui::inform(QString::fromStdString(e.what()), parent);
    }
    auto* h = dynamic_cast<HistoryPrint*>(report.get());
    runPrintable(parent, *report, place, h ? h->def().key : kAgeingKey, h ? h->def().file : "");
}

}  // namespace

void printBill(QWidget* parent, const ReportPlace& place, const std::string& customerNumber,
               const DateRange& r) {
    start(parent, place, [&] { return billReport(place, customerNumber, r); });
}

void printStatement(QWidget* parent, const ReportPlace& place, const std::string& customerNumber,
                    const DateRange& r) {
    start(parent, place, [&] { return statementReport(place, customerNumber, r); });
}

void printAgeing(QWidget* parent, const ReportPlace& place, const AgeingView& view,
                 const std::string& title) {
    start(parent, place, [&] { return ageingReport(view, title); });
}

}  // namespace qd::print::ui
