#include "shell/ui/mainwindow.h"
#include "shell/ui/shellapp.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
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
    for (QAction* a : w.PopupMenu1->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("화면 보이기"), QString::fromUtf8("화면 감추기"),
                                  QString::fromUtf8("종료")}));
    EXPECT_EQ(w.balloonTitle(), QString::fromUtf8("도움말"));
    w.SpeedButtonCaller->grab().save("/tmp/helph-mainbutton.png");
    w.grab().save("/tmp/helph-mainwindow.png");
}

TEST(TFormMainDODorede, ButtonAsksForTheCallerWindowOrTheLatestCallsOrder) {
    TFormMainDODorede w;
    QSignalSpy caller(&w, &TFormMainDODorede::callerWindowRequested);
    QSignalSpy order(&w, &TFormMainDODorede::latestCallOrderRequested);
    w.SpeedButtonCaller->click();
    EXPECT_EQ(caller.count(), 1);
    w.setLatestCaller(QString::fromUtf8("010-1234-5678 홍길동"));
    EXPECT_EQ(w.SpeedButtonCaller->text(), QString::fromUtf8("010-1234-5678 홍길동"));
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
