// From a ringing phone to a saved order, in one running program: the call
// reaches the caller-ID window, Enter opens the order window of that call,
// the route gives the fare, F12 saves, and the day file, the history, the
// customer and the call log all show the order. Then the day goes on in the
// daily window and on the driver board: dispatch, pickup, delivery with a
// receivable, seen again by a second program folder on the same data.
#include "shell/ui/shellapp.h"
#include "shell/ui/mainwindow.h"

#include "cid/ui/callermain.h"
#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/ui/guestmain.h"
#include "drivers/ui/drivermenu.h"
#include "drivers/ui/drivermenubd.h"
#include "export/sheet.h"
#include "export/ui/dbf2excel.h"
#include "orders/dayfile.h"
#include "drivers/driver_day.h"
#include "orders/order_record.h"
#include "orders/progress.h"
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "lists/ui/picklist.h"
#include "orders/ui/progress_dialogs.h"
#include "orders/ui/tsday.h"
#include "orders/ui/tsday_model.h"
#include "store/ui/gridlayout.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/tempdir.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qd::store::Table;
using qd::orders::ui::TFormTSDayMenu;
using qd::shell::ui::ShellApp;

const qd::Date kDay{2024, 3, 15};

// Acts on the next modal window once it is shown.
using qdtest::onModal;

// Types a place into an order window's edit and takes the first row of the
// pick list that Enter brings up.
void typePlace(TFormTSDayMenu* w, const std::string& field, const QString& text) {
    w->edit(field)->setText(text);
    onModal([](QWidget* m) {
        if (auto* list = qobject_cast<qd::orders::ui::PickListWindow*>(m))
            QTest::keyClick(list->GridList, Qt::Key_Return);
        else
            m->close();
    });
    QTest::keyClick(w->edit(field), Qt::Key_Return);
}

std::string shown(TFormTSDayMenu* w, const std::string& field) {
    return qd::trim(w->edit(field)->text().toStdString());
}

// A program folder whose data folder was set up as --init-data does, with
// one customer and the office's route to the station.
class CallToOrder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home + "LOG");
        qd::initDataFolder(data);
        std::ofstream(home + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
        qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
        qd::setProgramFolder(home);

        Table tbm;
        qd::openTable(tbm, qd::TableId::Customers, data, false);
        qd::Customer c;
        c.SLM01 = "대한상사";
        c.SLM24 = "총무과";
        c.SLM34 = "031-123-4567";
        c.SLM32 = "수원시 팔달구 인계동";
        known = qd::addCustomer(tbm, c, qd::NewNumber::Take, nullptr, "");

        Table dra;
        qd::openTable(dra, qd::TableId::RouteFares, data, false);
        dra.appendBlank();
        dra.replace("DRA12", "사무실");
        dra.replace("DRA22", "서울역");
        dra.replaceInteger("DRA05", 12000);
        dra.unlock(dra.recNo());
        dra.commit();
    }
    void TearDown() override { qd::setProgramFolder(""); }

    // The program's order window for the current call of the caller window.
    TFormTSDayMenu* orderWindowOfCall(const std::string& serial) {
        return qd::orders::ui::findOrderWindow(qd::orders::ui::callWindowName(serial));
    }

    std::vector<qd::OrderRecord> orders() {
        Table day;
        qd::openDay(day, data, false, kDay);
        day.setOrder(0);
        std::vector<qd::OrderRecord> v;
        for (day.goTop(); !day.eof(); day.skip(1)) v.push_back(qd::loadOrder(day));
        return v;
    }
    int historyRecords(const std::string& orderNumber) {
        Table t;
        qd::openTable(t, qd::TableId::OrderHistory, data, false);
        t.setOrder(0);
        int n = 0;
        for (t.goTop(); !t.eof(); t.skip(1))
            if (t.getTrimmed("TSH00") == orderNumber) ++n;
        return n;
    }
    qd::Customer customer(const std::string& number) {
        Table t;
        qd::openTable(t, qd::TableId::Customers, data, false);
        EXPECT_TRUE(qd::findCustomer(t, number)) << number;
        return qd::loadCustomer(t);
    }
    // The call log's record of a call: customer number, name, address.
    std::vector<std::string> callRecord(const std::string& serial) {
        Table log;
        qd::openTable(log, qd::TableId::CallLog, data, false);
        for (int r = 1; r <= log.recCount(); ++r) {
            log.go(r);
            if (log.getTrimmed("CIDSNUM") == serial)
                return {log.getString("CIDSERI"), log.getTrimmed("CIDNAME"), log.getTrimmed("CIDADDR")};
        }
        return {};
    }

    qdtest::TempDir dir;
    std::string home = dir.file("home") + "/";
    std::string data = dir.file("data") + "/";
    std::string known;
    qd::ScopedClock clock{qd::DateTime{2024, 3, 15, 10, 20, 0, 0}};
};

}  // namespace

