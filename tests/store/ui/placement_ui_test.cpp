#include "store/ui/help.h"
#include "store/ui/stacking.h"
#include "store/ui/windowplace.h"

#include "store/winsettings.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

using namespace qd;
using namespace qd::ui;

namespace {

QRect usable() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A window with a layout and a designed size, as the program's windows are.
struct LaidOut : QWidget {
    explicit LaidOut(QSize designed, Qt::WindowFlags f = Qt::Window) : QWidget(nullptr, f) {
        auto* l = new QVBoxLayout(this);
        auto* body = new QLabel(QStringLiteral("내용"), this);
        body->setMinimumSize(designed);
        l->addWidget(body);
    }
};

}  // namespace

TEST(WindowPlace, ASavedPlaceComesBackUnchangedOverManyStarts) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG";
    std::filesystem::create_directories(log);
    const QRect area = usable();
    savePosition(log, "TSDAY5", area.y() + 37, area.x() + 23, 300, 400);
    for (int start = 0; start < 5; ++start) {
        LaidOut w(QSize(200, 150));
        ASSERT_TRUE(restoreWindowPosition(&w, log, "TSDAY5", 0, 0, false));
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(framePosition(&w), QPoint(area.x() + 23, area.y() + 37)) << "start " << start;
        EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(area.x() + 23, area.y() + 37)) << "start " << start;
        EXPECT_EQ(w.size(), QSize(400, 300));
        ASSERT_TRUE(saveWindowPosition(&w, log, "TSDAY5"));
    }
    auto p = readPosition(log, "TSDAY5", 0, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->top, area.y() + 37);
    EXPECT_EQ(p->left, area.x() + 23);
}

TEST(WindowPlace, AWindowOpensWhollyOnItsScreen) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG";
    std::filesystem::create_directories(log);
    const QRect area = usable();
    // Saved near the bottom-right corner: the whole frame is brought in.
    savePosition(log, "TSDayAlarm2", area.bottom() - 50, area.right() - 60, 300, 400);
    LaidOut fixed(QSize(380, 280));
    fixed.setFixedSize(fixed.sizeHint());
    ASSERT_TRUE(restoreWindowPosition(&fixed, log, "TSDayAlarm2", 0, 0, false));
    fixed.show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(fixed.frameGeometry())) << fixed.frameGeometry().x() << ","
                                                     << fixed.frameGeometry().y();

    // A designed size taller than the screen: a resizable window shrinks to it.
    LaidOut tall(QSize(300, 200));
    tall.resize(300, area.height() + 200);
    placeWindow(&tall, area.x() + 10, area.y() + 100);
    tall.show();
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(tall.frameGeometry()));
    EXPECT_EQ(tall.frameGeometry().top(), area.top());
    tall.grab().save("/tmp/qd-place-tall.png");
}

TEST(Stacking, AModalDialogIsAboveAWindowThatStaysOnTop) {
    keepDialogsInFront();
    QWidget caller(nullptr, Qt::Window);
    caller.setWindowTitle(QStringLiteral(" CID 수신내역"));
    caller.resize(400, 300);
    keepOnTop(&caller);
    caller.show();
    QWidget order;  // an ordinary window the dialog belongs to
    order.show();
    ASSERT_TRUE(staysOnTop(&caller));
    ASSERT_FALSE(staysOnTop(&order));

    bool onTopWhileShown = false;
    QDialog question(&order);
    QTimer::singleShot(0, &question, [&] {
        onTopWhileShown = staysOnTop(&question);
        question.reject();
    });
    question.exec();
    EXPECT_TRUE(onTopWhileShown) << "a question must not open under the caller window";

    // Nothing stays on top: a dialog keeps its ordinary place.
    caller.hide();
    QDialog plain(&order);
    bool plainOnTop = true;
    QTimer::singleShot(0, &plain, [&] {
        plainOnTop = staysOnTop(&plain);
        plain.reject();
    });
    plain.exec();
    EXPECT_FALSE(plainOnTop);
}

TEST(Stacking, AWindowJustOpenedComesInFrontOfTheCallerWindowWhichTakesItsPlaceBack) {
    QWidget caller(nullptr, Qt::Window);
    caller.setGeometry(usable().x() + 100, usable().y() + 100, 300, 200);
    keepOnTop(&caller);
    caller.show();
    QWidget daily(nullptr, Qt::Window);
    daily.setGeometry(usable().x() + 50, usable().y() + 50, 500, 400);
    QWidget away(nullptr, Qt::Window);  // far from the caller window
    away.setGeometry(usable().x() + 450, usable().y() + 350, 100, 100);

    bringToFront(&away);
    EXPECT_TRUE(staysOnTop(&caller)) << "a window elsewhere leaves the caller window on top";
    bringToFront(&daily);
    EXPECT_TRUE(daily.isVisible());
    EXPECT_FALSE(staysOnTop(&caller)) << "the caller window covering it steps back";

    // The operator goes back to it (or a call shows it): on top again.
    caller.showMinimized();
    caller.showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(staysOnTop(&caller)) << "minimise and restore keep its place on top";
    bringToFront(&daily);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&caller, &activate);
    EXPECT_TRUE(staysOnTop(&caller));
}

TEST(Help, ThePageShippedWithTheProgramOpensInItsOwnWindow) {
    if (helpPageFile().isEmpty()) GTEST_SKIP() << "no help page beside " << QCoreApplication::applicationDirPath().toStdString();
    TFormSLHelp* w = showHelp(nullptr, QStringLiteral("menu"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Browser->source().isLocalFile()) << "local, nothing fetched";
    EXPECT_TRUE(w->Browser->toPlainText().contains(QStringLiteral("일별 접수처리")));
    EXPECT_FALSE(w->Browser->openExternalLinks());
    // F1 again: the same window, not a second one.
    EXPECT_EQ(showHelp(nullptr), w);
    w->grab().save("/tmp/qd-help.png");

    // Asked while a modal window is up: it belongs to that window.
    QDialog modal;
    TFormSLHelp* under = nullptr;
    QTimer::singleShot(0, &modal, [&] {
        under = showHelp(nullptr);
        modal.reject();
    });
    modal.exec();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->parentWidget(), &modal);
    delete under;
}
