// The M-Soft and Munjane adapters against recorded requests: exact bodies,
// every reply code, failures of the request, batches, pictures, balance.
#include "sms/adapters.h"
#include "sms/form.h"
#include "sms/sms_service.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/ini.h"

#include "sms/fake_transport.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qd::sms;
using qdtest::answer;
using qdtest::FakeFtp;
using qdtest::FakeHttp;
using qdtest::noAnswer;

namespace {

const std::string kPassword = "p&w=x y";  // would add fields if sent raw
const std::string kPasswordEnc = "p%26w%3dx+y";

struct Rig {
    FakeHttp http;
    FakeFtp ftp;
    std::unique_ptr<SmsService> service;
    SendReport report;
    bool answered = false;

    explicit Rig(ServiceId id, std::string password = kPassword) {
        ServiceSettings s;
        s.service = id;
        s.account = "office1";
        s.baseUrl = "https://sms.test";
        s.ftp.host = "ftp.test";
        Services sv;
        sv.http = &http;
        sv.ftp = &ftp;
        sv.randomDigits = [](int n) { return std::string(static_cast<std::size_t>(n), '7'); };
        service = makeService(s, std::move(password), sv);
    }
    SendReport send(const Message& m) {
        answered = false;
        service->send(m, [this](SendReport r) {
            report = std::move(r);
            answered = true;
        });
        http.pump();
        EXPECT_TRUE(answered);
        return report;
    }
};

Message one(const std::string& text, Kind kind = Kind::Sms) {
    Message m;
    m.recipients = {{"010-1234-5678", "홍길동", ""}};
    m.text = text;
    m.kind = kind;
    m.sender = "02-123-4567";
    return m;
}

std::string cp949(const std::string& utf8) { return qd::codec::toCp949(utf8); }

}  // namespace

TEST(SmsForm, EncodesEveryByteOfCp949AsTheServicesRead) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"azAZ09!$'()*-.@_", "azAZ09!$'()*-.@_"},
        {"a b", "a+b"},
        {"&=+%/?#~", "%26%3d%2b%25%2f%3f%23%7e"},
        {"한", "%c7%d1"},
        {"똠", "%8cc"},  // byte by byte: a trail byte that is an ASCII letter stays
        {"\r\n|", "%0d%0a%7c"},
    };
    for (const auto& c : cases) EXPECT_EQ(formEncode(c.in).value(), c.out) << c.in;
    EXPECT_FALSE(formEncode("😀").has_value());
}

TEST(SmsForm, BodyKeepsOrderLeavesOutEmptyAndEncodesNames) {
    std::string bad;
    EXPECT_EQ(formBody({{"sid", "a&b=c"}, {"empty", ""}, {"spw", "x y"}}, &bad).value(), "sid=a%26b%3dc&spw=x+y");
    EXPECT_FALSE(formBody({{"sid", "a"}, {"sContent", "😀"}}, &bad).has_value());
    EXPECT_EQ(bad, "sContent");
}

TEST(SmsForm, KindFollowsEachRecipientsOwnText) {
    Message m = one(std::string(90, 'a'));
    EXPECT_EQ(kindFor(m, m.recipients[0]), Kind::Sms);
    m.text = std::string(89, 'a') + "\n";  // a line break counts as two bytes
    EXPECT_EQ(kindFor(m, m.recipients[0]), Kind::Lms);
    m.text = std::string(44, 'a') + std::string("가") + std::string(44, 'b');  // 90 bytes
    EXPECT_EQ(kindFor(m, m.recipients[0]), Kind::Sms);
    m.recipients[0].text = m.text + "x";  // ".NAME" made this recipient's text longer
    EXPECT_EQ(kindFor(m, m.recipients[0]), Kind::Lms);
    m.kind = Kind::Mms;
    EXPECT_EQ(kindFor(m, m.recipients[0]), Kind::Mms);
}