TEST_F(CallToOrder, KnownAndUnknownCallersBecomeOrdersThroughEnterAndF12) {
    ShellApp shell(home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();

    // The customer rings; Enter on the caller window opens the order window
    // of that call, filled with the customer.
    shell.handleRequest({"call", {"0311234567"}});
    ASSERT_EQ(caller->model()->size(), 1);
    const std::string serial = caller->model()->row(0).serial;
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    TFormTSDayMenu* w = orderWindowOfCall(serial);
    ASSERT_NE(w, nullptr) << "Enter opened no order window";
    EXPECT_EQ(w->parentWidget(), shell.mainWindow());
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(" 접수내역 "));
    EXPECT_EQ(w->GroupBoxCustomer->title(), QString::fromUtf8(" 고객정보(기존고객) "));
    EXPECT_EQ(w->edit("SLM05")->text().toStdString(), known);
    EXPECT_EQ(shown(w, "SLM01"), "대한상사");
    EXPECT_EQ(shown(w, "SLM24"), "총무과");
    EXPECT_EQ(shown(w, "TSD79"), "시험");
    // Enter again (or the main window's button) brings the same window.
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    shell.mainWindow()->SpeedButtonCaller->click();
    int windows = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TFormTSDayMenu*>(t) && t->isVisible()) ++windows;
    EXPECT_EQ(windows, 1);

    typePlace(w, "TSD11", QString::fromUtf8("사무실"));
    typePlace(w, "TSD21", QString::fromUtf8("서울역"));
    EXPECT_EQ(shown(w, "TSD11"), "사무실");
    EXPECT_EQ(shown(w, "TSD21"), "서울역");
    EXPECT_EQ(shown(w, "TSD10"), "12,000");
    w->grab().save("/tmp/helpq-order-from-call.png");

    QPointer<TFormTSDayMenu> alive(w);
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "the window closes after its save";

    auto v = orders();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].TSD00, "240315-0001");
    EXPECT_EQ(v[0].TSD01, known);
    EXPECT_EQ(v[0].TSD78, serial);
    EXPECT_EQ(v[0].TSD79, "시험");
    EXPECT_EQ(v[0].TSD10, 12000);
    EXPECT_EQ(historyRecords("240315-0001"), 1);
    const qd::Customer k = customer(known);
    EXPECT_EQ(k.TBM04, 1);
    EXPECT_EQ(k.TBM05, 12000);
    EXPECT_EQ(k.TBM03, "2024.03.15");
    EXPECT_EQ(callRecord(serial),
              (std::vector<std::string>{known, "대한상사", "사무실▷서울역"}));
    // The caller window's row shows what the save wrote.
    EXPECT_EQ(caller->model()->row(0).address, "사무실▷서울역");

    // A number no customer has: Enter opens a new customer's order window
    // with the number; the save makes the caller a customer.
    shell.handleRequest({"call", {"01098765432"}});
    ASSERT_EQ(caller->model()->size(), 2);
    const std::string serial2 = caller->model()->row(1).serial;
    ASSERT_NE(serial2, serial);
    EXPECT_TRUE(qd::trim(caller->model()->row(1).custNo).empty());
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    w = orderWindowOfCall(serial2);
    ASSERT_NE(w, nullptr) << "Enter opened no order window for the new caller";
    EXPECT_EQ(w->GroupBoxCustomer->title(), QString::fromUtf8(" 고객정보(신규고객) "));
    EXPECT_EQ(shown(w, "SLM12"), "010-9876-5432");
    const std::string newNumber = w->edit("SLM05")->text().toStdString();
    EXPECT_NE(qd::trim(newNumber), qd::trim(known));
    w->edit("SLM01")->setText(QString::fromUtf8("새봄꽃집"));
    typePlace(w, "TSD21", QString::fromUtf8("서울역"));
    EXPECT_EQ(shown(w, "TSD10"), "12,000");
    w->grab().save("/tmp/helpq-order-new-caller.png");
    alive = w;
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    v = orders();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].TSD00, "240315-0002");
    EXPECT_EQ(v[1].TSD01, newNumber);
    EXPECT_EQ(v[1].TSD02, "새봄꽃집");
    EXPECT_EQ(v[1].TSD78, serial2);
    EXPECT_EQ(historyRecords("240315-0002"), 1);
    const qd::Customer n = customer(newNumber);
    EXPECT_EQ(n.SLM01, "새봄꽃집");
    EXPECT_EQ(n.SLM12, "010-9876-5432");
    EXPECT_EQ(n.TBM04, 1);
    EXPECT_EQ(n.TBM05, 12000);
    EXPECT_EQ(callRecord(serial2),
              (std::vector<std::string>{newNumber, "새봄꽃집", "사무실▷서울역"}));
    EXPECT_EQ(qd::trim(caller->model()->row(1).custNo), qd::trim(newNumber));
    // The first customer's figures did not move again.
    EXPECT_EQ(customer(known).TBM04, 1);
    shell.shutdown();
}

