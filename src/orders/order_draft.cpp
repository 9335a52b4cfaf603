#include "orders/order_draft.h"

#include "store/codec.h"
#include "store/ini.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace qd {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDraftSection = "DRAFT";
constexpr const char* kCustomerSection = "CUSTOMER";
constexpr const char* kOrderSection = "ORDER";
constexpr const char* kOpenedSection = "OPENED";

template <class T>
using TextField = std::pair<const char*, std::string T::*>;
template <class T>
using NumberField = std::pair<const char*, long long T::*>;

// The customer fields a draft keeps: what the order window shows. The web
// site's id, password and note (TBM13-TBM15) never go into a draft, a plain
// file in the program's folder.
const std::vector<TextField<Customer>>& customerTexts() {
    static const std::vector<TextField<Customer>> f = {
        {"SLM01", &Customer::SLM01}, {"SLM02", &Customer::SLM02}, {"SLM04", &Customer::SLM04},
        {"SLM05", &Customer::SLM05}, {"SLM07", &Customer::SLM07}, {"SLM12", &Customer::SLM12},
        {"SLM24", &Customer::SLM24}, {"SLM27", &Customer::SLM27}, {"SLM28", &Customer::SLM28},
        {"SLM31", &Customer::SLM31}, {"SLM32", &Customer::SLM32}, {"SLM33", &Customer::SLM33},
        {"SLM34", &Customer::SLM34}, {"SLM35", &Customer::SLM35}, {"SLM36", &Customer::SLM36},
        {"SLM37", &Customer::SLM37}, {"SLM39", &Customer::SLM39}, {"SLM49", &Customer::SLM49},
        {"SLM65", &Customer::SLM65}, {"SLM66", &Customer::SLM66}, {"SLM67", &Customer::SLM67},
        {"SLM99", &Customer::SLM99}, {"TBM03", &Customer::TBM03}, {"TBM12", &Customer::TBM12},
        {"TBM21", &Customer::TBM21}, {"TBM22", &Customer::TBM22}, {"TBM23", &Customer::TBM23},
        {"SLM80", &Customer::SLM80}, {"SLM81", &Customer::SLM81}, {"SLM82", &Customer::SLM82},
        {"SLM83", &Customer::SLM83},
    };
    return f;
}

const std::vector<NumberField<Customer>>& customerNumbers() {
    static const std::vector<NumberField<Customer>> f = {
        {"TBM04", &Customer::TBM04}, {"TBM05", &Customer::TBM05}, {"TBM06", &Customer::TBM06},
        {"TBM07", &Customer::TBM07}, {"TBM10", &Customer::TBM10}, {"TBM11", &Customer::TBM11},
    };
    return f;
}

const std::vector<TextField<OrderRecord>>& orderTexts() {
    using R = OrderRecord;
    static const std::vector<TextField<R>> f = {
        {"TSD00", &R::TSD00}, {"TSD01", &R::TSD01}, {"TSD02", &R::TSD02}, {"TSD03", &R::TSD03},
        {"TSD04", &R::TSD04}, {"TSD05", &R::TSD05}, {"TSD06", &R::TSD06}, {"TSD07", &R::TSD07},
        {"TSD09", &R::TSD09}, {"TSD11", &R::TSD11}, {"TSD12", &R::TSD12}, {"TSD13", &R::TSD13},
        {"TSD21", &R::TSD21}, {"TSD22", &R::TSD22}, {"TSD23", &R::TSD23}, {"TSD31", &R::TSD31},
        {"TSD34", &R::TSD34}, {"TSD35", &R::TSD35}, {"TSD38", &R::TSD38}, {"TSD40", &R::TSD40},
        {"TSD41", &R::TSD41}, {"TSD42", &R::TSD42}, {"TSD43", &R::TSD43}, {"TSD44", &R::TSD44},
        {"TSD45", &R::TSD45}, {"TSD46", &R::TSD46}, {"TSD47", &R::TSD47}, {"TSD48", &R::TSD48},
        {"TSD78", &R::TSD78}, {"TSD79", &R::TSD79},
    };
    return f;
}

const std::vector<NumberField<OrderRecord>>& orderNumbers() {
    using R = OrderRecord;
    static const std::vector<NumberField<R>> f = {
        {"TSD08", &R::TSD08}, {"TSD10", &R::TSD10}, {"TSD30", &R::TSD30}, {"TSD32", &R::TSD32},
        {"TSD36", &R::TSD36}, {"TSD37", &R::TSD37}, {"TSD39", &R::TSD39}, {"TSD88", &R::TSD88},
    };
    return f;
}

