#include "store/ui/windowplace.h"

#include "store/ui/messages.h"
#include "store/winsettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QTimer>
#include <QWindow>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include <optional>

namespace qd::ui {

namespace {

ScreenArea areaOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect rectOf(const ScreenArea& a) { return QRect(a.x, a.y, a.width, a.height); }

// The screens, the primary first: whole (for the saved place's rule) or
// their usable areas (without panels and docks).
std::vector<ScreenArea> screenAreas(bool usable = false) {
    std::vector<ScreenArea> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back(areaOf(usable ? primary->availableGeometry() : primary->geometry()));
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == primary) continue;
        out.push_back(areaOf(usable ? s->availableGeometry() : s->geometry()));
    }
    return out;
}

bool resizable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize() &&
           !w->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

bool framed(const QWidget* w) {
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint) && w->windowType() != Qt::Popup &&
           w->windowType() != Qt::ToolTip && w->windowType() != Qt::SplashScreen;
}

// The frame the window manager has put around a shown window; none before.
QMargins knownMargins(const QWidget* w) {
    if (!w->isVisible() || !framed(w)) return {};
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The frame a window will get: its own once known, else that of another
// framed window of the program that is shown (one window manager frames
// them alike), else none.
QMargins expectedMargins(const QWidget* w) {
    if (!framed(w)) return {};
    if (const QMargins own = knownMargins(w); !own.isNull()) return own;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == w || (other->windowType() != Qt::Window && other->windowType() != Qt::Dialog))
            continue;
        if (const QMargins m = knownMargins(other); !m.isNull()) return m;
    }
    return {};
}

// The size the window will have when shown: a window not sized by hand gets
// its layout's size at show.
QSize shownSize(const QWidget* w) {
    if (w->isVisible() || w->testAttribute(Qt::WA_Resized)) return w->size();
    const QSize hint = w->sizeHint();
    return hint.isValid() ? hint.expandedTo(w->minimumSize()) : w->size();
}

// The frame a window gets when put at framePos with that inside and those
// margins: wholly on a screen.
QRect fittedFrame(const QWidget* w, QPoint framePos, QSize inside, const QMargins& m) {
    const QRect frame(framePos, inside.grownBy(m));
    return rectOf(fitOnScreen(areaOf(frame), screenAreas(true), resizable(w)));
}

// Puts the frame's top-left at framePos with the inside of the given size,
// the whole frame on a screen; the frame's margins as expected now. designed:
// the size is the one the window gets at show anyway (its layout's). Returns
// the window's inside as placed.
QRect setFrame(QWidget* w, QPoint framePos, QSize inside, const QMargins& m, bool designed = false) {
    const QRect client = fittedFrame(w, framePos, inside, m).marginsRemoved(m);
    if (client == w->geometry()) return client;
    // A window not sized by hand keeps getting its layout's size at show.
    const bool sized = w->testAttribute(Qt::WA_Resized);
    w->setGeometry(client);
    if (!sized && designed && client.size() == inside) w->setAttribute(Qt::WA_Resized, false);
    return client;
}

// Checks a window's place when it is shown and again once the window manager
// has framed it (the frame was only expected before): the frame's top-left
// where it was meant to be, the whole frame on a screen. Then it goes.
//
// The frame may come late: a busy PC, or a window manager that starts after
// the program (it then frames the windows already shown, leaving their
// insides where they are and so moving their frames). So the keeper waits
// for it as long as the window is shown, quickly at first and then at a
// slow pace, and meanwhile the window's place is the one it was put at.
class FramePlaceKeeper : public QObject {
public:
    static constexpr const char* kName = "FramePlaceKeeper";

    FramePlaceKeeper(QWidget* window, QPoint framePos, QMargins expected, QRect placed)
        : QObject(window), window_(window), framePos_(framePos), expected_(expected),
          placed_(placed) {
        setObjectName(kName);
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        window->installEventFilter(this);
        if (window->isVisible()) shown();
    }

    // While nothing else has moved the window (it may have been resized):
    // its frame where it was put, with the frame the window manager has given
    // it if that came and is not checked yet, else with the expected one.
    std::optional<QRect> pendingFrame() const {
        if (window_->geometry().topLeft() != placed_.topLeft()) return std::nullopt;
        const QMargins known = knownMargins(window_);
        if (known.isNull() || known == expected_) return window_->geometry().marginsAdded(expected_);
        return fittedFrame(window_, framePos_, window_->size(), known);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_) {
            if (event->type() == QEvent::Show && !timer_.isActive()) shown();
            if (event->type() == QEvent::Hide) timer_.stop();
        }
        return false;
    }

