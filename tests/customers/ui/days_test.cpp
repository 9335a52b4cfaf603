#include "customers/ui/days.h"
#include "phrases/ui/sltable.h"
#include "controls/ui/txedit.h"
#include "store/daynotes.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/rights.h"
#include "store/winsettings.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/modal.h"
#include "support/office.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using qd::customers::ui::TFormSLDays;
using qdtest::labelsOf;
using qdtest::onModal;

namespace {

qd::customers::ui::CustomerBrief brief() {
    qd::customers::ui::CustomerBrief b;
    b.number = "5";
    b.name = "가나다";
    return b;
}

class DaysWindow : public ::testing::Test {
protected:
    void SetUp() override {
        qd::Customer c;
        c.SLM01 = "가나다";
        c.SLM05 = "5";
        office.addCustomer(c);
    }
    std::unique_ptr<TFormSLDays> open() {
        auto w = std::make_unique<TFormSLDays>(qd::customers::ui::ExtrasPlace{office.prog(), office.data()},
                                               brief());
        w->thisYear = 2015;
        EXPECT_TRUE(w->start());
        w->show();
        return w;
    }
    std::string day(const std::string& date) const {
        qd::store::Table t;
        qd::openDayNotes(t, office.data(), false, std::stoi(date.substr(0, 4)));
        return t.seekExact(date) ? t.getMemo("MEMO1") : "-";
    }
    // Answers the next message window (yes / Enter or no / Esc) and keeps its text.
    void answer(QString& text, bool yes = true) {
        onModal([&text, yes](QWidget* m) {
            text = labelsOf(m);
            QTest::keyClick(m, yes ? Qt::Key_Return : Qt::Key_Escape);
        });
    }
    qdtest::Office office;
};

TEST_F(DaysWindow, newEntryIsSavedListedAndMirroredIntoTheDayNotes) {
    auto w = open();
    EXPECT_EQ(w->GroupBoxEntry->title(), QStringLiteral("자료조회"));
    QTest::keyClick(w.get(), Qt::Key_F2);
    ASSERT_EQ(w->mode(), TFormSLDays::Mode::New);
    EXPECT_EQ(w->GroupBoxEntry->title(), QStringLiteral("신규입력"));
    EXPECT_FALSE(w->DBGrid->isEnabled());
    w->xEditSLMS02->setText("1970.05.03");
    w->xEditSLMS03->setText("양");
    w->xEditSLMS04->setText("생일");
    w->xEditSLMS08->setText("양력");
    QTest::keyClick(w.get(), Qt::Key_F12);
    EXPECT_EQ(w->mode(), TFormSLDays::Mode::View);
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(w->DBGrid->item(0, 5)->text(), QStringLiteral("2015.05.03"));
    EXPECT_TRUE(w->LabelCount->text().contains("1"));
    EXPECT_EQ(day("1970.05.03"), "(생일/양력)가나다");
    EXPECT_EQ(day("2015.05.03"), "(생일/양력)가나다");
    w->grab().save("/tmp/cust2_days.png");

    // Deleting asks with the date and content; yes removes both lines.
    QString asked;
    answer(asked);
    QTest::keyClick(w.get(), Qt::Key_F4);
    EXPECT_TRUE(asked.contains(QStringLiteral("1970.05.03 / 생일"))) << asked.toStdString();
    EXPECT_TRUE(w->rows().empty());
    EXPECT_EQ(day("1970.05.03"), "-");
    EXPECT_EQ(day("2015.05.03"), "-");
}

TEST_F(DaysWindow, aBadDateIsToldAndTheEntryStaysAsTyped) {
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F2);
    w->xEditSLMS02->setText("2015.02.30");
    w->xEditSLMS04->setText("생일");
    QString told;
    answer(told);
    QTest::keyClick(w.get(), Qt::Key_F12);
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(w->mode(), TFormSLDays::Mode::New);
    EXPECT_EQ(w->xEditSLMS04->text(), QStringLiteral("생일"));
    EXPECT_TRUE(w->rows().empty());
    // Esc gives the entry up and shows the (empty) list again.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(w->mode(), TFormSLDays::Mode::View);
}

