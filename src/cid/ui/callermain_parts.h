// What the files of the caller-ID window share among themselves. The window
// is one class written in three files: callermain.cpp the list, the panes
// and the sources (the list's model in callerlist.cpp); callercommands.cpp
// the buttons, keys and memo editor; callermenu.cpp the list's context menu.
#pragma once

#include <QGuiApplication>
#include <QString>

#include <string>

namespace qd::cid::ui::parts {

// The columns of the call list drawn apart: the summary, the record number.
inline constexpr int kMemoColumn = 12;
inline constexpr int kRecnoColumn = 13;

// A stored text as a window shows it (CR LF as one line break).
inline QString shown(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The wait cursor and the busy flag for the life of the object.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy), was_(busy) {
        busy_ = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        QGuiApplication::restoreOverrideCursor();
        busy_ = was_;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
    bool was_;
};

}  // namespace qd::cid::ui::parts
