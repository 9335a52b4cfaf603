#include "orders/save_order.h"

#include "customers/companion.h"
#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_form.h"
#include "lists/routes.h"
#include "store/changelog.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qd::OrderForm;
using qd::OrderRecord;
using qd::SaveOutcome;
using qd::SaveProgress;
using qd::SaveStatus;
using qd::SaveStep;
using qd::StepState;
using qd::TableId;
using qd::store::Table;

namespace {

const qd::Date kDay{2024, 1, 5};
const qd::DateTime kNow{2024, 1, 5, 10, 30, 0, 0};

class SaveOrderTest : public ::testing::Test {
protected:
    // A customer with figures, as another PC left it.
    std::string addCustomer(const std::string& number, const std::string& name,
                            long long count = 0, long long amount = 0, long long points = 0) {
        Table t;
        qd::openTable(t, TableId::Customers, data_, false);
        qd::Customer c;
        c.SLM05 = number;
        c.SLM01 = name;
        const std::string key = qd::addCustomer(t, c, qd::NewNumber::Keep, nullptr, "");
        setFigures(key, count, amount, points);
        return key;
    }
    void setFigures(const std::string& number, long long count, long long amount,
                    long long points) {
        Table t;
        qd::openTable(t, TableId::Customers, data_, false);
        ASSERT_TRUE(qd::findCustomer(t, number));
        t.lock(t.recNo());
        t.replaceInteger("TBM04", count);
        t.replaceInteger("TBM05", amount);
        t.replaceInteger("TBM11", points);
        t.unlock(t.recNo());
        t.commit();
    }
    qd::Customer customer(const std::string& number) {
        Table t;
        qd::openTable(t, TableId::Customers, data_, false);
        EXPECT_TRUE(qd::findCustomer(t, number)) << number;
        return qd::loadCustomer(t);
    }
    int customerCount() {
        Table t;
        qd::openTable(t, TableId::Customers, data_, false);
        return t.recCount();
    }
    void addDriver(const std::string& name, long long runs = 0, long long fares = 0,
                   const std::string& counterDay = "2024.01.05") {
        Table t;
        qd::openTable(t, TableId::Drivers, data_, false);
        t.appendBlank();
        t.replace("TBD01", name);
        t.replace("TBD05", counterDay);  // the day the counters belong to
        t.replace("TBD09", "09:00");
        t.replace("TBD10", "사무실");
        t.replace("TBD11", "대기중");
        t.replace("TBD12", "대기");
        t.replaceInteger("TBD13", runs);
        t.replaceInteger("TBD14", fares);
        t.unlock(t.recNo());
        t.commit();
    }
    struct DriverRow {
        long long runs = -1, fares = -1, before = -1;
        std::string date, state, origin, previousState;
    };
    DriverRow driver(const std::string& name) {
        Table t;
        qd::openTable(t, TableId::Drivers, data_, false);
        DriverRow d;
        if (!t.seekExact(name)) return d;
        d.runs = t.getInteger("TBD13");
        d.fares = t.getInteger("TBD14");
        d.before = t.getInteger("TBD23");
        d.date = t.getTrimmed("TBD05");
        d.state = t.getString("TBD12");
        d.origin = t.getTrimmed("TBD10");
        d.previousState = t.getTrimmed("TBD22");
        return d;
    }
    // Every record of the day file in physical order.
    std::vector<OrderRecord> orders(bool withDeleted = false) {
        Table day;
        qd::openDay(day, data_, false, kDay);
        day.setShowDeleted(withDeleted);
        day.setOrder(0);
        std::vector<OrderRecord> v;
        for (day.goTop(); !day.eof(); day.skip(1)) v.push_back(qd::loadOrder(day));
        return v;
    }
    // Appends a record to the day file directly.
    void putOrder(int running, long long seq, const std::string& mark = "",
                  bool deleted = false, const std::string& serial = "") {
        Table day;
        qd::openDay(day, data_, false, kDay);
        day.appendBlank();
        day.replace("TSD00", qd::orderNumber(kDay, running));
        day.replaceInteger("TSD88", seq);
        day.replace("TSD47", mark);
        day.replace("TSD78", serial);
        if (deleted) day.deleteRecord();
        day.unlock(day.recNo());
        day.commit();
    }
    void setOrderField(const std::string& number, const std::string& field,
                       const std::string& value) {
        Table day;
        qd::openDay(day, data_, false, kDay);
        ASSERT_TRUE(day.seek(number));
        day.lock(day.recNo());
        day.replace(field, value);
        day.unlock(day.recNo());
        day.commit();
    }