// The caller window's order buttons, keys and double click reach the host
// with the row's values; the memo editor keeps Enter for itself.
TEST_F(CallToOrder, CallerWindowCommandsReachTheHost) {
    qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "MEMON", "Y");
    ShellApp shell(home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();

    // Captions and hints, the same on both rows; 신규B is on: the shell has
    // a second new-customer entry.
    const std::vector<std::tuple<QPushButton*, QPushButton*, const char*, const char*>> buttons{
        {caller->AdvSmoothButton1New, caller->AdvSmoothButton2New, " 신규A[F2]", "신규고객(A)으로 새로 입력합니다."},
        {caller->AdvSmoothButton1Cop, caller->AdvSmoothButton2Cop, " 신규B[F3]", "신규고객(B)으로 새로 입력합니다."},
        {caller->AdvSmoothButton1Inf, caller->AdvSmoothButton2Inf, " 정보[F5]", "발신자의 상세고객정보로 이동합니다"},
    };
    for (const auto& [one, two, caption, hint] : buttons) {
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(one->parentWidget(), caller->PanelMenu1);
        EXPECT_EQ(two->parentWidget(), caller->PanelMenu2);
        for (QPushButton* b : {one, two}) {
            EXPECT_EQ(b->text(), QString::fromUtf8(caption));
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
        }
    }
    EXPECT_TRUE(caller->AdvSmoothButton1Cop->isEnabled());
    EXPECT_TRUE(caller->AdvSmoothButton2Cop->isEnabled());
    EXPECT_TRUE(caller->AdvSmoothButton1New->isEnabled());

    std::vector<std::string> seen;
    qd::cid::CallerHost& host = caller->host();
    host.OnOrderOpen = [&](const std::string& d, const std::string& p, const std::string& c,
                           const std::string& m, const std::string& l, const std::string& s) {
        seen.push_back("open|" + d + "|" + p + "|" + c + "|" + m + "|" + l + "|" + s);
        return true;
    };
    host.OnOrderNew = [&](const std::string& p, const std::string& l, const std::string& s) {
        seen.push_back("new|" + p + "|" + l + "|" + s);
        return true;
    };
    host.OnOrderNewB = [&](const std::string& p, const std::string& l, const std::string& s) {
        seen.push_back("newB|" + p + "|" + l + "|" + s);
        return true;
    };

    // Nothing on an empty list.
    QTest::keyClick(caller->GridCID, Qt::Key_F5);
    caller->AdvSmoothButton1New->click();
    EXPECT_TRUE(seen.empty());

    shell.handleRequest({"call", {"0311234567", "회선1"}});
    shell.handleRequest({"call", {"01098765432", "회선2"}});
    ASSERT_EQ(caller->model()->size(), 2);
    const std::string s1 = caller->model()->row(0).serial, s2 = caller->model()->row(1).serial;
    const std::string padded = qd::padLeft(qd::trim(known), 10);
    caller->grab().save("/tmp/helpq-caller-buttons.png");

    // The current row is the unknown caller: Enter and F2 take him as new,
    // F5 has no customer to open.
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    QTest::keyClick(caller->GridCID, Qt::Key_F2);
    QTest::keyClick(caller->GridCID, Qt::Key_F5);
    QTest::keyClick(caller->GridCID, Qt::Key_F3);
    // A double click on the known caller's row opens his customer.
    QTableView* grid = caller->GridCID;
    const QRect cell = grid->visualRect(caller->model()->index(0, 2));
    // (the first press and release of a double click, then the second)
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The known caller's row is current now: F5, and 신규A on it is empty.
    caller->AdvSmoothButton2Inf->click();
    caller->AdvSmoothButton1New->click();
    const std::vector<std::string> want{
        "new|010-9876-5432|회선2|" + s2,
        "new|010-9876-5432|회선2|" + s2,
        "newB|010-9876-5432|회선2|" + s2,
        "open||031 -123-4567|" + padded + "|P|회선1|" + s1,
        "open||031 -123-4567|" + padded + "|P|회선1|" + s1,
        "new|||",
    };
    EXPECT_EQ(seen, want);

    // In the memo editor Enter is a line break and opens nothing.
    seen.clear();
    caller->MemoEdit->setPlainText("a");
    caller->MemoEdit->moveCursor(QTextCursor::End);
    QTest::keyClick(caller->MemoEdit, Qt::Key_Return);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(caller->MemoEdit->toPlainText(), "a\n");
    // Without ENTON Enter is no command anywhere.
    caller->reception().settings.ENTON = false;
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    EXPECT_TRUE(seen.empty());
    // With DAYON the call's date goes along.
    caller->reception().settings.DAYON = true;
    QTest::keyClick(caller->GridCID, Qt::Key_F5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "open|2024.03.15|031 -123-4567|" + padded + "|P|회선1|" + s1);
    shell.shutdown();
}

