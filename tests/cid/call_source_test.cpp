#include "cid/call_source.h"
#include "cid/carrier_sources.h"
#include "cid/call_rules.h"
#include "store/initdata.h"
#include "store/ini.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qd::cid;
using qd::store::Table;

namespace {

// A KT component answering what the test sets.
struct FakeKt : KtControl {
    int code = 200;
    int logins = 0, logouts = 0;
    std::vector<MissedItem> calls, sms;
    std::vector<std::string> confirmed;
    int login(int type, const std::string& key, const std::string& id,
              const std::string& pw) override {
        ++logins;
        last = {std::to_string(type), key, id, pw};
        return code;
    }
    void logout() override { ++logouts; }
    std::vector<MissedItem> missedCalls() override { return calls; }
    std::vector<MissedItem> missedSms() override { return sms; }
    bool confirmCall(const std::string& s) override {
        confirmed.push_back("call " + s);
        return true;
    }
    bool confirmSms(const std::string& s) override {
        confirmed.push_back("sms " + s);
        return true;
    }
    std::vector<std::string> ownNumbers() override { return {"02-111-2222", "02-333-4444"}; }
    std::vector<std::string> last;
};

struct FakeLg : LgControl {
    bool accept = true;
    std::vector<std::string>* log;
    int k;
    FakeLg(std::vector<std::string>* l, int line, bool ok) : accept(ok), log(l), k(line) {}
    bool login(const std::string& n, const std::string& p) override {
        log->push_back(std::to_string(k) + " login " + n + " " + p);
        return accept;
    }
    void logout() override { log->push_back(std::to_string(k) + " logout"); }
    bool dial(const std::string& n) override {
        log->push_back(std::to_string(k) + " dial " + n);
        return true;
    }
};

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        qd::openTable(log_, qd::TableId::CallLog, data_, false);
        rec_.host.OnCallerLookup = [](const std::string& digits, bool) {
            TCallerData c;
            if (digits == "0311234567") {
                c.CustNo = "       101";
                c.CustName = "대한상사";
            }
            return c;
        };
        rec_.attach(log_);
    }

    // Events of a source go into the call log as the window sends them.
    void wire(CallSource& s) {
        SourceEvents e;
        e.call = [this](const IncomingCall& c) { outcomes_.push_back(rec_.recordCall(c)); };
        e.sms = [this](const IncomingSms& m) { outcomes_.push_back(rec_.recordSms(m)); };
        e.state = [this](const SourceStatus& st) { states_.push_back(st); };
        s.setEvents(e);
    }

    KtSource kt(FakeKt*& fake, KtSettings st = {true, "office1", "0123456789abcdef"}) {
        auto f = std::make_unique<FakeKt>();
        fake = f.get();
        return KtSource(st, "secret", std::move(f));
    }

    int records() { return log_.recCount(); }

    qdtest::TempDir dir_;
    std::string data_;
    Table log_;
    CallReception rec_;
    std::vector<CallOutcome> outcomes_;
    std::vector<SourceStatus> states_;
};

TEST(KtTexts, EveryResultCodeHasItsText) {
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "서버요청성공"},   {301, "다른위치사용"},   {401, "미등록아이디"},
        {402, "비번오류5회"},    {403, "임시비번로그인"}, {404, "임시비번설정"},
        {405, "비밀번호오류"},   {407, "접속IP오류"},     {408, "미등록PC"},
        {500, "기타http실패"},   {502, "협정만료일"},     {503, "인증키유효기간"},
        {504, "인증키비활성"},   {505, "인증키타입"},     {406, "기타요청실패"},
        {0, "기타요청실패"},     {-1, "기타요청실패"}};
    for (const auto& [code, text] : cases) EXPECT_EQ(ktResultText(code), text) << code;
    EXPECT_EQ(ktCaption(405), " CID 수신내역 : ☏ KT OPEN API: 비밀번호오류");
}

