#include "sms/compose.h"

#include "store/codec.h"
#include "store/job.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

namespace qd::sms {
namespace {

const DateTime kNow{2026, 12, 13, 11, 30, 0, 0};

TEST(SmsText, IsCountedAsSentInCp949Bytes) {
    struct Case {
        const char* box;
        const char* sent;
        int bytes;
    } cases[] = {
        {"abc", "abc", 3},
        {"가나", "가나", 4},
        {" 안녕", ".안녕", 5},            // a leading blank goes as "."
        {"a\nb", "a\r\nb", 4},            // a line break counts two
        {"a\r\nb\rc", "a\r\nb\r\nc", 7},  // CR LF and a lone CR alike
        {"끝  \n\n  ", "끝", 2},           // trailing blanks and line ends go
        {"☎", "☎", 2},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sendText(c.box), c.sent) << c.box;
        EXPECT_EQ(textBytes(c.box), c.bytes) << c.box;
    }
    EXPECT_FALSE(overSms(std::string(90, 'x')));
    EXPECT_TRUE(overSms(std::string(91, 'x')));
    EXPECT_TRUE(overSms(std::string(44, 'x') + "\n" + std::string(45, 'y')));  // 44+2+45
    EXPECT_EQ(unsendableCharacter("좋아요 😀"), "😀");
    EXPECT_EQ(unsendableCharacter("좋아요 ★"), "");
}

TEST(SmsText, KindSymbolsAndPersonalTexts) {
    EXPECT_EQ(kindOf(false, true), Kind::Sms);
    EXPECT_EQ(kindOf(true, false), Kind::Lms);
    EXPECT_EQ(kindOf(true, true), Kind::Mms);
    EXPECT_EQ(appendSymbol("안녕  \n", "★"), "안녕★");
    EXPECT_EQ(std::string(kSymbols.front()), "☎");
    EXPECT_EQ(kSymbols.back(), std::string("◈"));

    // One pass: a name holding a placeholder stays as it is.
    EXPECT_EQ(personalText(".NAME님 .DATE 배송", " 홍길동 ", "2026.12.13 "), "홍길동님 2026.12.13 배송");
    EXPECT_EQ(personalText(".NAME", ".DATE", "x"), ".DATE");
    EXPECT_EQ(personalText("www.name.com", "홍", ""), "www.name.com");
    EXPECT_EQ(titleFromText("\r\n   \r\n  첫 줄입니다  \r\n둘째"), "첫 줄입니다");
    EXPECT_EQ(codec::columns(titleFromText(std::string(40 * 3, 'a').replace(0, 120, [] { std::string k; for (int i = 0; i < 40; ++i) k += "가"; return k; }()))), 30);
}

TEST(SmsReservation, MomentsAreReadStrictly) {
    struct Case {
        const char *date, *time;
        bool ok;
    } cases[] = {
        {"2026.12.13", "12:00", true}, {"2028.02.29", "00:00", true},
        {"2026.02.29", "12:00", false}, {"2026.13.01", "12:00", false},
        {"2026.12.13", "24:00", false}, {"2026.12.13", "12:60", false},
        {"2026-12-13", "12:00", false}, {"    .  .  ", "  :  ", false},
        {"2026.12.13", "1200", false},
    };
    for (const Case& c : cases) EXPECT_EQ(readMoment(c.date, c.time).has_value(), c.ok) << c.date << " " << c.time;
    EXPECT_EQ(minutesBetween(kNow, DateTime{2026, 12, 14, 11, 30}), 1440);
    EXPECT_EQ(minutesBetween(kNow, DateTime{2027, 1, 1, 0, 0}), 18 * 1440 + 12 * 60 + 30);
    EXPECT_EQ(minutesBetween(kNow, DateTime{2026, 12, 13, 11, 29}), -1);
}

TEST(SmsGroupList, DuplicatesExclusionsAndLines) {
    RecipientList list;
    EXPECT_EQ(list.add({"010-1111-2222", "가", "", "k1"}), RecipientList::Added::Taken);
    EXPECT_EQ(list.add({"01011112222", "나", "", "k2"}), RecipientList::Added::Duplicate);
    EXPECT_EQ(list.add({"010-3333-4444", "다", "", "k3"}), RecipientList::Added::Taken);
    EXPECT_EQ(list.duplicates(), 1u);
    EXPECT_EQ(list.line(0), "     1)  010-1111-2222   가");
    EXPECT_EQ(list.line(1), "*    2)  01011112222     나");

    ASSERT_TRUE(list.toggleExcluded(2));
    EXPECT_EQ(list.at(2).mark(), 'x');
    EXPECT_EQ(list.toSend(true), (std::vector<std::size_t>{0}));
    EXPECT_EQ(list.toSend(false), (std::vector<std::size_t>{0, 1}));
    // A duplicate that is also excluded is left out once, not twice.
    ASSERT_TRUE(list.toggleExcluded(1));
    EXPECT_EQ(list.excluded(), 2u);
    EXPECT_EQ(list.duplicatesSkipped(true), 0u);
    EXPECT_EQ(list.toSend(false), (std::vector<std::size_t>{0}));
    ASSERT_TRUE(list.toggleExcluded(1));
    EXPECT_EQ(list.at(1).mark(), '*');  // the duplicate mark comes back
    EXPECT_FALSE(list.toggleExcluded(3));

    list.clear();
    EXPECT_EQ(list.add({"010-1111-2222", "", "", ""}), RecipientList::Added::Taken);
}

TEST(SmsGroupList, StopsAtItsCapAndSaysHowManyWereLeft) {
    RecipientList list;
    for (std::size_t i = 0; i < kMaxRecipients; ++i)
        ASSERT_NE(list.add({"010" + std::to_string(10000000 + i), "", "", ""}), RecipientList::Added::Full);
    EXPECT_EQ(list.add({"01099999999", "", "", ""}), RecipientList::Added::Full);
    EXPECT_EQ(list.size(), kMaxRecipients);
    EXPECT_NE(listFullMessage(3).find("3명은"), std::string::npos);
    EXPECT_EQ(groupBoxText(list.size()), "단체발송(69999)");
    EXPECT_TRUE(isGroupBox("단체발송(69999)"));
    EXPECT_FALSE(isGroupBox("010-1234-5678"));
}

TEST(SmsGroupList, IsBuiltFromTheMobilesOfFlaggedRecords) {
    qdtest::TempDir dir;
    const std::string path = dir.file("D.DBF");
    store::Table::create(path, {{"NAME", 'C', 20}, {"PHONE", 'C', 20}, {"PHONE2", 'C', 20}, {"FLAG", 'C', 1}, {"KEY", 'C', 5}});
    store::Table t;
    t.open(path, store::Access::Exclusive);
    struct Row {
        const char *name, *phone, *phone2, *flag, *key;
    } rows[] = {
        {"김기사", "010-1234-5678", "", "1", "A1"},
        {"이기사", "02-555-1234", "", "1", "A2"},     // not a mobile: left out
        {"박기사", "010 1234 5678", "", "1", "A3"},   // the same mobile: a duplicate
        {"최기사", "123", "011-222-3333", "1", "A4"}, // short first phone: the second
        {"정기사", "010-9999-8888", "", "0", "A5"},   // flag "0": left out
    };
    for (const Row& r : rows) {
        t.appendBlank();
        t.replace("NAME", r.name);
        t.replace("PHONE", r.phone);
        t.replace("PHONE2", r.phone2);
        t.replace("FLAG", r.flag);
        t.replace("KEY", r.key);
        t.commit();
    }
    RecipientList list;
    GroupBuildJob job(t, {"NAME", "PHONE", "PHONE2", "FLAG", "KEY"}, list);
    EXPECT_EQ(job.caption(), "단체발송 주소록 생성중입니다.");
    ASSERT_EQ(runJob(job).end, JobEnd::Finished);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0).phone, "010-1234-5678");
    EXPECT_EQ(list.at(0).key, "A1");
    EXPECT_TRUE(list.at(1).duplicate);
    EXPECT_EQ(list.at(1).name, "박기사");
    EXPECT_EQ(list.at(2).phone, "011-222-3333");
    EXPECT_EQ(job.done(), 5);

    // Without a flag field every mobile is taken; the job can be cancelled.
    RecipientList all;
    GroupBuildJob noFlag(t, {"NAME", "PHONE", "", "", ""}, all);
    int steps = 0;
    EXPECT_EQ(runJob(noFlag, [&] { return ++steps > 2; }).end, JobEnd::Cancelled);
    EXPECT_EQ(all.size(), 1u);  // of the first two records only the mobile
}

