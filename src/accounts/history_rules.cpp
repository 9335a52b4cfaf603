#include "accounts/history_rules.h"

#include "customers/customer.h"
#include "customers/receivable.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <stdexcept>

namespace qd {

using store::Table;

const std::array<HistorySort, 7>& historySorts() {
    static const std::array<HistorySort, 7> sorts = {{
        {1, "1.접수번호순", "TSH00"},
        {2, "2.접수일자순", "TSH01"},
        {3, "3.고객번호순", "TSH03"},
        {4, "4.배달일자순", "TSH04"},
        {5, "5.배달자명순", "TSH05"},
        {6, "6.지급일자순", "TSH08"},
        {7, "7.미수금순", "TSH09"},
    }};
    return sorts;
}

const HistorySort& historySort(int order) {
    for (const HistorySort& s : historySorts())
        if (s.order == order) return s;
    return historySorts().front();
}

namespace {

constexpr const char* kSettings = "TSMisuOne";
constexpr const char* kSortSection = "TSMisuOne3";

std::string tstype(const std::string& log) { return findPath(log, "TSTYPE.INI"); }
std::string slstring(const std::string& log) { return findPath(log, "SLSTRING.INI"); }

}  // namespace

MisuOneSettings readMisuOneSettings(const std::string& programLog) {
    const std::string path = tstype(programLog);
    MisuOneSettings s;
    const std::string form = trim(ini::readValue(path, kSettings, "RFORM", "1"));
    s.RFORM = form == "2" ? 2 : form == "3" ? 3 : 1;
    s.RTITLEOK = ini::readValue(path, kSettings, "RTITLEOK", "N") == "Y";
    s.RTITLE = ini::readValue(path, kSettings, "RTITLE", s.RTITLE);
    s.RNOLINE = ini::readValue(path, kSettings, "RNOLINE", "N") == "Y";
    return s;
}

void writeMisuOneSettings(const std::string& programLog, const MisuOneSettings& s) {
    if (s.RFORM < 1 || s.RFORM > 3) throw std::invalid_argument("청구서 양식은 1, 2, 3 중 하나입니다.");
    ini::update(tstype(programLog), [&](ini::IniFile& f) {
        f.setValue(kSettings, "RFORM", std::to_string(s.RFORM));
        f.setValue(kSettings, "RTITLEOK", s.RTITLEOK ? "Y" : "N");
        f.setValue(kSettings, "RTITLE", s.RTITLE);
        f.setValue(kSettings, "RNOLINE", s.RNOLINE ? "Y" : "N");
    });
}

int readMisuOneSort(const std::string& programLog) {
    const std::string v = trim(ini::readValue(slstring(programLog), kSortSection, "SORT", "1"));
    const int order = v.size() == 1 && v[0] >= '1' && v[0] <= '7' ? v[0] - '0' : 1;
    return order;
}

void writeMisuOneSort(const std::string& programLog, int order) {
    ini::writeValue(slstring(programLog), kSortSection, "SORT", std::to_string(historySort(order).order));
}

HistoryDelete deleteHistoryRecord(Table& tsh, int recNo) {
    tsh.go(recNo);
    tsh.lock(recNo);  // reads the record again
    HistoryDelete out = HistoryDelete::Deleted;
    writeLocked(tsh, recNo, [&] {
        if (tsh.deleted()) out = HistoryDelete::Gone;
        else if (isOutstanding(tsh.getInteger("TSH09"), tsh.getString("TSH11")))
            out = HistoryDelete::Owing;
        else tsh.deleteRecord();
    });
    return out;
}

std::string billPeriodLabel(const DateRange& r) {
    switch (r.kind) {
    case DateRange::Day: return "( 일별: " + trim(r.from) + " )";
    case DateRange::Month: return "( 월별: " + trim(r.from) + " )";
    case DateRange::Period: return "( 기간별: " + trim(r.from) + " ~ " + trim(r.to) + " )";
    }
    return {};
}

std::string billTitle(const MisuOneSettings& s, const DateRange& r) {
    const std::string head = s.RTITLEOK ? trim(s.RTITLE) : std::string("미수금 청구서");
    return head + "  " + billPeriodLabel(r);
}

std::string statementTitle(const DateRange& r) {
    switch (r.kind) {
    case DateRange::Day: return "일별 거래내역 ( " + trim(r.from) + " )";
    case DateRange::Month: return "월별 거래내역 ( " + trim(r.from) + " )";
    case DateRange::Period: return "기간별 거래내역 ( " + trim(r.from) + " ~ " + trim(r.to) + " )";
    }
    return {};
}

namespace {

bool inRange(const DateRange& r, const std::string& date) {
    switch (r.kind) {
    case DateRange::Day: return date == trim(r.from);
    case DateRange::Month: return date.substr(0, 7) == trim(r.from);
    case DateRange::Period: return date >= trim(r.from) && date <= trim(r.to);
    }
    return false;
}

// The customer's records (scope on tag TSH03) whose order date is in the
// range; the handle's own filter is set aside meanwhile.
std::vector<int> rangeRecords(Table& tsh, std::string_view customerNumber, const DateRange& r,
                              bool owingOnly) {
    const std::string error = rangeError(r);
    if (!error.empty()) throw std::invalid_argument(error);
    const std::string key = customerKey(customerNumber);
    std::vector<int> records;
    KeepTable keep(tsh);
    tsh.suspendFilter(true);
    tsh.setOrder("TSH03");
    tsh.setScope(key, key);
    try {
        for (tsh.goTop(); !tsh.eof(); tsh.skip(1)) {
            if (customerKey(tsh.getString("TSH03")) != key) continue;
            if (!inRange(r, trim(tsh.getString("TSH01")))) continue;
            if (owingOnly && !isOutstanding(tsh.getInteger("TSH09"), tsh.getString("TSH11"))) continue;
            records.push_back(tsh.recNo());
        }
    } catch (...) {
        tsh.clearScope();
        throw;
    }
    tsh.clearScope();
    return records;
}

}  // namespace

std::vector<int> statementRecords(Table& tsh, std::string_view customerNumber, const DateRange& r) {
    return rangeRecords(tsh, customerNumber, r, false);
}

std::vector<int> billRecords(Table& tsh, std::string_view customerNumber, const DateRange& r) {
    return rangeRecords(tsh, customerNumber, r, true);
}

}  // namespace qd