TEST(KtTexts, ItemDateTimeIsReadOnlyWhenValid) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-03-05 09:07:33", "2024.03.05 09:07"},
        {"2024/12/31 23:59", "2024.12.31 23:59"},
        {"2024-02-30 10:00", ""},  // no such day
        {"2024-03-05 24:00", ""},
        {"2024-03-05", ""},
        {"abcd-03-05 09:07", ""},
        {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ktItemDateTime(in), out) << in;
}

TEST_F(SourceTest, KtWithoutItsComponentSaysSoAndNeverLogsIn) {
    KtSource s({true, "office1", "key"}, "secret", makeKtControl());
    wire(s);
    s.start();
    EXPECT_EQ(s.status().state, SourceState::Unavailable);
    EXPECT_EQ(s.status().text, kServiceUnavailable);
    EXPECT_FALSE(s.loggedIn());
    s.onCall("0311234567", "02-111-2222", "200", "77");
    EXPECT_TRUE(outcomes_.empty());
    EXPECT_TRUE(s.missedCalls().empty());
}

TEST_F(SourceTest, KtLoginStates) {
    FakeKt* f = nullptr;
    KtSource s = kt(f);
    wire(s);

    f->code = 405;
    s.start();
    EXPECT_EQ(s.status().state, SourceState::LoggedOut);
    EXPECT_EQ(s.status().text, "비밀번호오류");
    EXPECT_EQ(f->last, (std::vector<std::string>{"1", "0123456789abcdef", "office1", "secret"}));
    s.onCall("0311234567", "02-111-2222", "200", "1");  // not logged in: not reported
    EXPECT_TRUE(outcomes_.empty());

    f->code = 200;
    s.start();
    EXPECT_TRUE(s.loggedIn());
    EXPECT_EQ(s.status().state, SourceState::Connected);
    EXPECT_EQ(f->logouts, 0);
    s.start();  // after a change of settings: the login before is logged out first
    EXPECT_EQ(f->logouts, 1);
    EXPECT_EQ(f->logins, 3);

    // The application key is a setting; without it there is no login at all.
    FakeKt* g = nullptr;
    KtSource noKey = kt(g, {true, "office1", ""});
    noKey.start();
    EXPECT_EQ(g->logins, 0);
    EXPECT_EQ(noKey.status().state, SourceState::LoggedOut);
}

TEST_F(SourceTest, KtCallThenLaterResultMarksStoredCall) {
    FakeKt* f = nullptr;
    KtSource s = kt(f);
    wire(s);
    s.start();
    s.onCall("0311234567", "02-111-2222", "201", "55");
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].result, CallOutcome::Result::Stored);
    EXPECT_EQ(outcomes_[0].row.buff, "");
    EXPECT_EQ(outcomes_[0].row.serial, "q55");
    EXPECT_EQ(outcomes_[0].row.line, "02-111-2222");
    EXPECT_TRUE(outcomes_[0].show.has_value());

    s.onCall("0311234567", "02-111-2222", "486", "55");
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[1].result, CallOutcome::Result::Updated);
    EXPECT_EQ(outcomes_[1].row.buff, "B");
    EXPECT_FALSE(outcomes_[1].show.has_value());
    EXPECT_EQ(records(), 1);
}

TEST_F(SourceTest, KtSmsWithBareLineFeedsIsStoredWithCrLf) {
    FakeKt* f = nullptr;
    KtSource s = kt(f);
    wire(s);
    s.start();
    s.onSms("0311234567", "02-111-2222", "첫 줄\n둘째 줄", "9");
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].row.stat, "S");
    EXPECT_EQ(outcomes_[0].row.serial, "q9");
    EXPECT_NE(outcomes_[0].row.memo.find("첫 줄\r\n둘째 줄"), std::string::npos);
}

