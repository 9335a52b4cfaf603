#include "orders/order_record.h"

#include "orders/dayfile.h"
#include "store/catalog.h"
#include "store/codec.h"

#include <cstdio>

namespace qd {
namespace {

using store::Table;

struct TextField {
    const char* name;
    std::string OrderRecord::*field;
    bool reception;  // written by the order window
};
struct NumberField {
    const char* name;
    long long OrderRecord::*field;
    bool reception;
};

const TextField kTexts[] = {
    {"TSD00", &OrderRecord::TSD00, false}, {"TSD01", &OrderRecord::TSD01, true},
    {"TSD02", &OrderRecord::TSD02, true},  {"TSD03", &OrderRecord::TSD03, true},
    {"TSD04", &OrderRecord::TSD04, true},  {"TSD05", &OrderRecord::TSD05, true},
    {"TSD06", &OrderRecord::TSD06, false}, {"TSD07", &OrderRecord::TSD07, false},
    {"TSD09", &OrderRecord::TSD09, false}, {"TSD11", &OrderRecord::TSD11, true},
    {"TSD12", &OrderRecord::TSD12, true},  {"TSD13", &OrderRecord::TSD13, true},
    {"TSD21", &OrderRecord::TSD21, true},  {"TSD22", &OrderRecord::TSD22, true},
    {"TSD23", &OrderRecord::TSD23, true},  {"TSD31", &OrderRecord::TSD31, true},
    {"TSD34", &OrderRecord::TSD34, false}, {"TSD35", &OrderRecord::TSD35, true},
    {"TSD38", &OrderRecord::TSD38, true},  {"TSD40", &OrderRecord::TSD40, true},
    {"TSD41", &OrderRecord::TSD41, true},  {"TSD42", &OrderRecord::TSD42, true},
    {"TSD43", &OrderRecord::TSD43, true},  {"TSD44", &OrderRecord::TSD44, true},
    {"TSD45", &OrderRecord::TSD45, true},  {"TSD46", &OrderRecord::TSD46, false},
    {"TSD47", &OrderRecord::TSD47, true},  {"TSD48", &OrderRecord::TSD48, false},
    {"TSD78", &OrderRecord::TSD78, true},  {"TSD79", &OrderRecord::TSD79, true},
};

const NumberField kNumbers[] = {
    {"TSD08", &OrderRecord::TSD08, false}, {"TSD10", &OrderRecord::TSD10, true},
    {"TSD30", &OrderRecord::TSD30, true},  {"TSD32", &OrderRecord::TSD32, true},
    {"TSD36", &OrderRecord::TSD36, true},  {"TSD37", &OrderRecord::TSD37, true},
    {"TSD39", &OrderRecord::TSD39, false}, {"TSD88", &OrderRecord::TSD88, false},
};

bool writes(bool reception, const char* name, const OrderRecord& r, OrderFields which) {
    if (which == OrderFields::All) return true;
    if (std::string_view(name) == "TSD78") return !r.TSD78.empty();
    return reception;
}

int layoutWidth(std::string_view name) {
    for (const auto& f : tableDef(TableId::DayOrders).fields)
        if (f.name == name) return f.width;
    return 0;
}

}  // namespace

OrderRecord loadOrder(const Table& t) {
    OrderRecord r;
    for (const auto& f : kTexts) r.*f.field = t.getTrimmed(f.name);
    for (const auto& f : kNumbers) r.*f.field = t.getInteger(f.name);
    return r;
}

void storeOrder(Table& t, const OrderRecord& r, OrderFields which) {
    for (const auto& f : kTexts)
        if (writes(f.reception, f.name, r, which))
            t.replace(f.name, codec::cutColumns(r.*f.field, t.fieldWidth(f.name)));
    for (const auto& f : kNumbers)
        if (writes(f.reception, f.name, r, which)) t.replaceInteger(f.name, r.*f.field);
}

std::vector<std::string> unstorableOrderFields(const OrderRecord& r, OrderFields which) {
    std::vector<std::string> bad;
    for (const auto& f : kTexts) {
        if (!writes(f.reception, f.name, r, which)) continue;
        std::string ch = codec::firstUnencodable(r.*f.field);
        if (!ch.empty())
            bad.push_back(std::string(f.name) + ": '" + ch + "' 문자는 저장할 수 없습니다.");
    }
    for (const auto& f : kNumbers) {
        if (!writes(f.reception, f.name, r, which)) continue;
        const std::string digits = std::to_string(r.*f.field);
        if (static_cast<int>(digits.size()) > layoutWidth(f.name))
            bad.push_back(std::string(f.name) + ": " + digits + " 은(는) " +
                          std::to_string(layoutWidth(f.name)) + "자리를 넘습니다.");
    }
    return bad;
}

std::string orderNumber(const Date& day, int running) {
    char n[16];
    std::snprintf(n, sizeof n, "%04d", running);
    return dayDigits(day) + "-" + n;
}

int runningNumber(std::string_view number, const Date& day) {
    const std::string prefix = dayDigits(day) + "-";
    if (number.size() != prefix.size() + 4 || number.substr(0, prefix.size()) != prefix) return 0;
    int n = 0;
    for (char c : number.substr(prefix.size())) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace qd
