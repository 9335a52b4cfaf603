// The program's customer window reached from the daily window: an order is
// taken for a caller, the daily window's "고객정보[F11]" shows the customer
// window on that order's customer with the order in its history, and while
// the customer window is in the middle of an entry the daily window is told
// that it is busy and the entry stays.
#include "shell/ui/shellapp.h"
#include "shell/ui/mainwindow.h"
#include "cid/ui/callermain.h"
#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/ui/guestmain.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/picklist.h"
#include "orders/ui/tsday.h"
#include "orders/ui/tsday_model.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using qd::store::Table;
using qd::orders::ui::TFormTSDayMenu;
using qd::shell::ui::ShellApp;
using qdtest::onModal;

TEST(CustomerLinks, DailyWindowF11ShowsTheOrdersCustomerAndRespectsAnEntry) {
    qdtest::TempDir dir;
    const std::string home = dir.file("home") + "/", data = dir.file("data") + "/";
    fs::create_directories(home + "LOG");
    qd::initDataFolder(data);
    std::ofstream(home + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
    qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
    qd::setProgramFolder(home);
    qd::ScopedClock clock{qd::DateTime{2024, 3, 15, 10, 20, 0, 0}};
    std::string known;
    {
        Table tbm;
        qd::openTable(tbm, qd::TableId::Customers, data, false);
        qd::Customer c;
        c.SLM01 = "대한상사";
        c.SLM34 = "031-123-4567";
        known = qd::addCustomer(tbm, c, qd::NewNumber::Take, nullptr, "");
        qd::Customer other;
        other.SLM01 = "다른고객";
        qd::addCustomer(tbm, other, qd::NewNumber::Take, nullptr, "");
    }
    {
        ShellApp shell(home);
        shell.start();
        ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
        // The customer rings; Enter opens the order window; a destination, F12.
        qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
        shell.handleRequest({"call", {"0311234567"}});
        ASSERT_EQ(caller->model()->size(), 1);
        QTest::keyClick(caller->GridCID, Qt::Key_Return);
        TFormTSDayMenu* w = qd::orders::ui::findOrderWindow(
            qd::orders::ui::callWindowName(caller->model()->row(0).serial));
        ASSERT_NE(w, nullptr);
        w->edit("TSD21")->setText(QString::fromUtf8("서울역"));
        QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        qd::orders::ui::TFormTSDay* daily = shell.dailyWindow();
        shell.mainWindow()->PopUpDaily->trigger();
        const int row = daily->model()->rowOfNumber("240315-0001");
        ASSERT_GE(row, 0) << "the order was saved";
        daily->setCurrentRow(row);

        QTest::keyClick(daily, Qt::Key_F11);
        qd::customers::ui::TFormTSGuestMain* guest = qd::customers::ui::customerWindow();
        ASSERT_NE(guest, nullptr);
        EXPECT_TRUE(guest->isVisible());
        EXPECT_EQ(guest->edit("SLM05")->text().toStdString(), known);
        EXPECT_EQ(guest->GridTSH->rowCount(), 1);
        EXPECT_EQ(guest->GridTSH->item(0, 13)->text(), QStringLiteral("240315-0001"));
        guest->grab().save("/tmp/cust_shell_f11.png");

        // Busy with a new customer: the daily window says so, the entry stays.
        guest->newCustomer();
        guest->edit("SLM01")->setText(QStringLiteral("입력중"));
        QString said;
        onModal([&said](QWidget* m) {
            said = qdtest::labelsOf(m);
            m->close();
        });
        daily->BitBtnCustomer->click();
        EXPECT_TRUE(said.contains(QStringLiteral("고객자료관리 창에서 하던 작업"))) << said.toStdString();
        EXPECT_EQ(guest->GroupMode->title(), QStringLiteral("입력"));
        EXPECT_EQ(guest->edit("SLM01")->text(), QStringLiteral("입력중"));
        guest->cancelEntry(false);
        guest->close();
    }
    delete qd::customers::ui::customerWindow();
    qd::setProgramFolder("");
}

}  // namespace