TEST(SmsMSoft, ImmediateSmsPostsExactBodiesWithoutSendDate) {
    Rig rig(ServiceId::MSoft);
    rig.http.replies = {answer("1"), answer("1\r\n")};
    const SendReport r = rig.send(one("한 줄\n둘"));
    ASSERT_EQ(rig.http.requests.size(), 2u);
    const auto& login = rig.http.requests[0];
    EXPECT_EQ(login.url, "https://sms.test/member/Login_proc.asp");
    EXPECT_EQ(login.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(login.userAgent,
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 2.0.50727; .NET CLR 1.1.4322)");
    EXPECT_EQ(login.body, "sid=office1&spw=" + kPasswordEnc);
    const auto& send = rig.http.requests[1];
    EXPECT_EQ(send.url, "https://sms.test/sendmsg/SendMsg_Proc.asp");
    EXPECT_EQ(send.body, "sid=office1&spw=" + kPasswordEnc +
                             "&sRecv=01012345678&sSend=021234567&sContent=" + formEncodeBytes(cp949("한 줄\r\n둘")) +
                             "&sKind=SMS");
    EXPECT_EQ(r.sent(), 1);
    EXPECT_EQ(r.message, "SMS 전송을 완료하였습니다");
}

TEST(SmsMSoft, ReservedLmsCarriesTitleAndDate) {
    Rig rig(ServiceId::MSoft);
    rig.http.replies = {answer("1"), answer("3")};
    Message m = one(std::string(100, 'x'));
    m.subject = "  제목 ";
    m.reservation = Reservation{2026, 12, 3, 9, 5};
    const SendReport r = rig.send(m);
    ASSERT_EQ(rig.http.requests.size(), 2u);
    EXPECT_EQ(rig.http.requests[1].body, "sid=office1&spw=" + kPasswordEnc + "&sTitle=" + formEncodeBytes(cp949("제목\n")) +
                                             "&sRecv=01012345678&sSend=021234567&sContent=" + std::string(100, 'x') +
                                             "&dSendDate=2026-12-03+09%3a05&sKind=LMS");
    EXPECT_EQ(r.results[0].kind, Kind::Lms);
    EXPECT_EQ(r.message, "LMS 전송을 완료하였습니다");
}

TEST(SmsMSoft, EveryReplyCodeAndFailure) {
    const struct {
        qd::sms::HttpReply reply;
        bool sent;
        int code;
        std::string text;
    } cases[] = {
        {answer("1"), true, 1, "SMS 전송을 완료하였습니다"},
        {answer("25"), true, 25, "SMS 전송을 완료하였습니다"},
        {answer("-1"), false, -1, "******** 전송실패: 제목길이 36바이트 초과 ****************"},
        {answer("-2"), false, -2, "******** 전송실패: 아이디/비밀번호 일치하지 않음 ****************"},
        {answer("-3"), false, -3, "******** 전송실패: 보유캐쉬 모자름 ****************"},
        {answer("-4"), false, -4, "******** 전송실패: 날짜정보 글자수 오류 ***********"},
        {answer("-5"), false, -5, "******** 전송실패: 단문 90바이트 초과 / 장문 2000바이트 초과 *************"},
        {answer("-6"), false, -6, "******** 전송실패: 사진첨부 전송실패 *************"},
        {answer("-7"), false, -7, "******** 전송실패: 서버접속불능 *************"},
        {answer("0"), false, 0, "******** 전송실패: 알수없는 오류 (0)"},
        {answer("-99"), false, -99, "******** 전송실패: 알수없는 오류 (-99)"},
        {answer("<html>ok</html>"), false, 0, "******** 전송실패: 알수없는 오류 (<html>ok</html>)"},
        {answer("1 sent"), false, 0, "******** 전송실패: 알수없는 오류 (1 sent)"},
        {answer(""), false, 0, "******** 전송실패: 알수없는 오류 ()"},
        {answer("1", 500), false, -7, "******** 전송실패: 서버접속불능 *************"},
        {answer("1", 302), false, -7, "******** 전송실패: 서버접속불능 *************"},
        {noAnswer("closed"), false, -7, "******** 전송실패: 서버접속불능 *************"},
        {noAnswer("time-out"), false, -7, "******** 전송실패: 서버접속불능 *************"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::MSoft);
        rig.http.replies = {answer("1"), c.reply};
        const SendReport r = rig.send(one("hi"));
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0].sent, c.sent) << c.reply.body;
        EXPECT_EQ(r.results[0].code, c.code) << c.reply.body;
        EXPECT_EQ(r.message, c.text) << c.reply.body;
    }
}

TEST(SmsMSoft, LoginFailuresSendNothing) {
    const struct {
        qd::sms::HttpReply reply;
        int code;
        std::string start;
    } cases[] = {
        {answer("2"), 2, "***** 로그인: 아이디 또는 비밀번호를 다시 확인하세요 *********"},
        {answer("3"), 3, "***** 로그인: 서버접속불능 *********"},
        {noAnswer(), 3, "***** 로그인: 서버접속불능 *********"},
        {answer("1", 500), 3, "***** 로그인: 서버접속불능 *********"},
        {answer("junk"), 0, "***** 로그인: 로그인을 실패하였습니다 **********"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::MSoft);
        rig.http.replies = {c.reply};
        const SendReport r = rig.send(one("hi"));
        EXPECT_EQ(rig.http.requests.size(), 1u);
        EXPECT_FALSE(r.results[0].sent);
        EXPECT_EQ(r.results[0].code, c.code);
        EXPECT_EQ(r.message.rfind(c.start, 0), 0u) << r.message;
        EXPECT_NE(r.message.find("인터넷에 정상적으로 연결되는지 확인하시고"), std::string::npos);
    }
}

