/*
 * Builds the catalogue's list reports and the customer card over template lines and tables the
 * caller opened. reportCatalogue and findReport map a key to its definition; the walkers collect
 * record numbers from a day table; makeOrderReport and makeCardReport wrap the lines, title and
 * tables in a report object. The list reports share OrderListBase, whose page number, running
 * number and sums carry across the driver's onInit, onPageHeader, onRecord and onPageFooter calls.
 * Each record moves the current record of the day, customer and history tables, so their positions
 * change while a job runs.
 */
#include "print/catalogue.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "orders/order_record.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/numbers.h"
#include "store/text.h"

#include <cstdio>
#include <unordered_map>

namespace qd::print {

// Built once, on the first call, and kept for the program's life, so the pointers findReport and
// makeOrderReport hand out stay valid.
const std::vector<ReportDef>& reportCatalogue() {
    static const std::vector<ReportDef> defs = {
        {ReportKind::Orders07, "TSPRT#07", "TsPrt#07.txt", 15, 10},
        {ReportKind::Driver03, "TSPRT#03", "TsPrt#03.txt", 15, 10},
        {ReportKind::Drivers04, "TSPRT#04", "TsPrt#04.txt", 21, 10},
        {ReportKind::Cancelled11, "TSPRT#11", "TSPRT#11.txt", 17, 9},
        {ReportKind::CustomerCard01, "TSPRT#01", "TSPRT#01.txt", 31, 0},
    };
    return defs;
}

// The key is trimmed and upper-cased before comparing, so " tsprt#07" finds TSPRT#07; the
// catalogue's keys are all upper case.
const ReportDef* findReport(std::string_view key) {
    const std::string k = codec::upperAscii(trim(key));
    for (const ReportDef& d : reportCatalogue())
        if (k == d.key) return &d;
    return nullptr;
}

std::string ordersTitle(const Date& day) { return "금일 주문내역서 ( " + dateText(day) + " )"; }
// The driver name goes into the title as given, untrimmed.
std::string driverTitle(const Date& day, const std::string& driver) {
    return "금일 배달내역서 ( " + dateText(day) + " / " + driver + " )";
}
std::string driversTitle(const Date& day) { return "배달자별 배달내역서 ( " + dateText(day) + " )"; }
std::string cancelledTitle(const Date& day) {
    return "금일 주문취소내역서 ( " + dateText(day) + " )";
}

namespace {

// Leaves the day table ordered by TSD88 with no filter. The record numbers keep the TSD88 order
// even if the table's order changes later, because each record is revisited with go().
std::vector<int> walk(store::Table& day, const char* filter) {
    std::vector<int> recNos;
    day.setOrder("TSD88");
    day.setFilter(filter);
    for (day.goTop(); !day.eof(); day.skip(1)) recNos.push_back(day.recNo());
    day.clearFilter();
    return recNos;
}

// The amount goes in as its plain decimal digits, a minus sign first when negative, and the
// picture lays it out.
std::string money(long long v, const char* picture) {
    return formatPicture(std::to_string(v), picture);
}

// Page header, running number and page count of every list report.
class OrderListBase : public ListReport {
public:
    OrderListBase(std::vector<std::string> lines, std::string title, OrderReportData data)
        : lines_(std::move(lines)), title_(std::move(title)), data_(std::move(data)) {}

    // The driver asks for records 0 to this count minus one; an empty list gives no records.
    int recordCount() const override { return int(data_.recNos.size()); }

    // Every counter goes back to its start here, so a second run of the same report begins again
    // at page 1 and number 1 with zero sums; resetTotals lets a subclass clear its own sums too.
    void onInit(PrintOutput&) override {
        page_ = 1;
        seq_ = 0;
        sum08_ = sum09_ = sum10_ = 0;
        resetTotals();
    }

protected:
    virtual void resetTotals() {}

    // Template lines are numbered from 1. makeOrderReport resizes lines_ to the catalogue's count,
    // so every line number a report uses exists, a short template giving empty lines.
    const std::string& line(int n) const { return lines_[std::size_t(n - 1)]; }
    void print(PrintOutput& out, int n, const PrintItems& items) {
        out.printNext(fillItems(line(n), items));
    }
    void printPlain(PrintOutput& out, int n) { out.printNext(line(n)); }