TEST_F(CallToOrder, NewBRegistersTheCallerAsACustomerAndCoponSendsUnknownCallersThere) {
    // COPON: Enter on an unknown caller takes the second new-customer entry;
    // ChkNB gives its button the office's own name.
    qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "COPON", "Y");
    qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "ChkNB", "Y");
    qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "FLDNB", "등록B");
    ShellApp shell(home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
    EXPECT_TRUE(caller->AdvSmoothButton1Cop->isEnabled());
    EXPECT_EQ(caller->AdvSmoothButton1Cop->text(), QString::fromUtf8(" 등록B[F3]"));

    struct Case {
        const char* number;
        const char* field;  // where the number goes, as the order window places it
        bool byEnter;
    };
    for (const Case& c : {Case{"01098765432", "SLM12", true}, Case{"0311112222", "SLM34", false}}) {
        SCOPED_TRACE(c.number);
        shell.handleRequest({"call", {c.number, "회선2"}});
        const std::string serial = caller->latestCall().serial;
        if (c.byEnter)
            QTest::keyClick(caller->GridCID, Qt::Key_Return);
        else
            caller->AdvSmoothButton2Cop->click();
        auto* guest = qd::customers::ui::customerWindow();
        ASSERT_NE(guest, nullptr) << "the customer window opens";
        EXPECT_TRUE(guest->isVisible());
        EXPECT_EQ(guest->mode(), qd::GuestMode::New);
        QString typed = guest->edit(c.field)->text();
        typed.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        EXPECT_EQ(typed, QString::fromLatin1(c.number));
        EXPECT_EQ(qd::orders::ui::findOrderWindow(qd::orders::ui::callWindowName(serial)), nullptr)
            << "no order window: the caller is registered, not taken as an order";
        guest->cancelEntry(false);
    }

    // An entry under way in the customer window is not thrown away: told, nothing else.
    auto* guest = qd::customers::ui::customerWindow();
    guest->newCustomer();
    guest->edit("SLM01")->setText(QStringLiteral("작성중"));
    QString told;
    qdtest::onModalMessage([&told](QWidget* w) {
        told = qdtest::labelsOf(w);
        w->close();
    });
    caller->AdvSmoothButton1Cop->click();
    EXPECT_TRUE(told.contains(QStringLiteral("입력 중인 고객"))) << told.toStdString();
    EXPECT_EQ(guest->edit("SLM01")->text(), QStringLiteral("작성중"));
    guest->cancelEntry(false);
    guest->close();
    shell.shutdown();
}

