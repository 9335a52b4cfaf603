// A window's saved place and size, and its background colour.
#pragma once

#include <QColor>

#include <string>

class QWidget;

namespace qd::ui {

inline constexpr const char* kPositionFailureText =
    "화면크기 설정에 문제가 발생하였습니다 [ xReadPosition ]";

// Puts the window where it was last closed, kept on a screen; the size only
// for windows that can be resized. False when the saved place cannot be read
// (the window stays as designed; with report the operator is told).
bool restoreWindowPosition(QWidget* window, const std::string& programLog,
                           const std::string& positionName, int defTop, int defLeft,
                           bool report = true);
// Saves the window's place and size at close; top and left are the window's
// own unless given. False when the file could not be written.
bool saveWindowPosition(const QWidget* window, const std::string& programLog,
                        const std::string& positionName);
bool saveWindowPosition(const QWidget* window, const std::string& programLog,
                        const std::string& positionName, int top, int left);

// The colour of a window being shown (each call may move to the next palette
// colour, as the settings say).
QColor windowColourOf(const std::string& programLog);
// Paints the window's background and its grids' title cells with a colour.
void paintWindowColour(QWidget* window, const QColor& colour);
// Both: called by a window when it is shown.
void applyWindowColour(QWidget* window, const std::string& programLog);

}  // namespace qd::ui
