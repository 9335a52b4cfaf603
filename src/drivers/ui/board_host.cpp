#include "drivers/ui/board_host.h"

#include "orders/ui/send_text.h"
#include "store/folders.h"

namespace qd::drivers::ui {

BoardContext resolvedContext(BoardContext c) {
    if (c.programFolder.empty()) c.programFolder = programFolder();
    if (c.dataFolder.empty()) c.dataFolder = dataFolderOf(c.programFolder);
    return c;
}

void presentText(const BoardContext& context, QWidget* parent, const SmsDraft& draft) {
    if (context.host.showText) {
        context.host.showText(parent, draft);
        return;
    }
    orders::ui::sendDraft(parent, draft, resolvedContext(context).dataFolder);
}

}  // namespace qd::drivers::ui
