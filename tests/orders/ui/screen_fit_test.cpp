// The windows an operator opens during the day fit a 1366x768 laptop screen
// whose panel takes up to 40 pixels, frame and title bar included.
#include "orders/ui/daymenu.h"
#include "orders/ui/order_windows.h"
#include "controls/ui/txedit.h"
#include "orders/ui/tsday.h"
#include "store/ui/windowplace.h"
#include "support/office.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace qd;
using namespace qd::orders::ui;

namespace {
// A laptop screen less its panel, less the title bar a window manager adds.
constexpr int kUsableHeight = 768 - 40;
constexpr int kTitleBar = 30;
}  // namespace

TEST(ScreenFit, TheOrderWindowFitsA768PixelScreenWithoutScrolling) {
    qdtest::Office office;
    setOrderWindowContext({office.prog(), office.data(), {}});
    TFormTSDayMenu* w = openForCall({"c240105-103000123-12345", "회선1", "02-123-4567", "", "2024.01.05"});
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    EXPECT_LE(w->height() + kTitleBar, kUsableHeight) << "inside " << w->width() << "x" << w->height();
    EXPECT_LE(w->width(), 1366);
    // The last fields and the save button lie inside the window.
    for (QWidget* last : {static_cast<QWidget*>(w->edit("TSD36")), static_cast<QWidget*>(w->edit("TSD05")),
                          static_cast<QWidget*>(w->BitBtnSaveOK)}) {
        ASSERT_NE(last, nullptr);
        const QRect r(last->mapTo(w, QPoint(0, 0)), last->size());
        EXPECT_TRUE(w->rect().contains(r)) << last->objectName().toStdString();
    }
    w->grab().save("/tmp/qd-fit-order-window.png");
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    delete w;
}
