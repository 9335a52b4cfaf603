// Long jobs in windows: the driver that runs a job's steps from the event
// loop, and the progress window " 진행상태" / " 인쇄중" that shows it and
// cancels it.
//
// The driver runs steps for at most sliceMs() milliseconds, then returns to
// the event loop (a zero timer brings it back), so windows repaint, timers
// tick and the cancel button works while the job runs; nothing calls
// processEvents(). A cancel takes effect before the next step.
#pragma once

#include "store/job.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qd::ui {

class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(Job& job, QObject* parent = nullptr);
    // Schedules the first slice; the steps run once the event loop turns.
    void start();
    // No further step runs; ended() follows at once with Cancelled. No effect
    // once the job ended.
    void cancel();
    bool running() const { return running_; }
    const JobOutcome& outcome() const { return outcome_; }
    Job& job() { return job_; }

    // How long one slice of steps may take (default 8 ms).
    static void setSliceMs(int ms);
    static int sliceMs();

signals:
    void progressed();                        // after each slice
    void ended(const qd::JobOutcome& outcome);  // once, however the job ended

private:
    void slice();
    void finish(JobEnd end);

    Job& job_;
    QTimer timer_;
    JobOutcome outcome_;
    bool running_ = false;
    bool started_ = false;
};

// The progress window. Work: caption " 진행상태", button "작업중단[F12]".
// Print: caption " 인쇄중", button "인쇄취소[F12]"; a cancel says
// "인쇄가 취소되었습니다.". The frame shows the job's caption, the bar its
// progress, the line its line() or "done / total". F12, the button, Esc and
// the close box all cancel; the window hides at once.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Work, Print };
    ProgressWindow(Kind kind, QWidget* parent = nullptr);
    // Follows the runner: shows its progress, cancels it, closes when it ends.
    void attach(JobRunner& runner);
    // Without a runner (work that answers through callbacks, such as a group
    // of texts going out request by request): the owner shows where it is; a
    // cancel hides the window and emits cancelRequested(). line empty: "done / total".
    void showProgress(const QString& caption, long long done, long long total, const QString& line = {});
    bool cancelled() const { return cancelled_; }

    void reject() override;  // Esc and the close box: cancel

signals:
    void cancelRequested();  // only without a runner

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showProgress();
    void cancelJob();

    Kind kind_;
    JobRunner* runner_ = nullptr;
    bool cancelled_ = false;
    QGroupBox* frame_;
    QProgressBar* bar_;
    QLabel* line_;
    QPushButton* cancel_;
};

inline constexpr const char* kPrintCancelledText = "인쇄가 취소되었습니다.";

// Shows the progress window (modal to parent) and runs the job from the
// event loop until it ends; the outcome.
JobOutcome runWithProgress(Job& job, ProgressWindow::Kind kind = ProgressWindow::Kind::Work,
                           QWidget* parent = nullptr);

}  // namespace qd::ui
