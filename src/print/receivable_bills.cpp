#include "print/receivable_bills.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "orders/dayfile.h"
#include "accounts/receivables.h"
#include "print/template.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <map>

namespace qd::print {

using store::Table;

const BillDef& billDef(int layout) {
    static const BillDef defs[] = {
        // The reserve keeps room for a separator, a record and the last footer.
        {"TSPRT#M1", "TSPRT#M1.txt", 18, 7},
        {"TSPRT#M2", "TSPRT#M2.txt", 18, 7},
        {"TSPRT#M3", "TSPRT#M3.txt", 23, 6},
    };
    return defs[layout == 2 ? 1 : layout == 3 ? 2 : 0];
}

const BillDef& statementDef() {
    static const BillDef def = {"TSPRT#34", "TSPRT#34.txt", 19, 8};
    return def;
}

namespace {

std::string money(long long v, const char* picture) {
    return formatPicture(std::to_string(v), picture);
}

std::string noBlanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// What the bill and the statement share: the lines, the customer's and the
// office's header items, the running number, the sums.
class HistoryList : public ListReport {
public:
    HistoryList(std::vector<std::string> lines, std::string title, BillData data)
        : lines_(std::move(lines)), title_(std::move(title)), data_(std::move(data)) {
        lines_.resize(std::max<std::size_t>(lines_.size(), 23));
        for (const std::string& l : lines_) width_ = std::max(width_, codec::columns(l));
    }

    int recordCount() const override { return int(data_.recNos.size()); }

    void onInit(PrintOutput&) override {
        page_ = 1;
        seq_ = 0;
        sum07_ = sum09_ = 0;
        firstOnPage_ = true;
        customer_ = {};
        if (data_.customers && findCustomer(*data_.customers, data_.customerNumber) &&
            !data_.customers->deleted()) {
            for (const char* f : {"SLM01", "SLM04", "SLM07", "SLM12", "SLM24", "SLM27", "SLM28",
                                  "SLM31", "SLM32", "SLM33", "SLM34", "SLM35"})
                customer_[f] = data_.customers->getTrimmed(f);
        }
    }

protected:
    const std::string& line(int n) const { return lines_[std::size_t(n - 1)]; }
    void print(PrintOutput& out, int n, const PrintItems& items) {
        out.printNext(fillItems(line(n), items));
    }
    void printPlain(PrintOutput& out, int n) { out.printNext(line(n)); }
    std::string c(const char* f) const {
        const auto it = customer_.find(f);
        return it == customer_.end() ? std::string() : it->second;
    }

    PrintItems headerItems(const std::string& title) {
        const std::string name = c("SLM01");
        PrintItems items = {
            {".TITLE", title.empty() ? "" : centre(title, width_), ""},
            {".DATE", todayText(), ""},
            {".PG", numberText(page_, 3), ""},
            {".CODE", name + " ( " + trim(data_.customerNumber) + " )", ""},
            {".NAME", name, ""},
            {".INFO", c("SLM24"), ""},
            {".TELE", noBlanks(c("SLM34")) + " / " + noBlanks(c("SLM35")), ""},
            {".ONAME", trim(data_.office.name), ""},
            {".OADDR", trim(data_.office.address), ""},
            {".OTEL", trim(data_.office.phone), ""},
        };
        for (const char* f : {"SLM04", "SLM07", "SLM12", "SLM24", "SLM31", "SLM32", "SLM33",
                              "SLM27", "SLM28", "SLM34", "SLM35"})
            items.push_back({std::string(".") + f, c(f), ""});
        return items;
    }

    void header(PrintOutput& out, int last, const std::string& title) {
        const PrintItems items = headerItems(title);
        for (int n = 1; n <= last; ++n) print(out, n, items);
        ++page_;
        firstOnPage_ = true;
    }

    // The record's items; the sums move by what it prints.
    PrintItems recordItems(int index, const char* pic06, const char* pic07, const char* pic09,
                           int cut) {
        Table& h = *data_.history;
        h.go(data_.recNos[std::size_t(index)]);
        ++seq_;
        const long long fare = h.getInteger("TSH07");
        const long long owed = receivableOf(h.getInteger("TSH09"), h.getString("TSH11"));
        sum07_ += fare;
        sum09_ += owed;
        auto t = [&](const char* f) { return h.getTrimmed(f); };
        const std::string n = std::to_string(cut);
        PrintItems items = {
            {".SEQ", numberText(seq_, 4), "순번"},
            {".TSH01", t("TSH01"), "접수일자"},
            {".TSH02", t("TSH02"), "시간"},
            {".TSH03", trim(t("TSH03")), "고객번호"},
            {".TSH04", t("TSH04"), "배달일자"},
            {".TSH05", t("TSH05"), "배달자명"},
            {".TSH06", money(h.getInteger("TSH06"), pic06), "배달수당"},
            {".TSH07", money(fare, pic07), "배달운임"},
            {".TSH08", t("TSH08"), "지급일자"},
            {".TSH09", money(owed, pic09), "미수금"},
            {".TSH10_" + n, codec::cutColumns(t("TSH10"), cut), ""},
            {".TSH16_" + n, codec::cutColumns(t("TSH16"), cut), ""},
            {".TSH17_" + n, codec::cutColumns(t("TSH17"), cut), ""},
            {".TSH10", t("TSH10"), "배달내역"},
            {".TSH11", t("TSH11"), "입금일자"},
            {".TSH16", t("TSH16"), "출발지"},
            {".TSH17", t("TSH17"), "도착지"},
        };
        // Variants come first: where two items start at one place the first wins.
        std::stable_partition(items.begin(), items.end(),
                              [](const PrintItem& i) { return i.item.find('_') != std::string::npos; });
        return items;
    }

