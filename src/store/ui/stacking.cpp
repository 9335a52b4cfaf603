#include "store/ui/stacking.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qd::ui {

namespace {

const char* const kOnTopByDesign = "qdOnTopByDesign";
const char* const kSteppedBack = "qdSteppedBack";

void setOnTop(QWidget* w, bool on) {
    QWindow* handle = w->windowHandle();
    if (!handle) {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // The window system's flag only: changing the widget's flags would hide
    // and show the window again.
    if (handle->flags().testFlag(Qt::WindowStaysOnTopHint) != on)
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

bool onTopByDesign(const QWidget* w) { return w->property(kOnTopByDesign).toBool(); }

// Shown windows of the program that stay on top now.
bool anyShownOnTop(const QWidget* except) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && !w->isMinimized() && staysOnTop(w)) return true;
    return false;
}

class Stacking : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow()) return false;
        switch (event->type()) {
        case QEvent::Show:
            // A question above every window that stays on top.
            if (w->isModal() && !staysOnTop(w) && anyShownOnTop(w)) setOnTop(w, true);
            if (onTopByDesign(w)) takeTopBack(w);
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
            if (onTopByDesign(w) && !w->isMinimized()) takeTopBack(w);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void takeTopBack(QWidget* w) {
        w->setProperty(kSteppedBack, false);
        setOnTop(w, true);
    }
};

QPointer<Stacking> stacking;

}  // namespace

void keepDialogsInFront() {
    if (stacking || !qApp) return;
    stacking = new Stacking(qApp);
    qApp->installEventFilter(stacking);
}

bool staysOnTop(const QWidget* window) {
    if (const QWindow* handle = window->windowHandle())
        return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void keepOnTop(QWidget* window) {
    keepDialogsInFront();
    window->setProperty(kOnTopByDesign, true);
    setOnTop(window, true);
}

void bringToFront(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    const QRect frame = window->frameGeometry();
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !onTopByDesign(other)) continue;
        if (!other->frameGeometry().intersects(frame)) continue;
        other->setProperty(kSteppedBack, true);
        setOnTop(other, false);
    }
    window->raise();
    window->activateWindow();
}

}  // namespace qd::ui