TEST_F(SourceTest, MissedWalkStoresExactlyAndConfirmsOnlyWhatIsKept) {
    // "q123" is stored; a missed "q12" is another call and must be stored.
    IncomingCall live;
    live.serial = "q123";
    live.number = "0311234567";
    live.lineName = "02-111-2222";
    live.dateTime = "2024.03.05 08:00";
    rec_.recordCall(live);
    IncomingCall seven = live;
    seven.serial = "q7";
    rec_.recordCall(seven);
    rec_.settings.NOBAL = true;  // a withheld number is not stored, live or missed

    FakeKt* f = nullptr;
    KtSource s = kt(f);
    s.start();
    f->calls = {
        {"2024-03-05 09:01:00", "12", "0311234567", "02-111-2222", ""},
        {"2024-03-05 09:02:00", "7", "0311234567", "02-111-2222", ""},   // already stored
        {"2024-13-05 09:03:00", "8", "0311234567", "02-111-2222", ""},   // unreadable date
        {"2024-03-05 09:04:00", "9", "", "02-111-2222", ""},             // withheld
    };
    f->sms = {{"2024-03-05 09:05:00", "30", "01099998888", "02-111-2222", "가\n나"}};

    const MissedFetch r = fetchMissed(s, rec_);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.known, 1);
    EXPECT_EQ(r.dropped, 1);
    EXPECT_EQ(r.kept, 1);
    // From the last to the first; the unreadable one stays at the service.
    EXPECT_EQ(f->confirmed,
              (std::vector<std::string>{"call 9", "call 7", "call 12", "sms 30"}));
    EXPECT_EQ(records(), 4);

    const auto q12 = rec_.findSerial("q12");
    ASSERT_TRUE(q12.has_value());
    EXPECT_EQ(q12->dateTime, "2024.03.05 09:01");
    EXPECT_EQ(q12->buff, "B");
    EXPECT_EQ(q12->stat, "T");
    EXPECT_EQ(q12->line, "02-111-2222");
    EXPECT_EQ(q12->custNo, "101");
    const auto sms = rec_.findSerial("q30");
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(sms->buff, "B");
    EXPECT_EQ(sms->stat, "S");
    EXPECT_NE(sms->memo.find("가\r\n나"), std::string::npos);

    // Fetching again stores nothing twice.
    f->calls = {{"2024-03-05 09:01:00", "12", "0311234567", "02-111-2222", ""}};
    f->sms.clear();
    EXPECT_EQ(fetchMissed(s, rec_).known, 1);
    EXPECT_EQ(records(), 4);
}

TEST_F(SourceTest, MissedCallThatCannotBeStoredStaysAtTheService) {
    FakeKt* f = nullptr;
    KtSource s = kt(f);
    s.start();
    f->calls = {{"2024-03-05 09:01:00", "12", "0311234567", "02-111-2222", ""}};
    rec_.detach();  // the call log is gone: nothing can be committed
    const MissedFetch r = fetchMissed(s, rec_);
    EXPECT_EQ(r.kept, 1);
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_TRUE(f->confirmed.empty());
}

TEST(LgRules, InstanceNamesAndLines) {
    EXPECT_EQ(lgControlName(1), "LGUBaseOpenApi01");
    EXPECT_EQ(lgControlName(9), "LGUBaseOpenApi09");
    const std::vector<std::pair<std::string, int>> cases = {
        {"LGUBaseOpenApi01", 1}, {"LGUBaseOpenApi09", 9}, {"LGUBaseOpenApi10", 0},
        {"LGUBaseOpenApi00", 0}, {"LGUBaseOpenApi", 0},   {"LGUBaseOpenApiXY", 0}};
    for (const auto& [name, k] : cases) EXPECT_EQ(lgLineOf(name), k) << name;
    EXPECT_EQ(lgLoginNumber(" 070-1234 -5678 "), "07012345678");
}

