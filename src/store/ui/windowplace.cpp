#include "store/ui/windowplace.h"

#include "store/ui/messages.h"
#include "store/winsettings.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QWidget>

namespace qd::ui {

namespace {

std::vector<ScreenArea> screenAreas() {
    std::vector<ScreenArea> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        const QRect g = primary->geometry();
        out.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == primary) continue;
        const QRect g = s->geometry();
        out.push_back({g.x(), g.y(), g.width(), g.height()});
    }
    return out;
}

bool resizable(const QWidget* w) {
    return w->minimumSize() != w->maximumSize() &&
           !w->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace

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
    window->move(p->left, p->top);
    if (p->height && p->width && resizable(window)) window->resize(*p->width, *p->height);
    return true;
}

bool saveWindowPosition(const QWidget* window, const std::string& programLog,
                        const std::string& positionName) {
    return saveWindowPosition(window, programLog, positionName, window->y(), window->x());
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