TEST(SmsMSoft, GroupCountsEachRecipientAndOnlyDocumentedSuccess) {
    Rig rig(ServiceId::MSoft);
    Message m = one("안녕 .NAME");
    m.group = true;
    m.duplicatesSkipped = 2;
    m.recipients = {{"01011112222", "a", ""}, {"01022223333", "b", ""}, {"01033334444", "c", ""},
                    {"01044445555", "d", ""}};
    rig.http.replies = {answer("1"), answer("1"), answer("0"), answer("garbage"), answer("-3")};
    const SendReport r = rig.send(m);
    EXPECT_EQ(rig.http.requests.size(), 5u);
    EXPECT_EQ(r.sent(), 1);
    EXPECT_EQ(r.failed(), 3);
    EXPECT_EQ(r.batches.size(), 4u);
    EXPECT_EQ(r.message,
              "단체발송을 완료하였습니다 ( 1 )\n2개의 자료가 중복되어 발송에서 제외되었습니다\n"
              "3개의 자료가 전송시에 오류가 발생하였습니다\n******** 전송실패: 알수없는 오류 (0)\n"
              "성공여부는 [전송결과조회]에서 확인이 가능합니다");
}

TEST(SmsMSoft, MmsUploadsThePictureFirstUnderAFreshName) {
    qdtest::TempDir dir;
    const std::string pic = dir.file("사진.old.JPEG");
    std::ofstream(pic, std::ios::binary) << "\xff\xd8jpeg";
    qd::ScopedClock clock(qd::DateTime{2026, 12, 13, 9, 8, 7});
    Rig rig(ServiceId::MSoft);
    rig.http.replies = {answer("1"), answer("1")};
    Message m = one("그림");
    m.kind = Kind::Mms;
    m.subject = "t";
    m.picturePath = pic;
    const SendReport r = rig.send(m);
    ASSERT_EQ(rig.ftp.uploads.size(), 1u);
    EXPECT_EQ(rig.ftp.uploads[0].local, pic);
    EXPECT_EQ(rig.ftp.uploads[0].remote, "test261213090807777777.jpeg");
    ASSERT_EQ(rig.http.requests.size(), 2u);
    EXPECT_EQ(rig.http.requests[1].url, "https://sms.test/sendmsg/SendMMS_Proc.asp");
    EXPECT_EQ(rig.http.requests[1].body, "sid=office1&spw=" + kPasswordEnc +
                                             "&sTitle=t%0a&sRecv=01012345678&sSend=021234567&sContent=" +
                                             formEncodeBytes(cp949("그림")) + "&sFile=test261213090807777777.jpeg");
    EXPECT_EQ(r.message, "MMS 전송을 완료하였습니다");
}

TEST(SmsMSoft, FailedUploadSendsNoText) {
    for (const FtpResult fr : {FtpResult{false, 0, "refused"}, FtpResult{true, 0, {}}}) {
        for (const bool group : {false, true}) {
            Rig rig(ServiceId::MSoft);
            rig.ftp.result = fr;
            rig.http.replies = {answer("1")};
            Message m = one("그림", Kind::Mms);
            m.picturePath = "/nonexistent.jpg";
            m.group = group;
            const SendReport r = rig.send(m);
            EXPECT_EQ(rig.http.requests.size(), 1u);  // the login only
            EXPECT_EQ(r.results[0].code, -6);
            EXPECT_EQ(r.message, group ? "첨부된 사진파일을 서버로 전송하는 과정에서 오류가 발생하였습니다. 고객지원실로 문의주세요"
                                       : "******** 전송실패: 사진첨부 전송실패 *************");
        }
    }
}

TEST(SmsMSoft, BalanceRefusesWhenThePricesCouldNotBeRead) {
    const struct {
        std::vector<qd::sms::HttpReply> replies;
        bool ok;
        long long cash;
    } cases[] = {
        {{answer("36000"), answer("18|45|200")}, true, 36000},
        {{answer("36000"), answer("x", 500)}, false, 36000},
        {{answer("36000"), answer("0|0|0")}, false, 36000},
        {{noAnswer(), answer("18|45|200")}, false, -1},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::MSoft);
        rig.http.replies.assign(c.replies.begin(), c.replies.end());
        Balance b;
        rig.service->balance([&](Balance x) { b = x; });
        rig.http.pump();
        EXPECT_EQ(b.ok, c.ok);
        EXPECT_EQ(rig.http.requests[0].url, "https://sms.test/member/CashCheck_proc.asp");
        EXPECT_EQ(rig.http.requests[1].url, "https://sms.test/member/price_proc.asp");
        if (c.ok) {
            EXPECT_EQ(b.affordable(Kind::Sms).value(), 2000);
            EXPECT_EQ(b.affordable(Kind::Mms).value(), 180);
            EXPECT_FALSE(balanceRefusal(b, Kind::Sms, 2000).has_value());
            EXPECT_EQ(balanceRefusal(b, Kind::Mms, 181).value(),
                      "단체발송 181건을 보내기에 잔액이 부족합니다\n\nSMS 가능건수 : 2000\nLSM 가능건수 : 800\n"
                      "MMS 가능건수 : 180\n\n잔액충전후 다시 보내거나 보낼 인원을 줄이셔야 합니다");
        } else {
            EXPECT_EQ(b.message, "현재 잔액조액가 안됩니다. 잠시후에 다시 시도하십시오");
            EXPECT_FALSE(b.affordable(Kind::Sms).has_value());
            EXPECT_TRUE(balanceRefusal(b, Kind::Sms, 1).has_value());
        }
    }
}

