#include "orders/order_form.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qd::OrderForm;
using qd::TableId;
using qd::TTSSet;
using qd::store::Table;

namespace {

const qd::Date kDay{2024, 1, 5};

class OrderFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::initDataFolder(data_);
        qd::openTable(tbm_, TableId::Customers, data_, false);
        qd::openDay(day_, data_, false, kDay);
    }
    void TearDown() override {
        tbm_.close();
        day_.close();
    }
    std::string addCustomer(const std::string& number, qd::Customer c = {}) {
        c.SLM05 = number;
        return qd::addCustomer(tbm_, c, qd::NewNumber::Keep, nullptr, "");
    }
    void addOrder(const std::string& number, const std::string& customer,
                  const std::string& serial, const std::string& mark, long long seq = 1) {
        day_.appendBlank();
        day_.replace("TSD00", number);
        day_.replace("TSD01", customer);
        day_.replace("TSD05", "김철");
        day_.replace("TSD11", "강남역");
        day_.replace("TSD12", "2번 출구");
        day_.replace("TSD13", "02-555-1234");
        day_.replace("TSD21", "서울역");
        day_.replace("TSD22", "대합실");
        day_.replace("TSD23", "02-777-4321");
        day_.replaceInteger("TSD10", 12000);
        day_.replace("TSD47", mark);
        day_.replace("TSD78", serial);
        day_.replaceInteger("TSD88", seq);
        day_.unlock(day_.recNo());
        day_.commit();
    }
    qd::OrderFormLoad load(OrderForm& f, const TTSSet& set = {}) {
        f.orderDate = kDay;
        return qd::loadOrderForm(f, tbm_, day_, set, data_, "홍길동");
    }

    qd::ScopedClock clock_{qd::DateTime{2024, 1, 5, 22, 15, 40, 0}};
    qdtest::TempDir dir_;
    std::string data_ = dir_.path() + "/data/";
    Table tbm_, day_;
};

// ---- loading ----

TEST_F(OrderFormTest, ACallThatHasALiveOrderOpensThatOrderForChange) {
    const std::string known = addCustomer("7");
    addOrder("240105-0001", known, "c240105-9", "D", 1);
    addOrder("240105-0002", known, "c240105-1", "2", 2);
    struct Case {
        const char* serial;
        bool changes;
        const char* order;
    } cases[] = {
        {"c240105-1", true, "240105-0002"},   // dispatched but live
        {"c240105-9", false, ""},             // cancelled: a new order
        {"c240105", false, ""},               // only the start of a serial
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        OrderForm f;
        f.newCustomer = true;
        f.callSerial = c.serial;
        const auto out = load(f);
        EXPECT_EQ(out.callHadOrder, c.changes);
        EXPECT_EQ(!f.newOrder, c.changes);
        EXPECT_EQ(!f.newCustomer, c.changes);
        EXPECT_EQ(f.orderNumber, c.order);
        if (c.changes) {
            EXPECT_EQ(f.customerNumber, known);
            EXPECT_EQ(f.order.TSD10, 12000);
            EXPECT_EQ(f.loadedDriver, "김철");
            EXPECT_EQ(f.order.TSD03, "22:15:40");
            EXPECT_EQ(qd::orderFormLook(f, {}).orderCaption, " 접수내용 ( 2 )");
        }
    }
    EXPECT_EQ(day_.order(), day_.tagArea("TSD00"));  // the window's order is kept
}

