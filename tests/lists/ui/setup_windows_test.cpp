// The windows that keep the route fares and the small lists, offscreen on a
// fresh data folder: each opens empty and adds; two windows as two PCs adding
// the same route or entry: one wins, the other is told; the route import.
#include "lists/ui/listedit.h"
#include "lists/ui/routeedit.h"

#include "export/ui/excel2dbf.h"
#include "lists/route_master.h"
#include "store/folders.h"
#include "store/openers.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace qd;
using qd::orders::ui::PickPlace;
using qd::orders::ui::TFormDRRouteEdit;
using qd::orders::ui::TFormTSListEdit;
using qdtest::labelsOf;
using qdtest::onModal;

class SetupWindows : public ::testing::Test {
protected:
    PickPlace place() const { return {office_.data(), programLog(office_.prog())}; }
    // The text of the next message window, closed with Enter.
    void answer(QString& text) {
        onModal([&text](QWidget* m) {
            text = labelsOf(m);
            QTest::keyClick(m, Qt::Key_Return);
        });
    }
    qdtest::Office office_;
};

void typeRoute(TFormDRRouteEdit& w, const QString& from, const QString& to, const QString& fare) {
    w.startNew();
    w.EditDRA12->setText(from);
    w.EditDRA22->setText(to);
    w.EditDRA05->setText(fare);
}

TEST_F(SetupWindows, RouteWindowOpensEmptyAddsBothWaysAndSearches) {
    TFormDRRouteEdit w(place());
    w.show();
    EXPECT_EQ(w.windowTitle(), " 구간요금 관리");
    EXPECT_TRUE(w.listed().empty());
    EXPECT_TRUE(w.BitBtnNew->isEnabled());

    typeRoute(w, QStringLiteral("강남역"), QStringLiteral("서울역"), QStringLiteral("12,000"));
    w.EditDRA07->setText(QStringLiteral("한남대교"));
    ASSERT_TRUE(w.CheckBothWays->isChecked());
    QString said;
    answer(said);
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(said, "반대방향 구간도 추가하였습니다.");
    ASSERT_EQ(w.listed().size(), 2u);
    EXPECT_EQ(w.GridList->model()->index(0, 4).data().toString(), "12,000");
    EXPECT_EQ(w.LabelMode->text(), "자료수정") << "the route saved stays under the cursor";

    w.CheckBothWays->setChecked(false);
    typeRoute(w, QStringLiteral("강남역"), QStringLiteral("잠실"), QStringLiteral("9000"));
    ASSERT_TRUE(w.saveCurrent());
    typeRoute(w, QStringLiteral("강남역"), QStringLiteral("잠실"), QStringLiteral("만원"));
    answer(said);
    EXPECT_FALSE(w.saveCurrent());
    EXPECT_EQ(said, QString::fromStdString(routeWriteText(RouteWrite::BadNumber)));
    ASSERT_EQ(w.listed().size(), 3u);
    w.grab().save("/tmp/setup_routes.png");

    // Enter in a search box lists the routes that hold the texts.
    w.EditFindTo->setText(QStringLiteral("잠"));
    QTest::keyClick(w.EditFindTo, Qt::Key_Return);
    ASSERT_EQ(w.listed().size(), 1u);
    EXPECT_EQ(w.EditDRA22->text(), "잠실");
    w.reject();
}