    // The window's form as it opens for this customer (or a new one).
    OrderForm openForm(const std::string& number, bool newCustomer = false,
                       const std::string& serial = "", const std::string& orderNumber = "") {
        OrderForm f;
        f.orderDate = kDay;
        f.newOrder = orderNumber.empty();
        f.newCustomer = newCustomer;
        f.customerNumber = number;
        f.callSerial = serial;
        f.orderNumber = orderNumber;
        Table tbm, day;
        qd::openTable(tbm, TableId::Customers, data_, false);
        qd::openDay(day, data_, false, kDay);
        qd::loadOrderForm(f, tbm, day, set_, data_, "");
        return f;
    }
    static void fare(OrderForm& f, long long fare, long long deducted = 0) {
        f.order.TSD11 = "강남역";
        f.order.TSD21 = "서울역";
        f.order.TSD36 = fare;
        f.order.TSD37 = 0;
        f.order.TSD10 = fare;
        f.order.TSD30 = deducted;
    }
    SaveOutcome save(const OrderForm& f, SaveProgress* progress = nullptr,
                     const qd::SaveAnswers& answers = {}) {
        qd::SaveTables tables;
        tables.dataFolder = data_;
        SaveProgress local;
        return qd::SaveOrder(qd::planSaveOrder(f, set_), set_, tables, progress ? *progress : local,
                             answers);
    }
    // A new order for the customer; its number.
    std::string saveNew(const std::string& number, long long amount, long long deducted = 0,
                        const std::string& driverName = "") {
        OrderForm f = openForm(number);
        fare(f, amount, deducted);
        f.order.TSD05 = driverName;
        SaveProgress p;
        const SaveOutcome out = save(f, &p);
        EXPECT_EQ(out.status, SaveStatus::Saved) << out.message;
        return p.orderNumber;
    }

    qd::ScopedClock clock_{kNow};
    qd::TTSSet set_;
    qdtest::Office office_{{.logFolder = false}};
    std::string data_ = office_.data();
};

// ---- numbers ----

TEST_F(SaveOrderTest, OrderNumberFollowsTheLastNumberEverGivenThatDay) {
    struct Seed {
        int running;
        long long seq;
        const char* mark;
        bool deleted;
    };
    struct Case {
        const char* what;
        std::vector<Seed> seeds;
        const char* number;
        long long seq;
    } cases[] = {
        {"empty day", {}, "240105-0001", 1},
        {"0050 cancelled, last 0099",
         {{1, 1, "", false}, {50, 50, "D", false}, {99, 98, "", false}},
         "240105-0100", 99},
        {"the last one cancelled", {{1, 1, "", false}, {2, 2, "D", false}}, "240105-0003", 3},
        {"the last one deleted", {{1, 1, "", false}, {7, 7, "", true}}, "240105-0008", 8},
        {"sequence higher than the number", {{3, 12, "", false}}, "240105-0004", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data_);
        qd::initDataFolder(data_);
        for (const auto& s : c.seeds) putOrder(s.running, s.seq, s.mark, s.deleted);
        const std::string key = addCustomer("1", "가나상사");
        OrderForm f = openForm(key);
        fare(f, 10000);
        SaveProgress p;
        const SaveOutcome out = save(f, &p);
        ASSERT_EQ(out.status, SaveStatus::Saved) << out.message;
        EXPECT_EQ(p.orderNumber, c.number);
        EXPECT_EQ(p.sequence, c.seq);
        const auto all = orders();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().TSD00, c.number);
        EXPECT_EQ(all.back().TSD88, c.seq);
    }
}

TEST_F(SaveOrderTest, TheDayFileKeptOpenBetweenSavesSeesAnotherPcsOrders) {
    const std::string key = addCustomer("1", "가나상사");
    EXPECT_EQ(saveNew(key, 10000), "240105-0001");
    putOrder(2, 2);  // another PC, through its own handle, while ours stays open
    SaveProgress p;
    OrderForm f = openForm(key);
    fare(f, 10000);
    ASSERT_EQ(save(f, &p).status, SaveStatus::Saved);
    EXPECT_EQ(p.orderNumber, "240105-0003");
    EXPECT_EQ(p.sequence, 3);
    // Our order is there for the other PC at once, through every tag.
    Table day;
    qd::openDay(day, data_, false, kDay);
    EXPECT_TRUE(day.seek("240105-0003"));
    day.setOrder("TSD88");
    day.goBottom();
    EXPECT_EQ(day.getInteger("TSD88"), 3);
    EXPECT_EQ(orders().size(), 3u);
}

TEST_F(SaveOrderTest, TheTenThousandthOrderOfADayIsRefusedAndNothingIsWritten) {
    putOrder(9999, 5);
    const std::string key = addCustomer("1", "가나상사", 3, 30000, 3);
    OrderForm f = openForm(key);
    fare(f, 10000);
    const SaveOutcome out = save(f);
    EXPECT_EQ(out.status, SaveStatus::Refused);
    EXPECT_NE(out.message.find("9999"), std::string::npos) << out.message;
    EXPECT_EQ(orders().size(), 1u);
    EXPECT_EQ(customer(key).TBM04, 3);
    EXPECT_EQ(customer(key).TBM05, 30000);
}

