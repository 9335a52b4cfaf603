// Ends the event loop cleanly when the process is asked to stop (SIGTERM,
// SIGINT, SIGHUP): the signal handler only writes a byte into a pipe; the
// event loop reads it and quits, so the code after exec() closes the tables.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qd::platform {

class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one watcher per process.
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

    bool installed() const { return notifier_ != nullptr; }
    // A stop was asked for (quit() does nothing before the event loop runs,
    // so code before it checks this).
    bool requested() const { return requested_; }

signals:
    // Emitted on the event loop; QCoreApplication::quit() follows.
    void terminationRequested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

}  // namespace qd::platform
