/*
 * Drives the consultation window (TFormSLFront) through its keys: F2 starts an entry, F3 edits, F4
 * deletes, F12 saves and Esc cancels. A second Table handle, `other`, on the same consultations
 * table acts as another PC that adds, changes and deletes entries, and `tick()` runs the window's
 * refresh without waiting for its timer. The fixture pins the clock at 2026.12.13 10:05:00, so
 * date fields and clock captions are predictable. Dialogs are answered by a handler registered
 * before the key that opens them. Closing a window writes its view option and width, and the last
 * tests read these back in a new window.
 */
#include "consult/ui/slfront.h"

#include "phrases/ui/sltable.h"

#include "store/dates.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/phone.h"
#include "store/table.h"
#include "store/text.h"
#include "store/winsettings.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace qd::consult;
using namespace qd::consult::ui;
using qd::store::Table;

namespace {

class FrontWindow : public ::testing::Test {
protected:
    // Opens the test's own handle on the consultations table in the office's data directory, so
    // the tests can write as another PC and check what reaches the table.
    void SetUp() override { qd::openTable(other, qd::TableId::Consultations, office.data(), false); }
    FrontPlace place() const { return {office.prog(), office.data()}; }
    // An entry written by "another PC".
    int add(const std::string& customer, const std::string& phone, const std::string& mobile,
            const std::string& custNo = "") {
        // The entry is stamped as written by "다른PC", with custNo and customer as the caller parts;
        // recNo is read after addConsultation and is what setCurrentRecord and readConsultation
        // take later.
        Consultation c = qd::consult::newEntry({custNo, customer, ""}, "다른PC");
        c.fields[kPhone] = phone;
        c.fields[kMobile] = mobile;
        // EXPECT rather than ASSERT: a failed add is reported, but the helper still returns.
        EXPECT_TRUE(addConsultation(other, c).done());
        return c.recNo;
    }
    std::string text(TFormSLFront& w, int field) { return w.edit(field)->text().toStdString(); }
    // Answers the next message or question: accept (yes) or reject (no).
    static void answer(bool yes, QString* said = nullptr) {
        // Must be called before the key press that shows the dialog. The handler copies the
        // dialog's labels into `said` when one is given, then accepts or rejects; the cast assumes
        // the modal is a QDialog.
        qdtest::onModalMessage([yes, said](QWidget* m) {
            if (said) *said = qdtest::labelsOf(m);
            auto* d = static_cast<QDialog*>(m);
            yes ? d->accept() : d->reject();
        });
    }
    // Declared before office and other, so the clock is fixed before anything else is built;
    // 2026.12.13 is the date the date fields and the clock caption are expected to show.
    qd::ScopedClock clock{qd::DateTime{2026, 12, 13, 10, 5, 0}};
    qdtest::Office office;
    Table other;
};

TEST_F(FrontWindow, NewEntryFromTheCallerIsCheckedThenSaved) {
    TFormSLFront w(place());
    // The customer number comes padded to ten characters, and reappears unchanged in the custNo
    // edit after F2.
    w.TakeCaller("        12", "홍길동", "02-123-4567");
    w.show();
    EXPECT_EQ(w.windowTitle(), " 상담관리");
    // 1022 is the width used with no saved width, and also the lower bound checked in
    // SavedWidthIsKeptWithinItsBounds.
    EXPECT_EQ(w.width(), 1022);
    EXPECT_TRUE(w.button("SpeedButtonFnd")->isEnabled());

    // F2 stops the refresh timer, disables the grid and fills the entry from the caller, the fixed
    // clock and a mobile of just "01".
    QTest::keyClick(&w, Qt::Key_F2);
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::New);
    EXPECT_FALSE(w.timer()->isActive());
    EXPECT_EQ(text(w, kPhone), "02-123-4567");
    EXPECT_EQ(text(w, kMobile), "01");
    EXPECT_EQ(text(w, kCustNo), "        12");
    EXPECT_EQ(text(w, kDate), "2026.12.13");
    EXPECT_TRUE(w.edit(kCustNo)->isReadOnly());
    EXPECT_FALSE(w.grid()->isEnabled());
    // The tools wait while an entry is being made.
    EXPECT_FALSE(w.button("SpeedButtonFnd")->isEnabled());
    EXPECT_FALSE(w.button("SpeedButtonPrt")->isEnabled());
    EXPECT_FALSE(w.menuItem("PopUpImpo")->isEnabled());

