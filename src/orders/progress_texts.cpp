#include "orders/progress_texts.h"

#include "orders/progress.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qd {

namespace {

std::string withoutBlanks(std::string_view t) {
    std::string out;
    for (char ch : t)
        if (ch != ' ') out += ch;
    return out;
}

std::string locationLine(std::string_view line) { return trim(codec::cutColumns(line, 40)); }

// The lines of a panel text, at CR LF or LF; a last empty line is dropped.
std::vector<std::string> panelLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char ch : text) {
        if (ch == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty() && cur.back() == '\r') cur.pop_back();
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace

// ---- the driver template ----

std::string fillDriverTemplate(std::string_view tmpl, const OrderRecord& o,
                               const std::optional<Customer>& c) {
    const Customer none;
    const Customer& cu = c ? *c : none;
    const std::string contact = codec::columns(withoutBlanks(trim(cu.SLM34))) >= 8
                                    ? withoutBlanks(trim(cu.SLM34))
                                    : withoutBlanks(trim(cu.SLM12));
    std::vector<std::pair<std::string, std::string>> values = {
        {".고객성명", trim(cu.SLM01)},
        {".고객정보", trim(cu.SLM24)},
        {".출발지전화", trim(o.TSD13)},
        {".도착지전화", trim(o.TSD23)},
        {".출발지1", trim(o.TSD11)},
        {".출발지2", trim(o.TSD12)},
        {".도착지1", trim(o.TSD21)},
        {".도착지2", trim(o.TSD22)},
        {".위치설명1", locationLine(cu.TBM21)},
        {".위치설명2", locationLine(cu.TBM22)},
        {".위치설명3", locationLine(cu.TBM23)},
        {".주소1", trim(cu.SLM32)},
        {".주소2", trim(cu.SLM33)},
        {".배달운임", trim(formatPicture(std::to_string(o.TSD10), "9,999,999"))},
        {".추가요금내역", trim(o.TSD38)},
        {".배달내역1", trim(o.TSD04)},
        {".배달내역2", trim(o.TSD41)},
        {".배달내역3", trim(o.TSD42)},
        {".연락처", contact},
    };
    // The longest placeholder first, so none is taken for the start of another.
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    const std::string upper = codec::upperAscii(tmpl);
    std::string out;
    std::size_t i = 0;
    while (i < tmpl.size()) {
        bool replaced = false;
        if (tmpl[i] == '.') {
            for (const auto& [key, value] : values) {
                if (upper.compare(i, key.size(), codec::upperAscii(key)) == 0) {
                    out += value;
                    i += key.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += tmpl[i++];
    }
    return out;
}

std::string driverMessage(const TTSSet& set, const OrderRecord& o,
                          const std::optional<Customer>& c) {
    return set.TSS_BMessageOK ? fillDriverTemplate(set.TSS_BMessage, o, c) : std::string();
}

// ---- the message panel ----

std::string layoutMessage(std::string_view text) { return wrap(text, kMessageLineBytes); }

int messageBytes(std::string_view panelText) {
    int bytes = 0;
    for (const std::string& line : panelLines(panelText)) {
        const int cols = codec::columns(line);
        bytes += cols == 0 ? kMessageLineBytes
                           : (cols + kMessageLineBytes - 1) / kMessageLineBytes * kMessageLineBytes;
    }
    return bytes;
}

bool messageTooLong(std::string_view panelText) {
    return messageBytes(panelText) > kMessageMaxBytes;
}

std::string packMessage(std::string_view panelText) {
    std::string joined;
    for (const std::string& line : panelLines(panelText)) joined += trim(line);
    return layoutMessage(joined);
}

DetailLines orderDetailLines(const OrderRecord& o, std::string_view routeNote) {
    std::string text;
    for (const std::string& part : {trim(o.TSD04), trim(o.TSD41), trim(o.TSD42), trim(routeNote)})
        if (!part.empty()) text += (text.empty() ? "" : " ") + part;
    const Cut cut = cutAtWidth(text, 1, 60);
    return {cut.first, cut.rest};
}

std::string routeKey(std::string_view place, bool secondSave) {
    const std::string p = trim(place);
    if (!secondSave) return p;
    const std::size_t blank = p.find(' ');
    return blank == std::string::npos ? p : p.substr(0, blank);
}

// ---- recipients and requests ----

std::string customerSender(const std::optional<Customer>& c) {
    if (!c) return {};
    const std::string phone = trim(c->SLM34);
    return phone.size() < 10 ? trim(c->SLM12) : phone;
}

TextRequest driverText(const TTSSet& set, const OrderRecord& o, const std::optional<Customer>& c,
                       std::string_view message, bool toAll, bool viaPanel, bool sendNow) {
    TextRequest out;
    SmsDraft d;
    if (toAll) {
        d.mode = "A";
        d.nameField = "TBD01";
        d.phoneField = "TBD03";
        d.flagField = "TBD17";
    } else {
        d.mode = "P";
        d.name = trim(o.TSD05);
        d.phone = trim(o.TSD35);
        if (d.name.empty() && d.phone.empty()) {
            out.refusal = kNoDriverPhoneMessage;
            return out;
        }
        if (!isMobileNumber(d.phone)) {
            out.refusal = kBadDriverPhoneMessage;
            return out;
        }
    }
    d.message = std::string(message);
    d.sender = viaPanel || set.TSS_BFTelMode == "1" ? customerSender(c) : trim(set.TSS_BFTelNo);
    d.sendNow = sendNow;
    out.draft = d;
    return out;
}

TextRequest customerText(const TTSSet& set, const OrderRecord& o,
                         const std::optional<Customer>& c) {
    TextRequest out;
    const std::string phone = c ? trim(c->SLM12) : std::string();
    if (!isMobileNumber(phone)) {
        out.refusal = kBadCustomerPhoneMessage;
        return out;
    }
    SmsDraft d;
    d.mode = "P";
    d.name = trim(c->SLM01);
    d.phone = phone;
    if (set.TSS_GMessageOK) d.message = replaceAll(set.TSS_GMessage, ".고객성명", trim(o.TSD02));
    d.sendNow = set.TSS_GAutoGo;
    out.draft = d;
    return out;
}

GroupRecipients groupRecipients(const std::vector<DriverRecord>& drivers) {
    GroupRecipients g;
    for (const DriverRecord& d : drivers) {
        if (trim(d.TBD17) != "1") continue;
        if (isMobileNumber(d.TBD03))
            g.to.push_back(d);
        else
            g.leftOut.push_back(trim(d.TBD01));
    }
    return g;
}

// ---- labels ----

LabelRequest labelRequest(const TTSSet& set, const OrderRecord& o, std::string_view dateText,
                          std::string_view time) {
    LabelRequest r;
    if (set.TSS_PR1ON || set.TSS_PR2ON)
        r.output = LabelOutput::ReceiptPrinters;
    else if (trim(set.TSS_SForm) == "24")
        r.output = LabelOutput::Waybill;
    else
        r.title = "영수증라벨";
    r.orderNumber = trim(o.TSD00);
    r.dateText = std::string(dateText);
    r.time = std::string(time);
    r.customer = o.TSD01;
    r.memoPanel = set.TSS_BilOK;
    return r;
}

std::string packLabelMemo(std::string_view memo) {
    std::string joined;
    for (const std::string& line : panelLines(memo)) joined += trim(line);
    return wrap(joined, 50);
}

std::string copyDriverMemo(std::string_view labelMemo, std::string_view driverMemo) {
    if (trim(labelMemo).empty()) return std::string(driverMemo);
    return std::string(labelMemo) + " " + std::string(driverMemo);
}

// ---- alarms ----

bool alarmSet(const OrderRecord& o) { return codec::padRight(o.TSD45, 5) > "  :00"; }

std::optional<std::size_t> alarmToRing(const std::vector<OrderRecord>& list, std::string_view now) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const OrderRecord& o = list[i];
        if (isLive(o) && alarmSet(o) && codec::padRight(o.TSD45, 5) <= codec::padRight(now, 5))
            return i;
    }
    return std::nullopt;
}

std::string alarmQuestion(const OrderRecord& o) {
    const std::string br = "\r\n";
    return "예약시간: " + o.TSD44 + br + br + br + "접수번호: " + o.TSD00 + br + "고객성명: " +
           o.TSD02 + br + "출 발 지: " + o.TSD11 + br + "도 착 지: " + o.TSD21 + br;
}

}  // namespace qd
