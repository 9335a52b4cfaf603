#include "address/ui/zipseek.h"

#include "address/zip_fixture.h"
#include "support/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace qd::address;
using namespace qd::address::ui;

namespace {

class ZipSeek : public ::testing::Test {
protected:
    void SetUp() override { zip.importAll(); }
    ZipPlace place() const { return {zip.prog(), zip.prog()}; }
    qdtest::ZipFolder zip;
};

TEST_F(ZipSeek, AddressSearchedAtOnceAndChosenWithF12) {
    qdtest::onModal([](QWidget* w) {
        auto* seek = dynamic_cast<TFormZipSeek*>(w);
        ASSERT_TRUE(seek);
        EXPECT_EQ(seek->windowTitle(), " 주소찾기");
        EXPECT_FALSE(seek->roadPage());
        EXPECT_EQ(seek->model(false)->rowCount(), 1);  // 당산
        EXPECT_EQ(seek->model(false)->data(seek->model(false)->index(0, 0), Qt::DisplayRole).toString(), "   1");
        w->grab().save("/tmp/qd-zipseek-lot.png");
        QTest::keyClick(w, Qt::Key_F12);
    });
    const auto z = lookupByAddress(nullptr, place(), " 당산 ", "5층", false);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->line1, "서울특별시 영등포구 당산동3가 ");
    EXPECT_EQ(z->postcode, "150-803");
    EXPECT_EQ(z->line2, "5층");
    EXPECT_FALSE(z->roadName);
}

TEST_F(ZipSeek, RoadPageSearchAndChoiceOfTheSecondRow) {
    TFormZipSeek w(place(), true, QString(), "", nullptr);
    EXPECT_TRUE(w.roadPage());
    w.searchEdit()->setText("테헤란");
    ASSERT_TRUE(w.search());
    ASSERT_EQ(w.model(true)->rowCount(), 2);
    w.grid(true)->selectRow(1);
    w.grid(true)->setCurrentIndex(w.model(true)->index(1, 2));
    w.grab().save("/tmp/qd-zipseek-road.png");
    w.choose();
    ASSERT_TRUE(w.chosen());
    EXPECT_EQ(w.chosen()->postcode, "06237");
    EXPECT_EQ(w.chosen()->line2, "  (역삼동,강남파이낸스센터)");
    EXPECT_TRUE(w.chosen()->roadName);
}

TEST_F(ZipSeek, BlankSearchIsRefusedWithItsMessage) {
    TFormZipSeek w(place(), false, QString(), "", nullptr);
    QString said;
    qdtest::onModal([&said](QWidget* m) {
        said = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(w.search());
    EXPECT_TRUE(said.contains(QString::fromUtf8(kBlankSearchText))) << said.toStdString();
}

TEST_F(ZipSeek, WholePostcodeIsTakenWithoutTheWindow) {
    bool windowShown = false;
    qdtest::onModal([&windowShown](QWidget* w) {
        windowShown = true;
        w->close();
    }, 30);
    const auto z = lookupByPostcode(nullptr, place(), "135080", false, "2층");
    ASSERT_TRUE(z);
    EXPECT_EQ(z->postcode, "135-080");
    EXPECT_EQ(z->line2, "2층");
    QTest::qWait(400);
    EXPECT_FALSE(windowShown);
}

TEST(ZipSeekMissing, MissingRoadDataIsToldAndNothingReturned) {
    qdtest::ZipFolder zip;
    QString said;
    qdtest::onModal([&said](QWidget* m) {
        said = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(lookupByPostcode(nullptr, {zip.prog(), zip.prog()}, "06236", true, ""));
    EXPECT_TRUE(said.contains(QString::fromUtf8(kRoadDataMissingText))) << said.toStdString();
    EXPECT_TRUE(said.contains("quickdesk-zip import")) << said.toStdString();
}

}  // namespace