TEST(SmsMunjane, GroupOf1234GoesIn500500234AndCountsPerBatch) {
    Rig rig(ServiceId::Munjane);
    Message m = one("공지");
    m.group = true;
    m.recipients.clear();
    for (int i = 0; i < 1234; ++i) m.recipients.push_back({"010" + std::to_string(10000000 + i), "", ""});
    rig.http.replies = {answer("1|CID77"), answer("1|500|"), answer("-3|cash|0"), answer("1|230|")};
    std::vector<std::pair<int, int>> progress;  // done, failed after each batch
    rig.service->send(m, [&](SendReport r) { rig.report = std::move(r); rig.answered = true; },
                      [&](int done, int total, int failed) {
                          progress.emplace_back(done, failed);
                          EXPECT_EQ(total, 1234);
                      });
    rig.http.pump();
    ASSERT_TRUE(rig.answered);
    const SendReport& r = rig.report;
    ASSERT_EQ(rig.http.requests.size(), 4u);
    const int sizes[] = {500, 500, 234};
    for (int b = 0; b < 3; ++b) {
        const auto& rq = rig.http.requests[static_cast<std::size_t>(b) + 1];
        EXPECT_EQ(rq.url, "https://sms.test/csmember/SendGroupMsg_Proc.asp");
        const auto from = rq.body.find("&sRecv=") + 7;
        const std::string recv = rq.body.substr(from, rq.body.find('&', from) - from);
        int numbers = 1;
        for (std::size_t p = 0; (p = recv.find("%7c", p)) != std::string::npos; p += 3) ++numbers;
        EXPECT_EQ(numbers, sizes[b]);
        EXPECT_EQ(r.batches[static_cast<std::size_t>(b)].count, sizes[b]);
    }
    const std::string head = "sid=office1&spw=" + kPasswordEnc + "&cid=CID77&sRecv=01010000000%7c01010000001%7c";
    EXPECT_EQ(rig.http.requests[1].body.substr(0, head.size()), head);
    EXPECT_NE(rig.http.requests[3].body.find("%7c01010001233&sSend=021234567&sKind=SMS&sContent="), std::string::npos);
    // The last batch took 230 of its 234 numbers: 4 are failures.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{500, 0}, {1000, 500}, {1234, 504}}));
    EXPECT_EQ(r.sent(), 730);
    EXPECT_EQ(r.failed(), 504);
    EXPECT_TRUE(r.results[0].sent);
    EXPECT_FALSE(r.results[500].sent);
    EXPECT_EQ(r.results[999].code, -3);
    EXPECT_TRUE(r.results[1229].sent);
    EXPECT_FALSE(r.results[1230].sent);
    EXPECT_EQ(r.results[1233].text, qd::sms::detail::shortfallText(234, 230));
    EXPECT_EQ(r.batches[2].sentCount, 230);
    EXPECT_FALSE(r.batches[2].ok);
    EXPECT_EQ(r.message,
              "단체발송을 완료하였습니다 ( 730 )\n504개의 자료가 전송시에 오류가 발생하였습니다\n"
              "******** 전송실패(-3) 보유캐쉬 모자름 ****************\n"
              "성공여부는 [전송결과조회]에서 확인이 가능합니다");
}

// A group reply's count is what was sent: 0 or no count fails the batch,
// fewer than the batch is a shortfall, more is no more than the batch.
TEST(SmsMunjane, AGroupBatchCountsWhatTheReplySaysItTook) {
    const struct {
        std::string reply;
        int sent;
        const char* summaryLine;  // the failure line of the summary, if any
    } cases[] = {
        {"1|3|", 3, nullptr},
        {"1|9|", 3, nullptr},
        {"1|2|", 2, "문자서비스가 3건 중 2건만 받았습니다"},
        {"1|0|", 0, "문자서비스가 받은 건수가 없습니다 (0)"},
        {"1|ok|", 0, "문자서비스가 받은 건수가 없습니다 (ok)"},
        {"1|", 0, "문자서비스가 받은 건수가 없습니다 ()"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::Munjane);
        Message m = one("공지");
        m.group = true;
        m.recipients = {{"01011112222", "", ""}, {"01022223333", "", ""}, {"01033334444", "", ""}};
        rig.http.replies = {answer("1|C"), answer(c.reply)};
        const SendReport r = rig.send(m);
        EXPECT_EQ(r.sent(), c.sent) << c.reply;
        EXPECT_EQ(r.failed(), 3 - c.sent) << c.reply;
        EXPECT_NE(r.message.find("단체발송을 완료하였습니다 ( " + std::to_string(c.sent) + " )"), std::string::npos)
            << r.message;
        if (c.summaryLine) {
            EXPECT_NE(r.message.find(c.summaryLine), std::string::npos) << r.message;
            EXPECT_NE(r.results[2].text.find(c.summaryLine), std::string::npos) << r.results[2].text;
        }
    }
}

