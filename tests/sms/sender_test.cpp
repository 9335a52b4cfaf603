// The sender: settings and password of this PC, the send log, automatic
// sends that never meet a busy service and whose failures are told once.
#include "sms/form.h"
#include "sms/send_log.h"
#include "sms/txsms.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/secrets.h"

#include "sms/fake_transport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace qd::sms;
using qdtest::answer;
using qdtest::FakeHttp;
using qdtest::MemorySecrets;

namespace {

struct Office {
    qdtest::TempDir dir;
    std::string program = dir.path() + "/prog/";
    std::string data = dir.path() + "/data/";
    std::string ini = program + "LOG/SLUSER.INI";
    MemorySecrets secrets;
    FakeHttp http;
    std::vector<FailureNotice> notices;

    Office() {
        std::filesystem::create_directories(data);
        qd::ini::IniFile f;
        f.setValue("SMS", "SMS", "5");
        f.setValue("SMS", "User5ID", "office1");
        f.setValue("SMS", "User5Pass", qd::store::scrambleIniValue("Pw&=9"));
        f.setValue("SMS", "MunjaneURL", "https://sms.test");
        f.setValue("SMS", "OKTele", "Y");
        f.setValue("SMS", "UserTele", "02-555-1234");
        f.save(ini);
        SmsSender::setFailureNotice([this](const FailureNotice& n) { notices.push_back(n); });
    }
    ~Office() { SmsSender::setFailureNotice({}); }

    std::unique_ptr<SmsSender> sender() {
        return std::make_unique<SmsSender>(program, data, secrets,
                                           [this](const ServiceSettings&) {
                                               Services sv;
                                               sv.http = &http;
                                               return sv;
                                           },
                                           "OPER1");
    }
    std::vector<SendLogEntry> log(const SendLogFilter& f = {}) {
        qd::store::Table t;
        qd::openSmsLog(t, data, false);
        return readSendLog(t, f);
    }
};

TxSMS away(const std::string& phone, const std::string& text) {
    TxSMS r;
    r.mode = "P";
    r.name = "알림이";
    r.phone = phone;
    r.message = text;
    r.autoSend = true;
    return r;
}

}  // namespace

TEST(SmsSender, TakesTheOldIniPasswordIntoTheStoreAndLogsEachRecipient) {
    Office o;
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("1|1|");
    };
    auto s = o.sender();
    EXPECT_EQ(s->defaultSender(), "02-555-1234");
    SendReport got;
    Message m;
    m.recipients = {{"010-1111-2222", "홍길동", ""}};
    m.text = "배차 안내";
    m.sender = "0255512340";
    s->send(m, [&](SendReport r) { got = r; });
    o.http.pump();
    EXPECT_EQ(got.sent(), 1);
    EXPECT_EQ(o.secrets.values.at("sms/User5Pass"), "Pw&=9");
    EXPECT_FALSE(qd::ini::IniFile::load(o.ini).has("SMS", "User5Pass"));
    EXPECT_EQ(qd::ini::IniFile::load(o.ini).value("SMS", "User5ID"), "office1");
    EXPECT_NE(o.http.requests[0].body.find("spw=Pw%26%3d9"), std::string::npos);

    const auto log = o.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].phone, "010-1111-2222");
    EXPECT_EQ(log[0].name, "홍길동");
    EXPECT_EQ(log[0].service, "문자네");
    EXPECT_EQ(log[0].kind, "SMS");
    EXPECT_TRUE(log[0].sent);
    EXPECT_EQ(log[0].code, "1");
    EXPECT_EQ(log[0].operatorId, "OPER1");
    EXPECT_FALSE(log[0].automatic);
    EXPECT_EQ(log[0].text, "배차 안내");
    EXPECT_TRUE(o.notices.empty());
}

TEST(SmsSender, AutomaticFailuresAreLoggedAndToldOnce) {
    Office o;
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("-3|cash|0");
    };
    auto s = o.sender();
    SendReport got;
    s->sendAutomatic(away("010-3333-4444", "외출중입니다 "), [&](SendReport r) { got = r; });
    o.http.pump();
    EXPECT_EQ(got.failed(), 1);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0].text,
              "자동 문자 전송 실패: 010-3333-4444 알림이 — ******** 전송실패(-3) 보유캐쉬 모자름 ****************");
    // The sender is the office's number; the text as the window sends it.
    EXPECT_NE(o.http.requests[1].body.find("&sSend=025551234&"), std::string::npos);
    EXPECT_NE(o.http.requests[1].body.find("sContent=" + *formEncode("외출중입니다")), std::string::npos);
    const auto failed = o.log({.sent = 0});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].automatic);
    EXPECT_EQ(failed[0].code, "-3");
    EXPECT_TRUE(o.log({.sent = 1}).empty());
}