// Values are quoted (the file trims what is outside the quotes) with "\",
// CR and LF escaped, so blanks at either end and memo lines survive; a
// character CP949 has not is written "\U" + six hex digits of its code point.
std::string quoted(std::string_view v) {
    std::string out = "\"";
    for (std::size_t i = 0; i < v.size();) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const std::string_view ch = v.substr(i, n);
        i += n;
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (n > 1 && !codec::firstUnencodable(ch).empty()) {
            char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (ch[k] & 0x3F);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", unsigned(cp));
            out += "\\U";
            out += hex;
        } else
            out += ch;
    }
    return out + "\"";
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string unquoted(const std::string& v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    const std::string_view body(v.data() + 1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\' || i + 1 >= body.size()) {
            out += body[i];
            continue;
        }
        const char n = body[++i];
        if (n == 'U' && i + 6 < body.size()) {
            const std::string hex(body.substr(i + 1, 6));
            char* end = nullptr;
            const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 6 && cp <= 0x10FFFF) {
                appendUtf8(out, char32_t(cp));
                i += 6;
                continue;
            }
        }
        out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

class Writer {
public:
    explicit Writer(ini::IniFile& f) : f_(f) {}
    void text(const char* section, const char* key, std::string_view v) {
        f_.setValue(section, key, quoted(v));
    }
    void number(const char* section, const char* key, long long v) {
        f_.setValue(section, key, std::to_string(v));
    }
    void flag(const char* section, const char* key, bool v) { f_.setValue(section, key, v ? "Y" : "N"); }

private:
    ini::IniFile& f_;
};

class Reader {
public:
    explicit Reader(const ini::IniFile& f) : f_(f) {}
    std::string text(const char* section, const char* key) const {
        return unquoted(f_.value(section, key));
    }
    long long number(const char* section, const char* key) const {
        const std::string v = f_.value(section, key, "0");
        try {
            return std::stoll(v);
        } catch (const std::exception&) {
            return 0;
        }
    }
    bool flag(const char* section, const char* key) const { return f_.value(section, key) == "Y"; }

private:
    const ini::IniFile& f_;
};

void writeRecord(Writer& w, const char* section, const OrderRecord& r) {
    for (const auto& [key, m] : orderTexts()) w.text(section, key, r.*m);
    for (const auto& [key, m] : orderNumbers()) w.number(section, key, r.*m);
}

OrderRecord readRecord(const Reader& rd, const char* section) {
    OrderRecord r;
    for (const auto& [key, m] : orderTexts()) r.*m = rd.text(section, key);
    for (const auto& [key, m] : orderNumbers()) r.*m = rd.number(section, key);
    return r;
}

bool sameRecord(const OrderRecord& a, const OrderRecord& b) {
    // Fields are compared as stored: trailing blanks of a field do not count.
    for (const auto& [key, m] : orderTexts())
        if (trimRight(a.*m) != trimRight(b.*m)) return false;
    for (const auto& [key, m] : orderNumbers())
        if (a.*m != b.*m) return false;
    return true;
}

bool isDraftName(const std::string& name) {
    if (name.size() != 11 || name.compare(0, 5, "DRAFT") != 0 || name.compare(7, 4, ".INI") != 0)
        return false;
    return std::isdigit(static_cast<unsigned char>(name[5])) &&
           std::isdigit(static_cast<unsigned char>(name[6]));
}

}  // namespace

std::string writeOrderDraft(const std::string& programLog, const OrderDraft& draft) {
    ini::IniFile f;
    Writer w(f);
    const OrderForm& form = draft.form;
    const char* d = kDraftSection;
    w.text(d, "OrderDate", dateText(form.orderDate));
    w.flag(d, "NewOrder", form.newOrder);
    w.flag(d, "NewCustomer", form.newCustomer);
    w.text(d, "CustomerNumber", form.customerNumber);
    w.text(d, "CallerNumber", form.callerNumber);
    w.text(d, "SearchText", form.searchText);
    w.text(d, "ReceptionLine", form.receptionLine);
    w.text(d, "CallSerial", form.callSerial);
    w.text(d, "OrderNumber", form.orderNumber);
    w.flag(d, "RoadName", form.roadName);
    w.text(d, "StoredSLM80", form.storedSLM80);
    w.text(d, "LastVisit", form.lastVisit);
    w.number(d, "Count", form.count);
    w.number(d, "Amount", form.amount);
    w.number(d, "Points", form.points);
    w.text(d, "Memo", form.memo);
    w.text(d, "LoadedMemo", form.loadedMemo);
    w.text(d, "LoadedDriver", form.loadedDriver);
    for (const auto& [key, m] : customerTexts()) w.text(kCustomerSection, key, form.customer.*m);
    for (const auto& [key, m] : customerNumbers())
        w.number(kCustomerSection, key, form.customer.*m);
    writeRecord(w, kOrderSection, form.order);
    if (draft.opened) writeRecord(w, kOpenedSection, *draft.opened);

    fs::create_directories(programLog);
    for (int n = 1; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "DRAFT%02d.INI", n);
        const std::string path = (fs::path(programLog) / name).string();
        if (fs::exists(path)) continue;
        f.save(path);
        return path;
    }
    throw std::runtime_error("no free draft file name in " + programLog);
}

