// Texts of an order's progress: the driver template, the 16-byte panel with
// its counter, who may receive a text, and which alarm rings.
#include "orders/progress_texts.h"

#include "orders/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qd;

OrderRecord order() {
    OrderRecord o;
    o.TSD00 = "240105-0007";
    o.TSD02 = "한빛상사";
    o.TSD04 = "서류봉투";
    o.TSD05 = "김기사";
    o.TSD10 = 1234567;
    o.TSD11 = "강남역";
    o.TSD12 = "3번출구";
    o.TSD13 = "02-555-1234";
    o.TSD21 = "시청";
    o.TSD22 = "본관";
    o.TSD23 = "02-777-9999";
    o.TSD35 = "010-1234-5678";
    o.TSD38 = "야간할증";
    o.TSD41 = "파손주의";
    o.TSD42 = "서류";
    o.TSD44 = "10:00";
    return o;
}

Customer customer() {
    Customer c;
    c.SLM01 = "한빛상사";
    c.SLM24 = "총무부";
    c.SLM12 = "010-2222-3333";
    c.SLM32 = "서울 중구";
    c.SLM33 = "세종대로 110";
    c.SLM34 = "02 555 1234";
    c.TBM21 = "정문 왼쪽 건물 3층 복도 끝 사무실입니다 여기까지 사십자 넘음";
    return c;
}

TEST(DriverTemplate, EveryPlaceholderIsFilledInOnePass) {
    const std::string tmpl =
        ".고객성명/.고객정보,.출발지1 .출발지2/.도착지1 .도착지2,.출발지전화/.도착지전화"
        "|.배달내역1 .배달내역2 .배달내역3 [.배달운임] .추가요금내역|.주소1 .주소2|.연락처|";
    EXPECT_EQ(fillDriverTemplate(tmpl, order(), customer()),
              "한빛상사/총무부,강남역 3번출구/시청 본관,02-555-1234/02-777-9999"
              "|서류봉투 파손주의 서류 [1,234,567] 야간할증|서울 중구 세종대로 110|025551234|");
    EXPECT_EQ(fillDriverTemplate(".위치설명1", order(), customer()),
              "정문 왼쪽 건물 3층 복도 끝 사무실입니다") << "40 bytes, trimmed";

    // A value that looks like a placeholder stays as it is.
    OrderRecord o = order();
    o.TSD11 = ".도착지1";
    EXPECT_EQ(fillDriverTemplate(".출발지1>.도착지1", o, customer()), ".도착지1>시청");

    // No customer: its texts are empty; a short telephone gives the mobile.
    EXPECT_EQ(fillDriverTemplate("[.고객성명][.연락처]", order(), std::nullopt), "[][]");
    Customer shortPhone = customer();
    shortPhone.SLM34 = "5551234";
    EXPECT_EQ(fillDriverTemplate(".연락처", order(), shortPhone), "010-2222-3333");

    TTSSet set;
    EXPECT_EQ(driverMessage(set, order(), customer()), "") << "template not in use";
    set.TSS_BMessageOK = true;
    EXPECT_EQ(driverMessage(set, order(), customer()),
              "한빛상사/총무부,강남역/시청,02-555-1234/서류봉투 [1,234,567]");
}

TEST(MessagePanel, LinesOfSixteenBytesNeverSplitACharacterAndTheCounterPadsEachLine) {
    // 7 Hangul = 14 bytes, then "ab" = 16, then the rest.
    const std::string laid = layoutMessage("가나다라마바사abc한글");
    EXPECT_EQ(laid, "가나다라마바사ab\r\nc한글");
    EXPECT_EQ(messageBytes(laid), 32);
    // A double-byte character that would cross byte 16 goes to the next line.
    EXPECT_EQ(layoutMessage("a가나다라마바사아"), "a가나다라마바사\r\n아");
    EXPECT_EQ(layoutMessage("첫줄<br>둘째<BR>셋"), "첫줄\r\n둘째\r\n셋");
    EXPECT_EQ(messageBytes("첫줄\r\n\r\n셋\r\n"), 48) << "an empty line takes a line";
    EXPECT_EQ(messageBytes(""), 0);

    const std::string five = layoutMessage(std::string(80, 'x'));
    EXPECT_EQ(messageBytes(five), 80);
    EXPECT_FALSE(messageTooLong(five));
    EXPECT_TRUE(messageTooLong(five + "\r\ny"));

    // PACK: the trimmed lines joined and laid out again.
    EXPECT_EQ(packMessage("가나  \r\n  다라\r\n마"), "가나다라마");
}

