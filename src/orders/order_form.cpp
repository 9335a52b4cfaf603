#include "orders/order_form.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/text.h"

#include <cstdio>

namespace qd {
namespace {

using store::Table;

std::string digitsOf(std::string_view text) {
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9') d.push_back(c);
    return d;
}

bool startsWithDigit(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// Minutes after midnight of "HH:MM"; -1 when it cannot be read.
int minutesOf(std::string_view time) {
    const std::string t = trim(time);
    if (t.size() < 5 || t[2] != ':') return -1;
    for (int i : {0, 1, 3, 4})
        if (t[static_cast<std::size_t>(i)] < '0' || t[static_cast<std::size_t>(i)] > '9')
            return -1;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int m = (t[3] - '0') * 10 + (t[4] - '0');
    if (h > 23 || m > 59) return -1;
    return h * 60 + m;
}

// An empty time: nothing but blanks and the colon ("  :  ").
bool blankTime(std::string_view t) {
    for (char c : t)
        if (c != ' ' && c != ':') return false;
    return true;
}

std::string twoDigits(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
}

// Seeks an order by number on tag TSD00 (the number is the whole of TSD00).
bool seekOrder(Table& day, std::string_view number) {
    day.setOrder("TSD00");
    return day.seek(codec::padRight(trim(number), day.fieldWidth("TSD00"))) && day.found() &&
           !day.deleted();
}

}  // namespace

// ---- loading ----

bool findCallOrder(Table& day, std::string_view callSerial) {
    const std::string serial = trim(callSerial);
    if (serial.empty()) return false;
    day.setOrder("TSD78");
    if (!day.seekExact(serial)) return false;
    for (; !day.eof() && day.getTrimmed("TSD78") == serial; day.skip(1))
        if (!day.deleted() && day.getTrimmed("TSD47") != "D") return true;
    return false;
}

std::string placeSearchText(Customer& c, std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return {};
    if (!startsWithDigit(t)) {
        c.TBM21 = t;
        return "TBM21";
    }
    if (t.rfind("01", 0) == 0) {
        c.SLM12 = t;
        return "SLM12";
    }
    c.SLM34 = t;
    return "SLM34";
}

void clearCustomerBlock(OrderForm& form, const TTSSet& set, std::string_view number) {
    form.customerNumber = customerKey(number);
    form.customer = Customer{};
    form.customer.SLM07 = todayText();
    form.customer.SLM12 = "01";
    form.lastVisit = todayText();
    form.count = form.amount = form.points = 0;
    form.memo.clear();
    form.loadedMemo.clear();
    form.roadName = false;
    form.storedSLM80.clear();
    if (!set.TSS_AssOff) placeSearchText(form.customer, form.searchText);
}

void applyNewOrderDefaults(OrderForm& form, const TTSSet& set, std::string_view operatorName) {
    form.order = OrderRecord{};
    form.order.TSD03 = nowTimeText();
    form.order.TSD79 = trim(form.receptionLine);
    const long long base = set.TSS_BaseOk ? set.fixedBaseFare() : 0;
    form.order.TSD36 = base;
    form.order.TSD10 = base;
    form.order.TSD40 = std::string(operatorName);
    form.loadedDriver.clear();
}

void applyStartingOrigin(OrderForm& form, const TTSSet& set) {
    if (set.TSS_AutoAddr) form.order.TSD11 = trim(form.customer.SLM32);
    if (set.TSS_FromOk && !isBlank(set.TSS_From)) form.order.TSD11 = trim(set.TSS_From);
    if (set.TSS_3ndUse)
        form.order.TSD13 = isBlank(form.callerNumber) ? form.customer.SLM12 : form.callerNumber;
}

void fillOrderFromRecord(OrderForm& form, const OrderRecord& r, const TTSSet& set) {
    form.order = r;
    if (set.TSS_BDTime) form.order.TSD03 = nowTimeText(true);
    form.loadedDriver = trim(r.TSD05);
}

OrderFormLoad loadOrderForm(OrderForm& form, Table& tbm, Table& day, const TTSSet& set,
                            const std::string& dataFolder, std::string_view operatorName) {
    OrderFormLoad out;

    // A call that has a live order already: that order is changed.
    if (!isBlank(form.callSerial)) {
        KeepTable keep(day);
        if (findCallOrder(day, form.callSerial)) {
            out.callHadOrder = true;
            form.newOrder = false;
            form.newCustomer = false;
            form.orderNumber = day.getTrimmed("TSD00");
            form.customerNumber = day.getString("TSD01");
        }
    }

    // Customer block.
    if (form.newCustomer) {
        clearCustomerBlock(form, set, nextCustomerNumber(tbm));
    } else {
        form.customerNumber = customerKey(form.customerNumber);
        if (findCustomer(tbm, form.customerNumber)) {
            const Customer c = loadCustomer(tbm);
            form.customer = c;
            form.storedSLM80 = c.SLM80;
            form.roadName = c.SLM80 == "Y";
            form.lastVisit = c.TBM03;
            form.count = c.TBM04;
            form.amount = c.TBM05;
            form.points = c.TBM11;
            form.memo = loadMemo(dataFolder, form.customerNumber);
            form.loadedMemo = form.memo;
        } else {
            out.customerMissing = true;
            form.customer = Customer{};
            form.storedSLM80.clear();
            form.roadName = false;
            form.lastVisit.clear();
            form.count = form.amount = form.points = 0;
            form.memo.clear();
            form.loadedMemo.clear();
        }
    }

    // Order block.
    if (!form.newOrder) {
        KeepTable keep(day);
        if (seekOrder(day, form.orderNumber)) {
            fillOrderFromRecord(form, loadOrder(day), set);
        } else {
            out.orderMissing = true;
            form.newOrder = true;
        }
    }
    if (form.newOrder) {
        applyNewOrderDefaults(form, set, operatorName);
        applyStartingOrigin(form, set);
    }
    return out;
}

// ---- what the window shows ----

std::string callerMarkField(const Customer& c, std::string_view callerNumber) {
    const std::string caller = digitsOf(callerNumber);
    if (caller.empty()) return {};
    const std::pair<const char*, const std::string*> phones[] = {
        {"SLM34", &c.SLM34}, {"SLM35", &c.SLM35}, {"SLM36", &c.SLM36},
        {"SLM27", &c.SLM27}, {"SLM28", &c.SLM28}, {"SLM37", &c.SLM37},
    };
    for (const auto& [name, value] : phones)
        if (digitsOf(*value) == caller) return name;
    return {};
}

OrderFormLook orderFormLook(const OrderForm& form, const TTSSet& set) {
    OrderFormLook l;
    l.customerCaption = form.newCustomer ? kCustomerNewCaption : kCustomerKnownCaption;
    l.orderCaption = form.newOrder ? std::string(kOrderNewCaption)
                                   : " 접수내용 ( " + std::to_string(form.order.TSD88) + " )";
    l.newCustomerColour = form.newCustomer;
    l.customerNumberEditable = form.newCustomer;
    l.customerButtons = !form.newCustomer;
    l.duplicateCaptionsRed = set.TSS_DupeOn;
    l.placeCaptionsHot = set.routeFaresUsed();
    l.originCaption = l.placeCaptionsHot ? "*출 발 지" : "출 발 지";
    l.destinationCaption = l.placeCaptionsHot ? "*도 착 지" : "도 착 지";
    l.extraFareHot = set.TSS_TSD38OK;
    l.extraFareCaption = l.extraFareHot ? "*추가요금내역" : "추가요금내역";
    l.postcodeVisible = !set.TSS_SLM31OK;
    l.secondLinesEditable = set.TSS_2ndUse;
    l.telephonesEditable = set.TSS_3ndUse;
    if (form.newCustomer)
        l.focus = "SLM01";
    else if (set.TSS_AutoAddr || set.TSS_FromOk)
        l.focus = "TSD21";
    else
        l.focus = "TSD11";
    l.callerMark = callerMarkField(form.customer, form.callerNumber);
    return l;
}

std::string pictureCaption(const std::string& dataFolder, std::string_view customerNumber) {
    bool has = false;
    try {
        has = !isBlank(customerNumber) && fileExists(picturePath(dataFolder, customerNumber));
    } catch (const std::exception&) {
        has = false;
    }
    return has ? "그림[F5]  " : "참조[F5]  ";
}

bool giftCaptionRed(Table& gifts, long long points) {
    KeepTable keep(gifts);
    gifts.setOrder("POINT");
    gifts.goTop();
    if (gifts.eof()) return false;
    return points >= gifts.getInteger("POINT");
}

// ---- field rules ----

void updateDeliveryFare(OrderForm& form) {
    form.order.TSD10 = form.order.TSD36 + form.order.TSD37;
}

bool wantsDuplicateCheck(const OrderForm& form, const TTSSet& set, std::string_view field,
                         std::string_view text) {
    if (!form.newCustomer || !set.TSS_DupeOn) return false;
    if (field == "SLM01" || field == "SLM24") return !isBlank(text);
    if (field == "SLM34" || field == "SLM35" || field == "SLM36" || field == "SLM12")
        return codec::columns(trim(text)) > 6;
    return false;
}

std::string duplicateNeedle(std::string_view text) { return phoneSearchText(text); }

std::string addCallerNumber(Customer& c, std::string_view text) {
    const std::string t = trim(text);
    if (!startsWithDigit(t)) return {};
    if (c.SLM12 < "010" && t.rfind("01", 0) == 0) {
        c.SLM12 = t;
        return "SLM12";
    }
    const std::pair<const char*, std::string*> phones[] = {
        {"SLM34", &c.SLM34}, {"SLM35", &c.SLM35}, {"SLM27", &c.SLM27}, {"SLM28", &c.SLM28}};
    for (const auto& [name, value] : phones) {
        if (*value < "0") {
            *value = t;
            return name;
        }
    }
    return {};
}

std::string withArrow(std::string_view text) { return trimRight(text) + "→"; }

RoadNameShow roadNameToggle(bool newCustomer, std::string_view storedSLM80, bool ticked,
                            std::string_view address) {
    if (newCustomer || trim(storedSLM80) != "Y") {
        if (ticked && !isBlank(address)) return RoadNameShow::Convert;
        return newCustomer ? RoadNameShow::Keep : RoadNameShow::StoredCurrent;
    }
    return ticked ? RoadNameShow::StoredCurrent : RoadNameShow::StoredOther;
}

// ---- reservation dialog ----

std::array<std::string, 4> reservationHours(std::string_view receptionTime) {
    int m = minutesOf(receptionTime);
    if (m < 0) m = minutesOf(nowTimeText());
    const int hour = m / 60;
    std::array<std::string, 4> hours;
    for (int i = 0; i < 4; ++i) hours[static_cast<std::size_t>(i)] = twoDigits((hour + i + 1) % 24);
    return hours;
}

std::string stepTime(std::string_view time, std::string_view start, int minutes) {
    int m = minutesOf(time);
    if (m < 0 && blankTime(time)) m = minutesOf(start);
    if (m < 0) return {};
    constexpr int day = 24 * 60;
    m = ((m + minutes) % day + day) % day;
    return twoDigits(m / 60) + ":" + twoDigits(m % 60);
}

// ---- history list ----

std::string historyRowText(int n, const Table& tsh) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d", n);
    const std::string route = trim(tsh.getTrimmed("TSH16")) + "▶" + trim(tsh.getTrimmed("TSH17"));
    return std::string(num) + " " + tsh.getString("TSH01") + " " + codec::padLeft(route, 42) + " " +
           formatPicture(std::to_string(tsh.getInteger("TSH07")), "999,999");
}

std::vector<HistoryRow> historyRows(Table& tsh, std::string_view customerNumber, bool shortList) {
    std::vector<HistoryRow> rows;
    if (isBlank(customerNumber)) return rows;
    KeepTable keep(tsh);
    const std::string key = customerKey(customerNumber);
    tsh.suspendFilter(true);
    tsh.setOrder("TSH03");
    tsh.setScope(key, key);
    try {
        const int limit = shortList ? kHistoryShort : kHistoryLimit;
        int n = 0;
        for (tsh.goBottom(); !tsh.eof() && !tsh.bof(); tsh.skip(-1)) {
            if (n == limit) {
                rows.push_back({0, shortList ? kHistoryShortNotice : kHistoryLimitNotice});
                break;
            }
            ++n;
            rows.push_back({tsh.recNo(), historyRowText(n, tsh)});
        }
    } catch (...) {
        tsh.clearScope();
        throw;
    }
    tsh.clearScope();
    return rows;
}

void takeEarlierOrder(OrderForm& form, const Table& tsh, const TTSSet& set,
                      const std::string& dataFolder) {
    OrderRecord& o = form.order;
    o.TSD11 = tsh.getTrimmed("TSH16");
    o.TSD21 = tsh.getTrimmed("TSH17");
    if (!set.TSS_BaseOk) o.TSD36 = tsh.getInteger("TSH36");
    o.TSD37 = tsh.getInteger("TSH37");
    o.TSD38 = tsh.getTrimmed("TSH38");
    updateDeliveryFare(form);

    const std::string when = tsh.getTrimmed("TSH01");
    if (when.size() < 10) return;
    const Date d = dateFromText(when);
    if (dateText(d) != when.substr(0, 10)) return;
    const std::string path = findPath(dataFolder, "DATA/" + dayFileName(d) + ".DBF");
    if (!fileExists(path)) return;
    Table day;
    openDay(day, dataFolder, false, d);
    if (!seekOrder(day, tsh.getTrimmed("TSH00"))) return;
    o.TSD11 = day.getTrimmed("TSD11");
    o.TSD21 = day.getTrimmed("TSD21");
    o.TSD12 = day.getTrimmed("TSD12");
    o.TSD13 = day.getTrimmed("TSD13");
    o.TSD22 = day.getTrimmed("TSD22");
    o.TSD23 = day.getTrimmed("TSD23");
}

}  // namespace qd