TEST_F(SetupWindows, TwoPcsAddingTheSameRouteOneIsToldAndAChangedRouteIsReadAgain) {
    TFormDRRouteEdit a(place()), b(place());
    b.CheckBothWays->setChecked(false);
    a.CheckBothWays->setChecked(false);
    typeRoute(a, QStringLiteral("종로"), QStringLiteral("마포"), QStringLiteral("15000"));
    typeRoute(b, QStringLiteral("종로"), QStringLiteral("마포"), QStringLiteral("14000"));
    ASSERT_TRUE(a.saveCurrent());
    QString said;
    answer(said);
    EXPECT_FALSE(b.saveCurrent());
    EXPECT_EQ(said, QString::fromStdString(routeWriteText(RouteWrite::RouteTaken)));

    // B shows the route, A changes it, B's delete is refused and B reads it again.
    b.reload();
    ASSERT_TRUE(b.selectRecord(a.listed().at(0).recNo));
    a.EditDRA05->setText(QStringLiteral("16000"));
    ASSERT_TRUE(a.saveCurrent());
    int asked = 0;
    onModal([&](QWidget* m) {
        ++asked;  // the question, then the refusal
        said = labelsOf(m);
        if (asked == 1) answer(said);
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_FALSE(b.deleteCurrent());
    EXPECT_EQ(said, QString::fromStdString(routeWriteText(RouteWrite::Changed)).replace('\r', '\n'));
    EXPECT_EQ(b.EditDRA05->text(), "16,000") << "the route as it is now";
}

TEST_F(SetupWindows, RouteImportThroughTheSheetWindow) {
    const std::string csv = office_.root() + "/routes.csv";
    std::ofstream(csv) << "출발지,도착지,거리,시간,요금,구분,메모\n강남역,서울역,10,30,12000,,한남대교\n"
                          "역삼,잠실,8,20,9000,,\n역삼,,1,1,1,,\n";
    TFormDRRouteEdit w(place());
    QString summary;
    w.runImport = [&](QDialog& d) {
        auto& sheetWindow = static_cast<sheet::ui::TFormExcel2DBF&>(d);
        ASSERT_TRUE(sheetWindow.loadFile(QString::fromStdString(csv)));
        summary = sheetWindow.summary();
        sheetWindow.chooseMode = [] { return sheet::ImportMode::Skip; };
        qdtest::onModalMessage([](QWidget* m) { QTest::keyClick(m, Qt::Key_Return); });  // the closing report
        sheetWindow.storeRows();
    };
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(summary, "전체 3개 중 저장가능 2개, 공백 0개, 제외 1개");
    ASSERT_EQ(w.listed().size(), 2u);
    EXPECT_EQ(w.listed()[0].DRA07, "한남대교");
}

TEST_F(SetupWindows, EveryListEditorOpensEmptyAndAdds) {
    struct Case {
        ListKind kind;
        QString caption;
        std::vector<QString> values;
        QString shownKey;
    };
    const Case cases[] = {
        {ListKind::ExtraFares, " 추가요금내역 관리", {"야간 할증", "3,000"}, "야간 할증"},
        {ListKind::DeliveryItems, " 배달품목 관리", {"", "서류"}, "서류"},
        {ListKind::CustomerCategories, " 고객분류 관리", {"", "거래처"}, "거래처"},
        {ListKind::Gifts, " 사은품 관리", {"커피 쿠폰", "20"}, "커피 쿠폰"},
        {ListKind::FamousPlaces, " 유명한곳 관리", {"시청", "서울시청", "", "0", "정문\n주차장"}, "시청"},
    };
    for (const Case& c : cases) {
        TFormTSListEdit w(c.kind, place());
        w.show();
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_TRUE(w.listed().empty());
        EXPECT_EQ(w.LabelMode->text(), "신규입력");
        for (int i = 0; i < int(c.values.size()); ++i) w.setFieldText(i, c.values[std::size_t(i)]);
        QTest::keyClick(&w, Qt::Key_F12);
        ASSERT_EQ(w.listed().size(), 1u) << c.caption.toStdString();
        const int key = listSpec(c.kind).key;
        EXPECT_EQ(w.GridList->model()->index(0, key).data().toString(), c.shownKey);
        if (c.kind == ListKind::FamousPlaces) w.grab().save("/tmp/setup_famous_edit.png");
        if (c.kind == ListKind::DeliveryItems) w.grab().save("/tmp/setup_items_edit.png");

        // The same key from a second window (another PC) is refused.
        TFormTSListEdit other(c.kind, place());
        for (int i = 0; i < int(c.values.size()); ++i) other.setFieldText(i, c.values[std::size_t(i)]);
        QString said;
        answer(said);
        EXPECT_FALSE(other.saveCurrent());
        EXPECT_TRUE(said.startsWith(QStringLiteral("같은 "))) << said.toStdString();
        EXPECT_EQ(other.listed().size(), 1u);
        w.reject();
    }
}

}  // namespace
