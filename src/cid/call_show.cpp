#include "cid/call_show.h"

#include "cid/call_rules.h"
#include "store/phone.h"

namespace qd::cid {

ShowOutcome showCall(const ShowRequest& r, const CallerSettings& s) {
    ShowOutcome o;
    o.shift = r.shift;
    if (s.CLPON) o.clipboard = r.number;
    o.text = paneText(r.kind, r.number, r.dateTime, r.summary);
    o.live = r.kind == kTelephone && r.shift == 'C' && !r.buffered;
    if (!o.live) return o;

    o.bringUp = s.SCRON;
    o.switchColour = s.COLON;
    if (!r.summary.empty() && s.AUTGO)
        o.autoClose = AutoCloseCall{o.text, r.custNo, r.mode, r.line, r.serial};
    if (s.BIGON) {
        PopUpCall p;
        p.memoOnNewLine = s.MEMGO;
        p.display = r.display;
        p.address = r.address;
        p.custNo = r.custNo;
        p.mode = r.mode;
        p.line = r.line;
        p.serial = r.serial;
        p.preferNewB = s.COPON;
        p.number = shownAsWithheld(r.number) ? std::string(kWithheld) : displayPhone(r.number);
        p.summary = r.summary;
        o.popUp = p;
    }
    if (s.OKCALL) {
        AwayNotice a;
        a.Phone = s.MYCALL;
        // The caller's number goes in the text; the text comes from the
        // office's own sender number (services refuse any number the office
        // has not registered with them, a caller's above all).
        a.Message = (r.summary.empty() ? std::string("등록 안된 곳에서 전화가 걸려왔습니다 [알림이]") : r.name) + "\n" +
                    (shownAsWithheld(r.number) ? std::string(kWithheld) : displayPhone(r.number));
        o.away = a;
    }
    if (s.TOPON) {
        o.latest = LatestCall{r.display, r.custNo, r.mode, r.line, r.serial};
        o.buttonCaption = displayPhone(r.display) + "\r\n" + shownCallerName(r.name);
    }
    return o;
}

std::string shownCallerName(const std::string& custName) {
    std::string s = custName;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty() && s.back() == '/') s.pop_back();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string awayNotSentLine(const AwayNotice& notice) {
    return " 부재시 알림이: 문자 발송이 준비되지 않아 " + notice.Phone + " (으)로 알리지 못했습니다.";
}

void CallPanes::apply(const ShowOutcome& o) {
    if (o.shift == 'C') previous = current;
    if (o.shift == 'D') colour = PaneColour::Black;
    current = o.text;
    if (o.live && o.switchColour) colour = colour == PaneColour::Blue ? PaneColour::Red : PaneColour::Blue;
}

}  // namespace qd::cid