TEST(SmsSender, AnAutomaticRequestThatCannotGoSendsNothingButIsLoggedAndTold) {
    const struct {
        TxSMS request;
        std::string why;
    } cases[] = {
        {away("1234", "x"), "오류 : 받을사람 전화번호가 올바르지 않습니다"},
        {away("010-1234-5678", "   "), "오류 : 보낼 메시지가 공백이면 안됩니다"},
        {away("010-1234-5678", "x😀"), "오류 : 보낼 수 없는 글자가 있습니다 (😀)"},
    };
    for (const auto& c : cases) {
        Office o;
        auto s = o.sender();
        s->sendAutomatic(c.request);
        o.http.pump();
        EXPECT_TRUE(o.http.requests.empty());
        ASSERT_EQ(o.notices.size(), 1u);
        EXPECT_NE(o.notices[0].text.find(c.why), std::string::npos) << o.notices[0].text;
        EXPECT_EQ(o.log({.sent = 0}).size(), 1u);
    }
}

// A PC that has no SMS account: every automatic text (an away notification, a
// dispatch text, a group of drivers) is a failed line of the send log and a
// notice, every time, and nothing goes out.
TEST(SmsSender, WithoutAnAccountEveryAutomaticTextIsLoggedAndToldEachTime) {
    for (const bool noFile : {true, false}) {
        Office o;
        if (noFile) {
            std::filesystem::remove(o.ini);  // a PC never set up
        } else {
            qd::ini::writeValue(o.ini, "SMS", "User5ID", "_");  // the account taken away
            o.secrets.values.clear();
        }
        auto s = o.sender();
        s->sendAutomatic(away("010-3333-4444", "외출중입니다"));
        s->sendAutomatic(away("010-3333-4444", "외출중입니다"));
        TxSMS dispatch = away("010-5555-6666", "배차: 강남역 → 역삼역");
        dispatch.name = "김기사";
        dispatch.sender = "";  // no office number either: the account is what is told
        s->sendAutomatic(dispatch);
        Message group;
        group.group = true;
        group.text = "단체";
        group.sender = "0255512340";
        group.recipients = {{"01011112222", "a", ""}, {"01022223333", "b", ""}};
        s->send(group, {}, true);
        o.http.pump();
        EXPECT_TRUE(o.http.requests.empty()) << noFile;
        ASSERT_EQ(o.notices.size(), 4u) << noFile;
        for (const auto& n : o.notices) EXPECT_NE(n.text.find(kNoAccountText), std::string::npos) << n.text;
        EXPECT_NE(o.notices[2].text.find("010-5555-6666 김기사"), std::string::npos) << o.notices[2].text;
        EXPECT_NE(o.notices[3].text.find(" 외 1건"), std::string::npos) << o.notices[3].text;
        const auto failed = o.log({.sent = 0});
        ASSERT_EQ(failed.size(), 5u) << noFile;
        for (const auto& e : failed) {
            EXPECT_TRUE(e.automatic);
            EXPECT_EQ(e.code, std::to_string(kNoAccount));
        }
        EXPECT_TRUE(o.log({.sent = 1}).empty());
    }
}

TEST(SmsSender, AnAutomaticTextWaitsForAGroupSendInsteadOfFailing) {
    Office o;
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("1|2|");
    };
    auto s = o.sender();
    Message group;
    group.group = true;
    group.text = "단체";
    group.sender = "0255512340";
    group.recipients = {{"01011112222", "a", ""}, {"01022223333", "b", ""}};
    std::vector<std::string> order;
    s->send(group, [&](SendReport r) { order.push_back("group " + std::to_string(r.sent())); });
    s->sendAutomatic(away("010-9999-8888", "배차"), [&](SendReport r) { order.push_back("auto " + std::to_string(r.sent())); });
    // Settings saved meanwhile: the group ends with its service, the waiting text goes with the new one.
    qd::ini::writeValue(o.ini, "SMS", "User5ID", "office2");
    s->reloadSettings();
    o.http.pump();
    ASSERT_EQ(o.http.requests.size(), 4u);
    EXPECT_NE(o.http.requests[1].body.find("sid=office1&"), std::string::npos);
    EXPECT_NE(o.http.requests[3].body.find("sid=office2&"), std::string::npos);
    EXPECT_EQ(order, (std::vector<std::string>{"group 2", "auto 1"}));
    EXPECT_TRUE(o.notices.empty());
    EXPECT_EQ(o.log().size(), 3u);
    EXPECT_EQ(o.log({.phoneDigits = "9999"}).size(), 1u);
    EXPECT_EQ(o.log({.name = "b"}).size(), 1u);
}

