#include "shell/host.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "store/dates.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>

#include <utility>

namespace qd::shell {

cid::TCallerData callerDataOf(const qd::TCallerData& found) {
    cid::TCallerData c;
    c.CustNo = found.CustNo;
    c.CustName = found.CustName;
    c.Addr1 = found.Addr1;
    c.Addr2 = found.Addr2;
    c.Info = found.Info;
    c.Mode = found.Mode;
    return c;
}

void bindCustomerOperations(cid::CallerHost& host, store::Table& customers,
                            std::string dataFolder, std::function<CallerRules()> rules) {
    store::Table* tbm = &customers;
    host.OnCallerLookup = [tbm, rules = std::move(rules)](const std::string& digits,
                                                          bool locationLines) {
        return callerDataOf(lookupCaller(*tbm, digits, locationLines, rules ? rules() : CallerRules{}));
    };
    host.OnMemoLoad = [dataFolder](const std::string& custNo, const std::string& mode) {
        return loadMemo(dataFolder, custNo, mode);
    };
    // Under the customer's record lock, and never over a memo another PC
    // saved since this one was loaded.
    host.OnMemoSave = [tbm, dataFolder](const std::string& custNo, const std::string& mode,
                                        const std::string& loaded, const std::string& text) {
        const MemoWrite w = saveMemoOver(*tbm, dataFolder, custNo, mode, loaded, text);
        return cid::MemoSave{w.saved, w.present};
    };
    // Every customer counts, whatever the last lookup did to the table.
    host.OnCustomerExists = [tbm](const std::string& custNo, const std::string& /*mode*/) {
        return findCustomer(*tbm, custNo);
    };
}

std::string callOrderDate(const std::string& text) {
    const std::string t = trim(text);
    if (t.size() < 10 || !(t > "2000.01.01") || t[4] != '.' || t[7] != '.') return {};
    auto number = [&t](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31) return {};
    return dateText(Date{year, month, std::min(day, daysInMonth(year, month))});
}

namespace {
void addCell(std::string& out, const std::string& cell, bool first) {
    if (!first) out.push_back('\t');
    for (char c : cell) out.push_back(c == '\r' || c == '\n' || c == '\t' ? ' ' : c);
}
}  // namespace

std::string callListText(const std::vector<cid::CallRow>& rows) {
    std::string out;
    const auto& headers = cid::callListHeaders();
    for (int c = 0; c < cid::kCallListColumns; ++c) addCell(out, headers[static_cast<std::size_t>(c)], c == 0);
    out.push_back('\n');
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < cid::kCallListColumns; ++c)
            addCell(out, cid::callListCell(rows[i], c, static_cast<int>(i) + 1), c == 0);
        out.push_back('\n');
    }
    return out;
}

}  // namespace qd::shell
