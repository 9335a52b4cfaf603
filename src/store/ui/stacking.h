// Which window of the program is in front. Some windows stay on top of every
// other (the main window, the caller-ID window); then
// - a modal dialog of the program is put on top too while one of those is
//   shown, so that a question is never hidden behind a window that stays on
//   top (keepDialogsInFront, once for the program);
// - a window the operator just opened comes to the front: a window that stays
//   on top and covers it gives up its place on top until the operator goes
//   back to it (activates it) or it is shown again (bringToFront).
#pragma once

class QWidget;

namespace qd::ui {

// Installs the rule for modal dialogs on the application (once; later calls
// do nothing).
void keepDialogsInFront();

// Whether a window stays on top now (its window system flag).
bool staysOnTop(const QWidget* window);

// Un-minimises, shows, raises and activates a window; windows of the program
// that stay on top and overlap it step back (see above).
void bringToFront(QWidget* window);

// A window that stays on top by design: it takes its place on top back each
// time it is shown, restored from the taskbar or activated.
void keepOnTop(QWidget* window);

}  // namespace qd::ui