namespace {

using qd::drivers::ui::TFormTSDriverMenu;
using qd::orders::ui::TFormTSDay;

// The modal window as the type expected; another one is closed (and the
// test fails) so that nothing waits for it.
template <class T>
T* expectedModal(QWidget* m) {
    auto* w = qobject_cast<T*>(m);
    if (!w) {
        ADD_FAILURE() << "unexpected window: " << m->windowTitle().toStdString();
        m->close();
    }
    return w;
}

// A board list's text in a driver's row under a field.
QString boardCell(TFormTSDriverMenu* board, const QString& name, const QString& field) {
    QAbstractItemModel* m = board->view(TFormTSDriverMenu::Side::Left)->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (m->headerData(c, Qt::Horizontal, qd::ui::FieldNameRole).toString() != field) continue;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name) return m->index(r, c).data().toString();
    }
    return "?";
}

// The day of one office: a call becomes an order, the board gives it to the
// driver, the daily window records pickup and delivery.
class OfficeDay : public CallToOrder {
protected:
    void SetUp() override {
        CallToOrder::SetUp();
        Table tbd;
        qd::openTable(tbd, qd::TableId::Drivers, data, false);
        tbd.appendBlank();
        tbd.replace("TBD01", "김기사");
        tbd.replace("TBD03", "010-1111-2222");
        tbd.replace("TBD05", "2024.03.15");  // the counters are today's
        tbd.replace("TBD09", "08:00");
        tbd.replace("TBD10", "사무실");
        tbd.replace("TBD11", "대기중");
        tbd.replace("TBD12", "대기");
        tbd.replace("TBD17", "1");
        tbd.replace("TBD77", "L");
        tbd.unlock(tbd.recNo());
        tbd.commit();

        // A second PC: its own program folder on the same data folder.
        fs::create_directories(home2 + "LOG");
        std::ofstream(home2 + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
        qd::ini::writeValue(home2 + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
    }

    // What the day's order, its history, the driver and the customer hold,
    // read from a data folder.
    struct Figures {
        qd::OrderRecord order;
        qd::HistoryRecord history;
        qd::DriverRecord driver;
        long long balance = 0;
    };
    Figures figures(const std::string& folder, const std::string& number) {
        Figures f;
        Table day, tsh, tbd, tbm;
        qd::openDay(day, folder, false, kDay);
        day.setOrder("TSD00");
        EXPECT_TRUE(day.seek(qd::padRight(number, 11)));
        f.order = qd::loadOrder(day);
        qd::openTable(tsh, qd::TableId::OrderHistory, folder, false);
        tsh.setOrder("TSH00");
        EXPECT_TRUE(tsh.seek(number));
        f.history = qd::loadHistory(tsh);
        qd::openTable(tbd, qd::TableId::Drivers, folder, false);
        tbd.setOrder("TBD01");
        EXPECT_TRUE(tbd.seekExact(qd::padRight("김기사", 10)));
        f.driver = qd::loadDriver(tbd);
        qd::openTable(tbm, qd::TableId::Customers, folder, false);
        EXPECT_TRUE(qd::findCustomer(tbm, known));
        f.balance = qd::loadCustomer(tbm).TBM10;
        return f;
    }
    void expectDelivered(const Figures& f, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(f.order.TSD05, "김기사");
        EXPECT_EQ(f.order.TSD35, "010-1111-2222");
        EXPECT_EQ(f.order.TSD08, 3000);
        EXPECT_EQ(f.order.TSD34, "10:25");
        EXPECT_EQ(f.order.TSD06, "2024.03.15");
        EXPECT_EQ(f.order.TSD07, "10:40");
        EXPECT_EQ(f.order.TSD39, 5000);
        EXPECT_EQ(f.order.TSD10, 12000);
        EXPECT_EQ(f.history.TSH05, "김기사");
        EXPECT_EQ(f.history.TSH18, "10:25");
        EXPECT_EQ(f.history.TSH04, "2024.03.15");
        EXPECT_EQ(f.history.TSH19, "10:40");
        EXPECT_EQ(f.history.TSH09, 5000);
        EXPECT_EQ(f.driver.TBD13, 1);
        EXPECT_EQ(f.driver.TBD14, 12000);
        EXPECT_EQ(f.driver.TBD05, "2024.03.15");
        EXPECT_EQ(f.balance, 5000);
    }

    std::string home2 = dir.file("home2") + "/";
    qd::DateTime now{2024, 3, 15, 10, 20, 0, 0};
    qd::ScopedClock moving{[this] { return now; }};
};

}  // namespace

TEST_F(OfficeDay, ACallIsDispatchedOnTheBoardPickedUpAndDeliveredWithAReceivable) {
    ShellApp shell(home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    TFormTSDay* daily = shell.dailyWindow();
    TFormTSDriverMenu* board = shell.driverBoard();
    ASSERT_NE(daily, nullptr);
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(daily->isVisible()) << "created hidden, shown on demand";
    EXPECT_FALSE(board->isVisible());

    // The customer rings; Enter, the route, F12.
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
    shell.handleRequest({"call", {"0311234567"}});
    ASSERT_EQ(caller->model()->size(), 1);
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    TFormTSDayMenu* w = orderWindowOfCall(caller->model()->row(0).serial);
    ASSERT_NE(w, nullptr);
    typePlace(w, "TSD11", QString::fromUtf8("사무실"));
    typePlace(w, "TSD21", QString::fromUtf8("서울역"));
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string number = "240315-0001";
    ASSERT_EQ(orders().size(), 1u);

    // The main window's menu shows the daily window on today with the order.
    shell.mainWindow()->PopUpDaily->trigger();
    ASSERT_TRUE(daily->isVisible());
    ASSERT_TRUE(daily->model()->isOpen());
    const int row = daily->model()->rowOfNumber(number);
    ASSERT_GE(row, 0);
    daily->setCurrentRow(row);

    // A second order saved while the daily window is open shows up at once.
    shell.handleRequest({"call", {"0311234567"}});
    QTest::keyClick(caller->GridCID, Qt::Key_Return);
    w = orderWindowOfCall(caller->model()->row(1).serial);
    ASSERT_NE(w, nullptr);
    typePlace(w, "TSD21", QString::fromUtf8("서울역"));
    QTest::keyClick(w->edit("TSD21"), Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_GE(daily->model()->rowOfNumber("240315-0002"), 0) << "the save refreshed the daily list";
    daily->setCurrentRow(daily->model()->rowOfNumber(number));

    // "엑셀저장": the day's list to a sheet, every column, in the list's order.
    {
        const std::string sheetFile = dir.file("day.xlsx");
        QString count, asked;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m->property("qdSeen").toBool()) return;
            m->setProperty("qdSeen", true);
            if (m->objectName() == "FormDBF2Excel") {
                count = static_cast<qd::sheet::ui::TFormDBF2Excel*>(m)->countText();
                QTimer::singleShot(0, m, [m] { QTest::keyClick(m, Qt::Key_F6); });
            } else if (auto* fd = qobject_cast<QFileDialog*>(m)) {
                fd->selectFile(QString::fromStdString(sheetFile));
                QTimer::singleShot(0, fd, [fd] { QMetaObject::invokeMethod(fd, "accept"); });
            } else if (m->objectName() == "FormAsk") {
                asked = qdtest::labelsOf(m);
                m->findChild<QPushButton*>("BitBtnNo")->click();
                QTimer::singleShot(0, [] {
                    if (auto* w = QApplication::activeModalWidget()) w->close();
                });
            }
        });
        driver.start(0);
        daily->BitBtnExport->click();
        driver.stop();
        EXPECT_EQ(count, "해당자료가 2개 존재합니다");
        EXPECT_TRUE(asked.contains("작업을 정상적으로 완료하였습니다.")) << asked.toStdString();
        const qd::sheet::SheetData sheet = qd::sheet::readXlsx(sheetFile);
        ASSERT_EQ(sheet.rows.size(), 3u);
        EXPECT_EQ(sheet.text(0, 1), "접수번호");
        EXPECT_EQ(sheet.text(1, 1), number);
        EXPECT_EQ(sheet.text(2, 1), "240315-0002");
    }