namespace {

// A group of three, each with a text of its own (one request each), and a
// service that takes every request.
Message groupOfOwnTexts(Office& o) {
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("1|1|");
    };
    Message group;
    group.group = true;
    group.sender = "0255512340";
    group.recipients = {{"01011112222", "a", "1"}, {"01022223333", "b", "2"}, {"01033334444", "c", "3"}};
    return group;
}

}  // namespace

// Each request's recipients are in the send log as soon as its answer came:
// a program killed in the middle of a group leaves who already got the
// text (here a child process killed while its third request waits).
TEST(SmsSender, EachAnsweredRequestIsLoggedBeforeTheSendEnds) {
    Office o;
    const pid_t kid = ::fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        auto s = o.sender();
        s->send(groupOfOwnTexts(o), {});
        // The login's answer, then the first two sends' answers; the third is never answered.
        for (int i = 0; i < 3; ++i) o.http.pumpOne();
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const auto log = o.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].phone, "01011112222");
    EXPECT_EQ(log[1].phone, "01022223333");
    EXPECT_TRUE(log[0].sent && log[1].sent);
    EXPECT_EQ(log[1].text, "2");
}

// Logged as they come, each recipient once: those of answered requests at
// their answer, the rest (never requested) when the send ends.
TEST(SmsSender, EveryRecipientIsLoggedOnceWhetherAnsweredOrNot) {
    Office o;
    auto s = o.sender();
    SendReport got;
    bool done = false;
    const auto ticket = s->send(groupOfOwnTexts(o), [&](SendReport r) {
        got = r;
        done = true;
    });
    o.http.pumpOne();  // login
    o.http.pumpOne();  // the first text
    EXPECT_FALSE(done);
    EXPECT_EQ(o.log().size(), 1u);
    s->cancel(ticket);
    o.http.pump();
    ASSERT_TRUE(done);
    EXPECT_EQ(got.sent(), 2);
    const auto log = o.log();
    ASSERT_EQ(log.size(), 3u);
    int sent = 0;
    for (const auto& e : log) sent += e.sent ? 1 : 0;
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(log[2].phone, "01033334444");
    EXPECT_EQ(log[2].code, std::to_string(kCancelled));
}

// The keyring answers through a nested event loop: an automatic text or a
// send may arrive while the sender still asks for the password. It waits for
// the service and goes (first use and after the settings were saved again).
TEST(SmsSender, ATextArrivingWhileThePasswordIsReadWaitsForTheService) {
    struct WaitingStore : MemorySecrets {
        std::function<void()> duringGet;
        qd::store::SecretResult get(std::string_view k) override {
            if (auto f = std::exchange(duringGet, {})) f();
            return MemorySecrets::get(k);
        }
    };
    Office o;
    WaitingStore store;
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("1|1|");
    };
    SmsSender s(o.program, o.data, store,
                [&o](const ServiceSettings&) {
                    Services sv;
                    sv.http = &o.http;
                    return sv;
                },
                "OPER1");
    std::vector<std::string> order;
    auto note = [&](const std::string& what) { return [&order, what](SendReport r) { order.push_back(what + std::to_string(r.sent())); }; };
    store.duringGet = [&] {
        s.sendAutomatic(away("010-1111-2222", "첫 배차"), note("auto "));
        EXPECT_EQ(s.service().name(), "문자네");  // asked meanwhile: an answer, not a null service
    };
    s.sendAutomatic(away("010-3333-4444", "외출중"), note("outer "));
    o.http.pump();
    EXPECT_EQ(order, (std::vector<std::string>{"auto 1", "outer 1"}));

    // Saved again: the next reading meets a send coming in the same way.
    qd::ini::writeValue(o.ini, "SMS", "User5ID", "office2");
    s.reloadSettings();
    Message m;
    m.recipients = {{"010-5555-6666", "", ""}};
    m.text = "단건";
    m.sender = "0255512340";
    store.duringGet = [&] { s.send(m, note("send ")); };
    s.sendAutomatic(away("010-7777-8888", "배차"), note("outer "));
    o.http.pump();
    EXPECT_EQ(order, (std::vector<std::string>{"auto 1", "outer 1", "send 1", "outer 1"}));
    EXPECT_NE(o.http.requests.back().body.find("sid=office2&"), std::string::npos);
    EXPECT_EQ(o.log({.sent = 1}).size(), 4u);
    EXPECT_TRUE(o.notices.empty());
}

