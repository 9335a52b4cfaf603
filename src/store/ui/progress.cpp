#include "store/ui/progress.h"

#include "store/ui/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace qd::ui {
namespace {

int g_sliceMs = 8;

// The bar counts in int; totals beyond it are scaled.
int barValue(long long v, long long total) {
    if (total <= INT_MAX) return static_cast<int>(v);
    return static_cast<int>(v / (total / INT_MAX + 1));
}

}  // namespace

JobRunner::JobRunner(Job& job, QObject* parent) : QObject(parent), job_(job) {
    timer_.setSingleShot(false);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &JobRunner::slice);
}

void JobRunner::setSliceMs(int ms) { g_sliceMs = ms < 1 ? 1 : ms; }
int JobRunner::sliceMs() { return g_sliceMs; }

void JobRunner::start() {
    if (started_) return;
    started_ = running_ = true;
    timer_.start();
}

void JobRunner::cancel() {
    if (!running_) return;
    finish(JobEnd::Cancelled);
}

void JobRunner::finish(JobEnd end) {
    timer_.stop();
    running_ = false;
    if (outcome_.end != JobEnd::Failed) outcome_.end = end;
    outcome_.done = job_.done();
    emit ended(outcome_);
}

void JobRunner::slice() {
    if (!running_) return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more && running_ && clock.elapsed() < g_sliceMs) more = stepJob(job_, outcome_);
    if (!running_) return;  // cancelled from inside a step's signal
    emit progressed();
    if (!more) finish(outcome_.end == JobEnd::Failed ? JobEnd::Failed : JobEnd::Finished);
}

ProgressWindow::ProgressWindow(Kind kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    const bool print = kind == Kind::Print;
    setObjectName(print ? QStringLiteral("FormPrtStat") : QStringLiteral("FormProgress"));
    setWindowTitle(print ? QStringLiteral(" 인쇄중") : QStringLiteral(" 진행상태"));
    setModal(true);

    frame_ = new QGroupBox;
    frame_->setObjectName(QStringLiteral("GroupBoxTitle"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(320);
    line_ = new QLabel;
    line_->setObjectName(QStringLiteral("LabelCount"));
    line_->setAlignment(Qt::AlignCenter);
    auto* inner = new QVBoxLayout(frame_);
    inner->addWidget(bar_);
    inner->addWidget(line_);

    cancel_ = new QPushButton(print ? QStringLiteral("인쇄취소[F12]") : QStringLiteral("작업중단[F12]"));
    cancel_->setObjectName(QStringLiteral("BitBtnCancel"));
    cancel_->setMinimumWidth(120);
    connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::cancelJob);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
    layout->addLayout(buttons);
    move(100, 100);
}

void ProgressWindow::attach(JobRunner& runner) {
    runner_ = &runner;
    connect(&runner, &JobRunner::progressed, this, [this] { showProgress(); });
    connect(&runner, &JobRunner::ended, this, [this] {
        showProgress();
        done(cancelled_ ? QDialog::Rejected : QDialog::Accepted);
    });
    showProgress();
}

void ProgressWindow::showProgress() {
    if (!runner_) return;
    Job& job = runner_->job();
    showProgress(QString::fromStdString(job.caption()), job.done(), job.total(),
                 QString::fromStdString(job.line()));
}

void ProgressWindow::showProgress(const QString& caption, long long done, long long total, const QString& line) {
    if (frame_->title() != caption) frame_->setTitle(caption);
    if (total > 0) {
        bar_->setRange(0, barValue(total, total));
        bar_->setValue(barValue(done < total ? done : total, total));
    } else {
        bar_->setRange(0, 0);
    }
    line_->setText(line.isEmpty() ? QStringLiteral("%1 / %2").arg(done).arg(total) : line);
}

void ProgressWindow::cancelJob() {
    if (cancelled_) return;
    cancelled_ = true;
    hide();
    // The job stops before the message, so nothing runs while it is read.
    if (runner_) runner_->cancel();
    if (kind_ == Kind::Print) inform(QString::fromUtf8(kPrintCancelledText), parentWidget());
    if (!runner_) {
        emit cancelRequested();
        QDialog::reject();
    }
}

void ProgressWindow::reject() { cancelJob(); }

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) {
        cancelJob();
        return;
    }
    QDialog::keyPressEvent(event);
}

JobOutcome runWithProgress(Job& job, ProgressWindow::Kind kind, QWidget* parent) {
    JobRunner runner(job);
    ProgressWindow window(kind, parent);
    window.attach(runner);
    runner.start();
    if (runner.running()) window.exec();
    return runner.outcome();
}

}  // namespace qd::ui
