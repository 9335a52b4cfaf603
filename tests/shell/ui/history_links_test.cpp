// The history and receivables windows as the program opens them: the order
// window's "미수내역[F6]" / "거래내역[F7]" (the daily window's "거래내역" uses
// the same hook) and the customer window's "미수내역" / "거래내역".
#include "shell/ui/customer_links.h"

#include "customers/customer_table.h"
#include "accounts/ui/history_windows.h"
#include "orders/ui/order_windows.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "support/modal.h"
#include "support/office.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

using qd::store::Table;

TEST(HistoryLinks, OrderAndCustomerWindowsOpenTheReceivablesAndTheHistory) {
    qdtest::Office office;
    qd::Customer c;
    c.SLM05 = "12";
    c.SLM01 = "새봄상회";
    c.SLM05 = office.addCustomer(c);
    Table tsh;
    qd::openTable(tsh, qd::TableId::OrderHistory, office.data(), false);
    tsh.appendBlank();
    qd::writeLocked(tsh, tsh.recNo(), [&] {
        qd::replaceCut(tsh, "TSH01", "2026.03.02");
        qd::replaceCut(tsh, "TSH03", c.SLM05);
        tsh.replaceInteger("TSH09", 4500);
    });

    qd::orders::ui::OrderWindowHooks order;
    qd::shell::ui::linkOrderWindows(office.prog(), office.data(), order);
    const auto guest = qd::shell::ui::customerWindowContext(office.prog(), office.data());
    ASSERT_TRUE(order.showReceivables && order.showHistory);
    ASSERT_TRUE(guest.hooks.showReceivables && guest.hooks.showHistory);
    EXPECT_TRUE(qd::shell::ui::historyContext(office.prog(), office.data()).hooks.printBill);

    struct Case {
        std::function<void()> open;
        QString title, shows;
    } cases[] = {
        {[&] { order.showReceivables(nullptr, c.SLM01, c.SLM05); },
         QStringLiteral(" 개별미수내역 - 새봄상회"), QStringLiteral("미수총액: 4,500")},
        {[&] { order.showHistory(nullptr, c.SLM01, c.SLM05); },
         QStringLiteral(" 거래내역 ( 새봄상회 )"), QStringLiteral("1 건")},
        {[&] { guest.hooks.showReceivables(nullptr, c); },
         QStringLiteral(" 개별미수내역 - 새봄상회"), QStringLiteral("미수총액: 4,500")},
        {[&] { guest.hooks.showHistory(nullptr, c); },
         QStringLiteral(" 거래내역 ( 새봄상회 )"), QStringLiteral("1 건")},
    };
    for (const Case& k : cases) {
        QString title, labels;
        qdtest::onModal([&](QWidget* w) {
            title = w->windowTitle();
            labels = qdtest::labelsOf(w);
            w->close();
        });
        k.open();
        EXPECT_EQ(title, k.title);
        EXPECT_TRUE(labels.contains(k.shows)) << labels.toStdString();
    }
}

}  // namespace