    // "배차현황" brings up the board; the order goes to the driver there.
    daily->ButtonBoard->click();
    ASSERT_TRUE(board->isVisible());
    ASSERT_TRUE(board->isOpen());
    EXPECT_EQ(board->boardDate(), kDay);
    ASSERT_TRUE(board->selectDriver(TFormTSDriverMenu::Side::Left, "김기사"));
    onModal([](QWidget* m) {
        auto* bd = expectedModal<qd::drivers::ui::TFormTSDriverMenuBD>(m);
        if (!bd) return;
        bd->EditTSD08->setText(QStringLiteral("3000"));
        QTest::keyClick(bd, Qt::Key_F12);
    });
    board->dispatch(TFormTSDriverMenu::Side::Left);
    EXPECT_EQ(daily->model()->row(daily->currentRow())->order.TSD00, number);
    EXPECT_EQ(daily->model()->row(daily->currentRow())->order.TSD05, "김기사")
        << "the board had the daily list read again";
    EXPECT_EQ(boardCell(board, "김기사", "TBD13"), "1");
    EXPECT_EQ(boardCell(board, "김기사", "TBD14"), "12,000");
    ASSERT_TRUE(board->currentOrder());
    EXPECT_EQ(board->currentOrder()->order.TSD00, number);

    // Pickup at 10:25 and delivery at 10:40 with 5000 left owing, through
    // the daily window's keys and dialogs.
    now = {2024, 3, 15, 10, 25, 0, 0};
    onModal([](QWidget* m) {
        if (auto* pic = expectedModal<qd::orders::ui::TFormTSDayPic>(m))
            QTest::keyClick(pic, Qt::Key_F12);
    });
    QTest::keyClick(daily->DBGrid1, Qt::Key_F8);
    now = {2024, 3, 15, 10, 40, 0, 0};
    onModal([](QWidget* m) {
        auto* end = expectedModal<qd::orders::ui::TFormTSDayBDEnd>(m);
        if (!end) return;
        end->xEditTSD39->setText(QStringLiteral("5000"));
        QTest::keyClick(end, Qt::Key_F12);
    });
    QTest::keyClick(daily->DBGrid1, Qt::Key_F6);