TEST(SmsGroupList, IsLoadedFromASheet) {
    auto text = [](const char* s) { return sheet::Cell{s, false, 0}; };
    auto number = [](const char* s, double v) { return sheet::Cell{s, true, v}; };
    sheet::SheetData data;
    data.rows = {
        {text("전화번호"), text("이름")},        // a title row has no mobile
        {text("010-1111-2222"), text(" 가 ")},
        {number("1033334444", 1033334444), text("나")},  // the number cell lost its 0
        {},                                             // a blank row
        {text(""), text("이름만")},
        {text("01011112222"), text("라")},              // a duplicate of the first
        {text("031-123-4567"), text("마")},
    };
    RecipientList list;
    const SheetLoad load = loadSheet(data, list);
    EXPECT_EQ(load.taken, 3u);
    EXPECT_EQ(load.duplicates, 1u);
    EXPECT_EQ(load.blank, 2u);
    EXPECT_EQ(load.notMobile, 2u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0).name, "가");
    EXPECT_EQ(list.at(1).phone, "010-3333-4444");
    EXPECT_EQ(list.at(2).mark(), '*');
    EXPECT_NE(sheetLoadMessage(load).find("2개의 전화번호는 휴대폰번호가 아니므로"), std::string::npos);
    EXPECT_EQ(sheetLoadMessage(SheetLoad{3, 0, 1, 0, 0}), "");
    EXPECT_EQ(sheetPhone(number("212345678", 212345678)), "212345678");  // not a lost-0 mobile shape
}