// ---- totals ----

TEST_F(SaveOrderTest, TotalsMoveByDeltasOnTheStoredFigures) {
    struct Case {
        const char* what;
        bool change;
        long long firstFare, firstPoints;   // the order before a change
        long long fare, points;             // as saved
        long long count, amount, stored;    // the customer's figures before this save
        long long wantCount, wantAmount, wantPoints;
    } cases[] = {
        {"new order", false, 0, 0, 10000, 0, 2, 50000, 5, 3, 60000, 6},
        {"new order with 50 points for a gift", false, 0, 0, 8000, 50, 4, 0, 60, 5, 8000, 11},
        {"fare 10000 -> 12000", true, 10000, 0, 12000, 0, 7, 70000, 7, 7, 72000, 7},
        {"gift points 0 -> 30", true, 10000, 0, 10000, 30, 7, 70000, 40, 7, 70000, 10},
        {"gift points 30 -> 0", true, 10000, 30, 10000, 0, 7, 70000, 10, 7, 70000, 40},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const std::string key = addCustomer(std::to_string(n), "고객" + std::to_string(n));
        std::string number;
        if (c.change) number = saveNew(key, c.firstFare, c.firstPoints);
        OrderForm f = openForm(key, false, "", number);
        // Another PC moves the figures after this window has shown them.
        setFigures(key, c.count, c.amount, c.stored);
        fare(f, c.fare, c.points);
        const SaveOutcome out = save(f);
        ASSERT_EQ(out.status, SaveStatus::Saved) << out.message;
        const qd::Customer after = customer(key);
        EXPECT_EQ(after.TBM04, c.wantCount);
        EXPECT_EQ(after.TBM05, c.wantAmount);
        EXPECT_EQ(after.TBM11, c.wantPoints);
        EXPECT_EQ(after.TBM03, "2024.01.05");
        EXPECT_EQ(after.SLM01, "고객" + std::to_string(n));
    }
}

// ---- new customers ----

TEST_F(SaveOrderTest, ANewCustomerFromACallBecomesACustomerWithTheOrder) {
    {
        Table cid;
        qd::openTable(cid, TableId::CallLog, data_, false);
        cid.appendBlank();
        cid.replace("CIDSNUM", "c240105-103000000-12345");
        cid.replace("CIDTELE", "010-1234-5678");
        cid.unlock(cid.recNo());
        cid.commit();
    }
    OrderForm f;
    f.orderDate = kDay;
    f.newCustomer = true;
    f.callerNumber = "010-1234-5678";
    f.searchText = f.callerNumber;
    f.callSerial = "c240105-103000000-12345";
    f.receptionLine = "1번";
    {
        Table tbm, day;
        qd::openTable(tbm, TableId::Customers, data_, false);
        qd::openDay(day, data_, false, kDay);
        qd::loadOrderForm(f, tbm, day, set_, data_, "");
    }
    EXPECT_EQ(f.customerNumber, "         1");
    f.customer.SLM01 = "새손님";
    f.memo = "첫 주문";
    fare(f, 9000);
    SaveProgress p;
    const SaveOutcome out = save(f, &p);
    ASSERT_EQ(out.status, SaveStatus::Saved) << out.message;
    EXPECT_TRUE(out.notices.empty());

    const qd::Customer c = customer("1");
    EXPECT_EQ(c.SLM01, "새손님");
    EXPECT_EQ(c.SLM12, "010-1234-5678");
    EXPECT_EQ(c.TBM04, 1);
    EXPECT_EQ(c.TBM05, 9000);
    EXPECT_EQ(c.TBM11, 1);
    EXPECT_EQ(qd::loadMemo(data_, "1"), "첫 주문");

    const auto all = orders();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].TSD01, "         1");
    EXPECT_EQ(all[0].TSD02, "새손님");
    EXPECT_EQ(all[0].TSD78, "c240105-103000000-12345");
    EXPECT_EQ(all[0].TSD79, "1번");
    EXPECT_EQ(all[0].TSD11, "강남역");

    Table tsh;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    ASSERT_TRUE(tsh.seekExact("240105-0001"));
    EXPECT_EQ(tsh.getString("TSH03"), "         1");
    EXPECT_EQ(tsh.getTrimmed("TSH01"), "2024.01.05");
    EXPECT_EQ(tsh.getInteger("TSH07"), 9000);
    EXPECT_EQ(tsh.getTrimmed("TSH20"), "새손님");

    Table log;
    qd::openTable(log, TableId::ChangeLog, data_, false);
    EXPECT_EQ(log.count(), 1);

    Table cid;
    qd::openTable(cid, TableId::CallLog, data_, false);
    cid.setOrder("CIDSNUM");
    ASSERT_TRUE(cid.seekExact("c240105-103000000-12345"));
    EXPECT_EQ(cid.getString("CIDSERI"), "         1");
    EXPECT_EQ(cid.getTrimmed("CIDNAME"), "새손님");
    EXPECT_EQ(cid.getTrimmed("CIDMODE"), "P");
    EXPECT_EQ(cid.getTrimmed("CIDADDR"), "강남역▷서울역");
}