    // A text the tables cannot hold: told, nothing written, still entering.
    w.edit(kSubject)->setText("배송 문의 😀");
    QString said;
    answer(true, &said);
    // The emoji subject is refused on F12: the message names the 상담제목 field, the mode stays New
    // and recCount stays 0.
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(said.contains("상담제목")) << said.toStdString();
    EXPECT_EQ(w.mode(), TFormSLFront::Mode::New);
    EXPECT_EQ(other.recCount(), 0);

    w.edit(kSubject)->setText("배송 문의");
    w.edit(kCounsellor)->setText("김상담");
    w.memo()->setPlainText("첫 줄\n둘째 줄");
    // With a plain subject the same F12 saves, returns to View and restarts the refresh timer.
    QTest::keyClick(&w, Qt::Key_F12);
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::View);
    EXPECT_TRUE(w.timer()->isActive());
    ASSERT_EQ(other.recCount(), 1);
    const Consultation r = readConsultation(other, 1);
    EXPECT_EQ(qd::trim(r.fields[kSubject]), "배송 문의");
    // The memo's "\n" is stored as "\r\n".
    EXPECT_EQ(r.notes, "첫 줄\r\n둘째 줄");
    other.go(1);
    // SLFRONT65 holds the customer, the subject without its space, the phone's digits, a comma and
    // the mobile: "홍길동" + "배송문의" + "021234567" + "," + "01".
    EXPECT_EQ(other.getTrimmed("SLFRONT65"), "홍길동배송문의021234567,01");
    EXPECT_EQ(w.counsellor(), "김상담");
    // The indicator reads current position / row count.
    EXPECT_EQ(w.indicator()->text(), "1 / 1");

    // The next entry keeps the caller and takes the new counsellor.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(text(w, kCounsellor), "김상담");
    EXPECT_EQ(text(w, kCustomer), "홍길동");
    // Esc leaves no record.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.mode(), TFormSLFront::Mode::View);
    EXPECT_EQ(other.recCount(), 1);
    EXPECT_EQ(text(w, kSubject), "배송 문의");
    // The picture is only kept for a look; nothing checks it.
    w.grab().save("/tmp/qd-slfront.png");
    w.close();
}

TEST_F(FrontWindow, AnotherPcsWorkAppearsWithoutMovingTheOperator) {
    add("가", "", "01");
    const int second = add("나", "", "01");
    add("다", "", "01");
    TFormSLFront w(place());
    w.show();
    EXPECT_EQ(w.model()->rowCount(), 3);
    w.setCurrentRecord(second);
    EXPECT_EQ(text(w, kCustomer), "나");

    Consultation seen = readConsultation(other, second);
    Consultation changed = seen;
    changed.fields[kSubject] = "다른 PC가 고침";
    ASSERT_TRUE(changeConsultation(other, seen, changed).done());
    add("라", "", "01");
    // The record shown stays the second one, now showing the other PC's subject, while the row
    // count grows from 3 to 4.
    w.tick();
    EXPECT_EQ(w.currentRecord(), second);
    EXPECT_EQ(text(w, kSubject), "다른 PC가 고침");
    EXPECT_EQ(w.model()->rowCount(), 4);
    EXPECT_EQ(w.indicator()->text(), "2 / 4");

    // Stopped, the clock and the list stand still.
    w.toggleClock();
    const QString caption = w.button("SpeedButtonClock")->text();
    add("마", "", "01");
    w.tick();
    EXPECT_EQ(w.model()->rowCount(), 4);
    EXPECT_EQ(w.button("SpeedButtonClock")->text(), caption);
    w.toggleClock();
    EXPECT_EQ(w.model()->rowCount(), 5);
    EXPECT_EQ(w.currentRecord(), second);

    // The record being read is deleted elsewhere: the one in its place shows.
    ASSERT_TRUE(deleteConsultation(other, readConsultation(other, second)).done());
    w.tick();
    EXPECT_EQ(w.model()->rowCount(), 4);
    EXPECT_EQ(text(w, kCustomer), "다");
    EXPECT_EQ(w.indicator()->text(), "2 / 4");
    w.close();
}