TEST_F(DaysWindow, deletingFromAnEmptyListSaysSoAndTheOneTimeDefaultIsKept) {
    {
        auto w = open();
        QString told;
        answer(told);
        QTest::keyClick(w.get(), Qt::Key_F4);
        EXPECT_TRUE(told.contains(QStringLiteral("삭제할 자료가 없습니다."))) << told.toStdString();
        w->CheckBoxOnce->setChecked(true);
        w->reject();
    }
    auto w = open();
    EXPECT_TRUE(w->CheckBoxOnce->isChecked());
    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_TRUE(w->RadioButtonOnce->isChecked());
}

TEST_F(DaysWindow, enterOnABlankCalendarOpensTheKindPick) {
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F2);
    w->xEditSLMS03->setFocus();
    onModal([](QWidget* m) {
        auto* pick = qobject_cast<qd::customers::ui::TFormSLStatYang*>(m);
        ASSERT_NE(pick, nullptr);
        pick->RadioButtonUm->setChecked(true);
        pick->BitBtnOK->click();
    });
    QTest::keyClick(w->xEditSLMS03, Qt::Key_Return);
    EXPECT_EQ(w->xEditSLMS03->text(), QStringLiteral("음"));
}

TEST_F(DaysWindow, theButtonsFollowTheOperatorsRightsAndTheGridKeepsItsLayout) {
    {
        auto w = open();
        w->DBGrid->setColumnWidth(2, 211);
        w->reject();
    }
    // Passwords on, rights of this PC: no adding, no deleting.
    qd::ini::writeValue(qd::settingsFile(qd::dataLog(office.data()), "SLUSER.INI"), "PASS", "PassNoUse", "N");
    qd::writeOption(qd::programLog(office.prog()), "PASS", "ADD", "N");
    qd::writeOption(qd::programLog(office.prog()), "PASS", "DEL", "N");
    qd::thisProgram() = qd::RightsSession{};
    auto w = open();
    EXPECT_EQ(w->DBGrid->columnWidth(2), 211);
    EXPECT_FALSE(w->BitBtnNew->isEnabled());
    EXPECT_TRUE(w->BitBtnEdit->isEnabled());
    EXPECT_FALSE(w->BitBtnDelete->isEnabled());
    QTest::keyClick(w.get(), Qt::Key_F2);  // the key does not go around the right
    EXPECT_EQ(w->mode(), TFormSLDays::Mode::View);
    w->reject();
    qd::thisProgram() = qd::RightsSession{};
}

// The kind of anniversary comes from the office's phrase list SLMS04 in the
// real pick window, with its search and its upkeep.
TEST_F(DaysWindow, TheKindIsPickedFromThePhraseListWithItsSearch) {
    {
        qd::store::Table t;
        qd::openTable(t, qd::TableId::Phrases, office.data(), false);
        for (const char* v : {"생일", "결혼기념일", "창립일"}) {
            t.appendBlank();
            t.replace("SLMS04", v);
            t.unlock(t.recNo());
            t.commit();
        }
    }
    // As the shell binds it at start.
    qd::customers::ui::setPhrasePick([](QWidget* parent, const qd::customers::ui::ExtrasPlace& place,
                                        const std::string& column, std::string& chosen) {
        qd::phrases::TxTable request;
        if (!qd::phrases::ui::pickPhrase(parent, {place.programFolder, place.dataFolder}, request, column))
            return false;
        chosen = request.chosen;
        return true;
    });
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F2);
    ASSERT_EQ(w->mode(), TFormSLDays::Mode::New);
    QString caption;
    int rows = -1;
    bool manageable = false;
    onModal([&](QWidget* m) {
        caption = m->windowTitle();
        auto* pick = dynamic_cast<qd::phrases::ui::TFormSLTable*>(m);
        if (!pick) {
            m->close();
            return;
        }
        rows = pick->model()->rowCount();
        manageable = pick->findChild<QPushButton*>("BitBtnManage") != nullptr;
        pick->searchEdit()->setText("결혼");
        pick->search(false);
        pick->choose();
    });
    w->ButtonContent->click();
    EXPECT_EQ(caption, QStringLiteral(" 테이블"));
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(manageable);
    EXPECT_EQ(w->xEditSLMS04->text(), QStringLiteral("결혼기념일"));
    qd::customers::ui::setPhrasePick({});
}

}  // namespace