TEST(SmsMunjane, SingleSendsExactBodiesByKind) {
    qdtest::TempDir dir;
    const std::string pic = dir.file("p.jpg");
    std::ofstream(pic, std::ios::binary) << "JPEGBYTES";
    const std::string head = "sid=office1&spw=" + kPasswordEnc + "&cid=C1&sRecv=01012345678&sSend=021234567";
    const struct {
        Kind kind;
        bool reserved;
        std::string tail;
    } cases[] = {
        {Kind::Sms, false, "&sKind=SMS&sContent=a%26b%3dc"},
        {Kind::Sms, true, "&dSendDate=202701020304" "00&sKind=SMS&sContent=a%26b%3dc"},
        {Kind::Lms, false, "&sKind=LMS&sTitle=T+1%0a&sContent=a%26b%3dc"},
        {Kind::Mms, false, "&sFile=up_1.jpg&sKind=MMS&sTitle=T+1%0a&sContent=a%26b%3dc"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::Munjane);
        rig.http.replies = {answer("1|C1")};
        if (c.kind == Kind::Mms) rig.http.replies.push_back(answer("1|up_1.jpg"));
        rig.http.replies.push_back(answer("1|ok|"));
        Message m = one("a&b=c", c.kind);
        m.subject = " T 1 ";
        m.picturePath = pic;
        if (c.reserved) m.reservation = Reservation{2027, 1, 2, 3, 4};
        const SendReport r = rig.send(m);
        const auto& rq = rig.http.requests.back();
        EXPECT_EQ(rq.url, "https://sms.test/csmember/SendMsg_Proc.asp");
        EXPECT_EQ(rq.body, head + c.tail);
        EXPECT_EQ(r.sent(), 1);
        EXPECT_EQ(r.message, std::string(kindName(c.kind)) + " 전송을 완료하였습니다");
    }
}

TEST(SmsMunjane, PictureUploadIsOneMultipartFilePart) {
    qdtest::TempDir dir;
    const std::string pic = dir.file("사진.JPG");
    std::ofstream(pic, std::ios::binary) << std::string("\xff\xd8\x00\x01", 4);
    qd::ScopedClock clock(qd::DateTime{2026, 12, 13, 9, 8, 7, 45});
    Rig rig(ServiceId::Munjane);
    rig.http.replies = {answer("1|C1"), answer("1|stored.jpg"), answer("1|ok")};
    Message m = one("x", Kind::Mms);
    m.picturePath = pic;
    rig.send(m);
    ASSERT_EQ(rig.http.requests.size(), 3u);
    const auto& up = rig.http.requests[1];
    EXPECT_EQ(up.url, "https://sms.test/csmember/csUpload.asp");
    const std::string boundary = "----------------qd7777777777777777";
    EXPECT_EQ(up.contentType, "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(up.body, "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"FILE\"; filename=\"261213090807045.jpg\"\r\n"
                           "Content-Type: application/unknown\r\n\r\n" +
                           std::string("\xff\xd8\x00\x01", 4) + "\r\n--" + boundary + "--\r\n");
    EXPECT_NE(rig.http.requests[2].body.find("&sFile=stored.jpg&"), std::string::npos);
}

TEST(SmsMunjane, UploadFailuresSendNoText) {
    qdtest::TempDir dir;
    const std::string pic = dir.file("p.jpg");
    std::ofstream(pic, std::ios::binary) << "JPEG";
    for (const auto& reply : {answer("2|full"), answer("1|"), answer("0"), answer("1|x", 500), noAnswer()}) {
        Rig rig(ServiceId::Munjane);
        rig.http.replies = {answer("1|C1"), reply};
        Message m = one("x", Kind::Mms);
        m.picturePath = pic;
        const SendReport r = rig.send(m);
        EXPECT_EQ(rig.http.requests.size(), 2u) << reply.body;
        EXPECT_EQ(r.results[0].code, -22);
        EXPECT_EQ(r.message, "******** 기타전송실패(-22) 사진첨부오류 ****************");
    }
}

TEST(SmsMunjane, EveryReplyCodeAndFailure) {
    const struct {
        qd::sms::HttpReply reply;
        bool sent;
        int code;
        std::string text;
    } cases[] = {
        {answer("1|ok|"), true, 1, "SMS 전송을 완료하였습니다"},
        {answer("-1|x|"), false, -1, "******** 전송실패(-1) 제목길이 36바이트 초과 ****************"},
        {answer("-2|x|"), false, -2, "******** 전송실패(-2) 아이디/비밀번호 일치하지 않음 ****************"},
        {answer("-3|x|"), false, -3, "******** 전송실패(-3) 보유캐쉬 모자름 ****************"},
        {answer("-4|x|"), false, -4, "******** 전송실패(-4) 날짜정보 글자수 오류 ***********"},
        {answer("-8|x|"), false, -8, "******** 전송실패(-8) 승인번호오류 ****************"},
        {answer("-9|x|"), false, -9, "******** 전송실패(-9) 시스템오류 ****************"},
        {answer(cp949("-10|광고|")), false, -10, "******** 전송실패(-10) 금지어필터링 : <광고> ***********"},
        {answer("-11|01012345678|"), false, -11, "******** 전송실패(-11) 수신거부tel : <01012345678> ***********"},
        {answer("-12|1.2.3.4|"), false, -12, "******** 전송실패(-12) 수신거부ip : <1.2.3.4> ***********"},
        {answer("0|zero|"), false, 0, "******** 기타전송실패(0) zero ****************"},
        {answer("-77|odd|"), false, -77, "******** 기타전송실패(-77) odd ****************"},
        {answer("ok"), false, -23, "******** 기타전송실패(-23) ok ****************"},
        {answer("x|y"), false, 0, "******** 기타전송실패(0) x|y ****************"},
        {answer("1|ok|", 500), false, -21, "******** 기타전송실패(-21) 접속오류 ****************"},
        {noAnswer("time-out"), false, -21, "******** 기타전송실패(-21) 접속오류 ****************"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::Munjane);
        rig.http.replies = {answer("1|C1"), c.reply};
        const SendReport r = rig.send(one("hi"));
        EXPECT_EQ(r.results[0].sent, c.sent) << c.reply.body;
        EXPECT_EQ(r.results[0].code, c.code) << c.reply.body;
        EXPECT_EQ(r.message, c.text) << c.reply.body;
    }
}

