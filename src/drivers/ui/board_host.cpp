#include "drivers/ui/board_host.h"

#include "orders/ui/notsent.h"
#include "store/folders.h"

namespace qd::drivers::ui {

BoardContext resolvedContext(BoardContext c) {
    if (c.programFolder.empty()) c.programFolder = programFolder();
    if (c.dataFolder.empty()) c.dataFolder = dataFolderOf(c.programFolder);
    return c;
}

void presentText(const BoardHost& host, QWidget* parent, const SmsDraft& draft) {
    if (host.showText) {
        host.showText(parent, draft);
        return;
    }
    orders::ui::showUnsentText(parent, draft);
}

}  // namespace qd::drivers::ui