TEST(LgRules, RingFields) {
    std::string twenty;
    for (int i = 0; i < 19; ++i) twenty += "F" + std::to_string(i) + "|";
    twenty += "CALLERID:0212345678|";
    struct Case {
        std::string text;
        char flag;
        std::string caller;
    };
    const std::vector<Case> cases = {
        {"ISDIAL:0|CALLERID:0311234567|", '0', "0311234567"},
        {"CALLERID:0311234567|ISDIAL:1", '1', "0311234567"},
        {"CALLERID:0311234567", 'X', "0311234567"},
        {"ISDIAL:0|STATE:RING|   ", '0', ""},
        {"ISDIAL:0|" + twenty, '0', ""},  // the caller field is the 21st: not looked at
        {"", 'X', ""},
    };
    for (const auto& c : cases) {
        const LgRing r = parseLgRing(c.text);
        EXPECT_EQ(r.dialFlag, c.flag) << c.text;
        EXPECT_EQ(r.caller, c.caller) << c.text;
    }
}

TEST_F(SourceTest, LgLinesLogInOneByOneRingAndDial) {
    std::vector<std::string> calls;
    LgSettings st;
    st.used = true;
    st.dialLine = 2;
    st.lines[0] = {true, "070-1111-2222"};
    st.lines[1] = {true, "070-3333-4444"};  // its login fails
    st.lines[2] = {true, "070-5555-6666"};
    st.lines[3] = {false, "070-7777-8888"};
    std::array<std::string, kLgLines> pw{" p1 ", "p2", "p3", "p4"};
    std::array<std::unique_ptr<LgControl>, kLgLines> controls;
    for (int k = 1; k <= kLgLines; ++k)
        controls[k - 1] = std::make_unique<FakeLg>(&calls, k, k != 2);
    LgSource s(st, pw, std::move(controls));
    wire(s);
    s.start();
    EXPECT_EQ(calls, (std::vector<std::string>{"1 login 07011112222 p1", "2 login 07033334444 p2",
                                               "3 login 07055556666 p3"}));
    EXPECT_TRUE(s.loggedIn(1));
    EXPECT_FALSE(s.loggedIn(2));
    EXPECT_TRUE(s.loggedIn(3));
    EXPECT_EQ(s.status().state, SourceState::Connected);
    EXPECT_EQ(s.takeMessages(),
              (std::vector<std::string>{"LG U+ 로그인 성공함 전화번호(070-1111-2222)",
                                        "LG U+ 로그인 성공함 전화번호(070-5555-6666)"}));

    // LINE = 2 dials on the third instance.
    calls.clear();
    EXPECT_TRUE(s.dial("031-123 4567"));
    EXPECT_EQ(calls, (std::vector<std::string>{"3 dial 0311234567"}));

    s.onRing("LGUBaseOpenApi03", "ISDIAL:1|CALLERID:0311234567|");  // outgoing: ignored
    EXPECT_TRUE(outcomes_.empty());
    s.onRing("LGUBaseOpenApi03", "ISDIAL:0|CALLERID:0311234567|");
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].row.line, "070-5555-6666");
    EXPECT_EQ(outcomes_[0].row.custNo, "101");
    s.onRing("LGUBaseOpenApi01", "ISDIAL:0|STATE:RING|");  // no caller field: withheld
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[1].row.tele, kWithheld);

    // Starting again logs every logged-in line out first.
    calls.clear();
    s.start();
    EXPECT_EQ(calls[0], "1 logout");
    EXPECT_EQ(calls[1], "3 logout");
}

TEST_F(SourceTest, LgDialRefusedOnALineNotLoggedInAndWithoutComponent) {
    std::vector<std::string> calls;
    LgSettings st;
    st.used = true;
    st.dialLine = 1;
    st.lines[0] = {true, "070-1111-2222"};
    std::array<std::unique_ptr<LgControl>, kLgLines> controls;
    controls[0] = std::make_unique<FakeLg>(&calls, 1, true);
    LgSource s(st, {"p1"}, std::move(controls));
    s.start();
    EXPECT_FALSE(s.dial("0311234567"));  // line 2 is not logged in
    EXPECT_EQ(calls.size(), 1u);

    LgSource none(st, {"p1"}, {});
    none.start();
    EXPECT_EQ(none.status().state, SourceState::Unavailable);
    EXPECT_FALSE(none.anyLoggedIn());

    st.lines[0].used = false;  // the service on, but no line: said, not taken as logged in
    LgSource noLine(st, {"p1"}, {});
    noLine.start();
    EXPECT_EQ(noLine.status().state, SourceState::LoggedOut);
    EXPECT_EQ(noLine.status().text, "사용하는 회선이 없습니다");
}