    void header(PrintOutput& out, int lastLine, const char* titleItem, int widthLess) {
        const PrintItems items = {
            {titleItem, centre(title_, codec::columns(line(4)) - widthLess), ""},
            {".DATE", todayText(), ""},
            {".PG", numberText(page_, 3), ""},
        };
        for (int n = 1; n <= lastLine; ++n) print(out, n, items);
        ++page_;
        firstOnPage_ = true;
    }

    // The order at index, its customer's four items and its receivable.
    struct Row {
        OrderRecord o;
        std::string SLM01, SLM24, SLM34, SLM35;
        long long receivable = 0;
    };
    // A customer is looked up only when a customer table is given and TSD01 is not blank, and its
    // four items stay empty when it is not found or deleted. The receivable stays 0 unless asked
    // for, a history table is given, TSD00 is not blank and an exact seek finds a live record.
    // That seek uses the TSH00 order that makeOrderReport set.
    Row row(int index, bool withHistory) {
        Row r;
        data_.day->go(data_.recNos[std::size_t(index)]);
        r.o = loadOrder(*data_.day);
        if (data_.customers && !trim(r.o.TSD01).empty() &&
            findCustomer(*data_.customers, r.o.TSD01) && !data_.customers->deleted()) {
            r.SLM01 = data_.customers->getTrimmed("SLM01");
            r.SLM24 = data_.customers->getTrimmed("SLM24");
            r.SLM34 = data_.customers->getTrimmed("SLM34");
            r.SLM35 = data_.customers->getTrimmed("SLM35");
        }
        if (withHistory && data_.history && !trim(r.o.TSD00).empty() &&
            data_.history->seekExact(r.o.TSD00) && !data_.history->deleted())
            r.receivable = receivableOf(data_.history->getInteger("TSH09"),
                                        data_.history->getString("TSH11"));
        return r;
    }

    // The three pictures are for TSD08, TSD10 and the receivable. With pic09 null, .TSH09 and
    // .TSD34 are left out altogether. The third member of each item is its caption; the two
    // customer captions carry the item name only when customerCaptionsWithItem is set, which
    // TSPRT#07 alone does.
    PrintItems orderItems(const Row& r, const char* pic08, const char* pic10, const char* pic09,
                          bool customerCaptionsWithItem) {
        const OrderRecord& o = r.o;
        PrintItems items = {
            {".SEQ", numberText(seq_, 4), "순번"},
            {".TSD00", o.TSD00, "일련번호"},
            {".TSD01", o.TSD01, "고객번호"},
            {".TSD02", o.TSD02, "고객성명"},
            {".TSD03", o.TSD03, "접수시간"},
            {".TSD04", o.TSD04, "배달내역"},
            {".TSD05", o.TSD05, "배달자명"},
            {".TSD06", o.TSD06, "배달일자"},
            {".TSD07", o.TSD07, "배달시간"},
            {".TSD08", money(o.TSD08, pic08), "배달수당"},
            {".TSD09", o.TSD09, "지급일자"},
            {".TSD10", money(o.TSD10, pic10), "배달운임"},
            {".TSD11", o.TSD11, "출발지1"},
            {".TSD12", o.TSD12, "출발지2"},
            {".TSD21", o.TSD21, "도착지1"},
            {".TSD22", o.TSD22, "도착지2"},
            {".SLM01", r.SLM01, customerCaptionsWithItem ? "고객성명.SLM01" : "고객성명"},
            {".SLM24", r.SLM24, customerCaptionsWithItem ? "고객정보.SLM24" : "고객정보"},
            {".SLM34", r.SLM34, "연락처1"},
            {".SLM35", r.SLM35, "연락처2"},
        };
        if (pic09) {
            items.push_back({".TSH09", money(r.receivable, pic09), "미 수 금"});
            items.push_back({".TSD34", o.TSD34, "픽업시간"});
        }
        return items;
    }