TEST(SmsMunjane, LoginCodes) {
    const struct {
        qd::sms::HttpReply reply;
        bool ok;
        std::string start;
    } cases[] = {
        {answer("1|CID"), true, "\n로그인에 성공하였습니다.\n\n"},
        {answer("1|"), false, "***** 로그인(0) 반환값 오류 <1|> *********"},
        {answer("0|"), false, "***** 로그인(0) 반환값 오류 <0|> *********"},
        {answer("2|"), false, "***** 로그인(1) 아이디 또는 비밀번호를 다시 확인하세요 *********"},
        {answer("3|"), false, "***** 로그인(2) 일시정지회원 *********"},
        {answer("9|"), false, "***** 로그인(3) 시스템오류 *********"},
        {answer("7|"), false, "***** 로그인(9) 로그인을 실패하였습니다 **********"},
        {noAnswer(), false, "***** 로그인(9) 로그인을 실패하였습니다 **********"},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::Munjane);
        rig.http.replies = {c.reply};
        LoginResult l;
        rig.service->login([&](LoginResult x) { l = x; });
        rig.http.pump();
        EXPECT_EQ(l.ok, c.ok) << c.reply.body;
        EXPECT_EQ(l.message.rfind(c.start, 0), 0u) << l.message;
        EXPECT_EQ(rig.http.requests[0].body, "sid=office1&spw=" + kPasswordEnc);
    }
}

TEST(SmsMunjane, RecipientsWithTheirOwnTextGoInTheirOwnRequests) {
    Rig rig(ServiceId::Munjane);
    Message m = one("x");
    m.group = true;
    m.subject = "제목";
    m.recipients = {{"01011112222", "갑", "갑님 안녕"},
                    {"01022223333", "을", "을님 안녕"},
                    {"01033334444", "병", "을님 안녕"},
                    {"01044445555", "정", std::string(95, 'z')}};
    rig.http.otherwise = [](const qd::sms::HttpRequest& rq) {  // takes every number of the request
        int numbers = 1;
        for (std::size_t p = 0; (p = rq.body.find("%7c", p)) != std::string::npos; p += 3) ++numbers;
        return answer("1|" + std::to_string(numbers) + "|");
    };
    rig.http.replies = {answer("1|C")};
    const SendReport r = rig.send(m);
    ASSERT_EQ(rig.http.requests.size(), 4u);
    EXPECT_NE(rig.http.requests[1].body.find("sRecv=01011112222&"), std::string::npos);
    EXPECT_NE(rig.http.requests[2].body.find("sRecv=01022223333%7c01033334444&"), std::string::npos);
    EXPECT_NE(rig.http.requests[3].body.find("&sKind=LMS&sTitle="), std::string::npos);
    EXPECT_EQ(r.results[3].kind, Kind::Lms);
    EXPECT_EQ(r.sent(), 4);
}

TEST(SmsMunjane, BalanceReadsPricesAndRefusesWhenUnknown) {
    const struct {
        qd::sms::HttpReply reply;
        bool ok;
    } cases[] = {
        {answer("1|10000|20.00|50.00|200.00|3"), true},
        {answer("1|10000|0.00|50.00|200.00|3"), false},
        {answer("0|10000|20.00|50.00|200.00|3"), false},
        {answer("junk"), false},
        {answer("1|10000|20|50|200|3", 500), false},
        {noAnswer(), false},
    };
    for (const auto& c : cases) {
        Rig rig(ServiceId::Munjane);
        rig.http.replies = {c.reply};
        Balance b;
        rig.service->balance([&](Balance x) { b = x; });
        rig.http.pump();
        EXPECT_EQ(rig.http.requests[0].url, "https://sms.test/csmember/CashCheck_proc.asp");
        EXPECT_EQ(b.ok, c.ok) << c.reply.body;
        if (c.ok) {
            EXPECT_EQ(b.cash, 10000);
            EXPECT_EQ(b.freeCount, 3);
            EXPECT_EQ(b.affordable(Kind::Lms).value(), 200);
        } else {
            EXPECT_EQ(b.message, "현재 잔액조회가 안됩니다. 잠시후에 다시 시도하십시오");
            EXPECT_EQ(balanceRefusal(b, Kind::Sms, 1).value(),
                      "잔액을 확인하지 못하여 단체발송을 할 수 없습니다. 잠시후에 다시 시도하십시오");
        }
    }
}