private:
    static constexpr int kQuickMs = 40, kQuickTicks = 50, kSlowMs = 500;

    void shown() {
        // Its size is final at its first show: the whole frame on a screen.
        if (!shownOnce_) placed_ = setFrame(window_, framePos_, window_->size(), expected_);
        shownOnce_ = true;
        ticks_ = 0;
        timer_.setInterval(kQuickMs);
        timer_.start();
        check();
    }
    void check() {
        const QMargins m = knownMargins(window_);
        if (!m.isNull()) {
            if (m != expected_) setFrame(window_, framePos_, window_->size(), m);
            return finish();
        }
        // No frame yet (or no window manager at all): look again, slowly
        // after the first moments.
        if (++ticks_ == kQuickTicks) timer_.setInterval(kSlowMs);
    }
    void finish() {
        timer_.stop();
        window_->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    QWidget* window_;
    QPoint framePos_;
    QMargins expected_;
    QRect placed_;
    QTimer timer_;
    int ticks_ = 0;
    bool shownOnce_ = false;
};

// The keeper still waiting for the window's frame, if any.
const FramePlaceKeeper* keeperOf(const QWidget* window) {
    for (QObject* child : window->children())
        if (child->objectName() == QLatin1String(FramePlaceKeeper::kName))
            return static_cast<const FramePlaceKeeper*>(child);
    return nullptr;
}

void placeFrame(QWidget* window, QPoint framePos, QSize inside, bool designed) {
    for (QObject* old : window->children())
        if (old->objectName() == QLatin1String(FramePlaceKeeper::kName)) {
            window->removeEventFilter(old);
            old->setObjectName(QString());
            old->deleteLater();
        }
    const QMargins m = expectedMargins(window);
    const QRect placed = setFrame(window, framePos, inside, m, designed);
    new FramePlaceKeeper(window, framePos, m, placed);
}

}  // namespace

QRect frameRect(const QWidget* window) {
    if (const FramePlaceKeeper* keeper = keeperOf(window))
        if (const std::optional<QRect> frame = keeper->pendingFrame()) return *frame;
    return window->geometry().marginsAdded(expectedMargins(window));
}

QPoint framePosition(const QWidget* window) { return frameRect(window).topLeft(); }

void placeWindow(QWidget* window, int left, int top) {
    placeFrame(window, QPoint(left, top), shownSize(window), true);
}

void keepWindowOnScreen(QWidget* window) {
    placeFrame(window, framePosition(window), shownSize(window), true);
}

bool restoreWindowPosition(QWidget* window, const std::string& programLog,
                           const std::string& positionName, int defTop, int defLeft,
                           bool report) {
    auto p = readPosition(programLog, positionName, defTop, defLeft);
    if (!p) {
        if (report)
            inform(QString::fromUtf8(kPositionFailureText), window);
        return false;
    }
    keepOnScreen(*p, screenAreas());
    QSize inside = shownSize(window);
    const bool sized = p->height && p->width && resizable(window);
    if (sized)
        inside = QSize(*p->width, *p->height).expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    placeFrame(window, QPoint(p->left, p->top), inside, !sized);
    return true;
}

bool saveWindowPosition(const QWidget* window, const std::string& programLog,
                        const std::string& positionName) {
    const QPoint at = framePosition(window);
    return saveWindowPosition(window, programLog, positionName, at.y(), at.x());
}

bool saveWindowPosition(const QWidget* window, const std::string& programLog,
                        const std::string& positionName, int top, int left) {
    try {
        savePosition(programLog, positionName, top, left, window->height(), window->width());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QColor windowColourOf(const std::string& programLog) {
    const Rgb c = windowColour(programLog);
    return QColor(c.red, c.green, c.blue);
}

void paintWindowColour(QWidget* window, const QColor& colour) {
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, colour);
    window->setPalette(pal);
    window->setAutoFillBackground(true);
    for (QTableView* grid : window->findChildren<QTableView*>()) {
        for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
            QPalette hp = h->palette();
            hp.setColor(QPalette::Button, colour);
            hp.setColor(QPalette::Window, colour);
            h->setPalette(hp);
        }
        if (auto* corner = grid->findChild<QAbstractButton*>()) {
            QPalette cp = corner->palette();
            cp.setColor(QPalette::Button, colour);
            corner->setPalette(cp);
        }
    }
}

void applyWindowColour(QWidget* window, const std::string& programLog) {
    paintWindowColour(window, windowColourOf(programLog));
}

}  // namespace qd::ui
