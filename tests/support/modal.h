// Window tests: acting on a modal window while the code under test sits in
// its exec(), and reading what a message window says.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace qdtest {

// Runs act on the next modal window once it is shown; gives up after
// `tries` looks, 10 ms apart (a busy machine may take seconds to get there).
inline void onModal(std::function<void(QWidget*)> act, int tries = 3000) {
    QTimer::singleShot(10, [act = std::move(act), tries]() mutable {
        if (QWidget* w = QApplication::activeModalWidget()) return act(w);
        if (tries > 0) onModal(std::move(act), tries - 1);
    });
}

// The same for the next modal window that is not a job's progress window
// (that one is modal too and, on a busy machine, may be up first).
inline void onModalMessage(std::function<void(QWidget*)> act, int tries = 3000) {
    QTimer::singleShot(10, [act = std::move(act), tries]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        if (w && !w->inherits("qd::ui::ProgressWindow")) return act(w);
        if (tries > 0) onModalMessage(std::move(act), tries - 1);
    });
}

// The texts of all labels of a window, joined.
inline QString labelsOf(QWidget* w) {
    QString all;
    for (QLabel* l : w->findChildren<QLabel*>()) all += l->text();
    return all;
}

}  // namespace qdtest