TEST(SmsServices, CancelStopsBeforeTheNextRequest) {
    Rig rig(ServiceId::MSoft);
    Message m = one("x");
    m.group = true;
    m.recipients = {{"01011112222", "", ""}, {"01022223333", "", ""}, {"01033334444", "", ""}};
    rig.http.replies = {answer("1")};
    rig.http.otherwise = [&](const qd::sms::HttpRequest&) {
        rig.service->cancel();
        return answer("1");
    };
    const SendReport r = rig.send(m);
    EXPECT_EQ(rig.http.requests.size(), 2u);
    EXPECT_TRUE(r.results[0].sent);
    EXPECT_EQ(r.results[1].code, kCancelled);
    EXPECT_EQ(r.results[2].code, kCancelled);
}

// A request the transport could not finish is told for what it was: an
// untrusted certificate is no wrong id or password, a time-out or an
// oversized answer says so; at login and at a send, for both services.
TEST(SmsServices, TransportFailuresAreToldForWhatTheyAre) {
    using F = qd::sms::HttpReply::Failure;
    const struct {
        F failure;
        std::string reason;
    } cases[] = {
        {F::Certificate, "문자서비스 서버의 인증서를 확인할 수 없습니다 (인증서 오류)"},
        {F::TimedOut, "문자서비스가 30초 안에 응답하지 않았습니다 (응답 시간 초과)"},
        {F::TooLarge, "문자서비스의 응답이 64KB를 넘어 받지 않았습니다"},
    };
    for (const auto& c : cases) {
        for (const auto id : {ServiceId::MSoft, ServiceId::Munjane}) {
            const std::string login = id == ServiceId::MSoft ? "1" : "1|CID";
            const int failedCode = id == ServiceId::MSoft ? 3 : -21;
            // At login: nothing is sent and the id and password are not blamed.
            Rig atLogin(id);
            atLogin.http.replies = {noAnswer("x", c.failure)};
            SendReport r = atLogin.send(one("hi"));
            EXPECT_EQ(atLogin.http.requests.size(), 1u);
            EXPECT_EQ(r.results[0].code, failedCode);
            EXPECT_EQ(r.message.rfind("***** 로그인: " + c.reason + " *********", 0), 0u) << r.message;
            EXPECT_EQ(r.message.find("아이디/패스워드를 확인하세요"), std::string::npos) << r.message;
            if (c.failure == F::Certificate) {
                EXPECT_NE(r.message.find("CAFile"), std::string::npos) << r.message;
            }
            // At a send.
            Rig atSend(id);
            atSend.http.replies = {answer(login), noAnswer("x", c.failure)};
            r = atSend.send(one("hi"));
            EXPECT_FALSE(r.results[0].sent);
            EXPECT_EQ(r.results[0].code, id == ServiceId::MSoft ? -7 : -21);
            EXPECT_EQ(r.message, "******** 전송실패: " + c.reason + " ****************");
        }
    }
}

// A request that got no answer in time ends the send: the rest of a group
// fail at once without a request (the texts waiting behind it go), and the
// service takes the next send.
TEST(SmsServices, ATimedOutRequestEndsTheSendAndTheNextOneGoes) {
    for (const auto id : {ServiceId::MSoft, ServiceId::Munjane}) {
        Rig rig(id);
        const std::string login = id == ServiceId::MSoft ? "1" : "1|CID";
        const std::string ok = id == ServiceId::MSoft ? "1" : "1|1|";
        Message m = one("x");
        m.group = true;
        // Own texts: one request per recipient for both services.
        m.recipients = {{"01011112222", "", "a"}, {"01022223333", "", "b"}, {"01033334444", "", "c"}};
        rig.http.replies = {answer(login), answer(ok),
                            noAnswer("time-out", qd::sms::HttpReply::Failure::TimedOut)};
        rig.http.otherwise = [&](const qd::sms::HttpRequest&) { return answer(ok); };
        const SendReport r = rig.send(m);
        EXPECT_EQ(rig.http.requests.size(), 3u);
        EXPECT_TRUE(r.results[0].sent);
        EXPECT_FALSE(r.results[1].sent);
        EXPECT_NE(r.results[1].text.find("응답 시간 초과"), std::string::npos);
        EXPECT_EQ(r.results[2].code, kNoAnswer);
        EXPECT_NE(r.message.find("단체발송을 완료하였습니다 ( 1 )"), std::string::npos) << r.message;
        const SendReport next = rig.send(one("다음"));
        EXPECT_TRUE(next.allSent()) << next.message;
        EXPECT_EQ(rig.http.requests.size(), 4u);
    }
}

