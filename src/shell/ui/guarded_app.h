// The program's application object. A failure that a window's slot or event
// handler lets out (a table engine error no operation handled) would end the
// program with the order being typed; here it is caught where the event loop
// delivers the event, its text shown with the information window, and the
// program keeps running.
#pragma once

#include <QApplication>

class QEvent;
class QObject;

namespace qd::shell::ui {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Delivers event to receiver as QApplication does; what escapes is caught and
// shown as above (false is returned then). While one such message is up, a
// further failure is written to the error output only, so a failing timer
// cannot pile windows on the screen.
bool deliverGuarded(QObject* receiver, QEvent* event);

}  // namespace qd::shell::ui
