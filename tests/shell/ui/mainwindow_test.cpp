#include "customers/ui/guestmain.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/shellapp.h"
#include "cid/ui/callerbig.h"
#include "cid/ui/callermain.h"
#include "cid/ui/callerset.h"
#include "cid/ui/callersum.h"
#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "drivers/ui/drivermenu.h"
#include "orders/ui/daymenu.h"
#include "accounts/ui/history_windows.h"
#include "orders/ui/tsday.h"
#include "orders/ui/order_windows.h"
#include "platform/secret_stores.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/rights.h"
#include "store/ui/help.h"
#include "store/ui/login.h"
#include "support/modal.h"
#include "support/operators.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>

using qd::shell::ui::ShellApp;
using qd::shell::ui::TFormMainDODorede;

TEST(TFormMainDODorede, CaptionButtonAndIconMenu) {
    TFormMainDODorede w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("발신자표시(CID)"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.SpeedButtonCaller->objectName(), "SpeedButtonCaller");
    EXPECT_EQ(w.SpeedButtonCaller->text(), QString::fromUtf8("발신자표시"));
    QStringList items;
    for (QAction* a : w.PopupMenu1->actions())
        if (!a->isSeparator()) items << a->text();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("화면 보이기"), QString::fromUtf8("화면 감추기"),
                                  QString::fromUtf8("수신내역"), QString::fromUtf8("일별 접수처리"),
                                  QString::fromUtf8("배차현황"), QString::fromUtf8("고객관리"),
                                  QString::fromUtf8("미수연령분석"), QString::fromUtf8("설정"), QString::fromUtf8("사용자 관리"),
                                  QString::fromUtf8("환경설정"), QString::fromUtf8("도움말 [F1]"),
                                  QString::fromUtf8("종료")}));
    // The same menu on the window itself.
    EXPECT_EQ(w.ButtonMenu->menu(), w.PopupMenu1);
    EXPECT_EQ(w.balloonTitle(), QString::fromUtf8("도움말"));
    w.SpeedButtonCaller->grab().save("/tmp/helph-mainbutton.png");
    w.grab().save("/tmp/helph-mainwindow.png");
}

TEST(ShellApp, MenuReachesEveryWindowAndGreysWhatIsNotThere) {
    qdtest::TempDir dir;
    const std::string prog = dir.path() + "/";
    qd::initDataFolder(prog);
    qd::setProgramFolder(prog);
    ShellApp shell(prog);
    shell.start();
    TFormMainDODorede* m = shell.mainWindow();
    emit m->PopupMenu1->aboutToShow();

    // What the program has: enabled, and each opens its window.
    for (QAction* a : {m->PopUpCaller, m->PopUpDaily, m->PopUpBoard, m->PopUpDrivers,
                       m->PopUpRoutes, m->PopUpLists->menuAction(), m->PopUpDataFolder,
                       m->PopUpCustomers, m->PopUpAgeing, m->PopUpSettings, m->PopUpHelp,
                       m->PopUpExit})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    shell.callerWindow()->close();
    ASSERT_FALSE(shell.callerWindow()->isVisible());
    m->PopUpCaller->trigger();
    EXPECT_TRUE(shell.callerWindow()->isVisible()) << "a closed caller window opens again";
    m->PopUpDaily->trigger();
    ASSERT_NE(shell.dailyWindow(), nullptr);
    EXPECT_TRUE(shell.dailyWindow()->isVisible());
    m->PopUpBoard->trigger();
    ASSERT_NE(shell.driverBoard(), nullptr);
    EXPECT_TRUE(shell.driverBoard()->isVisible());
    m->PopUpCustomers->trigger();
    ASSERT_NE(qd::customers::ui::customerWindow(), nullptr);
    EXPECT_TRUE(qd::customers::ui::customerWindow()->isVisible());
    qd::customers::ui::customerWindow()->close();
    // "미수연령분석": the whole office's ageing.
    bool officeWide = false;
    qdtest::onModal([&](QWidget* w) {
        auto* age = qobject_cast<qd::orders::ui::TFormTSMisuAge*>(w);
        officeWide = age && age->CheckOffice->isChecked();
        w->close();
    });
    m->PopUpAgeing->trigger();
    EXPECT_TRUE(officeWide);

    QStringList lists;
    for (QAction* a : m->PopUpLists->actions()) lists << a->text();
    EXPECT_EQ(lists, (QStringList{QString::fromUtf8("추가요금내역"), QString::fromUtf8("배달품목"),
                                  QString::fromUtf8("고객분류"), QString::fromUtf8("사은품"),
                                  QString::fromUtf8("유명한곳")}));

    // What it has not: greyed with the reason, never a message when chosen.
    for (QAction* a : m->PopupMenu1->actions()) {
        if (a->isSeparator() || a->isEnabled() || a->menu()) continue;
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
        EXPECT_NE(a->toolTip(), a->text()) << a->text().toStdString() << " says why";
        a->trigger();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << a->text().toStdString();
    }
    shell.driverBoard()->close();
    shell.dailyWindow()->close();
    qd::setProgramFolder("");
}