    expectDelivered(figures(data, number), "this PC");
    EXPECT_EQ(daily->detail("TBM10")->text(), QStringLiteral("5,000"));
    board->refresh();
    EXPECT_EQ(boardCell(board, "김기사", "TBD13"), "1");
    daily->grab().save("/tmp/helpt-daily.png");
    board->grab().save("/tmp/helpt-board.png");

    // The second PC's program sees the same figures in its own windows and
    // in the tables of the data folder its program folder names.
    {
        ShellApp other(home2);
        other.start();
        ASSERT_EQ(other.startResult().outcome, qd::shell::StartOutcome::Ready)
            << other.startResult().message;
        EXPECT_TRUE(fs::equivalent(other.dataFolder(), data));
        expectDelivered(figures(other.dataFolder(), number), "second program folder");
        other.mainWindow()->PopUpDaily->trigger();
        TFormTSDay* daily2 = other.dailyWindow();
        ASSERT_TRUE(daily2->isVisible());
        const int r2 = daily2->model()->rowOfNumber(number);
        ASSERT_GE(r2, 0);
        daily2->setCurrentRow(r2);
        const qd::OrderRecord& seen = daily2->model()->row(r2)->order;
        EXPECT_EQ(seen.TSD05, "김기사");
        EXPECT_EQ(seen.TSD07, "10:40");
        EXPECT_EQ(seen.TSD39, 5000);
        EXPECT_EQ(daily2->detail("TBM10")->text(), QStringLiteral("5,000"));
        daily2->ButtonBoard->click();
        TFormTSDriverMenu* board2 = other.driverBoard();
        ASSERT_TRUE(board2->isOpen());
        EXPECT_EQ(boardCell(board2, "김기사", "TBD13"), "1");
        EXPECT_EQ(boardCell(board2, "김기사", "TBD14"), "12,000");
        daily2->grab().save("/tmp/helpt-daily-second.png");
        other.shutdown();
        EXPECT_FALSE(board2->isVisible());
        EXPECT_FALSE(daily2->isVisible());
    }

    shell.shutdown();
    EXPECT_FALSE(board->isVisible()) << "the board is hidden when the program ends";
    EXPECT_FALSE(daily->isVisible());
}