TEST_F(SaveOrderTest, ANewCustomerWhoseNumberWasTakenGetsTheNextFreeOneOrNothingAfterTen) {
    struct Case {
        int taken;  // numbers 5, 6, ... taken meanwhile
        SaveStatus status;
        const char* number;
    } cases[] = {
        {0, SaveStatus::Saved, "5"},
        {9, SaveStatus::Saved, "14"},
        {10, SaveStatus::Refused, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        fs::remove_all(data_);
        qd::initDataFolder(data_);
        OrderForm f = openForm("", true);
        f.customerNumber = "5";  // proposed when the window opened
        f.customer.SLM01 = "늦은손님";
        fare(f, 7000);
        for (int i = 0; i < c.taken; ++i) addCustomer(std::to_string(5 + i), "먼저온손님");
        const int before = customerCount();
        SaveProgress p;
        const SaveOutcome out = save(f, &p);
        ASSERT_EQ(out.status, c.status) << out.message;
        if (c.status == SaveStatus::Refused) {
            EXPECT_EQ(out.message, qd::kNoFreeCustomerNumber);
            EXPECT_EQ(customerCount(), before);
            EXPECT_TRUE(orders().empty());
            continue;
        }
        EXPECT_EQ(qd::trim(p.customerNumber), c.number);
        EXPECT_EQ(customer(c.number).SLM01, "늦은손님");
        EXPECT_EQ(customer(c.number).TBM04, 1);
        if (c.taken == 0) {
            EXPECT_TRUE(out.notices.empty());
        } else {
            ASSERT_EQ(out.notices.size(), 1u);
            EXPECT_EQ(out.notices[0],
                      "고객번호(5)가 이미 존재하여.\r\r다음번호(14)를 자동으로 부여하였습니다.");
        }
    }
}

// ---- one call, one order ----

TEST_F(SaveOrderTest, ACallWithALiveOrderGetsNoSecondOne) {
    const std::string key = addCustomer("1", "가나상사");
    struct Case {
        const char* what;
        const char* stored;  // serial of the order already in the file
        const char* mark;
        SaveStatus status;
    } cases[] = {
        {"live order of the call", "c240105-1", "", SaveStatus::CallHasOrder},
        {"dispatched order of the call", "c240105-1", "1", SaveStatus::CallHasOrder},
        {"cancelled order of the call", "c240105-1", "D", SaveStatus::Saved},
        {"another call whose serial begins the same", "c240105-12", "", SaveStatus::Saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(data_ + "DATA/T240105.DBF");
        fs::remove(data_ + "DATA/T240105.NSX");
        OrderForm f = openForm(key, false, "c240105-1");  // opened before the other PC saved
        putOrder(1, 1, c.mark, false, c.stored);
        fare(f, 5000);
        const SaveOutcome out = save(f);
        EXPECT_EQ(out.status, c.status) << out.message;
        if (c.status == SaveStatus::CallHasOrder) {
            EXPECT_EQ(out.existingOrder, "240105-0001");
            EXPECT_EQ(orders().size(), 1u);
        } else {
            EXPECT_EQ(orders().size(), 2u);
        }
    }
}

// ---- changes ----

TEST_F(SaveOrderTest, AChangeOfAnOrderCancelledMeanwhileIsRefused) {
    const std::string key = addCustomer("1", "가나상사");
    const std::string number = saveNew(key, 10000);
    OrderForm f = openForm(key, false, "", number);
    setOrderField(number, "TSD47", "D");  // another PC cancels it
    f.order.TSD10 = 15000;
    const SaveOutcome out = save(f);
    EXPECT_EQ(out.status, SaveStatus::Cancelled);
    EXPECT_NE(out.message.find(number), std::string::npos);
    EXPECT_EQ(orders()[0].TSD10, 10000);
    EXPECT_EQ(orders()[0].TSD47, "D");
    EXPECT_EQ(customer(key).TBM05, 10000);
}

TEST_F(SaveOrderTest, ADriverFromYesterdayStartsTodayBeforeTheRunIsCounted) {
    addDriver("박기사", 7, 70000, "2024.01.04");
    const std::string key = addCustomer("1", "가나상사");
    saveNew(key, 10000, 0, "박기사");
    EXPECT_EQ(driver("박기사").runs, 1);
    EXPECT_EQ(driver("박기사").fares, 10000);
    EXPECT_EQ(driver("박기사").date, "2024.01.05");
}

TEST_F(SaveOrderTest, DriversTradeRunAndFareOnAChangeAndAChangedDriverIsAskedAbout) {
    addDriver("김철", 3, 30000);
    addDriver("김철수", 1, 5000);
    addDriver("이영", 2, 20000);
    const std::string key = addCustomer("1", "가나상사");
    const std::string number = saveNew(key, 10000, 0, "김철");
    EXPECT_EQ(driver("김철").runs, 4);
    EXPECT_EQ(driver("김철").fares, 40000);
    EXPECT_EQ(driver("김철").date, "2024.01.05");
    EXPECT_EQ(driver("김철").state, " → ");
    EXPECT_EQ(driver("김철").previousState, "대기");
    EXPECT_EQ(driver("김철").before, 3);
    EXPECT_EQ(driver("김철수").runs, 1);  // a name that merely begins the same is not touched

    // The window opens the order; meanwhile the board gives it to 이영.
    OrderForm f = openForm(key, false, "", number);
    EXPECT_EQ(f.loadedDriver, "김철");
    {
        // What dispatch does: move the run between the drivers.
        setOrderField(number, "TSD05", "이영");
    }
    f.order.TSD05 = "김철수";
    f.order.TSD36 = f.order.TSD10 = 12000;
    SaveProgress p;
    SaveOutcome out = save(f, &p);
    ASSERT_EQ(out.status, SaveStatus::DriverChanged) << out.message;
    EXPECT_EQ(out.storedDriver, "이영");
    EXPECT_EQ(orders()[0].TSD05, "이영");
    EXPECT_FALSE(p.started());

    qd::SaveAnswers yes;
    yes.acceptedDriver = out.storedDriver;
    out = save(f, &p, yes);
    ASSERT_EQ(out.status, SaveStatus::Saved) << out.message;
    EXPECT_EQ(orders()[0].TSD05, "김철수");
    EXPECT_EQ(orders()[0].TSD10, 12000);
    // The previous driver as stored loses the fare stored before the change.
    EXPECT_EQ(driver("이영").runs, 1);
    EXPECT_EQ(driver("이영").fares, 10000);
    EXPECT_EQ(driver("김철수").runs, 2);
    EXPECT_EQ(driver("김철수").fares, 17000);
    EXPECT_EQ(driver("김철").runs, 4);  // the board's own move is not this save's business
    EXPECT_EQ(customer(key).TBM05, 12000);
    EXPECT_EQ(customer(key).TBM04, 1);

    // Same driver, new fare: the driver's total follows the fare.
    OrderForm g = openForm(key, false, "", number);
    g.order.TSD36 = g.order.TSD10 = 9000;
    ASSERT_EQ(save(g).status, SaveStatus::Saved);
    EXPECT_EQ(driver("김철수").runs, 2);
    EXPECT_EQ(driver("김철수").fares, 14000);

    Table tsh;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    EXPECT_EQ(tsh.count(), 1);
    ASSERT_TRUE(tsh.seekExact(number));
    EXPECT_EQ(tsh.getInteger("TSH07"), 9000);
    EXPECT_EQ(tsh.getTrimmed("TSH05"), "김철수");
}

TEST_F(SaveOrderTest, AChangeClearsTheDispatchMarkAndKeepsWhatDispatchWrote) {
    const std::string key = addCustomer("1", "가나상사");
    const std::string number = saveNew(key, 10000);
    setOrderField(number, "TSD47", "2");
    setOrderField(number, "TSD07", "11:45");
    setOrderField(number, "TSD46", "현관 앞");
    OrderForm f = openForm(key, false, "", number);
    EXPECT_EQ(f.order.TSD03.size(), 8u);  // "HH:MM:SS" when opened for a change
    f.order.TSD04 = "서류 한 봉투";
    ASSERT_EQ(save(f).status, SaveStatus::Saved);
    const OrderRecord o = orders()[0];
    EXPECT_EQ(o.TSD47, "");
    EXPECT_EQ(o.TSD07, "11:45");
    EXPECT_EQ(o.TSD46, "현관 앞");
    EXPECT_EQ(o.TSD04, "서류 한 봉투");
    EXPECT_EQ(o.TSD03, "10:30");
    EXPECT_EQ(o.TSD00, number);
    EXPECT_EQ(o.TSD88, 1);
}

// ---- failures ----

TEST_F(SaveOrderTest, AFailedStepIsReportedAndASecondSaveFinishesWithoutASecondOrder) {
    const std::string key = addCustomer("1", "가나상사", 2, 20000, 2);
    OrderForm f = openForm(key);
    fare(f, 10000);
    fs::rename(data_ + "TSH.DBF", data_ + "TSH.BAK");
    SaveProgress p;
    SaveOutcome out = save(f, &p);
    ASSERT_EQ(out.status, SaveStatus::Failed);
    EXPECT_EQ(p.state(SaveStep::Order), StepState::Done);
    EXPECT_EQ(p.state(SaveStep::Customer), StepState::Done);
    EXPECT_EQ(p.state(SaveStep::History), StepState::Failed);
    EXPECT_NE(out.message.find("접수자료 ( 240105-0001 )"), std::string::npos) << out.message;
    EXPECT_NE(out.message.find("저장되지 않은 것: 접수이력"), std::string::npos) << out.message;
    EXPECT_EQ(customer(key).TBM04, 3);

    fs::rename(data_ + "TSH.BAK", data_ + "TSH.DBF");
    out = save(f, &p);
    ASSERT_EQ(out.status, SaveStatus::Saved) << out.message;
    EXPECT_EQ(orders().size(), 1u);
    EXPECT_EQ(customer(key).TBM04, 3);
    EXPECT_EQ(customer(key).TBM05, 30000);
    Table tsh;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    EXPECT_TRUE(tsh.seekExact("240105-0001"));
}

TEST_F(SaveOrderTest, ACustomerMissingOrTextCP949CannotHoldSavesNothing) {
    const std::string key = addCustomer("1", "가나상사");
    OrderForm f = openForm(key);
    fare(f, 10000);
    f.order.TSD04 = "케이크 🎂";
    SaveOutcome out = save(f);
    EXPECT_EQ(out.status, SaveStatus::Refused);
    EXPECT_NE(out.message.find("TSD04"), std::string::npos) << out.message;

    f.order.TSD04 = "케이크";
    f.customerNumber = "99";
    out = save(f);
    EXPECT_EQ(out.status, SaveStatus::Refused);
    EXPECT_EQ(out.message, qd::kCustomerMissingMessage);
    EXPECT_TRUE(orders().empty());
}

// ---- the plan ----

TEST_F(SaveOrderTest, TheMemoIsWrittenOnlyWhenChangedInTheWindow) {
    const std::string key = addCustomer("1", "가나상사");
    qd::saveMemo(data_, key, "처음 메모");
    struct Case {
        const char* what;
        const char* typed;        // nullptr: the memo as loaded
        const char* otherPc;      // written by another PC while the window is open
        const char* want;         // the file afterwards ("" : no file)
    } cases[] = {
        {"untouched: another PC's memo stays", nullptr, "다른 PC 메모", "다른 PC 메모"},
        {"changed here: this window's memo", "고친 메모", "또 다른 메모", "고친 메모"},
        {"cleared here: the file goes", "", nullptr, ""},
        {"untouched and no file: none is made", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        OrderForm f = openForm(key);
        fare(f, 1000);
        if (c.otherPc) qd::saveMemo(data_, key, c.otherPc);
        if (c.typed) f.memo = c.typed;
        SaveProgress p;
        const SaveOutcome out = save(f, &p);
        ASSERT_EQ(out.status, SaveStatus::Saved) << c.what << ": " << out.message;
        EXPECT_EQ(qd::loadMemo(data_, key), c.want) << c.what;
        EXPECT_EQ(fs::exists(qd::memoPath(data_, key)), std::string(c.want) != "") << c.what;
        EXPECT_EQ(p.state(SaveStep::Memo), c.typed ? StepState::Done : StepState::NotNeeded)
            << c.what;
    }
}

TEST_F(SaveOrderTest, ACountAtItsLimitStaysThereAndTheRestOfTheSaveRuns) {
    addDriver("김기사");
    const std::string key = addCustomer("1", "가나상사", 9999, 50000, 10);
    for (int round = 0; round < 2; ++round) {
        OrderForm f = openForm(key);
        fare(f, 3000);
        f.order.TSD05 = "김기사";
        f.memo = "메모" + std::to_string(round);
        SaveProgress p;
        const SaveOutcome out = save(f, &p);
        ASSERT_EQ(out.status, SaveStatus::Saved) << round << ": " << out.message;
        ASSERT_EQ(out.notices.size(), 1u) << round;
        EXPECT_NE(out.notices[0].find("9999"), std::string::npos) << out.notices[0];
        const qd::Customer c = customer(key);
        EXPECT_EQ(c.TBM04, 9999) << round;
        EXPECT_EQ(c.TBM05, 50000 + 3000 * (round + 1)) << round;
        EXPECT_EQ(c.TBM11, 10 + round + 1) << round;
        EXPECT_EQ(qd::loadMemo(data_, key), "메모" + std::to_string(round));
        EXPECT_EQ(driver("김기사").runs, round + 1);
    }
    Table tsh, log;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    EXPECT_EQ(tsh.recCount(), 2);
    qd::openTable(log, TableId::ChangeLog, data_, false);
    int held = 0;
    for (log.goTop(); !log.eof(); log.skip(1))
        if (log.getTrimmed("SLEVENT04") == qd::kLogCountAtLimit &&
            log.getString("SLEVENT05") == key && log.getTrimmed("SLEVENT03") == "TBM")
            ++held;
    EXPECT_EQ(held, 2);
}

TEST_F(SaveOrderTest, ThePhoneSearchTextHasTheOrderWindowsForm) {
    const std::string key = addCustomer("1", "가나상사");
    OrderForm f = openForm(key);
    fare(f, 1000);
    f.customer.SLM04 = "퀵";
    f.customer.SLM34 = "02-555-1234";
    f.customer.SLM12 = "010-1111-2222";
    ASSERT_EQ(save(f).status, SaveStatus::Saved);
    qd::Customer want = customer(key);
    EXPECT_EQ(want.SLM65, qd::buildSearchTexts(want, /*orderWindow=*/true).SLM65);
    EXPECT_NE(want.SLM65.find("퀵025551234,"), std::string::npos) << want.SLM65;
}

TEST_F(SaveOrderTest, SecondLinesJoinedIntoTheOrderButFaresAndTheRunUseTheTypedPlaces) {
    {
        Table dra;
        qd::openTable(dra, TableId::RouteFares, data_, false);
        dra.appendBlank();
        dra.replace("DRA12", "강남역");
        dra.replace("DRA22", "서울역");
        dra.unlock(dra.recNo());
        dra.commit();
    }
    addDriver("김기사");
    set_.TSS_2ndSave = true;
    set_.TSS_ISCOST = "MANU";
    set_.TSS_BaseOk = false;
    set_.TSS_ISKnow = "2";
    const std::string key = addCustomer("1", "가나상사");
    OrderForm f = openForm(key);
    fare(f, 8000);
    f.order.TSD12 = "3번 출구";
    f.order.TSD22 = "서부역 쪽";
    f.order.TSD05 = "김기사";
    ASSERT_EQ(save(f).status, SaveStatus::Saved);
    EXPECT_EQ(orders().back().TSD11, "강남역 3번 출구");
    Table dra;
    qd::openTable(dra, TableId::RouteFares, data_, false);
    EXPECT_EQ(qd::findRoute(dra, "강남역", "서울역").DRA05, 8000) << "the fare was learned";
    EXPECT_EQ(driver("김기사").origin, "강남역");
}

TEST_F(SaveOrderTest, AnOrderOfAnotherDayLeavesTheDriversRunAlone) {
    addDriver("김기사", 2, 20000);
    const std::string key = addCustomer("1", "가나상사");
    OrderForm f;
    f.orderDate = qd::Date{2024, 1, 4};
    f.customerNumber = key;
    {
        Table tbm, day;
        qd::openTable(tbm, TableId::Customers, data_, false);
        qd::openDay(day, data_, false, f.orderDate);
        qd::loadOrderForm(f, tbm, day, set_, data_, "");
    }
    fare(f, 5000);
    f.order.TSD05 = "김기사";
    ASSERT_EQ(save(f).status, SaveStatus::Saved);
    const DriverRow d = driver("김기사");
    EXPECT_EQ(d.runs, 2);
    EXPECT_EQ(d.fares, 20000);
    EXPECT_EQ(d.origin, "사무실");
    EXPECT_EQ(qd::trim(d.state), "대기");
    EXPECT_EQ(d.previousState, "");
}

TEST(SavePlan, SecondLinesAreJoinedWithoutSplittingACharacter) {
    struct Case {
        const char* first;
        const char* second;
        const char* wantFirst;
        const char* wantSecond;
    } cases[] = {
        {"강남역 2번 출구", "앞 편의점", "강남역 2번 출구 앞 편의점", ""},
        // 31 columns then a Hangul syllable: it goes whole to the second line.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "가나다", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", "가나다"},
        {"서울특별시 강남구 테헤란로", "123 한빛빌딩 10층", "서울특별시 강남구 테헤란로 123",
         "한빛빌딩 10층"},
        {"사무실", "", "사무실", ""},
    };
    for (const auto& c : cases) {
        const qd::PlaceLines l = qd::joinPlaceLines(c.first, c.second);
        EXPECT_EQ(l.first, c.wantFirst) << c.first;
        EXPECT_EQ(l.second, c.wantSecond) << c.first;
    }
    qd::TTSSet set;
    set.TSS_2ndSave = true;
    OrderForm f;
    f.orderDate = kDay;
    f.customerNumber = "   7";
    f.order.TSD21 = "강남역 2번 출구";
    f.order.TSD22 = "앞 편의점";
    const qd::SavePlan p = qd::planSaveOrder(f, set);
    EXPECT_EQ(p.order.TSD21, "강남역 2번 출구 앞 편의점");
    EXPECT_EQ(p.order.TSD22, "");
    EXPECT_EQ(p.customerNumber, "         7");
    EXPECT_EQ(p.order.TSD01, "         7");
}

// ---- two PCs ----

// One PC saving orders: every fifth for a new customer, the others for the
// ten customers there are, fares that differ per order.
int savingPc(const std::string& data, int pc, int count) {
    try {
        Table::setLockTimeoutMs(60000);
        qd::TTSSet set;
        Table tbm, day, tsh, tbd, dra, log, cid;
        qd::openTable(tbm, TableId::Customers, data, false);
        qd::openTable(tsh, TableId::OrderHistory, data, false);
        qd::openTable(tbd, TableId::Drivers, data, false);
        qd::openTable(dra, TableId::RouteFares, data, false);
        qd::openTable(log, TableId::ChangeLog, data, false);
        qd::openTable(cid, TableId::CallLog, data, false);
        qd::SaveTables tables{data, false, &tbm, &tsh, &tbd, &dra, &log, &cid};
        for (int k = 0; k < count; ++k) {
            qd::openDay(day, data, false, kDay);
            OrderForm f;
            f.orderDate = kDay;
            f.newCustomer = k % 5 == 0;
            f.customerNumber = std::to_string(1 + (k * 7 + pc) % 10);
            qd::loadOrderForm(f, tbm, day, set, data, "");
            day.close();
            if (f.newCustomer) f.customer.SLM01 = "신규" + std::to_string(pc) + "-" + std::to_string(k);
            f.order.TSD11 = "출발";
            f.order.TSD21 = "도착";
            f.order.TSD36 = f.order.TSD10 = 1000 * pc + k;
            SaveProgress p;
            const SaveOutcome out =
                qd::SaveOrder(qd::planSaveOrder(f, set), set, tables, p, {});
            if (!out.saved()) {
                std::fprintf(stderr, "PC %d order %d: %s\n", pc, k, out.message.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "PC %d: %s\n", pc, e.what());
        return 2;
    }
    return 0;
}

TEST_F(SaveOrderTest, TwoPcsSavingAtOnceNeverShareANumberAndCountEveryOrder) {
    for (int i = 1; i <= 10; ++i) addCustomer(std::to_string(i), "단골" + std::to_string(i));
    constexpr int kEach = 200;
    pid_t kids[2];
    for (int pc = 0; pc < 2; ++pc) {
        kids[pc] = fork();
        ASSERT_GE(kids[pc], 0);
        if (kids[pc] == 0) _exit(savingPc(data_, pc + 1, kEach));
    }
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const auto all = orders(true);
    ASSERT_EQ(all.size(), 2u * kEach);
    std::set<std::string> numbers;
    std::set<long long> sequences;
    std::map<std::string, std::pair<long long, long long>> perCustomer;  // count, amount
    for (const auto& o : all) {
        numbers.insert(o.TSD00);
        sequences.insert(o.TSD88);
        auto& c = perCustomer[o.TSD01];
        c.first += 1;
        c.second += o.TSD10;
    }
    ASSERT_EQ(numbers.size(), 2u * kEach);
    EXPECT_EQ(*numbers.begin(), "240105-0001");
    EXPECT_EQ(*numbers.rbegin(), qd::orderNumber(kDay, 2 * kEach));
    ASSERT_EQ(sequences.size(), 2u * kEach);
    EXPECT_EQ(*sequences.begin(), 1);
    EXPECT_EQ(*sequences.rbegin(), 2 * kEach);

    Table tbm;
    qd::openTable(tbm, TableId::Customers, data_, false);
    tbm.setShowDeleted(true);
    EXPECT_EQ(tbm.recCount(), 10 + 2 * kEach / 5);
    std::set<std::string> customerNumbers;
    tbm.setOrder(0);
    for (tbm.goTop(); !tbm.eof(); tbm.skip(1)) {
        const std::string n = tbm.getString("SLM05");
        customerNumbers.insert(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(tbm.getInteger("TBM04"), perCustomer[n].first);
        EXPECT_EQ(tbm.getInteger("TBM05"), perCustomer[n].second);
        EXPECT_EQ(tbm.getInteger("TBM11"), perCustomer[n].first);
    }
    EXPECT_EQ(customerNumbers.size(), static_cast<std::size_t>(tbm.recCount()));

    Table tsh;
    qd::openTable(tsh, TableId::OrderHistory, data_, false);
    EXPECT_EQ(tsh.count(), 2 * kEach);
}

}  // namespace

TEST(SaveOrderQuestion, OnlyAnOrderWithoutDestinationAndFareLooksUnfinished) {
    struct Case {
        const char* destination;
        long long fare;
        bool unfinished;
    };
    for (const Case& c : {Case{"", 0, true}, Case{"   ", 0, true}, Case{"서울역", 0, false},
                          Case{"", 12000, false}}) {
        OrderRecord o;
        o.TSD21 = c.destination;
        o.TSD10 = c.fare;
        EXPECT_EQ(qd::looksUnfinished(o), c.unfinished) << c.destination << " " << c.fare;
    }
}