TEST(TFormMainDODorede, ButtonAsksForTheCallerWindowOrTheLatestCallsOrder) {
    TFormMainDODorede w;
    QSignalSpy caller(&w, &TFormMainDODorede::callerWindowRequested);
    QSignalSpy order(&w, &TFormMainDODorede::latestCallOrderRequested);
    w.SpeedButtonCaller->click();
    EXPECT_EQ(caller.count(), 1);
    // The caption as the caller-ID window sets it: number, line break, name.
    w.setLatestCaller(QString::fromUtf8("010-1234-5678\r\n홍길동"));
    EXPECT_EQ(w.SpeedButtonCaller->text(), QString::fromUtf8("010-1234-5678\r\n홍길동"));
    w.SpeedButtonCaller->click();
    EXPECT_EQ(order.count(), 1);
    // A caption that trims to the plain one counts as the plain one.
    w.setLatestCaller(QString::fromUtf8(" 발신자표시 "));
    w.SpeedButtonCaller->click();
    EXPECT_EQ(caller.count(), 2);
    w.setLatestCaller("");
    EXPECT_EQ(w.SpeedButtonCaller->text(), QString::fromUtf8("발신자표시"));
    w.setCallerEnabled(false);
    w.SpeedButtonCaller->click();
    EXPECT_EQ(caller.count() + order.count(), 3);
}

TEST(TFormMainDODorede, LongCallerNameLosesItsEndNotItsBeginning) {
    TFormMainDODorede w;
    QSignalSpy order(&w, &TFormMainDODorede::latestCallOrderRequested);
    const QString name = QString::fromUtf8("가나다라주식회사서울특별시강남구역삼동지점/영업부총무과");
    w.setLatestCaller(QString::fromUtf8("02-4226-5943\r\n") + name);
    const QStringList lines = w.SpeedButtonCaller->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("02-4226-5943"));
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("가나다라"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_TRUE(w.SpeedButtonCaller->toolTip().contains(name));
    // A cut caption still counts as a caller.
    w.SpeedButtonCaller->click();
    EXPECT_EQ(order.count(), 1);
}

TEST(TFormMainDODorede, ExitItemClosesTheWindow) {
    TFormMainDODorede w;
    w.show();
    QSignalSpy closed(&w, &TFormMainDODorede::closed);
    w.PopUpExit->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w.isVisible());
}

TEST(TFormMainDODorede, WithoutNotificationAreaTheWindowStaysVisible) {
    TFormMainDODorede w;
    if (w.CoolTrayIcon1) GTEST_SKIP() << "this desktop has a notification area";
    w.show();
    w.PopUpHideWindow->trigger();
    w.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    w.PopUpShowWindow->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

namespace {

// A program folder whose SLUSER.INI names the data folder.
struct Office {
    qdtest::TempDir dir;
    std::string home = dir.file("home") + "/";
    std::string data = dir.file("data") + "/";
    explicit Office(bool withTables) {
        std::filesystem::create_directories(home + "LOG");
        std::filesystem::create_directories(data);
        if (withTables) qd::initDataFolder(data);
        std::ofstream(home + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
        // No unit port: COM1 would be this machine's first serial port.
        qd::ini::writeValue(home + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
    }
};

}  // namespace

TEST(ShellApp, OpensTheTablesAndEnablesTheButton) {
    Office office(true);
    ShellApp shell(office.home);
    shell.start();
    EXPECT_EQ(shell.startResult().outcome, qd::shell::StartOutcome::Ready) << shell.startResult().message;
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_TRUE(shell.mainWindow()->SpeedButtonCaller->isEnabled());
    EXPECT_TRUE(shell.tables().customers.isOpen());
    QSignalSpy caller(&shell, &ShellApp::callerWindowRequested);
    shell.handleRequest({"show", {}});
    EXPECT_EQ(caller.count(), 1);
    shell.handleRequest({"nonsense", {}});
    EXPECT_EQ(caller.count(), 1);
    shell.shutdown();
    EXPECT_FALSE(shell.tables().customers.isOpen());
    EXPECT_FALSE(shell.tables().callLog.isOpen());
}

TEST(ShellApp, F1InAModalWindowOpensTheHelpWhileTheMainWindowIsHidden) {
    Office office(true);
    ShellApp shell(office.home);
    shell.start();
    shell.mainWindow()->hide();
    QSignalSpy asked(shell.mainWindow(), &TFormMainDODorede::helpRequested);
    struct Case {
        const char* name;
        bool ownF1;  // the window serves F1 itself
        int help;
    };
    for (const Case& c : {Case{"a plain modal window", false, 1},
                          Case{"a window with its own F1", true, 0}}) {
        asked.clear();
        QDialog modal;
        auto* field = new QLineEdit(&modal);
        int own = 0;
        if (c.ownF1) {
            auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &modal);
            QObject::connect(key, &QShortcut::activated, [&own] { ++own; });
        }
        qd::ui::TFormSLHelp* help = nullptr;
        QTimer::singleShot(0, &modal, [&] {
            modal.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&modal));
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            QApplication::processEvents();
            help = modal.findChild<qd::ui::TFormSLHelp*>();
            modal.reject();
        });
        modal.exec();
        EXPECT_EQ(asked.count(), c.help) << c.name;
        EXPECT_EQ(own, c.ownF1 ? 1 : 0) << c.name;
        if (c.help && !qd::ui::helpPageFile().isEmpty())
            EXPECT_NE(help, nullptr) << c.name << ": the help window belongs to the modal one";
    }
    shell.shutdown();
}

