// An order save whose day file cannot be synced (EIO): a retry with the same
// progress never makes a second order, whether the failed write was taken
// back or stayed in the file.
#include "orders/save_order.h"

#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "orders/order_form.h"
#include "store/dates.h"
#include "store/fault/sync_faults.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qd::SaveProgress;
using qd::SaveStatus;
using qd::SaveStep;
using qd::StepState;
using qd::TableId;
using qd::store::Table;
namespace faults = qdtest::faults;

namespace {

const qd::Date kDay{2024, 1, 5};

std::vector<std::string> dayOrders(const std::string& data) {
    Table day;
    qd::openDay(day, data, false, kDay);
    day.setOrder(0);
    std::vector<std::string> v;
    for (day.goTop(); !day.eof(); day.skip(1)) v.push_back(day.getTrimmed("TSD00"));
    return v;
}

long long orderCount(const std::string& data, const std::string& number) {
    Table t;
    qd::openTable(t, TableId::Customers, data, false);
    EXPECT_TRUE(qd::findCustomer(t, number));
    return qd::loadCustomer(t).TBM04;
}

}  // namespace

TEST(SaveOrderSyncFault, ARetryAfterAFailedSyncMakesOneOrder) {
    struct Case {
        const char* what;
        bool takenBack;  // false: the write cannot be taken back and stays in the file
    };
    for (const Case& c : {Case{"taken back", true}, Case{"left in the file", false}}) {
        SCOPED_TRACE(c.what);
        qd::ScopedClock clock{qd::DateTime{2024, 1, 5, 10, 30, 0, 0}};
        qdtest::Office office;
        const std::string data = office.data();
        qd::Customer cust;
        cust.SLM05 = "1";
        cust.SLM01 = "가나상사";
        const std::string key = office.addCustomer(cust);
        qd::TTSSet set;
        qd::OrderForm f;
        f.orderDate = kDay;
        f.newOrder = true;
        f.customerNumber = key;
        {
            Table tbm, day;
            qd::openTable(tbm, TableId::Customers, data, false);
            qd::openDay(day, data, false, kDay);
            qd::loadOrderForm(f, tbm, day, set, data, "");
        }
        f.order.TSD11 = "강남역";
        f.order.TSD21 = "서울역";
        f.order.TSD10 = f.order.TSD36 = 10000;
        const qd::SavePlan plan = qd::planSaveOrder(f, set);
        qd::SaveTables tables;
        tables.dataFolder = data;
        tables.fullCommit = true;
        SaveProgress progress;

        faults::failSyncsOf(qd::dayFileName(kDay) + ".DBF", /*thenWrites=*/!c.takenBack);
        const qd::SaveOutcome failed = qd::SaveOrder(plan, set, tables, progress);
        faults::heal();
        ASSERT_EQ(failed.status, SaveStatus::Failed) << failed.message;
        EXPECT_EQ(dayOrders(data).size(), c.takenBack ? 0u : 1u);
        EXPECT_EQ(progress.state(SaveStep::Order), c.takenBack ? StepState::Failed : StepState::Done);
        if (!c.takenBack) {
            EXPECT_NE(failed.message.find("디스크에 안전하게 저장되었는지 확인하지 못했습니다"), std::string::npos)
                << failed.message;
        }
        EXPECT_EQ(orderCount(data, key), 0);

        const qd::SaveOutcome again = qd::SaveOrder(plan, set, tables, progress);
        ASSERT_EQ(again.status, SaveStatus::Saved) << again.message;
        EXPECT_EQ(dayOrders(data), std::vector<std::string>{"240105-0001"});
        EXPECT_EQ(progress.orderNumber, "240105-0001");
        EXPECT_EQ(orderCount(data, key), 1);
        qd::closeKeptDayFile();
    }
}