TEST(MessagePanel, DetailsSplitAfterSixtyBytesAndRouteKeysCutAtTheBlank) {
    OrderRecord o = order();
    o.TSD04 = std::string(50, 'a');
    const DetailLines d = orderDetailLines(o, "우회전");
    EXPECT_EQ(d.first, std::string(50, 'a') + " 파손주의 ");
    EXPECT_EQ(d.second, "서류 우회전");
    EXPECT_EQ(routeKey("강남역 3번출구", true), "강남역");
    EXPECT_EQ(routeKey("강남역 3번출구", false), "강남역 3번출구");
}

TEST(TextRecipients, AnEmptyOrNonMobileNumberIsRefused) {
    TTSSet set;
    struct Case {
        std::string name, phone, refusal;
    };
    const Case cases[] = {
        {"김기사", "010-1234-5678", ""},
        {"김기사", "01612345678", ""},
        {"", "", kNoDriverPhoneMessage},
        {"김기사", "", kBadDriverPhoneMessage},
        {"김기사", "02-555-1234", kBadDriverPhoneMessage},
        {"김기사", "010-12", kBadDriverPhoneMessage},
        {"김기사", "010-1234-5678; rm", kBadDriverPhoneMessage},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.phone);
        OrderRecord o = order();
        o.TSD05 = k.name;
        o.TSD35 = k.phone;
        const TextRequest t = driverText(set, o, customer(), "msg", false, false, false);
        EXPECT_EQ(t.refusal, k.refusal);
        EXPECT_EQ(t.draft.has_value(), k.refusal.empty());
        if (t.draft) {
            EXPECT_EQ(t.draft->mode, "P");
            EXPECT_EQ(t.draft->phone, k.phone);
        }
    }
    // To all drivers: the drivers' table with its fields; the SMS part checks each.
    const TextRequest all = driverText(set, OrderRecord{}, customer(), "msg", true, false, true);
    ASSERT_TRUE(all.draft);
    EXPECT_EQ(all.draft->mode, "A");
    EXPECT_EQ(all.draft->phoneField, "TBD03");
    EXPECT_EQ(all.draft->flagField, "TBD17");
    EXPECT_TRUE(all.draft->sendNow);

    DriverRecord a, b, c;
    a.TBD01 = "김기사", a.TBD03 = "010-1111-2222", a.TBD17 = "1";
    b.TBD01 = "이기사", b.TBD03 = "", b.TBD17 = "1";
    c.TBD01 = "박기사", c.TBD03 = "010-3333-4444", c.TBD17 = "0";
    const GroupRecipients g = groupRecipients({a, b, c});
    ASSERT_EQ(g.to.size(), 1u);
    EXPECT_EQ(g.to[0].TBD01, "김기사");
    EXPECT_EQ(g.leftOut, std::vector<std::string>{"이기사"});
}

TEST(TextRecipients, SenderFollowsThePanelOrTheFixedNumber) {
    TTSSet set;
    set.TSS_BFTelMode = "2";
    set.TSS_BFTelNo = " 02-123-4567 ";
    EXPECT_EQ(driverText(set, order(), customer(), "m", false, false, false).draft->sender,
              "02-123-4567");
    EXPECT_EQ(driverText(set, order(), customer(), "m", false, true, false).draft->sender,
              "02 555 1234");
    set.TSS_BFTelMode = "1";
    Customer shortPhone = customer();
    shortPhone.SLM34 = "555-1234";
    EXPECT_EQ(driverText(set, order(), shortPhone, "m", false, false, false).draft->sender,
              "010-2222-3333");
}

TEST(TextRecipients, CustomerTextGoesToTheCustomersMobileOnly) {
    TTSSet set;
    set.TSS_GMessageOK = true;
    set.TSS_GAutoGo = true;
    const TextRequest t = customerText(set, order(), customer());
    ASSERT_TRUE(t.draft);
    EXPECT_EQ(t.draft->phone, "010-2222-3333");
    EXPECT_EQ(t.draft->message,
              "한빛상사 고객님이 의뢰하신 물품이 안전하게 배달되었습니다 (노르벡스퀵서비스)");
    EXPECT_TRUE(t.draft->sendNow);
    Customer noMobile = customer();
    noMobile.SLM12 = "02-555-1234";
    EXPECT_EQ(customerText(set, order(), noMobile).refusal, kBadCustomerPhoneMessage);
    EXPECT_EQ(customerText(set, order(), std::nullopt).refusal, kBadCustomerPhoneMessage);
    set.TSS_GMessageOK = false;
    EXPECT_EQ(customerText(set, order(), customer()).draft->message, "");
}

