#include "accounts/ui/scope.h"

#include "store/dates.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>
#include <gtest/gtest.h>

namespace qd::orders::ui {
namespace {

class RangeDialog : public ::testing::Test {
protected:
    qdtest::Office office_{{.data = false}};
    ScopedClock clock_{DateTime{2024, 2, 10, 9, 0, 0, 0}};
};

TEST_F(RangeDialog, StartsOnTodayAndShowsOnlyTheChosenKindsEdits) {
    TFormTSScope w(office_.prog());
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 범위설정"));
    EXPECT_EQ(w.EditDay->text(), QStringLiteral("2024.02.10"));
    EXPECT_EQ(w.EditMonth->text(), QStringLiteral("2024.02"));
    EXPECT_EQ(w.EditFrom->text(), QStringLiteral("2024.02.01"));
    EXPECT_EQ(w.EditTo->text(), QStringLiteral("2024.02.10"));
    struct Case {
        QRadioButton* radio;
        std::vector<QLineEdit*> shown;
        DateRange::Kind kind;
    } cases[] = {
        {w.RadioMonth, {w.EditMonth}, DateRange::Month},
        {w.RadioPeriod, {w.EditFrom, w.EditTo}, DateRange::Period},
        {w.RadioDay, {w.EditDay}, DateRange::Day},
    };
    for (const Case& c : cases) {
        c.radio->setChecked(true);
        for (QLineEdit* e : {w.EditDay, w.EditMonth, w.EditFrom, w.EditTo}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), e) != c.shown.end();
            EXPECT_EQ(e->isVisible(), shown) << e->objectName().toStdString();
        }
        EXPECT_EQ(w.range().kind, c.kind);
        if (c.kind == DateRange::Period) {
            EXPECT_TRUE(w.grab().save(QString::fromStdString(office_.root() + "/scope.png")));
        }
    }
}

TEST_F(RangeDialog, EnterGoesFromEditToEditAndTheChosenRangeComesBack) {
    std::optional<DateRange> got;
    qdtest::onModal([](QWidget* m) {
        auto* w = static_cast<TFormTSScope*>(m);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        w->RadioPeriod->setChecked(true);
        w->EditFrom->setText("2024.01.15");
        QTest::keyClick(w->EditFrom, Qt::Key_Return);
        EXPECT_TRUE(w->EditTo->hasFocus());
        QTest::keyClick(w->EditTo, Qt::Key_Return);
        EXPECT_TRUE(w->BitBtnOK->hasFocus());
        QTest::keyClick(w->BitBtnOK, Qt::Key_F12);
    });
    got = askRange(office_.prog());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, DateRange::Period);
    EXPECT_EQ(got->from, "2024.01.15");
    EXPECT_EQ(got->to, "2024.02.10");

    qdtest::onModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_FALSE(askRange(office_.prog()));
}

// Enter on a field moves on; on "설정[F12]" it sets the range, so Enter,
// Enter on the day's edit is enough.
TEST_F(RangeDialog, EnterEnterSetsTheRange) {
    qdtest::onModal([](QWidget* m) {
        auto* w = static_cast<TFormTSScope*>(m);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->EditDay, Qt::Key_Return);
        EXPECT_TRUE(w->BitBtnOK->hasFocus());
        EXPECT_TRUE(w->isVisible()) << "the first Enter only moves on";
        QTest::keyClick(w->BitBtnOK, Qt::Key_Return);
        if (w->isVisible()) w->reject();  // what the old window did: nothing
    });
    const std::optional<DateRange> got = askRange(office_.prog());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, DateRange::Day);
    EXPECT_EQ(got->from, "2024.02.10");
}

TEST_F(RangeDialog, AnUnusableRangeIsToldAndTheDialogStays) {
    TFormTSScope w(office_.prog());
    w.show();
    w.RadioPeriod->setChecked(true);
    w.EditFrom->setText("2024.03.01");  // after the end
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    w.confirm();
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(w.result(), 0);
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
}  // namespace qd::orders::ui