// The checks, as the window makes them: ask, take the answer, check again.
struct Checked {
    std::vector<Question> asked;
    CheckResult last;
};
Checked run(const SendForm& f, bool answerYes = true) {
    Checked r;
    Answers a;
    for (int i = 0; i < 8; ++i) {
        r.last = checkSend(f, a, kNow);
        if (r.last.step != CheckResult::Step::Ask) break;
        r.asked.push_back(r.last.question);
        if (!answerYes) break;
        a.yes(r.last.question);
    }
    return r;
}

SendForm form() {
    SendForm f;
    f.message = "안녕하세요";
    f.sender = "02-123-4567";
    f.recipient = "010-1234-5678";
    f.date = "2026.12.13";
    f.time = "11:30";
    return f;
}

TEST(SmsSendChecks, RefuseInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(SendForm&)> change;
        const char* message;
        Focus focus;
    } cases[] = {
        {"91 bytes as SMS", [](SendForm& f) { f.message = std::string(91, 'a'); f.sender = ""; },
         "SMS 문자전송 글자수(90)를 초과하였습니다", Focus::Message},
        {"MMS without title", [](SendForm& f) { f.mmsChosen = true; f.message = std::string(100, 'a'); },
         "LMS/MMS 문자전송에는 문자제목이 필요합니다", Focus::Title},
        {"blank sender", [](SendForm& f) { f.sender = "  "; f.message = ""; },
         "오류 : 보내는 사람 전화번호가 공백이면 안됩니다", Focus::Sender},
        {"short sender", [](SendForm& f) { f.sender = "123"; },
         "오류 : 보내는 사람 전화번호를 4자리 이상 입력하세요", Focus::Sender},
        {"blank message", [](SendForm& f) { f.message = " \n "; f.recipient = ""; },
         "오류 : 보낼 메시지가 공백이면 안됩니다", Focus::Message},
        {"short recipient", [](SendForm& f) { f.recipient = " 010-123 "; },
         "오류 : 받을사람 전화번호가 올바르지 않습니다", Focus::Recipient},
        {"reservation passed", [](SendForm& f) { f.reserved = true; f.time = "11:29"; },
         kReservationPassed, Focus::Reservation},
        {"reservation now", [](SendForm& f) { f.reserved = true; },
         kReservationPassed, Focus::Reservation},
        {"reservation unreadable", [](SendForm& f) { f.reserved = true; f.date = "2026.02.30"; },
         kReservationUnreadable, Focus::Reservation},
    };
    for (const Case& c : cases) {
        SendForm f = form();
        c.change(f);
        const Checked r = run(f);
        EXPECT_EQ(r.last.step, CheckResult::Step::Refuse) << c.what;
        EXPECT_EQ(r.last.message, c.message) << c.what;
        EXPECT_EQ(r.last.focus, c.focus) << c.what;
    }
    SendForm f = form();
    f.message = "이모지 😀";
    EXPECT_NE(run(f).last.message.find("😀"), std::string::npos);
}