    PrintItems sums(const char* picture) const {
        return {{".SUM07", money(sum07_, picture), ""}, {".SUM09", money(sum09_, picture), ""}};
    }

    std::vector<std::string> lines_;
    std::string title_;
    BillData data_;
    int width_ = 0;
    int page_ = 1, seq_ = 0;
    bool firstOnPage_ = true;
    long long sum07_ = 0, sum09_ = 0;
    std::map<std::string, std::string> customer_;
};

class BillReport : public HistoryList {
public:
    BillReport(const MisuOneSettings& s, std::vector<std::string> lines, std::string title,
               BillData data)
        : HistoryList(std::move(lines), std::move(title), std::move(data)),
          layout3_(s.RFORM == 3), noLine_(s.RNOLINE) {}

    void onPageHeader(PrintOutput& out) override {
        header(out, layout3_ ? 17 : 11, layout3_ ? std::string() : title_);
    }
    void onRecord(PrintOutput& out, int index) override {
        const PrintItems items = recordItems(index, "99,999", "9,999,999", "9,999,999", 28);
        if (!firstOnPage_ && !noLine_) printPlain(out, layout3_ ? 18 : 12);
        firstOnPage_ = false;
        if (layout3_) {
            print(out, 19, items);
        } else {
            print(out, 13, items);
            print(out, 14, items);
        }
        out.writeSheetRow(items);
    }
    void onPageFooter(PrintOutput& out, bool atEnd) override {
        const PrintItems s = sums("999,999,999");
        const int end = layout3_ ? 20 : 15;
        if (atEnd) {
            for (int n = end; n <= end + 2; ++n) print(out, n, s);
        } else {
            print(out, end + 2, s);
        }
        print(out, end + 3, s);
    }

private:
    bool layout3_, noLine_;
};

class StatementReport : public HistoryList {
public:
    using HistoryList::HistoryList;

    void onPageHeader(PrintOutput& out) override { header(out, 11, title_); }
    void onRecord(PrintOutput& out, int index) override {
        PrintItems items = recordItems(index, "99,999", "9,999,999", "9,999,999", 22);
        // The 28-column cuts of the bill are items of the statement too.
        Table& h = *data_.history;
        items.insert(items.begin(), {{".TSH16_28", codec::cutColumns(h.getTrimmed("TSH16"), 28), ""},
                                     {".TSH17_28", codec::cutColumns(h.getTrimmed("TSH17"), 28), ""}});
        for (const char* f : {"TSD12", "TSD22", "TSD13", "TSD23"})
            items.push_back({std::string(".") + f, dayField(h.getTrimmed("TSH01"), h.getTrimmed("TSH00"), f), ""});
        if (!firstOnPage_) printPlain(out, 12);
        firstOnPage_ = false;
        print(out, 13, items);
        print(out, 14, items);
        out.writeSheetRow(items);
    }
    void onPageFooter(PrintOutput& out, bool atEnd) override {
        const PrintItems s = sums("99,999,999");
        if (atEnd)
            for (int n = 15; n <= 17; ++n) print(out, n, s);
        print(out, 18, s);
        print(out, 19, s);
    }

private:
    // A field of the order in its day file ("" when the file or the order
    // is missing; a day file is never made here).
    std::string dayField(const std::string& date, const std::string& number, const char* field) {
        if (date != dayDate_) {
            day_.close();
            dayDate_ = date;
            if (isPaymentDate(date) && dayExists(data_.dataFolder, dateFromText(date))) {
                try {
                    openDay(day_, data_.dataFolder, false, dateFromText(date));
                } catch (const std::exception&) {
                    day_.close();
                }
            }
        }
        if (!day_.isOpen() || number.empty()) return {};
        day_.setOrder("TSD00");
        if (!(day_.seekExact(codec::padRight(number, day_.fieldWidth("TSD00"))) && day_.found() &&
              !day_.eof()))
            return {};
        return day_.getTrimmed(field);
    }

    Table day_;
    std::string dayDate_ = "-";
};

}  // namespace

std::unique_ptr<ListReport> makeBillReport(const MisuOneSettings& settings,
                                           std::vector<std::string> lines, std::string title,
                                           BillData data) {
    return std::make_unique<BillReport>(settings, std::move(lines), std::move(title), std::move(data));
}

std::unique_ptr<ListReport> makeStatementReport(std::vector<std::string> lines, std::string title,
                                                BillData data) {
    return std::make_unique<StatementReport>(std::move(lines), std::move(title), std::move(data));
}

}  // namespace qd::print