TEST_F(FrontWindow, DeleteAsksAndCountsLiveRecords) {
    add("가", "", "01");
    const int second = add("나", "", "01");
    add("다", "", "01");
    TFormSLFront w(place());
    w.show();
    w.setCurrentRecord(second);
    answer(false);
    // Rejecting the question deletes nothing; accepting deletes the record, after which
    // readConsultation gives recNo 0 for it.
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(w.model()->rowCount(), 3);
    QString said;
    answer(true, &said);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(said.contains("삭제하겠습니까")) << said.toStdString();
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(readConsultation(other, second).recNo, 0);
    EXPECT_EQ(text(w, kCustomer), "다");
    EXPECT_EQ(w.indicator()->text(), "2 / 2");

    // Deleted on another PC while shown here: told, nothing else deleted.
    const int now = w.currentRecord();
    ASSERT_TRUE(deleteConsultation(other, readConsultation(other, now)).done());
    // The question, then (once it is answered) the message.
    qdtest::onModalMessage([&said](QWidget* question) {
        static_cast<QDialog*>(question)->accept();
        answer(true, &said);
    });
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(said.contains("이미 삭제된")) << said.toStdString();
    // liveCount counts what is left undeleted: only one of the three records.
    EXPECT_EQ(liveCount(other), 1);
    EXPECT_EQ(w.model()->rowCount(), 1);
    w.close();
}

TEST_F(FrontWindow, FieldHelpPicksPhrasesAndStampsTheHandler) {
    {
        // Two phrase rows, subject in SLFRONT06 and handler in SLFRONT09, each appended, unlocked
        // and committed; the block closes `with` before the window opens.
        Table with;
        qd::openTable(with, qd::TableId::Phrases, office.data(), false);
        for (const auto& [subject, handler] : {std::pair{"배송 문의", "박처리"}, {"요금 문의", "이담당"}}) {
            with.appendBlank();
            with.replace("SLFRONT06", subject);
            with.replace("SLFRONT09", handler);
            with.unlock(with.recNo());
            with.commit();
        }
    }
    TFormSLFront w(place());
    w.show();
    QTest::keyClick(&w, Qt::Key_F2);
    // Expects the pick list; any other dialog fails the test and is rejected, so the test goes on
    // instead of waiting on it.
    const auto chooseRow = [](int row) {
        qdtest::onModal([row](QWidget* m) {
            auto* pick = dynamic_cast<qd::phrases::ui::TFormSLTable*>(m);
            if (!pick) {
                ADD_FAILURE() << "not the pick list: " << m->metaObject()->className() << " "
                              << qdtest::labelsOf(m).toStdString();
                static_cast<QDialog*>(m)->reject();
                return;
            }
            pick->setCurrentRow(row);
            pick->choose();
        });
    };
    // Enter in the blank subject opens the subject's phrases.
    w.edit(kSubject)->setFocus();
    // Row 1 is the second phrase row, "요금 문의".
    chooseRow(1);
    QTest::keyClick(w.edit(kSubject), Qt::Key_Return);
    EXPECT_EQ(w.edit(kSubject)->text(), "요금 문의");
    // Enter in a filled edit only moves on.
    QTest::keyClick(w.edit(kSubject), Qt::Key_Return);
    EXPECT_EQ(w.edit(kSubject)->text(), "요금 문의");

    // The later clock is what the handler label stamps into the done date and time: 2026.12.13 and
    // 11:30.
    qd::ScopedClock later(qd::DateTime{2026, 12, 13, 11, 30, 0});
    chooseRow(0);
    w.button("LabelSLFRONT09")->click();
    EXPECT_EQ(w.edit(kHandler)->text(), "박처리");
    EXPECT_EQ(w.edit(kDoneDate)->text(), "2026.12.13");
    EXPECT_EQ(w.edit(kDoneTime)->text(), "11:30");

    // A handler typed with no processing date gets now on leaving.
    w.edit(kDoneDate)->clear();
    w.edit(kDoneTime)->clear();
    // Sends FocusOut straight to the edit, so its leave handling runs without moving the focus.
    const auto leave = [](QLineEdit* e) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
    };
    w.edit(kHandler)->setText("김직원");
    leave(w.edit(kHandler));
    EXPECT_EQ(w.edit(kDoneDate)->text(), "2026.12.13");
    // A phone typed bare is shown grouped on leaving.
    w.edit(kPhone)->setText("0317654321");
    leave(w.edit(kPhone));
    // The ten bare digits 0317654321 are grouped 3-3-4 as 031-765-4321.
    EXPECT_EQ(w.edit(kPhone)->text(), "031-765-4321");
    QTest::keyClick(&w, Qt::Key_F12);
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::View);
    const Consultation r = readConsultation(other, 1);
    EXPECT_EQ(qd::trim(r.fields[kSubject]), "요금 문의");
    EXPECT_EQ(qd::trim(r.fields[kHandler]), "김직원");
    // Compared with formatPhone's result rather than a fixed text.
    EXPECT_EQ(qd::trim(r.fields[kPhone]), qd::formatPhone("0317654321"));
    w.close();
}

