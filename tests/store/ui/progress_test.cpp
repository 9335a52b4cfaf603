#include "store/ui/progress.h"
#include "support/modal.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using qd::ui::ProgressWindow;

namespace {

// Steps of about one millisecond each; fails at failAt when given.
struct SlowJob : qd::Job {
    long long n, at = 0, failAt;
    std::string caption_ = "셀(Cell)전환작업 진행중";
    explicit SlowJob(long long n, long long failAt = -1) : n(n), failAt(failAt) {}
    bool step() override {
        if (at == failAt) throw std::runtime_error("문제가 발생하였습니다");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++at;
        return at < n;
    }
    long long done() const override { return at; }
    long long total() const override { return n; }
    std::string caption() const override { return caption_; }
};

struct SliceMs {
    int old = qd::ui::JobRunner::sliceMs();
    explicit SliceMs(int ms) { qd::ui::JobRunner::setSliceMs(ms); }
    ~SliceMs() { qd::ui::JobRunner::setSliceMs(old); }
};

TEST(ProgressWindow, RunsTheJobWhileTheEventLoopKeepsTurning) {
    SliceMs slice(5);
    SlowJob job(120);
    int ticks = 0;
    QString title, frame, button, line;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* w = QApplication::activeModalWidget(); w && title.isEmpty() && job.done() > 10) {
            title = w->windowTitle();
            frame = w->findChild<QGroupBox*>("GroupBoxTitle")->title();
            button = w->findChild<QPushButton*>("BitBtnCancel")->text();
            line = w->findChild<QLabel*>("LabelCount")->text();
            w->grab().save("/tmp/progress-work.png");
        }
    });
    tick.start(2);
    qd::JobOutcome out = qd::ui::runWithProgress(job);
    tick.stop();
    EXPECT_EQ(out.end, qd::JobEnd::Finished);
    EXPECT_EQ(out.done, 120);
    // The loop turned many times during the ~120 ms of steps, and the
    // window showed the job while it ran.
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(title, " 진행상태");
    EXPECT_EQ(frame, "셀(Cell)전환작업 진행중");
    EXPECT_EQ(button, "작업중단[F12]");
    EXPECT_TRUE(line.endsWith(" / 120")) << line.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProgressWindow, CancelByButtonKeyOrEscStopsBeforeTheNextStep) {
    SliceMs slice(3);
    enum How { Button, F12, Esc };
    for (How how : {Button, F12, Esc}) {
        SlowJob job(100000);
        long long atCancel = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* w = QApplication::activeModalWidget();
            if (!w || atCancel >= 0 || job.done() < 20) return;
            atCancel = job.done();
            if (how == Button) w->findChild<QPushButton*>("BitBtnCancel")->click();
            if (how == F12) QTest::keyClick(w, Qt::Key_F12);
            if (how == Esc) QTest::keyClick(w, Qt::Key_Escape);
        });
        watch.start(1);
        qd::JobOutcome out = qd::ui::runWithProgress(job);
        watch.stop();
        EXPECT_EQ(out.end, qd::JobEnd::Cancelled) << how;
        EXPECT_EQ(out.done, atCancel) << how;
        QTest::qWait(20);  // nothing runs on after the cancel
        EXPECT_EQ(job.done(), atCancel) << how;
    }
}

TEST(ProgressWindow, AFailingStepEndsTheJobWithItsMessage) {
    SlowJob job(50, 7);
    qd::JobOutcome out = qd::ui::runWithProgress(job);
    EXPECT_EQ(out.end, qd::JobEnd::Failed);
    EXPECT_EQ(out.message, "문제가 발생하였습니다");
    EXPECT_EQ(out.done, 7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProgressWindow, APrintCancelSaysSoAfterTheJobStopped) {
    SliceMs slice(3);
    SlowJob job(100000);
    QString title, button, message;
    long long atMessage = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* w = QApplication::activeModalWidget();
        if (!w || !title.isEmpty() || job.done() < 5) return;
        title = w->windowTitle();
        button = w->findChild<QPushButton*>("BitBtnCancel")->text();
        qdtest::onModal([&](QWidget* m) {
            message = qdtest::labelsOf(m);
            atMessage = job.done();
            QTest::qWait(10);
            m->close();
        });
        QTest::keyClick(w, Qt::Key_F12);
    });
    watch.start(1);
    qd::JobOutcome out = qd::ui::runWithProgress(job, ProgressWindow::Kind::Print);
    watch.stop();
    EXPECT_EQ(title, " 인쇄중");
    EXPECT_EQ(button, "인쇄취소[F12]");
    EXPECT_EQ(message, "인쇄가 취소되었습니다.");
    EXPECT_EQ(out.end, qd::JobEnd::Cancelled);
    EXPECT_EQ(job.done(), atMessage);
}

}  // namespace
