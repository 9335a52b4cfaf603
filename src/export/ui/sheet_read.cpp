#include "export/ui/sheet_read.h"

#include "store/ui/progress.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <exception>
#include <thread>

namespace qd::sheet::ui {

SheetData readSheetUnderProgress(const QString& path, QWidget* parent) {
    const std::string file = path.toStdString();
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<std::size_t> done{0}, total{0};
    SheetData data;
    std::exception_ptr error;

    qd::ui::ProgressWindow window(qd::ui::ProgressWindow::Kind::Work, parent);
    const QString caption = QStringLiteral("%1 읽는 중").arg(QFileInfo(path).fileName());
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(30);
    // The reading thread only sets atomics; this side looks at them.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished.load()) return loop.quit();
        if (!stop.load()) window.showProgress(caption, static_cast<long long>(done.load()),
                                              static_cast<long long>(total.load()));
    });
    QObject::connect(&window, &qd::ui::ProgressWindow::cancelRequested, &loop, [&] { stop = true; });

    ReadWatch watch;
    watch.stop = &stop;
    watch.progress = [&](std::size_t d, std::size_t t) {
        done.store(d, std::memory_order_relaxed);
        total.store(t, std::memory_order_relaxed);
    };
    std::thread reader([&] {
        try {
            data = readSheet(file, watch);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    });
    window.showProgress(caption, 0, 0);
    window.show();
    poll.start();
    loop.exec();  // until the reader is done, stopped or not
    reader.join();
    poll.stop();
    window.hide();
    if (error) std::rethrow_exception(error);
    // Stopped as the last piece went through: still a stopped read.
    if (stop.load()) throw SheetStopped(stoppedText(file));
    return data;
}

}  // namespace qd::sheet::ui