TEST_F(FrontWindow, ClockShowsTodayAfterMidnight) {
    TFormSLFront w(place());
    w.show();
    // Before the first tick the caption is the fixed text "행복한날".
    EXPECT_EQ(w.button("SpeedButtonClock")->text(), "행복한날");
    {
        qd::ScopedClock late(qd::DateTime{2026, 12, 13, 23, 59, 59});
        w.tick();
        EXPECT_EQ(w.button("SpeedButtonClock")->text(), "【 2026.12.13/일 】 23:59:59");
    }
    qd::ScopedClock next(qd::DateTime{2026, 12, 14, 0, 0, 2});
    w.tick();
    // Crossing midnight changes both the date and the weekday: 2026.12.13/일 to 2026.12.14/월.
    EXPECT_EQ(w.button("SpeedButtonClock")->text(), "【 2026.12.14/월 】 00:00:02");
    w.close();
}

TEST_F(FrontWindow, AnEditOverAnotherPcsSaveAsksFirst) {
    const int rec = add("대한상사", "02-123-4567", "01");
    TFormSLFront w(place());
    w.show();
    QTest::keyClick(&w, Qt::Key_F3);
    ASSERT_EQ(w.mode(), TFormSLFront::Mode::Edit);
    w.edit(kRemark1)->setText("이 PC");

    Consultation seen = readConsultation(other, rec);
    Consultation theirs = seen;
    theirs.fields[kSubject] = "다른 PC";
    // The other PC saves the record between this window's F3 and its F12.
    ASSERT_TRUE(changeConsultation(other, seen, theirs).done());

    QString said;
    answer(false, &said);
    // Rejecting the overwrite question keeps Edit mode and leaves kRemark1 unsaved.
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(said.contains("다른 곳에서")) << said.toStdString();
    EXPECT_EQ(w.mode(), TFormSLFront::Mode::Edit);
    EXPECT_EQ(qd::trim(readConsultation(other, rec).fields[kRemark1]), "");

    answer(true);
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_EQ(w.mode(), TFormSLFront::Mode::View);
    const Consultation now = readConsultation(other, rec);
    EXPECT_EQ(qd::trim(now.fields[kRemark1]), "이 PC");
    // The phone untouched keeps its stored form.
    EXPECT_EQ(now.fields[kPhone], seen.fields[kPhone]);

    // Saving into an entry another PC deleted: told, nothing added.
    QTest::keyClick(&w, Qt::Key_F3);
    ASSERT_TRUE(deleteConsultation(other, readConsultation(other, rec)).done());
    answer(true, &said);
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(said.contains("삭제된")) << said.toStdString();
    EXPECT_EQ(w.mode(), TFormSLFront::Mode::View);
    // recCount stays 1 after the delete, so the failed save appended nothing; the grid shows no
    // rows.
    EXPECT_EQ(other.recCount(), 1);
    EXPECT_EQ(w.model()->rowCount(), 0);

    // Nothing to delete.
    answer(true, &said);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_TRUE(said.contains("삭제할 자료가 없습니다")) << said.toStdString();
    w.close();
}