TEST(Alarm, TheFirstLiveOrderWhoseAlarmIsDueRings) {
    auto withAlarm = [](const std::string& number, const std::string& alarm,
                        const std::string& mark = "") {
        OrderRecord o = order();
        o.TSD00 = number;
        o.TSD45 = alarm;
        o.TSD47 = mark;
        return o;
    };
    const std::vector<OrderRecord> list = {
        withAlarm("240105-0001", ""),             // no alarm
        withAlarm("240105-0002", "10:40"),        // later
        withAlarm("240105-0003", "10:20", "D"),   // cancelled
        withAlarm("240105-0004", "10:30"),        // due now
        withAlarm("240105-0005", "09:00"),        // due, but further down
    };
    EXPECT_EQ(alarmToRing(list, "10:30"), std::optional<std::size_t>(3));
    EXPECT_EQ(alarmToRing(list, "10:29"), std::optional<std::size_t>(4));
    EXPECT_EQ(alarmToRing(list, "08:59"), std::nullopt);
    EXPECT_FALSE(alarmSet(withAlarm("x", "  :  ")));
    EXPECT_EQ(alarmQuestion(list[3]),
              "예약시간: 10:00\r\n\r\n\r\n접수번호: 240105-0004\r\n고객성명: 한빛상사\r\n"
              "출 발 지: 강남역\r\n도 착 지: 시청\r\n");
}

TEST(DispatchDialog, AllowanceStartsFromThePercentageOrTheLastOne) {
    DispatchDialogSettings dlg;
    dlg.percentOfFare = true;
    dlg.percent = 20;
    dlg.lastAllowance = true;
    EXPECT_EQ(dialogAllowance(0, 12000, dlg, 3000), 2400);
    EXPECT_EQ(dialogAllowance(1500, 12000, dlg, 3000), 1500) << "typed stays";
    dlg.percent = 0;
    EXPECT_EQ(dialogAllowance(0, 12000, dlg, 3000), 0) << "the percentage wins over the last";
    dlg.percentOfFare = false;
    EXPECT_EQ(dialogAllowance(0, 12000, dlg, 3000), 3000);

    BoardDispatchSettings board;
    board.percentOfFare = true;
    board.percent = 15;
    board.lastAllowance = true;
    EXPECT_EQ(boardAllowance(0, 12345, board, 3000), 1851);
    board.percent = 0;
    EXPECT_EQ(boardAllowance(0, 12345, board, 3000), 3000);

    TTSSet set;
    EXPECT_EQ(dispatchMode(set), DispatchMode::Board);
    set.TSS_BChaMode = "0";
    EXPECT_EQ(dispatchMode(set), DispatchMode::PickList);
    set.TSS_BChaMode = "1";
    EXPECT_EQ(dispatchMode(set), DispatchMode::Dialog);
}

}  // namespace

namespace {

TEST(Labels, TheOutputFollowsTheSettingsAndTheMemoPanelPacksInFiftyBytes) {
    qd::TTSSet set;
    qd::OrderRecord o;
    o.TSD00 = "240105-0007";
    o.TSD01 = "        42";
    qd::LabelRequest r = qd::labelRequest(set, o, "2024.01.05", "10:30");
    EXPECT_EQ(r.output, qd::LabelOutput::Label);
    EXPECT_EQ(r.title, "영수증라벨");
    EXPECT_EQ(r.customer, "        42");
    set.TSS_SForm = "24";
    EXPECT_EQ(qd::labelRequest(set, o, "2024.01.05", "10:30").output, qd::LabelOutput::Waybill);
    set.TSS_PR2ON = true;
    EXPECT_EQ(qd::labelRequest(set, o, "2024.01.05", "10:30").output,
              qd::LabelOutput::ReceiptPrinters);

    EXPECT_EQ(qd::packLabelMemo(std::string(30, 'a') + "  \r\n  " + std::string(30, 'b')),
              std::string(30, 'a') + std::string(20, 'b') + "\r\n" + std::string(10, 'b'));
    EXPECT_EQ(qd::copyDriverMemo("", "오토바이"), "오토바이");
    EXPECT_EQ(qd::copyDriverMemo("파손주의", "오토바이"), "파손주의 오토바이");
}

}  // namespace
