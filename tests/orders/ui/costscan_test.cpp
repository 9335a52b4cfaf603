#include "orders/ui/costscan.h"

#include "controls/ui/txedit.h"
#include "lists/routes.h"
#include "lists/ui/picklist.h"
#include "lists/ui/routeedit.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/modal.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace qd::orders::ui {
namespace {

using store::Table;

using qdtest::onModal;

class FareSearch : public ::testing::Test {
protected:
    void SetUp() override {
        prog_ = dir_.path() + "/prog/";
        data_ = dir_.path() + "/data/";
        std::filesystem::create_directories(prog_ + "LOG");
        initDataFolder(data_);
        Table dra;
        openTable(dra, TableId::RouteFares, data_, false);
        for (auto [from, to, fare] : {std::tuple{"사무실", "서울역", 12000},
                                      std::tuple{"서울역", "사무실", 11000},
                                      std::tuple{"공항", "항만", 30000}}) {
            dra.appendBlank();
            dra.replace("DRA12", from);
            dra.replace("DRA22", to);
            dra.replaceInteger("DRA03", 7);
            dra.replaceInteger("DRA04", 25);
            dra.replaceInteger("DRA05", fare);
            dra.unlock(dra.recNo());
            dra.commit();
        }
    }
    long long fare(const char* from, const char* to) {
        Table t;
        openTable(t, TableId::RouteFares, data_, false);
        return t.seekExact(routeKey(from, to)) ? t.getInteger("DRA05") : -1;
    }
    static std::string shown(controls::TxEdit* e) { return e->text().trimmed().toStdString(); }

    qdtest::TempDir dir_;
    std::string prog_, data_;
};

TEST_F(FareSearch, LeadsToTheRouteFaresWindow) {
    TFormDRCostScanAuto w(prog_, data_);
    ASSERT_TRUE(w.start());
    w.show();
    QString caption;
    std::size_t routes = 0;
    onModal([&](QWidget* m) {
        caption = m->windowTitle();
        if (auto* r = qobject_cast<TFormDRRouteEdit*>(m)) routes = r->listed().size();
        m->close();
    });
    w.BitBtnRoutes->click();
    EXPECT_EQ(caption, " 구간요금 관리");
    EXPECT_EQ(routes, 3u);
    w.close();
}

TEST_F(FareSearch, FindsEitherWayAndWritesANewFareBothWays) {
    auto* w = new TFormDRCostScanAuto(prog_, data_);
    QPointer<TFormDRCostScanAuto> alive(w);
    ASSERT_TRUE(w->start());
    w->show();
    EXPECT_EQ(w->windowTitle(), " 구간요금 테이블검색");
    EXPECT_EQ(shown(w->xEditOrigin), "사무실");  // the fixed origin of the settings
    EXPECT_EQ(shown(w->xEditNewFare), "0");

    // Stored only from 공항 to 항만: found the other way, shown as stored.
    w->xEditOrigin->setText("항만");
    w->xEditDestination->setText("공항");
    w->searchRoute();
    EXPECT_EQ(w->LabelResult->text(), "공항 → 항만");
    EXPECT_EQ(shown(w->xEditDRA05), "30,000");
    EXPECT_EQ(shown(w->xEditDRA03), "7");
    EXPECT_EQ(shown(w->xEditNewFare), "30,000");

    w->xEditDestination->setText("없는곳");
    w->searchRoute();
    EXPECT_EQ(w->LabelResult->text().toStdString(), kRouteMissingScan);
    EXPECT_EQ(shown(w->xEditDRA05), "0");
    // A new fare for a route that does not exist is not taken as written.
    w->xEditNewFare->setText("5000");
    w->changeFare();
    EXPECT_EQ(shown(w->xEditDRA05), "0");

    // The destination from its pick list; a new fare goes into both ways.
    w->xEditOrigin->setText("사무실");
    w->xEditDestination->setText("서울");
    onModal([](QWidget* m) {
        auto* list = qobject_cast<PickListWindow*>(m);
        if (!list) {
            m->close();
            return;
        }
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
    QTest::keyClick(w->xEditDestination, Qt::Key_Return);
    EXPECT_EQ(shown(w->xEditDestination), "서울역");
    EXPECT_EQ(shown(w->xEditDRA05), "12,000");
    w->xEditNewFare->setText("13000");
    w->changeFare();
    EXPECT_EQ(shown(w->xEditDRA05), "13,000");
    EXPECT_EQ(fare("사무실", "서울역"), 13000);
    EXPECT_EQ(fare("서울역", "사무실"), 13000);
    EXPECT_EQ(fare("공항", "항만"), 30000);
    w->grab().save("/tmp/helpn_costscan.png");

    QTest::keyClick(w->xEditOrigin, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace qd::orders::ui