TEST_F(FrontWindow, SameNumberViewsAndTheirFallBack) {
    // a and c share custNo "         5" and hold the same phone, one with dashes and one without;
    // d has no phone and only "01" as its mobile.
    const int a = add("가", "02-123-4567", "01", "         5");
    add("나", "", "01");
    const int c = add("다", "021234567", "01", "         5");
    const int d = add("라", "", "01");
    TFormSLFront w(place());
    w.show();
    ASSERT_EQ(w.view(), View::All);

    // On a record with only the placeholder: told, back on it in "전체자료".
    w.setCurrentRecord(d);
    QString said;
    answer(true, &said);
    // On d, the same-phone view is refused with a message asking for 7 or more digits, and the
    // window falls back to all data with d still current.
    w.button("SpeedButton05Sam")->click();
    EXPECT_TRUE(said.contains("7자리 이상")) << said.toStdString();
    EXPECT_EQ(w.view(), View::All);
    EXPECT_TRUE(w.button("SpeedButton77ALL")->isChecked());
    EXPECT_EQ(w.currentRecord(), d);
    EXPECT_EQ(w.model()->rowCount(), 4);
    answer(true, &said);
    w.button("SpeedButton10Sam")->click();
    EXPECT_TRUE(said.contains("공백")) << said.toStdString();
    EXPECT_EQ(w.currentRecord(), d);

    w.setCurrentRecord(a);
    // The dashed and bare forms of the phone both match, giving exactly a and c, in that order.
    w.button("SpeedButton05Sam")->click();
    EXPECT_EQ(w.view(), View::SamePhone);
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.model()->recNoAt(0), a);
    EXPECT_EQ(w.model()->recNoAt(1), c);

    w.button("SpeedButton77ALL")->click();
    w.setCurrentRecord(a);
    w.button("SpeedButton10Sam")->click();
    EXPECT_EQ(w.view(), View::SameCustomer);
    EXPECT_EQ(w.model()->rowCount(), 2);

    // In the NOT view the indicator shows the count alone: "4".
    w.button("SpeedButton77YES")->click();
    EXPECT_EQ(w.model()->rowCount(), 0);
    w.button("SpeedButton77NOT")->click();
    EXPECT_EQ(w.model()->rowCount(), 4);
    EXPECT_EQ(w.indicator()->text(), "4");

    // Closed in a same-number view: the next showing starts with the open view.
    w.button("SpeedButton77ALL")->click();
    w.setCurrentRecord(a);
    w.button("SpeedButton10Sam")->click();
    w.close();
    const std::string plog = office.prog() + "LOG";
    // Closing in a same-number view saves FRONT77 as "NOT" and the width as 1022; a new window
    // then opens in View::Open.
    EXPECT_EQ(qd::readOption(plog, "SLFrontx2", "FRONT77", "ALL"), "NOT");
    EXPECT_EQ(qd::ini::readValue(qd::settingsFile(plog, "SLFRONT.INI"), "SLFRONT", "WIDTH"), "1022");
    TFormSLFront again(place());
    again.show();
    EXPECT_EQ(again.view(), View::Open);
    again.close();
}

TEST_F(FrontWindow, SavedWidthIsKeptWithinItsBounds) {
    const std::string ini = qd::settingsFile(office.prog() + "LOG", "SLFRONT.INI");
    // A saved 900 is raised to 1022, 1500 is cut to 1154, and 1100 is used as it is.
    for (auto [saved, shown] : {std::pair{"900", 1022}, {"1500", 1154}, {"1100", 1100}}) {
        qd::ini::writeValue(ini, "SLFRONT", "WIDTH", saved);
        TFormSLFront w(place());
        w.show();
        EXPECT_EQ(w.width(), shown) << saved;
        w.close();
    }
}

}  // namespace