TEST(ShellApp, EmptyDataFolderIsToldAndLeftEmpty) {
    Office office(false);
    ShellApp shell(office.home);
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        for (QLabel* l : w->findChildren<QLabel*>()) shown += l->text();
        w->grab().save("/tmp/helph-notables.png");
        static_cast<QDialog*>(w)->reject();
    });
    shell.start();
    EXPECT_EQ(shell.startResult().outcome, qd::shell::StartOutcome::NoTables);
    EXPECT_TRUE(shown.contains(QString::fromUtf8("테이블이 없습니다")));
    EXPECT_TRUE(shown.contains("--init-data"));
    EXPECT_FALSE(shell.mainWindow()->SpeedButtonCaller->isEnabled());
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_TRUE(std::filesystem::is_empty(office.data));
}

TEST(ShellApp, CallReachesTheCallerWindowAndTheMainWindowsButton) {
    Office office(true);
    qd::ini::writeValue(office.home + "LOG/SLCALLER.INI", "SET", "BIGON", "Y");
    std::string custNo;
    {
        qd::store::Table tbm;
        qd::openTable(tbm, qd::TableId::Customers, office.data, true);
        qd::Customer c;
        c.SLM01 = "대한상사";
        c.SLM24 = "총무과";
        c.SLM34 = "031-123-4567";
        c.SLM32 = "수원시 팔달구 인계동";
        c.SLM33 = "12-3 2층";
        custNo = qd::addCustomer(tbm, c, qd::NewNumber::Take, nullptr, "");
    }
    ShellApp shell(office.home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
    ASSERT_NE(caller, nullptr);
    EXPECT_TRUE(caller->isVisible());
    // The auto-close question leaves the main window alone.
    EXPECT_TRUE(shell.mainWindow()->objectName().toUpper().startsWith("FORMMAIN"));

    shell.handleRequest({"call", {"0311234567"}});
    ASSERT_EQ(caller->model()->size(), 1);
    EXPECT_EQ(caller->model()->cellText(0, 3), QString::fromUtf8("시험"));
    EXPECT_EQ(caller->model()->cellText(0, 4), QString::fromUtf8("대한상사/총무과"));
    EXPECT_EQ(caller->latestCall().custNo, custNo);
    const QString caption = shell.mainWindow()->SpeedButtonCaller->text();
    EXPECT_EQ(caption, QString::fromUtf8("031-123-4567\n대한상사/총무과")) << caption.toStdString();
    shell.mainWindow()->grab().save("/tmp/helpp-main-after-call.png");
    caller->grab().save("/tmp/helpp-caller-after-call.png");
    caller->popUp()->grab().save("/tmp/helpp-popup-after-call.png");

    // The button now opens the order window for that call, for the known
    // customer; pressed again it brings the same window.
    shell.mainWindow()->SpeedButtonCaller->click();
    const std::string serial = caller->latestCall().serial;
    auto* order = qd::orders::ui::findOrderWindow(qd::orders::ui::callWindowName(serial));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->edit("SLM05")->text().toStdString(), custNo);
    EXPECT_EQ(order->form().callSerial, serial);
    shell.mainWindow()->SpeedButtonCaller->click();
    int orderWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<qd::orders::ui::TFormTSDayMenu*>(w) && w->isVisible()) ++orderWindows;
    EXPECT_EQ(orderWindows, 1);
    order->setAttribute(Qt::WA_DeleteOnClose, false);
    delete order;

    // A later start of the program brings the caller-ID window back.
    caller->close();
    EXPECT_FALSE(caller->isVisible());
    shell.handleRequest({"show", {}});
    EXPECT_TRUE(caller->isVisible());

    // A call on a named line; a request without a number does nothing.
    shell.handleRequest({"call", {"0299998888", "내선 2"}});
    shell.handleRequest({"call", {}});
    ASSERT_EQ(caller->model()->size(), 2);
    EXPECT_EQ(caller->model()->cellText(1, 3), QString::fromUtf8("내선 2"));
    EXPECT_TRUE(caller->model()->cellText(1, 6).trimmed().isEmpty());
    shell.shutdown();
    EXPECT_FALSE(shell.tables().callLog.isOpen());
}

