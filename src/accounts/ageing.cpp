#include "accounts/ageing.h"

#include "calendar/lunar.h"
#include "customers/customer.h"
#include "customers/customer_table.h"
#include "customers/receivable.h"
#include "accounts/receivables.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/text.h"

#include <map>

namespace qd {

using store::Table;

namespace {

std::optional<long long> dayCountOf(std::string_view text) {
    const std::string t = trim(text);
    if (!isPaymentDate(t)) return std::nullopt;
    return dayNumber(Date{yearOf(t), monthOf(t), dayOf(t)});
}

void add(AgeRow& row, int bucket, long long owed) {
    row.owed[std::size_t(bucket)] += owed;
    row.total += owed;
    ++row.orders;
}

// Sums the outstanding records the scope of tag TSH03 shows (all when no
// key is given) into rows by customer.
AgeingView collect(Table& tsh, Table& tbm, const std::string* key, std::string_view today) {
    std::map<std::string, AgeRow> byNumber;
    {
        KeepTable keep(tsh);
        tsh.setOrder("TSH03");
        if (key) tsh.setScope(*key, *key);
        try {
            for (tsh.goTop(); !tsh.eof(); tsh.skip(1)) {
                const std::string number = customerKey(tsh.getString("TSH03"));
                if (key && number != *key) continue;
                const long long owed =
                    receivableOf(tsh.getInteger("TSH09"), tsh.getString("TSH11"));
                if (owed <= 0) continue;
                AgeRow& row = byNumber[number];
                row.number = number;
                add(row, ageBucket(tsh.getString("TSH01"), today), owed);
            }
        } catch (...) {
            if (key) tsh.clearScope();
            throw;
        }
        if (key) tsh.clearScope();
    }
    AgeingView view;
    KeepTable keepCustomers(tbm);
    for (auto& [number, row] : byNumber) {
        if (findCustomer(tbm, number) && !tbm.deleted() &&
            customerKey(tbm.getString("SLM05")) == number) {
            row.name = tbm.getTrimmed("SLM01");
            row.balance = tbm.getInteger("TBM10");
        }
        for (int b = 0; b < kAgeBuckets; ++b) view.office.owed[std::size_t(b)] += row.owed[std::size_t(b)];
        view.office.total += row.total;
        view.office.balance += row.balance;
        view.office.orders += row.orders;
        view.rows.push_back(std::move(row));
    }
    return view;
}

}  // namespace

std::optional<long long> daysBetween(std::string_view from, std::string_view to) {
    const auto a = dayCountOf(from), b = dayCountOf(to);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

int ageBucket(std::string_view orderDate, std::string_view today) {
    const auto age = daysBetween(orderDate, today);
    if (!age) return 3;
    if (*age <= 30) return 0;
    if (*age <= 60) return 1;
    if (*age <= 90) return 2;
    return 3;
}

AgeingView officeAgeing(Table& tsh, Table& tbm, std::string_view today) {
    return collect(tsh, tbm, nullptr, today);
}

AgeingView customerAgeing(Table& tsh, Table& tbm, std::string_view customerNumber,
                          std::string_view today) {
    const std::string key = customerKey(customerNumber);
    return collect(tsh, tbm, &key, today);
}

std::vector<std::vector<std::string>> ageingTable(const AgeingView& view) {
    auto money = [](long long v) { return trim(formatPicture(std::to_string(v), "9,999,999,999")); };
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> header = {"고객번호", "고객명"};
    for (const char* c : kAgeCaptions) header.push_back(c);
    header.push_back("미수합계");
    header.push_back("건수");
    out.push_back(header);
    auto row = [&](const AgeRow& r, const std::string& number, const std::string& name) {
        std::vector<std::string> cells = {number, name};
        for (long long v : r.owed) cells.push_back(money(v));
        cells.push_back(money(r.total));
        cells.push_back(std::to_string(r.orders));
        out.push_back(std::move(cells));
    };
    for (const AgeRow& r : view.rows)
        row(r, trim(r.number), r.name.empty() ? "(고객자료 없음)" : r.name);
    row(view.office, "", "합계");
    return out;
}

}  // namespace qd
