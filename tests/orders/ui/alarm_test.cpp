// The alarm window's keys: Esc closes it, as its button "닫기[Esc]" says,
// from the list as well as from the window itself.
#include "orders/ui/alarm.h"
#include "store/folders.h"
#include "support/office.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AlarmWindow, EscClosesItWhereverTheFocusIs) {
    using qd::orders::ui::TFormTSDayAlarm;
    // Closing keeps the window's place in the program folder: a temporary one
    // (without it the place would go to a LOG folder where the test runs).
    qdtest::Office office;
    qd::setProgramFolder(office.prog());
    for (bool focusOnList : {false, true}) {
        TFormTSDayAlarm w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QWidget* target = focusOnList ? static_cast<QWidget*>(w.GridAlarm) : static_cast<QWidget*>(&w);
        target->setFocus();
        EXPECT_EQ(w.BitBtnClose->text(), QStringLiteral("닫기[Esc]"));
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible()) << focusOnList;
    }
    EXPECT_TRUE(std::filesystem::exists(qd::programLog(office.prog()) + "SLPOSITION.INI"));
    qd::setProgramFolder("");
}

}  // namespace