// Stopping a group stops that group only: an automatic text running or
// waiting meanwhile still goes.
TEST(SmsSender, StoppingASendStopsThatSendOnly) {
    Office o;
    o.http.otherwise = [](const qd::sms::HttpRequest& rq) {
        return rq.url.find("Login") != std::string::npos ? answer("1|C") : answer("1|1|");
    };
    auto s = o.sender();
    Message group;
    group.group = true;
    group.text = "단체";
    group.sender = "0255512340";
    group.recipients = {{"01011112222", "a", ""}};
    std::vector<std::string> order;
    auto note = [&](const std::string& what) {
        return [&order, what](SendReport r) { order.push_back(what + std::to_string(r.sent())); };
    };
    // An automatic text runs; the group waits and is stopped: it never starts.
    s->sendAutomatic(away("010-9999-8888", "배차"), note("auto "));
    const auto waiting = s->send(group, note("group "));
    s->cancel(waiting);
    o.http.pump();
    EXPECT_EQ(order, (std::vector<std::string>{"auto 1", "group 0"}));
    EXPECT_EQ(o.http.requests.size(), 2u);  // the login and the automatic text
    const auto stopped = o.log({.sent = 0});
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].code, std::to_string(kCancelled));

    // The group runs (two batches of differing texts); an automatic text
    // waits; stopping the group ends it after its request, the text goes.
    order.clear();
    group.recipients = {{"01011112222", "a", "가"}, {"01022223333", "b", "나"}};
    const auto running = s->send(group, note("group "));
    s->sendAutomatic(away("010-7777-6666", "배차"), note("auto "));
    s->cancel(running);
    s->cancel(running + 1000);  // no such send: nothing happens
    o.http.pump();
    EXPECT_EQ(order, (std::vector<std::string>{"group 1", "auto 1"}));
    EXPECT_EQ(o.http.requests.size(), 4u);  // the group's first request only; then the text
}

TEST(SmsSendLog, FiltersByDayAndSendsAnEntryAgain) {
    qdtest::TempDir dir;
    qd::store::Table t;
    qd::openSmsLog(t, dir.path() + "/", false);
    Message m;
    m.text = "긴 글";
    m.subject = "제목";
    m.sender = "021234567";
    m.kind = Kind::Mms;
    m.recipients = {{"010-1", "a", ""}, {"010-2", "b", "b의 글"}};
    SendReport r;
    r.results = {{m.recipients[0], Kind::Mms, true, 1, "ok"}, {m.recipients[1], Kind::Mms, false, -3, "cash\nline"}};
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 11;
    day.tm_hour = 12;
    for (const int d : {1, 2, 3}) {
        day.tm_mday = d;
        appendSendLog(t, logEntriesOf(m, r, "문자네", "OP", d == 2, std::mktime(&day)));
    }
    EXPECT_EQ(readSendLog(t, {}).size(), 6u);
    const auto second = readSendLog(t, {.fromDate = "2026.12.02", .toDate = "2026.12.02"});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].text, "b의 글");
    EXPECT_EQ(second[1].result, "cash line");
    EXPECT_TRUE(second[0].automatic);
    EXPECT_EQ(readSendLog(t, {.fromDate = "2026.12.02"}).size(), 4u);
    EXPECT_EQ(readSendLog(t, {.toDate = "2026.12.01", .sent = 0}).size(), 1u);
    EXPECT_EQ(readSendLog(t, {.automaticOnly = true}).size(), 2u);

    const Message again = resendMessage(second[1]);
    ASSERT_EQ(again.recipients.size(), 1u);
    EXPECT_EQ(again.recipients[0].phone, "010-2");
    EXPECT_EQ(again.text, "b의 글");
    EXPECT_EQ(again.kind, Kind::Lms);
    EXPECT_EQ(again.subject, "제목");
    EXPECT_EQ(again.sender, "021234567");
}

TEST(SmsSendLog, IsMadeOnceByTwoOpenersAndByInitData) {
    qdtest::TempDir dir;
    qd::store::Table a, b;
    qd::openSmsLog(a, dir.path() + "/", false);
    qd::openSmsLog(b, dir.path() + "/", false);
    Message m;
    m.text = "x";
    m.recipients = {{"010", "", ""}};
    SendReport r;
    r.results = {{m.recipients[0], Kind::Sms, true, 1, "ok"}};
    appendSendLog(a, logEntriesOf(m, r, "M-Soft", "OP", false, std::time(nullptr)));
    appendSendLog(b, logEntriesOf(m, r, "M-Soft", "OP", false, std::time(nullptr)));
    EXPECT_EQ(readSendLog(a, {}).size(), 2u);

    qdtest::TempDir fresh;
    qd::initDataFolder(fresh.path());
    EXPECT_TRUE(std::filesystem::exists(fresh.path() + "/SLSMSLOG.DBF"));
}