    std::vector<std::string> lines_;
    std::string title_;
    OrderReportData data_;
    // The number the next page header prints.
    int page_ = 1;
    // Runs across pages and goes up before a record's items are built, so the first record shows
    // 1.
    int seq_ = 0;
    bool firstOnPage_ = true;
    long long sum08_ = 0, sum09_ = 0, sum10_ = 0;
};

// The picture of every amount and total in TSPRT#03 and TSPRT#04.
constexpr const char* kTotal = "999,999,999";

class TTSPrt07 : public OrderListBase {
public:
    using OrderListBase::OrderListBase;
    void onPageHeader(PrintOutput& out) override { header(out, 7, ".TITLE", 0); }
    void onRecord(PrintOutput& out, int index) override {
        if (!firstOnPage_) printPlain(out, 8);
        firstOnPage_ = false;
        const Row r = row(index, false);
        ++seq_;
        const PrintItems items = orderItems(r, "999,999", "9,999,999", nullptr, true);
        print(out, 9, items);
        print(out, 10, items);
        // Every record also goes to the sheet output with the same items.
        out.writeSheetRow(items);
        sum10_ += r.o.TSD10;
    }
    void onPageFooter(PrintOutput& out, bool atEnd) override {
        if (atEnd) {
            const PrintItems sums = {{".SUM10", money(sum10_, "9,999,999,999"), ""}};
            print(out, 11, sums);
            print(out, 12, sums);
        }
        printPlain(out, 13);
        printPlain(out, 14);
    }
};

// TSPRT#03 and TSPRT#04: the receivables and the three totals; #04 adds
// the summary per driver.
class DeliveryReport : public OrderListBase {
public:
    // perDriver false gives TSPRT#03, true gives TSPRT#04.
    DeliveryReport(bool perDriver, std::vector<std::string> lines, std::string title,
                   OrderReportData data)
        : OrderListBase(std::move(lines), std::move(title), std::move(data)),
          perDriver_(perDriver) {}

    void onPageHeader(PrintOutput& out) override { header(out, 7, ".TITLE", 0); }

    void onRecord(PrintOutput& out, int index) override {
        const Row r = row(index, true);
        ++seq_;
        // The receivable uses "9,999,999" in TSPRT#04 and kTotal in TSPRT#03.
        const PrintItems items = perDriver_
                                     ? orderItems(r, kTotal, kTotal, "9,999,999", false)
                                     : orderItems(r, kTotal, kTotal, kTotal, false);
        // TSPRT#03 fills the separator line with the coming record's items; TSPRT#04 prints it as
        // it stands.
        if (!firstOnPage_) {
            if (perDriver_) printPlain(out, 8);
            else print(out, 8, items);
        }
        firstOnPage_ = false;
        print(out, 9, items);
        print(out, 10, items);
        out.writeSheetRow(items);
        sum08_ += r.o.TSD08;
        sum09_ += r.receivable;
        sum10_ += r.o.TSD10;
        if (perDriver_) {
            // try_emplace stores the index the new entry will take before it is pushed, so
            // drivers_ stays in the order first met. For example, orders by A, B, A give A with
            // count 2 at index 0 and B with count 1 at index 1.
            auto [it, fresh] = driverIndex_.try_emplace(r.o.TSD05, drivers_.size());
            if (fresh) drivers_.push_back({r.o.TSD05});
            DriverSum& d = drivers_[it->second];
            ++d.count;
            d.sum08 += r.o.TSD08;
            d.sum09 += r.receivable;
            d.sum10 += r.o.TSD10;
        }
    }

