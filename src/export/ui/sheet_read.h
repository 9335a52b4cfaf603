// Reading an outside sheet from a window. The read runs on a thread of its
// own under the progress window " 진행상태" (its frame names the file, its
// bar follows the read); the window thread's event loop keeps turning, and
// "작업중단[F12]", Esc or the close box stop the read within a piece.
#pragma once

#include "export/sheet.h"

#include <QString>

class QWidget;

namespace qd::sheet::ui {

// The rows of the file, as readSheet() gives them. Throws what readSheet()
// throws; SheetStopped when the operator stopped the read.
SheetData readSheetUnderProgress(const QString& path, QWidget* parent = nullptr);

}  // namespace qd::sheet::ui
