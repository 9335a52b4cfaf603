// The calendar window driven offscreen: the month grid, the lunar labels,
// the keys and the date picker.
#include "calendar/ui/calendar_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "store/dates.h"
#include "calendar/lunar.h"
#include "store/folders.h"

namespace qd::ui {
namespace {

// Runs `act` on the modal window once it is up.
void whenModal(std::function<void(TFormSLCalendar*)> act) {
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<TFormSLCalendar*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

class CalendarWindow : public ::testing::Test {
protected:
    void SetUp() override { setProgramFolder(""); }
    ScopedClock clock{DateTime{2024, 3, 15, 10, 0, 0, 0}};
};

TEST_F(CalendarWindow, ShowsTheMonthUnderItsWeekdaysAndTheLunarDay) {
    TFormSLCalendar w(Date{2024, 2, 10});
    EXPECT_EQ(w.windowTitle(), QString(" 달력"));
    EXPECT_EQ(w.SpinEditYear->value(), 2024);
    EXPECT_EQ(w.SpinEditMonth->value(), 2);
    EXPECT_EQ(w.LabelSolar->text(), "2024.02.10");
    EXPECT_EQ(w.LabelLunar->text(), "4357년 1월 1일 (평달)");
    EXPECT_EQ(w.LabelCycle->text(), "갑진(甲辰)년 / 용");
    // 1 February 2024 was a Thursday: the fourth column, after 29-31 January
    EXPECT_EQ(w.cellDay(0), (Date{2024, 1, 29}));
    EXPECT_FALSE(w.ButtonDays[2]->isEnabled());
    EXPECT_EQ(w.ButtonDays[3]->text(), "1");
    EXPECT_TRUE(w.ButtonDays[3]->isEnabled());
    EXPECT_EQ(w.ButtonDays[31]->text(), "29");
    EXPECT_TRUE(w.ButtonDays[31]->isEnabled());
    EXPECT_FALSE(w.ButtonDays[32]->isEnabled());
    for (int i = 0; i < 42; ++i)
        EXPECT_EQ(weekdayOf(w.cellDay(i)), (i % 7 + 1) % 7 + 1) << i;  // Monday first
    EXPECT_NE(w.ButtonDays[12]->styleSheet().indexOf("yellow"), -1);  // the 10th
    EXPECT_EQ(w.ButtonDays[11]->styleSheet().indexOf("yellow"), -1);

    // a month that starts on a Monday begins in the first cell
    w.setCurrentDay(Date{2024, 1, 5});
    EXPECT_EQ(w.cellDay(0), (Date{2024, 1, 1}));
    // one that starts on a Sunday in the seventh
    w.setCurrentDay(Date{2023, 10, 5});
    EXPECT_EQ(w.cellDay(6), (Date{2023, 10, 1}));

    w.show();
    QTest::qWait(20);
    w.setCurrentDay(Date{2014, 10, 24});
    EXPECT_EQ(w.LabelLunar->text(), "4347년 9월 1일 (윤달)");
    EXPECT_EQ(w.LabelCycle->text(), "갑오(甲午)년 / 말");
    w.grab().save("/tmp/helpb_calendar_leap.png");
    w.setCurrentDay(Date{2024, 2, 10});
    w.grab().save("/tmp/helpb_calendar.png");
}

TEST_F(CalendarWindow, OutsideTheConvertedYearsTheLunarLabelSaysSo) {
    TFormSLCalendar w(Date{2051, 6, 1});
    EXPECT_EQ(w.LabelSolar->text(), "2051.06.01");
    EXPECT_NE(w.LabelLunar->text().indexOf("2050"), -1);
    EXPECT_TRUE(w.LabelCycle->text().isEmpty());
    // the lunar year, not the solar one, names the year
    w.setCurrentDay(Date{2024, 2, 9});
    EXPECT_EQ(w.LabelCycle->text(), "계묘(癸卯)년 / 토끼");
}

TEST_F(CalendarWindow, KeysAndBoxesMoveTheDay) {
    TFormSLCalendar w(Date{2024, 1, 31});
    w.show();
    QTest::qWait(20);
    struct Step {
        std::function<void()> act;
        Date expected;
    };
    const Step steps[] = {
        {[&] { QTest::keyClick(&w, Qt::Key_Right); }, {2024, 2, 1}},
        {[&] { QTest::keyClick(&w, Qt::Key_Left); }, {2024, 1, 31}},
        {[&] { QTest::keyClick(&w, Qt::Key_Down); }, {2024, 2, 7}},
        {[&] { QTest::keyClick(&w, Qt::Key_Up); }, {2024, 1, 31}},
        // arrows move the day even while a box has the focus
        {[&] { QTest::keyClick(w.SpinEditYear, Qt::Key_Up); }, {2024, 1, 24}},
        {[&] { w.SpinEditMonth->setValue(2); }, {2024, 2, 24}},
        {[&] { QTest::keyClick(&w, Qt::Key_Right); for (int i = 0; i < 5; ++i) QTest::keyClick(&w, Qt::Key_Right); }, {2024, 3, 1}},
        {[&] { w.setCurrentDay({2024, 1, 31}); w.SpinEditMonth->setValue(2); }, {2024, 2, 29}},
        {[&] { w.SpinEditYear->setValue(2100); }, {2100, 2, 28}},  // not a leap year
        {[&] { w.SpinEditMonth->setValue(0); }, {2099, 12, 28}},
        {[&] { w.SpinEditMonth->setValue(13); }, {2100, 1, 28}},
        {[&] { w.setCurrentDay({2024, 12, 31}); w.SpinEditMonth->setValue(13); }, {2025, 1, 31}},
        {[&] { QTest::mouseClick(w.ButtonDays[9], Qt::LeftButton); }, {2025, 1, 8}},
    };
    int n = 0;
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(w.currentDay(), s.expected) << "step " << n;
        EXPECT_EQ(w.SpinEditYear->value(), s.expected.year) << "step " << n;
        EXPECT_EQ(w.SpinEditMonth->value(), s.expected.month) << "step " << n;
        ++n;
    }
    // a disabled cell of the month before cannot be chosen
    QTest::mouseClick(w.ButtonDays[0], Qt::LeftButton);
    EXPECT_EQ(w.currentDay(), (Date{2025, 1, 8}));
}

TEST_F(CalendarWindow, PickDateReturnsTheChosenDayOrNothing) {
    struct Case {
        const char* start;
        std::function<void(TFormSLCalendar*)> act;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_Right); QTest::keyClick(w, Qt::Key_F12); },
         "2024.02.11"},
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_Return); }, "2024.02.10"},
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::mouseClick(w->BitBtnOK, Qt::LeftButton); },
         "2024.02.10"},
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_Escape); }, std::nullopt},
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::mouseClick(w->BitBtnCancel, Qt::LeftButton); },
         std::nullopt},
        {"2024.02.10", [](TFormSLCalendar* w) { QTest::mouseDClick(w->ButtonDays[20], Qt::LeftButton); },
         "2024.02.18"},
        {"2023.02.30", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_F12); }, "2023.02.28"},
        {"    .  .  ", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_F12); }, "2024.03.15"},
        {"", [](TFormSLCalendar* w) { QTest::keyClick(w, Qt::Key_F12); }, "2024.03.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        whenModal(c.act);
        EXPECT_EQ(PickDate(nullptr, c.start), c.expected);
    }
}

TEST_F(CalendarWindow, RemembersWhereItWasClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setProgramFolder(dir.path().toStdString() + "/");
    {
        TFormSLCalendar w(Date{2024, 2, 10});
        w.show();
        w.move(140, 120);
        QTest::qWait(20);
        w.reject();
    }
    TFormSLCalendar again(Date{2024, 2, 10});
    EXPECT_EQ(again.pos(), QPoint(140, 120));
    setProgramFolder("");
}

}  // namespace
}  // namespace qd::ui