TEST(CarrierSettings, ReadFromTheUsersFileUnscrambled) {
    qdtest::TempDir dir;
    const std::string path = dir.path() + "/LOG/SLUSER.INI";
    qd::ini::update(path, [](qd::ini::IniFile& f) {
        f.setValue("KT", "UserOK", "Y");
        f.setValue("KT", "UserID", qd::store::scrambleIniValue("office1"));
        f.setValue("KT", "AppKey", "0123456789ABCDEF0123456789ABCDEF01234567");
        f.setValue("LGCEN", "UserOK", "Y");
        f.setValue("LGCEN", "LINE", "2");
        f.setValue("LGCEN", "US03", "Y");
        f.setValue("LGCEN", "ID03", qd::store::scrambleIniValue("070-5555-6666"));
        f.setValue("LGCEN", "ID04", "_");
    });
    const KtSettings kt = readKtSettings(dir.path());
    EXPECT_TRUE(kt.used);
    EXPECT_EQ(kt.userId, "office1");
    EXPECT_EQ(kt.appKey, "0123456789ABCDEF0123456789ABCDEF01234567");
    const LgSettings lg = readLgSettings(dir.path());
    EXPECT_TRUE(lg.used);
    EXPECT_EQ(lg.dialLine, 2);
    EXPECT_TRUE(lg.lines[2].used);
    EXPECT_EQ(lg.lines[2].number, "070-5555-6666");
    EXPECT_FALSE(lg.lines[0].used);
    EXPECT_EQ(lg.lines[3].number, "");
    EXPECT_EQ(lgPasswordKey(3), "cid/LGCEN/PW03");

    const KtSettings none = readKtSettings(dir.path() + "/nowhere");
    EXPECT_FALSE(none.used);
    EXPECT_EQ(none.appKey, "");
}

TEST(SourceRestartTest, LogoutIsAwaitedOnceAndNeverReentersStart) {
    SimulatedSource a("A"), b("B");
    a.holdLogout = true;
    int starts = 0;
    SourceRestart r([&] { ++starts; });
    r.request({&a, &b}, 0);
    EXPECT_TRUE(r.busy());
    EXPECT_EQ(a.status().state, SourceState::LoggingOut);
    r.request({&a, &b}, 10);  // merged into the restart under way
    EXPECT_FALSE(r.tick(100));
    EXPECT_EQ(starts, 0);
    a.finishLogout();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(r.busy());

    // A source that never answers: started after the time-out, once.
    r.request({&a, &b}, 1000);
    EXPECT_FALSE(r.tick(1000 + SourceRestart::kLogoutTimeoutMs - 1));
    EXPECT_TRUE(r.tick(1000 + SourceRestart::kLogoutTimeoutMs));
    EXPECT_EQ(r.timedOut(), 1);
    EXPECT_EQ(starts, 2);
    a.finishLogout();  // the late answer starts nothing
    EXPECT_EQ(starts, 2);

    // Sources that log out at once start at once.
    r.request({&b}, 9000);
    EXPECT_EQ(starts, 3);
}

TEST(SimulatedSourceTest, CapabilitiesAndDialFollowTheState) {
    SourceCapabilities none;
    SimulatedSource mute("M", none);
    mute.start();
    EXPECT_FALSE(mute.dial("0311234567"));
    SimulatedSource s;
    EXPECT_FALSE(s.dial("0311234567"));  // not started
    s.start();
    EXPECT_TRUE(s.dial("0311234567"));
    EXPECT_EQ(sourceStatusLabel("NCID", {SourceState::Connecting, "재시도 2초 후"}),
              "NCID: 연결 중 (재시도 2초 후)");
}

}  // namespace
