// The last-resort handler, on the program's own application object: a table
// engine error that a slot lets out is shown and the program keeps running.
#include "shell/ui/guarded_app.h"
#include "store/table.h"
#include "support/modal.h"

#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Closes the next message window and keeps its text.
void closeNextMessage(QString* shown) {
    qdtest::onModal([shown](QWidget* w) {
        *shown = qdtest::labelsOf(w);
        if (auto* d = qobject_cast<QDialog*>(w)) d->accept();
        else w->close();
    });
}

}  // namespace

TEST(LastResort, AnEngineErrorFromATimerSlotIsShownAndTheLoopGoesOn) {
    QString shown;
    closeNextMessage(&shown);
    bool laterRan = false;
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw qd::store::EngineError("Unable to open table: /data/TBM.DBF (field SLM01 is 0 wide)"); });
    QTimer::singleShot(50, [&] { laterRan = true; });
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    // The operator reads what happened in Korean (the engine's English goes to the log).
    EXPECT_TRUE(shown.contains("자료 파일을 열 수 없습니다")) << shown.toStdString();
    EXPECT_TRUE(laterRan);
}

TEST(LastResort, AButtonWhoseSlotFailsStillWorksAfterwards) {
    QPushButton button("저장[F12]");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1) throw std::runtime_error("The record is locked by another user");
    });
    button.show();
    QString shown;
    closeNextMessage(&shown);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(shown.contains("locked by another user")) << shown.toStdString();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

TEST(LastResort, FailuresWhileTheMessageIsUpDoNotStackWindows) {
    int windows = 0;
    QString shown;
    qdtest::onModal([&](QWidget* first) {
        ++windows;
        shown = qdtest::labelsOf(first);
        // Another failure while this message is up: told on the error output only.
        QTimer::singleShot(0, [] { throw std::runtime_error("second failure"); });
        QTimer::singleShot(100, [&, first] {
            if (QApplication::activeModalWidget() != first) ++windows;
            if (auto* d = qobject_cast<QDialog*>(first)) d->accept();
        });
    });
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw std::runtime_error("first failure"); });
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(shown.contains("first failure"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qd::shell::ui::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
