// A window's saved place and size, and its background colour.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>

#include <string>

class QWidget;

namespace qd::ui {

inline constexpr const char* kPositionFailureText =
    "화면크기 설정에 문제가 발생하였습니다 [ xReadPosition ]";

// A saved place is the top-left corner of the window's frame (title bar and
// border included) and the size of its inside. A window reopens with its frame
// exactly where it was left: the frame of a window not yet framed is taken
// from another framed window of the program, and checked once the window
// manager frames this one, however late (a busy PC, a window manager started
// after the program); until then the window's place is the one it was put at.

// Puts the window where it was last closed, kept on a screen; the size only
// for windows that can be resized. The whole frame lies on the usable area of
// the screen it belongs to (fitOnScreen), checked again when the window is
// shown with its final size. False when the saved place cannot be read (the
// window stays as designed; with report the operator is told).
bool restoreWindowPosition(QWidget* window, const std::string& programLog,
                           const std::string& positionName, int defTop, int defLeft,
                           bool report = true);
// Puts a window's frame top-left at (left, top) and the whole frame on a
// screen, now and again once it is shown and framed (a window opened at a
// designed place).
void placeWindow(QWidget* window, int left, int top);
// Moves a window, shown or about to be, wholly onto the usable area of the
// screen it belongs to (a resizable one shrinks when larger than that area).
void keepWindowOnScreen(QWidget* window);
// A window's frame (its inside and the margins the window manager puts or
// will put around it) and that frame's top-left corner.
QRect frameRect(const QWidget* window);
QPoint framePosition(const QWidget* window);
// Saves the window's place and size at close; top and left are the window's
// own frame corner unless given. False when the file could not be written.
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