std::vector<std::string> orderDraftFiles(const std::string& programLog) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(programLog, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && isDraftName(name)) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

OrderDraft readOrderDraft(const std::string& path) {
    const ini::IniFile f = ini::IniFile::load(path);
    if (!f.has(kDraftSection, "OrderDate"))
        throw std::runtime_error(path + " is not an order draft");
    Reader rd(f);
    OrderDraft draft;
    OrderForm& form = draft.form;
    const char* d = kDraftSection;
    form.orderDate = dateFromText(rd.text(d, "OrderDate"));
    if (dateText(form.orderDate) != rd.text(d, "OrderDate"))
        throw std::runtime_error(path + " holds no readable order date");
    form.newOrder = rd.flag(d, "NewOrder");
    form.newCustomer = rd.flag(d, "NewCustomer");
    form.customerNumber = rd.text(d, "CustomerNumber");
    form.callerNumber = rd.text(d, "CallerNumber");
    form.searchText = rd.text(d, "SearchText");
    form.receptionLine = rd.text(d, "ReceptionLine");
    form.callSerial = rd.text(d, "CallSerial");
    form.orderNumber = rd.text(d, "OrderNumber");
    form.roadName = rd.flag(d, "RoadName");
    form.storedSLM80 = rd.text(d, "StoredSLM80");
    form.lastVisit = rd.text(d, "LastVisit");
    form.count = rd.number(d, "Count");
    form.amount = rd.number(d, "Amount");
    form.points = rd.number(d, "Points");
    form.memo = rd.text(d, "Memo");
    form.loadedMemo = rd.text(d, "LoadedMemo");
    form.loadedDriver = rd.text(d, "LoadedDriver");
    for (const auto& [key, m] : customerTexts()) form.customer.*m = rd.text(kCustomerSection, key);
    for (const auto& [key, m] : customerNumbers())
        form.customer.*m = rd.number(kCustomerSection, key);
    form.order = readRecord(rd, kOrderSection);
    if (f.has(kOpenedSection, "TSD00")) draft.opened = readRecord(rd, kOpenedSection);
    return draft;
}

std::optional<OrderRecord> findLiveOrder(store::Table& day, const std::string& orderNumber) {
    if (isBlank(orderNumber)) return std::nullopt;
    day.setOrder("TSD00");
    if (!day.seek(padRight(trim(orderNumber), day.fieldWidth("TSD00"))) || day.deleted())
        return std::nullopt;
    OrderRecord r = loadOrder(day);
    if (trim(r.TSD47) == "D") return std::nullopt;
    return r;
}

DraftOrderState draftOrderState(const OrderDraft& draft, store::Table& day) {
    if (draft.form.newOrder || !draft.opened) return DraftOrderState::NotAChange;
    const std::optional<OrderRecord> now = findLiveOrder(day, draft.form.orderNumber);
    if (!now) return DraftOrderState::Gone;
    return sameRecord(*draft.opened, *now) ? DraftOrderState::Unchanged : DraftOrderState::Changed;
}

std::string draftSummary(const OrderDraft& draft) {
    const OrderForm& f = draft.form;
    std::string s = dateText(f.orderDate);
    if (!f.newOrder) s += " " + trim(f.orderNumber);
    const std::string name = trim(f.customer.SLM01);
    if (!name.empty()) s += " " + name;
    const std::string from = trim(f.order.TSD11), to = trim(f.order.TSD21);
    if (!from.empty() || !to.empty()) s += " " + from + " → " + to;
    return s;
}

}  // namespace qd