TEST_F(OrderFormTest, ANewCallerGetsTheNextNumberAndTheCallerNumberInTheRightField) {
    addCustomer("41");
    struct Case {
        const char* search;
        bool assOff;
        const char* field;
    } cases[] = {
        {"010-1234-5678", false, "SLM12"},
        {"02-555-1234", false, "SLM34"},
        {"강남역 2번 출구", false, "TBM21"},
        {"010-1234-5678", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        TTSSet set;
        set.TSS_AssOff = c.assOff;
        OrderForm f;
        f.newCustomer = true;
        f.searchText = c.search;
        f.callerNumber = c.search;
        load(f, set);
        EXPECT_EQ(f.customerNumber, "        42");
        EXPECT_EQ(f.customer.SLM07, "2024.01.05");
        EXPECT_EQ(f.lastVisit, "2024.01.05");
        EXPECT_EQ(f.count + f.amount + f.points, 0);
        const std::string field = c.field;
        EXPECT_EQ(f.customer.SLM12, field == "SLM12" ? c.search : "01");
        EXPECT_EQ(f.customer.SLM34, field == "SLM34" ? c.search : "");
        EXPECT_EQ(f.customer.TBM21, field == "TBM21" ? c.search : "");
        const auto look = qd::orderFormLook(f, set);
        EXPECT_EQ(look.customerCaption, " 고객정보(신규고객) ");
        EXPECT_EQ(look.focus, "SLM01");
        EXPECT_TRUE(look.customerNumberEditable);
        EXPECT_FALSE(look.customerButtons);
    }
}

TEST_F(OrderFormTest, AKnownCustomerIsLoadedWithMemoAndAMissingOneOrOrderIsSaid) {
    qd::Customer c;
    c.SLM01 = "가나상사";
    c.SLM32 = "서울 강남구 역삼동 1";
    c.SLM34 = "02-555-1234";
    c.SLM12 = "010-9999-8888";
    const std::string key = addCustomer("3", c);
    qd::saveMemo(data_, key, "뒷문으로");

    OrderForm f;
    f.customerNumber = "3";
    f.callerNumber = "025551234";
    f.receptionLine = " 2번 ";
    auto out = load(f);
    EXPECT_FALSE(out.customerMissing);
    EXPECT_EQ(f.customerNumber, "         3");
    EXPECT_EQ(f.customer.SLM01, "가나상사");
    EXPECT_EQ(f.memo, "뒷문으로");
    EXPECT_EQ(f.order.TSD03, "22:15");
    EXPECT_EQ(f.order.TSD79, "2번");
    EXPECT_EQ(f.order.TSD40, "홍길동");
    EXPECT_EQ(f.order.TSD11, "사무실");  // TSS_FromOk is on by default
    const auto look = qd::orderFormLook(f, {});
    EXPECT_EQ(look.customerCaption, " 고객정보(기존고객) ");
    EXPECT_EQ(look.orderCaption, " 접수내용 ( 신규 )");
    EXPECT_EQ(look.callerMark, "SLM34");

    OrderForm g;
    g.customerNumber = "4";
    g.newOrder = false;
    g.orderNumber = "240105-0077";
    out = load(g);
    EXPECT_TRUE(out.customerMissing);
    EXPECT_TRUE(out.orderMissing);
    EXPECT_TRUE(g.newOrder);
    EXPECT_EQ(g.order.TSD03, "22:15");
}

TEST(OrderFormRules, StartingOriginFocusAndEditableFields) {
    struct Case {
        const char* what;
        bool autoAddr, fromOk, thirdUse;
        const char* caller;
        const char* origin;
        const char* originPhone;
        const char* focus;
    } cases[] = {
        {"fixed origin wins over the address", true, true, false, "", "사무실", "", "TSD21"},
        {"address", true, false, false, "", "서울 강남구", "", "TSD21"},
        {"neither", false, false, false, "", "", "", "TSD11"},
        {"phone from the call", false, false, true, "02-111-2222", "", "02-111-2222", "TSD11"},
        {"phone from the mobile", false, false, true, "", "", "010-3333-4444", "TSD11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTSSet set;
        set.TSS_AutoAddr = c.autoAddr;
        set.TSS_FromOk = c.fromOk;
        set.TSS_3ndUse = c.thirdUse;
        OrderForm f;
        f.callerNumber = c.caller;
        f.customer.SLM32 = " 서울 강남구 ";
        f.customer.SLM12 = "010-3333-4444";
        qd::applyNewOrderDefaults(f, set, "");
        qd::applyStartingOrigin(f, set);
        EXPECT_EQ(f.order.TSD11, c.origin);
        EXPECT_EQ(f.order.TSD13, c.originPhone);
        const auto look = qd::orderFormLook(f, set);
        EXPECT_EQ(look.focus, c.focus);
        EXPECT_EQ(look.telephonesEditable, c.thirdUse);
    }
    TTSSet none;
    none.TSS_ISCOST = "NONE";
    none.TSS_BaseOk = true;
    none.TSS_Base = "8,000";
    OrderForm f;
    qd::applyNewOrderDefaults(f, none, "");
    EXPECT_EQ(f.order.TSD36, 8000);
    EXPECT_EQ(f.order.TSD10, 8000);
    EXPECT_EQ(qd::orderFormLook(f, none).originCaption, "출 발 지");
    EXPECT_EQ(qd::orderFormLook(f, {}).originCaption, "*출 발 지");

    f.order.TSD36 = 12000;
    f.order.TSD37 = 3000;
    qd::updateDeliveryFare(f);
    EXPECT_EQ(f.order.TSD10, 15000);
}

// ---- field rules ----

TEST(OrderFormRules, CallerNumberGoesToTheFirstFreePhoneAndIsMarked) {
    struct Case {
        const char* text;
        const char* mobile;
        const char* phone1;
        const char* field;
    } cases[] = {
        {"010-1111-2222", "01", "", "SLM12"},
        {"010-1111-2222", "010-5555-6666", "", "SLM34"},
        {"02-123-4567", "01", "02-999-0000", "SLM35"},
        {"상호", "01", "", ""},
    };
    for (const auto& c : cases) {
        qd::Customer cu;
        cu.SLM12 = c.mobile;
        cu.SLM34 = c.phone1;
        EXPECT_EQ(qd::addCallerNumber(cu, c.text), c.field) << c.text;
    }
    qd::Customer cu;
    cu.SLM34 = "02-123-4567";
    cu.SLM28 = "031-123-4567";
    EXPECT_EQ(qd::callerMarkField(cu, "0311234567"), "SLM28");
    EXPECT_EQ(qd::callerMarkField(cu, "1234567"), "");  // digits compared whole
    EXPECT_EQ(qd::callerMarkField(cu, ""), "");
}

TEST(OrderFormRules, ReservationHoursStayWithinTheDay) {
    struct Case {
        const char* reception;
        std::array<std::string, 4> hours;
    } cases[] = {
        {"09:40", {"10", "11", "12", "13"}},
        {"22:10", {"23", "00", "01", "02"}},
        {"23:59", {"00", "01", "02", "03"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qd::reservationHours(c.reception), c.hours) << c.reception;

    struct Step {
        const char* time;
        const char* start;
        int minutes;
        const char* want;
    } steps[] = {
        {"14:00", "", 10, "14:10"},
        {"", "14:55", 10, "15:05"},        // empty: from the reception time
        {"  :  ", "09:00", -10, "08:50"},
        {"23:50", "", 30, "00:20"},
        {"00:05", "", -10, "23:55"},
        {"", "", 10, ""},
    };
    for (const auto& s : steps)
        EXPECT_EQ(qd::stepTime(s.time, s.start, s.minutes), s.want) << s.time << " " << s.start;
}

TEST(OrderFormRules, DuplicateChecksAndArrow) {
    TTSSet set;
    OrderForm f;
    f.newCustomer = true;
    EXPECT_TRUE(qd::wantsDuplicateCheck(f, set, "SLM01", "가나"));
    EXPECT_FALSE(qd::wantsDuplicateCheck(f, set, "SLM01", "  "));
    EXPECT_FALSE(qd::wantsDuplicateCheck(f, set, "SLM34", " 555-12 "));
    EXPECT_TRUE(qd::wantsDuplicateCheck(f, set, "SLM34", "555-123"));
    f.newCustomer = false;
    EXPECT_FALSE(qd::wantsDuplicateCheck(f, set, "SLM01", "가나"));
    EXPECT_EQ(qd::duplicateNeedle("02 555-1234"), "025551234");
    EXPECT_EQ(qd::withArrow("강남역  "), "강남역→");
    using qd::RoadNameShow;
    EXPECT_EQ(qd::roadNameToggle(true, "", true, "역삼동 1"), RoadNameShow::Convert);
    EXPECT_EQ(qd::roadNameToggle(true, "", false, "역삼동 1"), RoadNameShow::Keep);
    EXPECT_EQ(qd::roadNameToggle(false, "N", false, "역삼동 1"), RoadNameShow::StoredCurrent);
    EXPECT_EQ(qd::roadNameToggle(false, "Y", false, "테헤란로 1"), RoadNameShow::StoredOther);
    EXPECT_EQ(qd::roadNameToggle(false, "Y", true, "테헤란로 1"), RoadNameShow::StoredCurrent);
}

// ---- history ----

TEST_F(OrderFormTest, HistoryListsNewestFirstUpToItsLimit) {
    Table tsh;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    const auto add = [&](const std::string& customer, int n) {
        tsh.lockTable();
        for (int i = 1; i <= n; ++i) {
            tsh.appendBlank();
            tsh.replace("TSH00", qd::orderNumber(kDay, i));
            tsh.replace("TSH01", "2024.01.05");
            char t[8];
            std::snprintf(t, sizeof t, "%02d:%02d", i / 60 % 24, i % 60);
            tsh.replace("TSH02", t);
            tsh.replace("TSH03", customer);
            tsh.replace("TSH16", "강남역");
            tsh.replace("TSH17", "서울역" + std::to_string(i));
            tsh.replaceInteger("TSH07", 1000 * i);
            tsh.unlock(tsh.recNo());
        }
        tsh.unlockTable();
        tsh.commit();
    };
    add("         1", 20);
    add("        11", 1200);

    auto rows = qd::historyRows(tsh, "1", true);
    ASSERT_EQ(rows.size(), 10u);
    // 16 columns of route right-aligned in 42.
    EXPECT_EQ(rows[0].text, "  1 2024.01.05 " + std::string(26, ' ') + "강남역▶서울역20  20,000");
    EXPECT_EQ(rows[8].text.substr(0, 3), "  9");
    EXPECT_EQ(rows[9].text, qd::kHistoryShortNotice);
    EXPECT_EQ(rows[9].recNo, 0);

    rows = qd::historyRows(tsh, "1", false);
    EXPECT_EQ(rows.size(), 20u);

    rows = qd::historyRows(tsh, "11", false);
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows[999].text, qd::kHistoryLimitNotice);
    EXPECT_EQ(rows[998].text.substr(0, 3), "999");

    // Double-click on a row: route and fares from history, place lines from
    // the order in its day file.
    addOrder("240105-0003", "         1", "", "");
    rows = qd::historyRows(tsh, "1", false);
    tsh.go(rows[17].recNo);  // the third order
    ASSERT_EQ(tsh.getTrimmed("TSH00"), "240105-0003");
    OrderForm f;
    f.order.TSD37 = 500;
    tsh.lock(tsh.recNo());
    tsh.replaceInteger("TSH36", 9000);
    tsh.replaceInteger("TSH37", 1000);
    tsh.replace("TSH38", "야간");
    tsh.unlock(tsh.recNo());
    qd::takeEarlierOrder(f, tsh, {}, data_);
    EXPECT_EQ(f.order.TSD36, 9000);
    EXPECT_EQ(f.order.TSD37, 1000);
    EXPECT_EQ(f.order.TSD10, 10000);
    EXPECT_EQ(f.order.TSD38, "야간");
    EXPECT_EQ(f.order.TSD11, "강남역");
    EXPECT_EQ(f.order.TSD12, "2번 출구");
    EXPECT_EQ(f.order.TSD23, "02-777-4321");
}

TEST_F(OrderFormTest, GiftCaptionIsRedWhenTheCheapestGiftIsAffordable) {
    Table gifts;
    qd::openTable(gifts, TableId::Gifts, data_, false);
    EXPECT_FALSE(qd::giftCaptionRed(gifts, 1000));
    for (auto [points, name] : {std::pair{50, "우산"}, std::pair{30, "볼펜"}}) {
        gifts.appendBlank();
        gifts.replaceInteger("POINT", points);
        gifts.replace("NAME", name);
        gifts.unlock(gifts.recNo());
    }
    gifts.commit();
    EXPECT_FALSE(qd::giftCaptionRed(gifts, 29));
    EXPECT_TRUE(qd::giftCaptionRed(gifts, 30));
}

}  // namespace