    void onPageFooter(PrintOutput& out, bool atEnd) override {
        if (atEnd) {
            if (perDriver_) {
                for (std::size_t i = 0; i < drivers_.size(); ++i) {
                    const DriverSum& d = drivers_[i];
                    char count[32];
                    // The count is right-aligned in four places, then " 건"; a larger count widens
                    // the field.
                    std::snprintf(count, sizeof count, "%4d 건", d.count);
                    const PrintItems items = {
                        {".BDNAME", d.name, ""},
                        {".COUNT", count, ""},
                        {".PRI08", money(d.sum08, kTotal), ""},
                        {".PRI09", money(d.sum09, kTotal), ""},
                        {".PRI10", money(d.sum10, kTotal), ""},
                    };
                    const int first = i == 0 ? 11 : 14;
                    for (int n = first; n < first + 3; ++n) print(out, n, items);
                }
            }
            const PrintItems sums = {
                {".SUM08", money(sum08_, kTotal), ""},
                {".SUM09", money(sum09_, kTotal), ""},
                {".SUM10", money(sum10_, kTotal), ""},
            };
            const int first = perDriver_ ? 17 : 11;
            for (int n = first; n < first + 3; ++n) print(out, n, sums);
        }
        const int footer = perDriver_ ? 20 : 14;
        printPlain(out, footer);
        printPlain(out, footer + 1);
    }

private:
    // Called from onInit, so the per-driver sums start empty on each run.
    void resetTotals() override {
        drivers_.clear();
        driverIndex_.clear();
    }
    struct DriverSum {
        std::string name;
        int count = 0;
        long long sum08 = 0, sum09 = 0, sum10 = 0;
    };
    bool perDriver_;
    std::vector<DriverSum> drivers_;  // in the order first met; no limit
    // Driver name to its index in drivers_.
    std::unordered_map<std::string, std::size_t> driverIndex_;
};

class TTSPrt11 : public OrderListBase {
public:
    using OrderListBase::OrderListBase;
    void onPageHeader(PrintOutput& out) override { header(out, 6, ".HEAD", 4); }
    void onRecord(PrintOutput& out, int index) override {
        if (!firstOnPage_) printPlain(out, 7);
        firstOnPage_ = false;
        const OrderRecord& o = row(index, false).o;
        ++seq_;
        const PrintItems items = {
            {".SEQ", numberText(seq_, 4), "순번"},
            {".D00", o.TSD00, "일련번호"},
            {".D01", o.TSD01, "고객번호"},
            {".D02", o.TSD02, "고객성명"},
            {".D03", o.TSD03, "접수시간"},
            {".D04", o.TSD04, "배달내역"},
            {".D05", o.TSD05, "배달자명"},
            {".D06", o.TSD06, "배달일자"},
            {".D07", o.TSD07, "배달시간"},
            {".D08", money(o.TSD08, "999,999"), "배달수당"},
            {".D09", o.TSD09, "지급일자"},
            {".D10", money(o.TSD10, "9,999,999"), "배달운임"},
            {".D11", o.TSD11, "출발지1"},
            {".D12", o.TSD12, "출발지2"},
            {".D21", o.TSD21, "도착지1"},
            {".D22", o.TSD22, "도착지2"},
        };
        print(out, 8, items);
        out.writeSheetRow(items);
    }
    void onPageFooter(PrintOutput& out, bool) override {
        printPlain(out, 9);
        printPlain(out, 10);
    }
};

class TTSPrt01 : public PageReport {
public:
    TTSPrt01(std::vector<std::string> lines, CardData data)
        : lines_(std::move(lines)), data_(std::move(data)) {}
    int recordCount() const override { return int(data_.recNos.size()); }