TEST(ShellApp, OperatorsWindowOpensFromTheMenuForASupervisorOnly) {
    // Passwords on, no operator set up: this PC's SUP right decides.
    Office office(true);
    qd::ini::writeValue(office.data + "LOG/SLUSER.INI", "PASS", "PassNoUse", "N");
    ShellApp shell(office.home);
    shell.start();
    QAction* item = shell.mainWindow()->PopUpUsers;
    for (const char* sup : {"N", "Y"}) {
        qd::ini::writeValue(office.home + "LOG/SLSTRING.INI", "PASS", "SUP", sup);
        emit shell.mainWindow()->PopupMenu1->aboutToShow();
        EXPECT_EQ(item->isEnabled(), std::string(sup) == "Y") << sup;
        // The SMS account settings likewise: greyed with the reason.
        EXPECT_EQ(shell.mainWindow()->PopUpSmsSetup->isEnabled(), std::string(sup) == "Y") << sup;
        EXPECT_EQ(shell.mainWindow()->PopUpSmsSetup->toolTip().contains(QString::fromUtf8("관리자만")),
                  std::string(sup) == "N");
        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->metaObject()->className();
                static_cast<QDialog*>(w)->reject();
            }
        });
        item->trigger();  // a supervisor's window opens; anybody else's does not
        QApplication::processEvents();
        EXPECT_EQ(opened == "qd::ui::TFormSLUsers", std::string(sup) == "Y") << sup << " "
                                                                         << opened.toStdString();
    }
    shell.shutdown();
}

TEST(ShellApp, CallsAreTakenWhileTheStartTellsOrAsksSomething) {
    // Passwords on. First nobody has one yet (a notice), then operators do
    // (the sign-in): either way the program takes calls from the start and
    // nothing modal waits for an answer; before the sign-in only the
    // windows that need no rights open.
    Office office(true);
    const std::string dataLog = office.data + "LOG/";
    qd::ini::writeValue(dataLog + "SLUSER.INI", "PASS", "PassNoUse", "N");
    struct Case {
        const char* name;
        bool operators;
    };
    for (const Case c : {Case{"no operator yet", false}, Case{"operators sign in", true}}) {
        SCOPED_TRACE(c.name);
        qd::thisProgram() = qd::RightsSession{};
        if (c.operators) {
            qdtest::addSigningInSupervisor(dataLog, "boss", "pw");
            ASSERT_TRUE(qd::signInRequired(dataLog));
        }
        ShellApp shell(office.home);
        bool modalAtFirstCall = true;
        int listed = -1, listedAfterCall = -1;
        QObject::connect(&shell, &ShellApp::takingCalls, [&] {
            modalAtFirstCall = QApplication::activeModalWidget() != nullptr;
            listed = shell.callerWindow()->model()->size();
            shell.handleRequest({"call", {"0311234567"}});
            listedAfterCall = shell.callerWindow()->model()->size();
        });
        shell.start();
        EXPECT_FALSE(modalAtFirstCall);
        ASSERT_GE(listed, 0) << "call reception never started";
        EXPECT_EQ(listedAfterCall, listed + 1) << "the call is recorded before anything is asked";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "start() waits for no answer";
        EXPECT_EQ(shell.awaitingSignIn(), c.operators);
        QWidget* notice = nullptr;
        QWidget* signIn = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (w->objectName() == QStringLiteral("FormInform")) notice = w;
            if (auto* login = qobject_cast<qd::ui::TFormSLLogin*>(w)) signIn = login;
        }
        EXPECT_EQ(notice != nullptr, !c.operators) << "the notice that operators can be set up";
        EXPECT_EQ(signIn != nullptr, c.operators);
        // A later call while the notice or the sign-in is up.
        const auto reply = shell.handleRequest({"call", {"0299998888"}});
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->ok) << reply->message;
        EXPECT_EQ(shell.callerWindow()->model()->size(), listed + 2);

        auto* login = qobject_cast<qd::ui::TFormSLLogin*>(signIn);
        emit shell.mainWindow()->PopupMenu1->aboutToShow();
        EXPECT_EQ(shell.mainWindow()->PopUpDaily->isEnabled(), !c.operators);
        EXPECT_EQ(shell.mainWindow()->PopUpCaller->isEnabled(), true);
        shell.handleRequest({"daily", {}});
        EXPECT_EQ(shell.dailyWindow()->isVisible(), !c.operators) << "the daily window needs rights";
        if (login) {
            EXPECT_TRUE(login->isVisible()) << "the sign-in comes forward instead";
            login->editId->setText("boss");
            login->editPassword->setText("pw");
            login->bitBtnOK->click();
            QApplication::processEvents();
            EXPECT_FALSE(shell.awaitingSignIn());
            emit shell.mainWindow()->PopupMenu1->aboutToShow();
            EXPECT_TRUE(shell.mainWindow()->PopUpDaily->isEnabled());
            shell.handleRequest({"daily", {}});
            EXPECT_TRUE(shell.dailyWindow()->isVisible());
        }
        if (notice) notice->close();
        shell.shutdown();
    }
    qd::thisProgram() = qd::RightsSession{};
    qd::signOut();
}

