#include "cid/call_rules.h"

#include "store/codec.h"
#include "store/phone.h"
#include "store/text.h"

namespace qd::cid {
namespace {

std::string digits2(int n) { return numberText(n, 2, '0'); }

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

bool isWithheld(std::string_view number) {
    const std::string n = trim(number);
    return n.empty() || n == "?";
}

bool shownAsWithheld(std::string_view number) {
    return isWithheld(number) || startsWith(trim(number), "발신자");
}

std::string callerDigits(std::string_view number) {
    std::string d;
    for (char c : number)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

NumberAction numberAction(std::string_view number, const CallerSettings& s) {
    const std::string n = trim(number);
    if (isWithheld(n)) return s.NOBAL ? NumberAction::Discard : NumberAction::Keep;
    const int length = codec::columns(n);
    if (length >= 8) return callerDigits(n).empty() ? NumberAction::Keep : NumberAction::Lookup;
    if (length < 3 && s.NOLEN) return NumberAction::Discard;
    return s.SPMON ? NumberAction::Spam : NumberAction::Keep;
}

std::string numberWithoutAreaCode(std::string_view digits, bool DDDNO) {
    std::string n(digits);
    if (!DDDNO) return n;
    if (startsWith(n, "02")) return n.substr(2);
    if (startsWith(n, "01")) return n;
    if (startsWith(n, "0")) return n.size() > 3 ? n.substr(3) : std::string();
    return n;
}

std::vector<std::string> lookupNumbers(std::string_view number, bool DDDNO) {
    const std::string d = callerDigits(number);
    if (d.empty()) return {};
    std::vector<std::string> out{d};
    const std::string s = numberWithoutAreaCode(d, DDDNO);
    if (!s.empty() && s != d) out.push_back(s);
    return out;
}

std::string displayNumber(std::string_view number) {
    const std::string n = trim(number);
    return n.empty() ? std::string(kWithheld) : formatPhone(n);
}

std::string localCallSerial(const DateTime& t, int random) {
    random %= 99999;
    if (random < 0) random += 99999;
    return "c" + digits2(t.year % 100) + digits2(t.month) + digits2(t.day) + "-" + digits2(t.hour) +
           digits2(t.minute) + digits2(t.second) + numberText(t.millisecond, 3, '0') + "-" +
           numberText(random, 5, '0');
}

std::string serviceCallSerial(std::string_view sequence) { return "q" + trim(sequence); }

std::string callDateTimeText(const DateTime& t) {
    return numberText(t.year, 4, '0') + "." + digits2(t.month) + "." + digits2(t.day) + " " +
           digits2(t.hour) + ":" + digits2(t.minute);
}

std::string callDateOf(std::string_view dateTime) { return std::string(dateTime.substr(0, 10)); }

std::string callTimeOf(std::string_view dateTime) {
    return dateTime.size() > 11 ? std::string(dateTime.substr(11, 5)) : std::string();
}

std::string paneText(std::string_view kind, std::string_view number, std::string_view dateTime,
                     std::string_view summary) {
    const bool sms = kind == kSms;
    std::string t;
    if (sms)
        t = " 문자수신 : " + displayPhone(number);
    else if (shownAsWithheld(number))
        t = " 발신자표시제한 : ---------";
    else
        t = " 수신번호 : " + displayPhone(number);
    t += "  ( " + callTimeOf(dateTime) + " )\r\n\r\n";
    t += summary;
    if (summary.empty())
        t += sms ? " 등록 안된 곳에서 문자가 왔습니다." : " 등록 안된 곳에서 전화가 걸려왔습니다.";
    return t;
}

std::string crlfLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string smsSummary(std::string_view name, std::string_view message) {
    return " 고 객 명: " + std::string(name) + "\r\n\r\n" + crlfLines(message);
}

std::string storableText(std::string_view text) {
    if (codec::tryToCp949(text)) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8CharLength(static_cast<unsigned char>(text[i]));
        if (i + n > text.size()) n = text.size() - i;
        const std::string_view ch = text.substr(i, n);
        out += codec::tryToCp949(ch) ? std::string(ch) : std::string("?");
        i += n;
    }
    return out;
}

}  // namespace qd::cid