    void onRecord(PrintOutput& out, int index) override {
        store::Table& t = *data_.customers;
        t.go(data_.recNos[std::size_t(index)]);
        auto f = [&t](const char* name) { return t.getTrimmed(name); };
        auto n = [&t](const char* name) { return t.getInteger(name); };
        // SLM05 is trimmed here and used both as the item and as the name of the memo file.
        const std::string number = trim(t.getString("SLM05"));
        const PrintItems items = {
            {".SLM01", f("SLM01"), ""},
            {".SLM05", number, ""},
            {".SLM07", f("SLM07"), ""},
            {".SLM12", f("SLM12"), ""},
            {".SLM24", f("SLM24"), ""},
            {".SLM27", f("SLM27"), ""},
            {".SLM28", f("SLM28"), ""},
            {".SLM31", f("SLM31"), ""},
            {".SLM32", f("SLM32"), ""},
            {".SLM33", f("SLM33"), ""},
            {".SLM34", f("SLM34"), ""},
            {".SLM35", f("SLM35"), ""},
            {".TBM03", f("TBM03"), ""},
            {".TBM04", std::to_string(n("TBM04")), ""},
            {".TBM05", trim(money(n("TBM05"), "99,999,999")), ""},
            {".TBM10", trim(money(n("TBM10"), "99,999,999")), ""},
            {".TBM11", f("TBM11"), ""},
            {".TBM12", f("TBM12"), ""},
            {".TBM13", f("TBM13"), ""},
            {".TBM14", data_.printPassword ? f("TBM14") : std::string(), ""},
            {".TBM15", f("TBM15"), ""},
            {".TBM21", f("TBM21"), ""},
            {".TBM22", f("TBM22"), ""},
        };
        for (int l = 1; l <= 27; ++l) out.printLine(l, 1, fillItems(lines_[std::size_t(l - 1)], items));
        std::string memo;
        bool hasMemo = false;
        // An exception from either the existence check or the load leaves the memo section out.
        try {
            hasMemo = fileExists(memoPath(data_.dataFolder, number));
            if (hasMemo) memo = loadMemo(data_.dataFolder, number);
        } catch (const std::exception&) {
            hasMemo = false;  // an unreadable memo is left out, as a missing one
        }
        if (hasMemo) {
            out.printNext(lines_[27]);
            std::size_t pos = 0;
            while (pos <= memo.size()) {
                std::size_t end = memo.find('\n', pos);
                if (end == std::string::npos) end = memo.size();
                std::string l = memo.substr(pos, end - pos);
                if (!l.empty() && l.back() == '\r') l.pop_back();
                if (!(end == memo.size() && l.empty()))
                    out.printNext(fillItems(lines_[28], {{".MEMO", codec::cutColumns(l, 76), ""}}));
                pos = end + 1;
            }
        }
        // The template's last two lines close every card, with or without a memo.
        out.printNext(lines_[29]);
        out.printNext(lines_[30]);
    }

private:
    std::vector<std::string> lines_;
    CardData data_;
};

}  // namespace

std::vector<int> listedOrders(store::Table& day, const char* listFilter) {
    return walk(day, listFilter);
}

// Only the records whose TSD47 is exactly "D" are taken.
std::vector<int> cancelledOrders(store::Table& day) { return walk(day, "TSD47 = \"D\""); }

// Keeps the order of recNos and compares trimmed to trimmed. It leaves the day table on the last
// record given.
std::vector<int> ordersOfDriver(store::Table& day, const std::vector<int>& recNos,
                                const std::string& driver) {
    std::vector<int> out;
    const std::string name = trim(driver);
    for (int r : recNos) {
        day.go(r);
        if (trim(day.getString("TSD05")) == name) out.push_back(r);
    }
    return out;
}

// The definition is found by kind, and nothing comes back for the card kind or a kind not in the
// catalogue. Resizing pads a short template with empty lines or drops extra ones. The history
// order is set before any row lookup seeks in it.
std::unique_ptr<ListReport> makeOrderReport(ReportKind kind, std::vector<std::string> lines,
                                            std::string title, OrderReportData data) {
    const ReportDef* def = nullptr;
    for (const ReportDef& d : reportCatalogue())
        if (d.kind == kind) def = &d;
    if (!def || kind == ReportKind::CustomerCard01) return nullptr;
    lines.resize(std::size_t(def->lines));
    if (data.history) data.history->setOrder("TSH00");
    switch (kind) {
        case ReportKind::Orders07:
            return std::make_unique<TTSPrt07>(std::move(lines), std::move(title), std::move(data));
        case ReportKind::Driver03:
            return std::make_unique<DeliveryReport>(false, std::move(lines), std::move(title),
                                                    std::move(data));
        case ReportKind::Drivers04:
            return std::make_unique<DeliveryReport>(true, std::move(lines), std::move(title),
                                                    std::move(data));
        case ReportKind::Cancelled11:
            return std::make_unique<TTSPrt11>(std::move(lines), std::move(title), std::move(data));
        default: return nullptr;
    }
}

// The card always uses 31 template lines, the count the catalogue lists for TSPRT#01.
std::unique_ptr<PageReport> makeCardReport(std::vector<std::string> lines, CardData data) {
    lines.resize(31);
    return std::make_unique<TTSPrt01>(std::move(lines), std::move(data));
}

}  // namespace qd::print