TEST(ShellApp, CallerSettingsFromTheMenuOrTheCallerWindowAreTakenOnOk) {
    Office office(true);
    qd::platform::setSecretStoreForTests(qd::platform::makeFileSecretStore(office.dir.file("secrets")));
    ShellApp shell(office.home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
    ASSERT_FALSE(caller->settings().narrow());
    QAction* item = shell.mainWindow()->PopUpCallerSettings;
    EXPECT_TRUE(shell.mainWindow()->PopUpSetup->actions().contains(item));

    // The menu, cancelled: nothing changes.
    qdtest::onModal([](QWidget* w) {
        auto* set = qobject_cast<qd::cid::ui::TFormSLCallerSet*>(w);
        ASSERT_NE(set, nullptr);
        set->RadioButtonS2->setChecked(true);
        set->reject();
    });
    item->trigger();
    EXPECT_FALSE(caller->settings().narrow());
    EXPECT_FALSE(caller->restarting());

    // The caller window's "  설정", OK: the window reads its settings again
    // and restarts its sources.
    ASSERT_TRUE(caller->AdvSmoothButton1Set->isEnabled()) << caller->AdvSmoothButton1Set->toolTip().toStdString();
    qdtest::onModal([](QWidget* w) {
        auto* set = qobject_cast<qd::cid::ui::TFormSLCallerSet*>(w);
        ASSERT_NE(set, nullptr);
        set->RadioButtonS2->setChecked(true);
        set->save();
    });
    caller->AdvSmoothButton1Set->click();
    EXPECT_TRUE(caller->settings().narrow());
    EXPECT_EQ(qd::ini::readValue(office.home + "LOG/SLCALLER.INI", "SET", "SCRIS"), "2");
    QTRY_VERIFY_WITH_TIMEOUT(!caller->restarting(), 8000);
    EXPECT_TRUE(caller->networkRunning());

    // The menu, OK.
    qdtest::onModal([](QWidget* w) {
        auto* set = qobject_cast<qd::cid::ui::TFormSLCallerSet*>(w);
        ASSERT_NE(set, nullptr);
        set->RadioButtonS1->setChecked(true);
        set->save();
    });
    item->trigger();
    EXPECT_FALSE(caller->settings().narrow());
    QTRY_VERIFY_WITH_TIMEOUT(!caller->restarting(), 8000);
    shell.shutdown();
    qd::platform::setSecretStoreForTests(nullptr);
}

TEST(ShellApp, YearlyCallVolumeReportIsBoundToThePrintDialog) {
    // Unbound, the summary's "보 고 서[F9]" stays greyed.
    qd::cid::ui::callHistoryHooks().printSummary = nullptr;
    Office office(true);
    ShellApp shell(office.home);
    shell.start();
    EXPECT_TRUE(static_cast<bool>(qd::cid::ui::callHistoryHooks().printSummary));
    shell.shutdown();
}