TEST(SmsServices, ASecondSendWhileOneRunsIsRefused) {
    Rig rig(ServiceId::Munjane);
    rig.http.otherwise = [](const qd::sms::HttpRequest&) { return answer("1|C|"); };
    SendReport first, second;
    rig.service->send(one("a"), [&](SendReport r) { first = r; });
    rig.service->send(one("b"), [&](SendReport r) { second = r; });
    rig.http.pump();
    EXPECT_EQ(first.sent(), 1);
    EXPECT_EQ(second.results[0].code, kBusy);
    EXPECT_EQ(rig.http.requests.size(), 2u);  // login and the first send only
}

TEST(SmsServices, WithoutAccountOrServerNothingIsRequested) {
    for (const auto id : {ServiceId::MSoft, ServiceId::Munjane}) {
        for (const std::string pw : {"", "_"}) {
            Rig rig(id, pw);
            const SendReport r = rig.send(one("x"));
            EXPECT_TRUE(rig.http.requests.empty());
            EXPECT_EQ(r.results[0].code, kNoAccount);
            EXPECT_EQ(r.message.rfind("오류 : 아이디/패스워드가 공백이면 안됩니다", 0), 0u);
        }
    }
}

TEST(SmsServices, SuremAndNamooNeverPretendToSend) {
    for (const auto id : {ServiceId::Surem, ServiceId::Surem2, ServiceId::Namoo}) {
        Rig rig(id);
        EXPECT_FALSE(rig.service->supported());
        const SendReport r = rig.send(one("x"));
        EXPECT_TRUE(rig.http.requests.empty());
        EXPECT_FALSE(r.results[0].sent);
        EXPECT_EQ(r.message, "이 문자서비스는 지원되지 않습니다");
        LoginResult l{true, 0, {}};
        rig.service->login([&](LoginResult x) { l = x; });
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.message, "이 문자서비스는 지원되지 않습니다");
    }
}

TEST(SmsServices, AccountPagesCarryNoPassword) {
    for (const auto id : {ServiceId::MSoft, ServiceId::Munjane})
        for (const auto page : {AccountPage::Charge, AccountPage::Results, AccountPage::Reservations}) {
            Rig rig(id, "secretpw");
            const std::string url = rig.service->accountPageUrl(page);
            EXPECT_EQ(url.rfind("https://sms.test/", 0), 0u);
            EXPECT_NE(url.find("sId=office1"), std::string::npos);
            EXPECT_EQ(url.find("secretpw"), std::string::npos) << url;
            EXPECT_EQ(url.find("pw"), std::string::npos) << url;
        }
}

TEST(SmsServices, SettingsComeFromThisPcsUserIni) {
    qdtest::TempDir dir;
    const std::string ini = dir.path() + "/LOG/SLUSER.INI";
    const struct {
        std::vector<std::pair<std::string, std::string>> keys;
        ServiceId service;
        std::string account, base;
        bool ftpPlain;
        int timeout;
    } cases[] = {
        {{}, ServiceId::Munjane, "_", "", false, 30000},
        {{{"SMS", "4"}, {"User4ID", " ms1 "}, {"MSoftURL", "sms.example.kr/"}, {"FTPMode", "ftp"}, {"TimeOut", "5000"}},
         ServiceId::MSoft, "ms1", "https://sms.example.kr", true, 5000},
        {{{"SMS", "5"}, {"User5ID", "mj"}, {"MunjaneURL", "http://10.0.0.1:8080"}, {"TimeOut", "-3"}},
         ServiceId::Munjane, "mj", "http://10.0.0.1:8080", false, 30000},
        {{{"SMS", "9"}}, ServiceId::Munjane, "_", "", false, 30000},
        {{{"SMS", "1"}, {"UserSID", "su"}}, ServiceId::Surem, "su", "", false, 30000},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        qd::ini::IniFile f;
        for (const auto& [k, v] : c.keys) f.setValue("SMS", k, v);
        f.save(ini);
        const ServiceSettings s = readServiceSettings(dir.path());
        EXPECT_EQ(s.service, c.service);
        EXPECT_EQ(s.account, c.account);
        EXPECT_EQ(s.baseUrl, c.base);
        EXPECT_EQ(s.ftp.plain, c.ftpPlain);
        EXPECT_EQ(s.timeoutMs, c.timeout);
        EXPECT_EQ(s.passwordKey.rfind("sms/User", 0), 0u);
    }
}

TEST(SmsServices, PlainFtpAndPlainHttpAreWarned) {
    const struct {
        ServiceId id;
        std::string base;
        bool plainFtp;
        std::size_t warnings;
    } cases[] = {
        {ServiceId::MSoft, "https://a", false, 0},
        {ServiceId::MSoft, "https://a", true, 1},
        {ServiceId::MSoft, "http://a", true, 2},
        {ServiceId::Munjane, "http://a", true, 1},  // Munjane uploads over HTTP(S), not FTP
        {ServiceId::Surem, "http://a", true, 0},
    };
    for (const auto& c : cases) {
        ServiceSettings s;
        s.service = c.id;
        s.baseUrl = c.base;
        s.ftp.host = "ftp.test";
        s.ftp.plain = c.plainFtp;
        EXPECT_EQ(settingsWarnings(s).size(), c.warnings) << c.base << c.plainFtp;
    }
}
