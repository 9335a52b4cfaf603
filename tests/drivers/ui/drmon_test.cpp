// The attendance window on a data folder, offscreen: a month grid of
// February 2100 (28 days), marks typed and written cell by cell from two
// windows, the working day's mark copied to the driver, the keys as
// captioned, and the report without a host turned off with a reason.
#include "drivers/ui/drmon.h"
#include "drivers/ui/drivermenu.h"

#include "drivers/attendance.h"
#include "drivers/driver_master.h"
#include "drivers/driver_day.h"
#include "store/dates.h"
#include "store/openers.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qd::drivers::ui {
namespace {

void addDrivers(const std::string& data, const std::vector<std::string>& names) {
    store::Table t;
    openTable(t, TableId::Drivers, data, false);
    for (const std::string& n : names) {
        DriverMaster d;
        d.TBD01 = n;
        d.TBD03 = "010-1234-5678";
        d.TBD17 = "1";
        d.TBD77 = "L";
        ASSERT_EQ(addDriver(t, nullptr, d), DriverWrite::Done);
    }
}

std::string todayMarkOf(const std::string& data, const std::string& name) {
    store::Table t;
    openTable(t, TableId::Drivers, data, false);
    t.setOrder("TBD01");
    if (!t.seekExact(name)) return "?";
    return t.getTrimmed("TBD15");
}

// Types text into a day cell and presses Enter in the editor.
void type(TFormDRMon& w, int row, int day, const QString& text) {
    const QModelIndex at = w.model()->index(row, day);
    w.Grid->setCurrentIndex(at);
    w.Grid->edit(at);
    auto* editor = qobject_cast<QLineEdit*>(w.Grid->indexWidget(at));
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
}

struct Calls {
    int reports = 0;
    int year = 0, month = 0;
    std::vector<SmsDraft> texts;
};

AttendanceContext context(const qdtest::Office& office, Calls* calls) {
    AttendanceContext c{office.prog(), office.data(), {}, {}};
    if (calls) {
        c.host.printReport = [calls](QWidget*, int y, int m) {
            ++calls->reports;
            calls->year = y;
            calls->month = m;
        };
        c.host.sendText = [calls](QWidget*, const SmsDraft& d) { calls->texts.push_back(d); };
    }
    return c;
}

TEST(AttendanceWindow, FebruaryOf2100AndMarksFromTwoWindows) {
    qdtest::Office office;
    addDrivers(office.data(), {"김철", "김철수", "박기사"});
    ScopedClock clock(DateTime{2100, 2, 10, 11, 0, 0, 0});
    TFormDRMon a(context(office, nullptr)), b(context(office, nullptr));
    a.show();
    b.show();
    ASSERT_TRUE(a.isOpen());
    EXPECT_EQ(a.LabelYear->text(), QStringLiteral("2100년"));
    EXPECT_EQ(a.LabelMonth->text(), QStringLiteral("02월"));
    EXPECT_EQ(a.LabelDay->text(), QStringLiteral("10일"));
    EXPECT_EQ(a.LabelWeek->text(), QStringLiteral("수요일"));  // 2100.02.10
    EXPECT_TRUE(a.clockRunning());
    ASSERT_EQ(a.model()->rowCount(), 3);
    EXPECT_EQ(a.model()->index(1, 0).data().toString(), QStringLiteral("김철수"));
    // 28 days: the 29th to the 31st take no input; 7 February 2100 is a Sunday.
    EXPECT_TRUE(a.model()->flags(a.model()->index(0, 28)) & Qt::ItemIsEditable);
    for (int d : {29, 30, 31}) EXPECT_FALSE(a.model()->flags(a.model()->index(0, d)) & Qt::ItemIsEditable);
    EXPECT_EQ(a.model()->headerData(7, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(a.model()->headerData(8, Qt::Horizontal, Qt::ForegroundRole).isValid());
    // Today's column is the current one.
    EXPECT_EQ(a.Grid->currentIndex().column(), 10);

    // "1" on the working day of 김철 (row 0): stored as late, counted, on the
    // driver's record for the board, and the cursor goes down.
    type(a, 0, 10, QStringLiteral("1"));
    EXPECT_EQ(a.model()->index(0, 10).data().toString(), QStringLiteral("지"));
    EXPECT_EQ(a.model()->index(0, AttendanceModel::kLateColumn).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(a.Grid->currentIndex().row(), 1);
    EXPECT_EQ(todayMarkOf(office.data(), "김철"), "지");
    EXPECT_EQ(todayMarkOf(office.data(), "김철수"), "");

    // Window b, which still shows the row without that mark, marks another
    // day of it: both marks stay.
    type(b, 0, 12, QStringLiteral("2"));
    EXPECT_EQ(b.model()->index(0, 10).data().toString(), QStringLiteral("지"));
    EXPECT_EQ(b.model()->index(0, 12).data().toString(), QStringLiteral("결"));
    EXPECT_EQ(b.model()->index(0, AttendanceModel::kAbsentColumn).data().toString(), QStringLiteral("1"));
    // A day other than the working day leaves the driver's mark as it was.
    EXPECT_EQ(todayMarkOf(office.data(), "김철"), "지");
    // "0" clears; Enter:우측이동 moves to the next day.
    b.RadioRight->setChecked(true);
    type(b, 0, 10, QStringLiteral("0"));
    EXPECT_EQ(b.model()->index(0, 10).data().toString(), QString());
    EXPECT_EQ(b.Grid->currentIndex().column(), 11);
    EXPECT_EQ(todayMarkOf(office.data(), "김철"), "");
    EXPECT_EQ(b.model()->index(0, AttendanceModel::kLateColumn).data().toString(), QStringLiteral("0"));

    // The month of a 29-day February for the grab.
    b.previousMonth();
    b.nextMonth();
    b.nextMonth();
    EXPECT_EQ(b.LabelMonth->text(), QStringLiteral("03월"));
    a.previousMonth();
    a.previousMonth();
    EXPECT_EQ(a.LabelYear->text(), QStringLiteral("2099년"));
    EXPECT_EQ(a.LabelMonth->text(), QStringLiteral("12월"));
    a.currentMonth();
    EXPECT_EQ(a.model()->index(0, 12).data().toString(), QStringLiteral("결"));
    if (const char* dir = std::getenv("QD_GRAB_DIR"))
        a.grab().save(QString::fromUtf8(dir) + "/drmon.png");
    a.reject();
    b.reject();
}

TEST(AttendanceWindow, WorkingDayFollowsTheClockWhileOpen) {
    qdtest::Office office;
    addDrivers(office.data(), {"박기사"});
    DateTime t{2024, 3, 1, 9, 59, 0, 0};
    ScopedClock clock([&t] { return t; });
    TFormDRMon w(context(office, nullptr));
    w.show();
    // Before 10:00 on the first the working day is 29 February: a mark of
    // March reaches no driver.
    type(w, 0, 1, QStringLiteral("2"));
    EXPECT_EQ(todayMarkOf(office.data(), "박기사"), "");
    t.hour = 10;
    t.minute = 0;
    type(w, 0, 1, QStringLiteral("2"));
    EXPECT_EQ(todayMarkOf(office.data(), "박기사"), "결");
    w.reject();
}

TEST(AttendanceWindow, KeysAsCaptionedAndCommandsWithoutHostOff) {
    qdtest::Office office;
    addDrivers(office.data(), {"박기사"});
    ScopedClock clock(DateTime{2024, 5, 20, 12, 0, 0, 0});
    Calls calls;
    TFormDRMon w(context(office, &calls));
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_F9);
    QTest::keyClick(&w, Qt::Key_F8);
    EXPECT_EQ(calls.reports, 2);
    EXPECT_EQ(calls.year * 100 + calls.month, 202405);
    QTest::keyClick(&w, Qt::Key_F7);
    ASSERT_EQ(calls.texts.size(), 1u);
    EXPECT_EQ(calls.texts[0].mode, "A");
    EXPECT_EQ(calls.texts[0].nameField, "TBD01");
    EXPECT_EQ(calls.texts[0].phoneField, "TBD03");
    EXPECT_EQ(calls.texts[0].flagField, "");

    // F2 brings in a driver added meanwhile.
    addDrivers(office.data(), {"이기사"});
    EXPECT_EQ(w.model()->rowCount(), 1);
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.model()->rowCount(), 2);

    // F4 asks with the name and deletes the row; the next sync brings it back.
    w.Grid->setCurrentIndex(w.model()->index(0, 3));
    QString asked;
    qdtest::onModal([&asked](QWidget* m) {
        asked = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_Y);
    });
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(asked.contains(QStringLiteral("박기사"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("확실히 삭제하겠습니까?")));
    EXPECT_EQ(w.model()->rowCount(), 1);
    w.synchronise();
    EXPECT_EQ(w.model()->rowCount(), 2);

    // A row whose driver left the drivers' table: no text, a message.
    {
        store::Table t;
        openTable(t, TableId::Drivers, office.data(), false);
        store::Table log;
        openTable(log, TableId::ChangeLog, office.data(), false);
        ASSERT_EQ(deleteDriver(t, &log, findDriverByName(t, "이기사")), DriverWrite::Done);
    }
    w.Grid->setCurrentIndex(w.model()->index(1, 3));
    QString told;
    qdtest::onModal([&told](QWidget* m) {
        told = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w.textDrivers();
    EXPECT_EQ(calls.texts.size(), 1u);
    EXPECT_TRUE(told.contains(QStringLiteral("해당 기사님 정보를 찾을수 가 없습니다")));
    w.reject();

    // Without a report the button is off and says why; texts go to the
    // program's SMS window then.
    TFormDRMon bare(context(office, nullptr));
    EXPECT_FALSE(bare.BitBtnReport->isEnabled());
    EXPECT_FALSE(bare.BitBtnReport->toolTip().isEmpty());
    EXPECT_TRUE(bare.BitBtnSms->isEnabled());
    EXPECT_EQ(bare.BitBtnReport->text(), QStringLiteral("보 고 서[F9]"));
    EXPECT_EQ(bare.BitBtnSms->text(), QStringLiteral("문자메시지[F7]"));
}

TEST(AttendanceWindow, TheBoardsF11OpensItAndTheBoardShowsTheDaysMarks) {
    qdtest::Office office;
    addDrivers(office.data(), {"김철", "김철수", "박기사"});
    ScopedClock clock(DateTime{2024, 1, 5, 10, 30, 0, 0});
    int opened = 0;
    BoardHost host;
    host.shownDate = [] { return Date{2024, 1, 5}; };
    host.showAttendance = [&](QWidget* parent) {
        ++opened;
        TFormDRMon w(context(office, nullptr), parent);
        qdtest::onModal([](QWidget* m) {
            auto* mon = qobject_cast<TFormDRMon*>(m);
            if (!mon) {
                m->close();
                return;
            }
            type(*mon, 0, 5, QStringLiteral("1"));  // 김철 late on the 5th
            type(*mon, 1, 5, QStringLiteral("2"));  // 김철수 absent
            type(*mon, 2, 4, QStringLiteral("2"));  // 박기사 absent the day before
            mon->reject();
        });
        w.exec();
    };
    TFormTSDriverMenu board(BoardContext{office.prog(), office.data(), host});
    board.show();
    ASSERT_TRUE(board.BitBtnAttend->isEnabled());
    QTest::keyClick(&board, Qt::Key_F11);
    EXPECT_EQ(opened, 1);
    // The board's day: the status words of the marks, each driver by its whole name.
    store::Table t;
    openTable(t, TableId::Drivers, office.data(), false);
    t.setOrder("TBD01");
    ASSERT_TRUE(t.seekExact("김철"));
    EXPECT_EQ(t.getTrimmed("TBD12"), "지각");
    EXPECT_EQ(t.getTrimmed("TBD15"), "지");
    ASSERT_TRUE(t.seekExact("김철수"));
    EXPECT_EQ(t.getTrimmed("TBD12"), "결근");
    EXPECT_EQ(t.getTrimmed("TBD15"), "결");
    ASSERT_TRUE(t.seekExact("박기사"));
    EXPECT_NE(t.getTrimmed("TBD12"), "결근");
    EXPECT_EQ(t.getTrimmed("TBD15"), "");
    board.close();
}

}  // namespace
}  // namespace qd::drivers::ui
