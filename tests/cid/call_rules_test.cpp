#include "cid/call_report.h"
#include "cid/call_rules.h"
#include "cid/call_settings.h"
#include "cid/call_show.h"
#include "store/codec.h"
#include "store/ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::cid;

namespace {

struct NumberCase {
    const char* number;
    const char* flags;  // letters of the flags that are on: B NOBAL, L NOLEN, S SPMON, D DDDNO
    NumberAction action;
    const char* display;
    bool withheld;  // for the pipeline
    bool shownWithheld;
    std::vector<std::string> lookups;
};

TEST(CallNumberRules, TableOfCases) {
    using A = NumberAction;
    const NumberCase cases[] = {
        {"0311234567", "D", A::Lookup, "031 -123-4567", false, false, {"0311234567", "1234567"}},
        {"0311234567", "", A::Lookup, "031 -123-4567", false, false, {"0311234567"}},
        {"  0212345678 ", "D", A::Lookup, "02  -1234-5678", false, false, {"0212345678", "12345678"}},
        {"02-1234-5678", "D", A::Lookup, "02  -1234-5678", false, false, {"0212345678", "12345678"}},
        {"01012345678", "D", A::Lookup, "010-1234-5678", false, false, {"01012345678"}},
        // Only digits ever reach the lookup, whatever else the number holds.
        {"1\" $ SLM65 .OR. \"", "D", A::Lookup, "1\" $ SLM65 .OR. \"", false, false, {"165"}},
        {"1234567", "", A::Keep, "1234567", false, false, {"1234567"}},
        {"1234567", "S", A::Spam, "1234567", false, false, {"1234567"}},
        {"12345678", "S", A::Lookup, "12345678", false, false, {"12345678"}},
        {"12", "L", A::Discard, "12", false, false, {"12"}},
        {"12", "LS", A::Discard, "12", false, false, {"12"}},
        {"123", "LS", A::Spam, "123", false, false, {"123"}},
        {"12", "S", A::Spam, "12", false, false, {"12"}},
        {"", "", A::Keep, "발신자표시제한", true, true, {}},
        {"  ", "B", A::Discard, "발신자표시제한", true, true, {}},
        {"?", "", A::Keep, "?", true, true, {}},
        {"?", "BLS", A::Discard, "?", true, true, {}},
        // Long enough to be looked up, but without digits it matches no one.
        {"발신자표시제한", "DS", A::Keep, "발신자표시제한", false, true, {}},
        {"PRIVATE-CALL", "D", A::Keep, "PRIVATE-CALL", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("number \"") + c.number + "\" flags " + c.flags);
        CallerSettings s;
        const std::string f = c.flags;
        s.NOBAL = f.find('B') != std::string::npos;
        s.NOLEN = f.find('L') != std::string::npos;
        s.SPMON = f.find('S') != std::string::npos;
        const bool dddno = f.find('D') != std::string::npos;
        EXPECT_EQ(numberAction(c.number, s), c.action);
        EXPECT_EQ(displayNumber(c.number), c.display);
        EXPECT_EQ(isWithheld(c.number), c.withheld);
        EXPECT_EQ(shownAsWithheld(c.number), c.shownWithheld);
        EXPECT_EQ(lookupNumbers(c.number, dddno), c.lookups);
    }
}

TEST(CallSerial, LocalAndServiceSerials) {
    const qd::DateTime t{2024, 3, 5, 9, 7, 2, 45};
    EXPECT_EQ(localCallSerial(t, 123), "c240305-090702045-00123");
    EXPECT_EQ(localCallSerial(t, 123).size(), 23u);
    EXPECT_EQ(localCallSerial(t, 99998), "c240305-090702045-99998");
    // Whatever the random source gives stays within 0..99998.
    EXPECT_EQ(localCallSerial(t, 99999), "c240305-090702045-00000");
    EXPECT_EQ(localCallSerial(t, -1), "c240305-090702045-99998");
    EXPECT_EQ(serviceCallSerial(" 12 "), "q12");
    EXPECT_EQ(callDateTimeText(t), "2024.03.05 09:07");
    EXPECT_EQ(callDateOf("2024.03.05 09:07"), "2024.03.05");
    EXPECT_EQ(callTimeOf("2024.03.05 09:07"), "09:07");
    EXPECT_EQ(callTimeOf("2024.03.05"), "");
}

TEST(CallTexts, PaneTextsAndSms) {
    EXPECT_EQ(paneText("T", "0311234567", "2024.03.05 09:07", "요약"),
              " 수신번호 : 031-123-4567  ( 09:07 )\r\n\r\n요약");
    EXPECT_EQ(paneText("T", "", "2024.03.05 09:07", ""),
              " 발신자표시제한 : ---------  ( 09:07 )\r\n\r\n 등록 안된 곳에서 전화가 걸려왔습니다.");
    EXPECT_EQ(paneText("T", "발신자표시제한", "2024.03.05 09:07", "스팸"),
              " 발신자표시제한 : ---------  ( 09:07 )\r\n\r\n스팸");
    EXPECT_EQ(paneText("S", "01012345678", "2024.03.05 09:07", ""),
              " 문자수신 : 010-1234-5678  ( 09:07 )\r\n\r\n 등록 안된 곳에서 문자가 왔습니다.");
    EXPECT_EQ(crlfLines("\na\nb\r\nc\n"), "\r\na\r\nb\r\nc\r\n");
    EXPECT_EQ(smsSummary("홍길동/총무", "안녕\n하세요"), " 고 객 명: 홍길동/총무\r\n\r\n안녕\r\n하세요");
    EXPECT_EQ(storableText("가😀b"), "가?b");
}

TEST(CallerSettings, DefaultsKeysInAnyCaseAndLineNames) {
    CallerSettings d;
    EXPECT_TRUE(d.SCRON && d.CIDSH && d.COLON && d.TOPON && d.DDDNO && d.CurGo);
    EXPECT_FALSE(d.AUTGO || d.BIGON || d.NOBAL || d.OKCALL);
    EXPECT_EQ(d.CIDIS, "3");
    EXPECT_EQ(d.MYCALL, "010-");
    EXPECT_TRUE(d.REPURL.empty());
    EXPECT_EQ(lineName(d, 2, 3), "회선2x3");
    EXPECT_EQ(lineName(d, 1, 7), "회선07");
    EXPECT_EQ(lineName(d, 3, 21), "회선3x21");

    const auto f = qd::ini::IniFile::parse(qd::codec::toCp949(
        "[set]\r\nscron=N\r\nAutGo=Y\r\ncidsh=y\r\ncidn23=주방\r\ncidX07=배달\r\n"
        "CIDIS=4\r\nscris=2\r\nrepurl=http://report.example\r\ncurgo=N\r\n"));
    const CallerSettings s = callerSettingsFrom(f);
    EXPECT_FALSE(s.SCRON);
    EXPECT_TRUE(s.AUTGO);
    EXPECT_FALSE(s.CIDSH);  // only "Y" is on
    EXPECT_FALSE(s.CurGo);
    EXPECT_EQ(lineName(s, 2, 3), "주방");
    EXPECT_EQ(lineName(s, 4, 7), "배달");
    EXPECT_EQ(s.CIDIS, "4");
    EXPECT_TRUE(s.narrow());
    EXPECT_EQ(s.REPURL, "http://report.example");
    EXPECT_EQ(callerLayout(s).width, 477);
}

ShowRequest liveCall() {
    ShowRequest r;
    r.display = "031 -123-4567";
    r.number = "0311234567";
    r.name = "대한상사/총무";
    r.custNo = "       101";
    r.serial = "c240305-090702045-00123";
    r.line = "회선1x1";
    r.dateTime = "2024.03.05 09:07";
    r.summary = " 고객번호 : 101";
    return r;
}

TEST(CallShow, ReactionsOfALiveCallFollowTheSettings) {
    CallerSettings s;
    s.AUTGO = s.BIGON = s.OKCALL = s.CLPON = true;
    s.MYCALL = "010-9999-0000";
    ShowOutcome o = showCall(liveCall(), s);
    EXPECT_TRUE(o.live && o.bringUp && o.switchColour);
    ASSERT_TRUE(o.autoClose && o.popUp && o.away && o.latest && o.clipboard);
    EXPECT_EQ(*o.clipboard, "0311234567");
    EXPECT_EQ(o.autoClose->text, o.text);
    EXPECT_EQ(o.popUp->number, "031-123-4567");
    EXPECT_EQ(o.away->Phone, "010-9999-0000");
    // The caller's number is in the text; the text goes from the office's
    // own registered number (empty: the sender's default), never the caller's.
    EXPECT_EQ(o.away->Message, "대한상사/총무\n031-123-4567");
    EXPECT_EQ(o.away->Sender, "");
    EXPECT_EQ(o.buttonCaption, "031-123-4567\r\n대한상사/총무");

    // An unregistered caller: no auto-close question; the notice says so.
    ShowRequest u = liveCall();
    u.summary.clear();
    o = showCall(u, s);
    EXPECT_FALSE(o.autoClose);
    ASSERT_TRUE(o.away);
    EXPECT_EQ(o.away->Message, "등록 안된 곳에서 전화가 걸려왔습니다 [알림이]\n031-123-4567");
    u.number = "발신자표시제한";
    o = showCall(u, s);
    ASSERT_TRUE(o.away);
    EXPECT_EQ(o.away->Message, "등록 안된 곳에서 전화가 걸려왔습니다 [알림이]\n발신자표시제한");

    // A buffered call, an SMS and a redisplay raise nothing.
    for (int k = 0; k < 3; ++k) {
        ShowRequest q = liveCall();
        if (k == 0) q.buffered = true;
        if (k == 1) q.kind = "S";
        if (k == 2) q.shift = 'D';
        o = showCall(q, s);
        EXPECT_FALSE(o.live || o.bringUp || o.switchColour || o.autoClose || o.popUp || o.away ||
                     o.latest)
            << k;
    }
}

TEST(CallShow, ButtonShowsTheNameWithoutADanglingSlash) {
    CallerSettings s;
    const std::pair<const char*, const char*> cases[] = {
        {"대한상사/총무", "대한상사/총무"},
        {"대한상사/", "대한상사"},
        {"대한상사 / ", "대한상사"},
        {"", ""},
        {"a/b/", "a/b"},
    };
    for (const auto& [stored, shown] : cases) {
        ShowRequest r = liveCall();
        r.name = stored;
        EXPECT_EQ(showCall(r, s).buttonCaption, std::string("031-123-4567\r\n") + shown) << stored;
    }
}

TEST(CallShow, PanesShiftAndColour) {
    CallerSettings s;
    CallPanes p;
    ShowRequest a = liveCall();
    p.apply(showCall(a, s));
    EXPECT_EQ(p.colour, PaneColour::Blue);
    const std::string first = p.current;
    a.number = "0212345678";
    p.apply(showCall(a, s));
    EXPECT_EQ(p.previous, first);
    EXPECT_EQ(p.colour, PaneColour::Red);
    a.shift = 'D';
    a.number = "01012345678";
    p.apply(showCall(a, s));
    EXPECT_EQ(p.previous, first);  // a redisplay does not shift
    EXPECT_NE(p.current.find("010-1234-5678"), std::string::npos);
    EXPECT_EQ(p.colour, PaneColour::Black);
}

TEST(CallReport, NothingWithoutAServerAndExactBytesWithOne) {
    CallerSettings s;
    EXPECT_FALSE(startupReport(s, "id", true, "kt", {2024, 3, 5}));
    s.REPURL = "http://report.example/";
    s.CIDIS = "4";
    auto p = startupReport(s, "A 1/가", true, "id&x=1", {2024, 3, 5});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->url, "http://report.example/call/csprogram/csMemCall.asp");
    EXPECT_EQ(p->contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(p->body,
              "MODE=GUEST&SERI=A+1%2f%b0%a1&PCIDIS=4&KTOAIS=H&KTOALM=2024.03.05&KTOAID=id%26x%3d1");
    s.CIDNO = true;
    p = startupReport(s, "", false, "", {2024, 3, 5});
    EXPECT_EQ(p->body, "MODE=GUEST&SERI=&PCIDIS=X&KTOAIS=X&KTOALM=2024.03.05&KTOAID=");
}

}  // namespace
