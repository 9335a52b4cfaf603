// The customer search, alarm and cancelled-orders windows on a 1366x768
// laptop screen: each opens wholly on the screen, also from a saved place
// that would put it past the bottom, and none of its controls is outside the
// window or narrower than it needs to show its text.
//
// These run only on a screen of that size; ctest runs them so
// (orders_ui_small_screen: offscreen with tests/support/screen-1366x768.json).
#include "orders/ui/alarm.h"
#include "orders/dayfile.h"
#include "orders/ui/tsday_dialogs.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/winsettings.h"
#include "support/office.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qd;
using namespace qd::orders::ui;

namespace {

// What of a window cannot be seen: a control outside the window, or a
// button, label or edit narrower or lower than its text needs.
std::vector<std::string> cutOff(QWidget* w) {
    std::vector<std::string> out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w) || c->inherits("QScrollBar") || c->parentWidget() == nullptr) continue;
        const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                              qobject_cast<QTableView*>(c) || qobject_cast<QLabel*>(c);
        if (!control || c->objectName() == "qt_scrollarea_viewport") continue;
        // Controls inside a table (its header, viewport) are the table's business.
        bool inTable = false;
        for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
            inTable = inTable || qobject_cast<QTableView*>(p);
        if (inTable) continue;
        const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
        const QString name = c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className())
                                                        : c->objectName();
        if (!w->rect().contains(r)) out.push_back(name.toStdString() + " outside the window");
        const QSize need = c->minimumSizeHint();
        if (!qobject_cast<QTableView*>(c) && (r.width() < need.width() || r.height() < need.height()))
            out.push_back(name.toStdString() + " cut: " + std::to_string(r.width()) + "x" +
                          std::to_string(r.height()) + " < " + std::to_string(need.width()) + "x" +
                          std::to_string(need.height()));
    }
    return out;
}

class SmallScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const QSize screen = QApplication::primaryScreen()->size();
        if (screen != QSize(1366, 768))
            GTEST_SKIP() << "needs a 1366x768 screen (ctest: orders_ui_small_screen)";
        openDay(day_, office_.data(), false, kDay);
    }
    // The saved place of a window put near the bottom right of the screen.
    void saveLowPlace(const char* place) {
        const std::string file = settingsFile(programLog(office_.prog()), "SLPOSITION.INI");
        ini::writeValue(file, place, "TOP", "700");
        ini::writeValue(file, place, "LEFT", "1200");
    }
    // Shows the window, looks at it and grabs it.
    void check(QWidget* w, const char* png) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        for (const std::string& c : cutOff(w)) ADD_FAILURE() << c;
        w->grab().save(QString::fromLatin1(png));
    }

    static inline const Date kDay{2024, 1, 5};
    qdtest::Office office_;
    store::Table day_;
};

TEST_F(SmallScreen, CustomerSearchFitsAndShowsEveryControl) {
    for (bool low : {false, true}) {
        if (low) saveLowPlace(kScanPlace);
        store::Table tbm;
        openTable(tbm, TableId::Customers, office_.data(), false);
        TFormTSDayScan w(tbm, programLog(office_.prog()));
        check(&w, "/tmp/qd-small-scan.png");
    }
}

TEST_F(SmallScreen, AlarmWindowFitsAndShowsEveryControl) {
    for (bool low : {false, true}) {
        if (low) saveLowPlace(kAlarmPlace);
        TFormTSDayAlarm w;
        w.attach(&day_, office_.prog(), office_.data(), kDay, false);
        check(&w, "/tmp/qd-small-alarm.png");
        w.detach();
    }
}

TEST_F(SmallScreen, CancelledOrdersFitAndShowEveryControl) {
    for (bool low : {false, true}) {
        if (low) saveLowPlace(kDelListPlace);
        TFormTSDayDelList w(office_.prog(), office_.data(), kDay, false);
        check(&w, "/tmp/qd-small-dellist.png");
    }
}

}  // namespace