TEST(SmsSendChecks, AskAndFollowTheAnswers) {
    // Exactly 90 bytes go as SMS.
    SendForm f = form();
    f.message = std::string(90, 'a');
    Checked r = run(f);
    ASSERT_EQ(r.last.step, CheckResult::Step::Go);
    EXPECT_TRUE(r.asked.empty());
    EXPECT_EQ(r.last.plan.kind, Kind::Sms);
    EXPECT_FALSE(r.last.plan.reservation);
    EXPECT_EQ(r.last.plan.recipient, "010-1234-5678");

    // "즉시전송" with a later moment: asked, and Yes sends at that moment.
    f = form();
    f.time = "18:05";
    r = run(f);
    ASSERT_EQ(r.last.step, CheckResult::Step::Go);
    EXPECT_EQ(r.asked, (std::vector<Question>{Question::Reserve}));
    ASSERT_TRUE(r.last.plan.reservation);
    EXPECT_EQ(r.last.plan.reservation->hour, 18);
    EXPECT_TRUE(r.last.plan.switchToReserved);
    const auto res = reservationOf(r.last.plan);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->minute, 5);
    r = run(f, false);
    EXPECT_EQ(r.last.step, CheckResult::Step::Ask);
    EXPECT_EQ(r.last.message, "바로 전송하지않고 2026.12.13 18:05 예약전송하시겠습니까 ?");

    // SMS with a picture: asked, Yes sends without it.
    f = form();
    f.picture = "/tmp/a.jpg";
    r = run(f);
    EXPECT_EQ(r.asked, (std::vector<Question>{Question::DropPicture}));
    EXPECT_EQ(r.last.plan.kind, Kind::Sms);
    EXPECT_EQ(r.last.plan.picture, "");

    // A short MMS without picture asks about the price; with a picture, the
    // confirmation (ANSW) is asked instead.
    f = form();
    f.mmsChosen = true;
    f.title = " 제목 ";
    f.confirmEach = true;
    r = run(f);
    EXPECT_EQ(r.asked, (std::vector<Question>{Question::MmsForShort}));
    EXPECT_EQ(r.last.plan.kind, Kind::Lms);
    EXPECT_EQ(r.last.plan.title, "제목");
    f.picture = "/tmp/a.jpg";
    r = run(f);
    EXPECT_EQ(r.asked, (std::vector<Question>{Question::Confirm}));
    EXPECT_EQ(r.last.plan.kind, Kind::Mms);
    EXPECT_EQ(r.last.plan.picture, "/tmp/a.jpg");

    // A group needs no recipient number.
    f = form();
    f.recipient = groupBoxText(3);
    r = run(f);
    ASSERT_EQ(r.last.step, CheckResult::Step::Go);
    EXPECT_TRUE(r.last.plan.group);
}

TEST(SmsGroupMessage, EachRecipientsTextIsMadeAndCheckedAfterTheNamesGoIn) {
    RecipientList list;
    list.add({"010-1111-2222", "김", "", ""});
    list.add({"010-3333-4444", std::string(40, 'N'), "", ""});
    list.add({"010-5555-6666", "", "", ""});
    SendForm f = form();
    f.recipient = groupBoxText(list.size());
    f.message = ".NAME 고객님 " + std::string(70, 'x');  // 5 + 8 + 70 = 83 bytes as composed
    const Checked r = run(f);
    ASSERT_EQ(r.last.step, CheckResult::Step::Go);
    const Message m = groupMessage(r.last.plan, " 02-123-4567 ", list, list.toSend(true));
    ASSERT_EQ(m.recipients.size(), 3u);
    EXPECT_EQ(m.sender, "02-123-4567");
    EXPECT_EQ(m.kind, Kind::Sms);
    EXPECT_EQ(m.recipients[0].text, "김 고객님 " + std::string(70, 'x'));
    EXPECT_EQ(textBytes(m.recipients[1].text), 40 + 8 + 70);  // beyond 90: this one is an LMS
    EXPECT_EQ(m.subject, titleFromText(m.text));               // ... with a title to go with it
    EXPECT_EQ(m.recipients[2].text, " 고객님 " + std::string(70, 'x'));

    // A text without placeholders keeps one text for all.
    f.message = "공지";
    const Message plain = groupMessage(run(f).last.plan, "0212345678", list, {0, 2});
    ASSERT_EQ(plain.recipients.size(), 2u);
    EXPECT_EQ(plain.recipients[0].text, "");
    EXPECT_EQ(plain.recipients[1].phone, "010-5555-6666");

    const Message one = singleMessage(run(form()).last.plan, "0212345678", " 홍길동 ");
    ASSERT_EQ(one.recipients.size(), 1u);
    EXPECT_EQ(one.recipients[0].phone, "010-1234-5678");
    EXPECT_EQ(one.recipients[0].name, "홍길동");
}

TEST(SmsGroupMessage, DoneMessage) {
    EXPECT_EQ(groupDoneMessage(5, 0, 0),
              "단체발송을 완료하였습니다 ( 5 )\r성공여부는 [전송결과조회]에서 확인이 가능합니다");
    EXPECT_EQ(groupDoneMessage(3, 2, 1),
              "단체발송을 완료하였습니다 ( 3 )\r2개의 자료가 중복되어 발송에서 제외되었습니다\r"
              "1개의 자료가 전송시에 오류가 발생하였습니다\r성공여부는 [전송결과조회]에서 확인이 가능합니다");
}

}  // namespace
}  // namespace qd::sms
