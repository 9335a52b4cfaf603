#include "accounts/ui/history_windows.h"

#include "customers/customer_table.h"
#include "orders/dayfile.h"
#include "accounts/ui/misuin.h"
#include "lists/ui/picklist.h"
#include "store/dates.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "store/ui/gridlayout.h"
#include "store/ui/windowplace.h"
#include "store/winsettings.h"
#include "support/modal.h"
#include "support/office.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qd::orders::ui {
namespace {

using store::Table;

void press(QWidget* w, const char* name) {
    if (auto* b = w->findChild<QAbstractButton*>(name)) b->click();
}

// A customer with four orders: two owe (one marked "0000.00.00"), one is
// paid, one owed nothing; the balance holds what is owed.
class HistoryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        Customer c;
        c.SLM05 = "31";
        c.SLM01 = "한결물산";
        number_ = office_.addCustomer(c);
        openTable(tsh_, TableId::OrderHistory, office_.data(), false);
        Table day;
        openDay(day, office_.data(), false, Date{2026, 3, 2});
        day.appendBlank();
        writeLocked(day, day.recNo(), [&] { replaceCut(day, "TSD00", "260302-0001"); });
        add("260302-0001", "2026.03.02", 10000, "");
        add("260115-0001", "2026.01.15", 5000, "0000.00.00");
        add("260210-0001", "2026.02.10", 8000, "2026.02.20");
        add("260301-0001", "2026.03.01", 0, "");
        Table tbm;
        openTable(tbm, TableId::Customers, office_.data(), false);
        ASSERT_TRUE(findCustomer(tbm, number_));
        tbm.lock(tbm.recNo());
        writeLocked(tbm, tbm.recNo(), [&] { tbm.replaceInteger("TBM10", 15000); });
        ctx_.programFolder = office_.prog();
        ctx_.dataFolder = office_.data();
    }
    void add(const char* no, const char* date, long long owed, const char* paid) {
        tsh_.appendBlank();
        writeLocked(tsh_, tsh_.recNo(), [&] {
            replaceCut(tsh_, "TSH00", no);
            replaceCut(tsh_, "TSH01", date);
            replaceCut(tsh_, "TSH02", "09:30");
            replaceCut(tsh_, "TSH03", number_);
            replaceCut(tsh_, "TSH05", "김철수");
            replaceCut(tsh_, "TSH16", "강남역");
            tsh_.replaceInteger("TSH07", owed ? owed : 6000);
            tsh_.replaceInteger("TSH09", owed);
            replaceCut(tsh_, "TSH11", paid);
        });
    }
    long long balance() {
        Table t;
        openTable(t, TableId::Customers, office_.data(), false);
        EXPECT_TRUE(findCustomer(t, number_));
        return t.getInteger("TBM10");
    }
    static QStringList column(QTableWidget* g, int c) {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, c)->text();
        return out;
    }

    qdtest::Office office_;
    std::string number_;
    Table tsh_;
    HistoryContext ctx_;
    ScopedClock clock_{DateTime{2026, 3, 31, 9, 0, 0, 0}};
};

TEST_F(HistoryWindows, ReceivablesListTheOutstandingOrdersPayAndSort) {
    bool billed = false;
    ctx_.hooks.printBill = [&](QWidget*, const std::string& n, const DateRange& r) {
        billed = n == number_ && r.kind == DateRange::Month;
    };
    TFormTSMisuOne w("한결물산", number_, ctx_);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 개별미수내역 - 한결물산"));
    EXPECT_EQ(column(w.Grid, 0), (QStringList{"2026.01.15", "2026.03.02"}));  // "0000.00.00" owes
    EXPECT_EQ(w.LabelTotal->text(), QStringLiteral("미수총액: 15,000"));
    EXPECT_EQ(w.LabelCount->text(), QStringLiteral("2 건"));
    EXPECT_TRUE(w.grab().save(QString::fromStdString(office_.root() + "/misuone.png")));

    // "7.미수금순": the largest first; the order is kept for the next time.
    qdtest::onModal([](QWidget* m) { press(m, "Radio7"); });
    w.sort();
    EXPECT_EQ(w.order(), 7);
    EXPECT_EQ(column(w.Grid, 7), (QStringList{"10,000", "5,000"}));

    // Paying the current (largest) order takes it off the list and the balance.
    w.Grid->setCurrentCell(0, 0);
    qdtest::onModal([](QWidget* m) {
        m->findChild<QLineEdit*>("EditTSH11")->setText("2026.03.30");
        press(m, "BitBtnSave");
    });
    w.pay();
    EXPECT_EQ(column(w.Grid, 0), (QStringList{"2026.01.15"}));
    EXPECT_EQ(w.LabelTotal->text(), QStringLiteral("미수총액: 5,000"));
    EXPECT_EQ(balance(), 5000);

    qdtest::onModal([](QWidget* m) {
        m->findChild<QWidget*>("RadioMonth")->setProperty("checked", true);
        press(m, "BitBtnOK");
    });
    w.bill();
    EXPECT_TRUE(billed);
    w.close();
    EXPECT_EQ(readMisuOneSort(programLog(office_.prog())), 7);
}

TEST_F(HistoryWindows, HistoryEditMovesTheBalanceAndAnOwingOrderIsNotDeleted) {
    TFormTSHistScan w("한결물산", number_, ctx_);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 거래내역 ( 한결물산 )"));
    ASSERT_EQ(w.Grid->rowCount(), 4);
    EXPECT_FALSE(w.BitBtnPrint->isEnabled());  // no statement printing bound
    EXPECT_TRUE(w.grab().save(QString::fromStdString(office_.root() + "/histscan.png")));

    // The order of 2026.01.15 owes ("0000.00.00"): refused with the message.
    w.Grid->setCurrentCell(0, 0);
    ASSERT_EQ(w.Grid->item(0, 0)->text(), QStringLiteral("2026.01.15"));
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    w.deleteCurrent();
    EXPECT_TRUE(told.contains(QStringLiteral("미수금이 남아있는 자료는 삭제를 못합니다")));
    EXPECT_EQ(w.Grid->rowCount(), 4);

    // The paid order goes after the question.
    w.Grid->setCurrentCell(1, 0);
    ASSERT_EQ(w.Grid->item(1, 0)->text(), QStringLiteral("2026.02.10"));
    qdtest::onModal([](QWidget* m) { press(m, "BitBtnYes"); });
    w.deleteCurrent();
    EXPECT_EQ(w.Grid->rowCount(), 3);
    EXPECT_EQ(balance(), 15000);

    // The order of 2026.03.02: its unpaid amount from 10,000 to 7,000.
    w.Grid->setCurrentCell(2, 0);
    ASSERT_EQ(w.Grid->item(2, 0)->text(), QStringLiteral("2026.03.02"));
    bool grabbed = false;
    qdtest::onModal([&](QWidget* m) {
        auto* proc = qobject_cast<TFormTSHistProc*>(m);
        ASSERT_NE(proc, nullptr);
        EXPECT_TRUE(proc->grab().save(QString::fromStdString(office_.root() + "/histproc.png")));
        grabbed = true;
        EXPECT_EQ(proc->BitBtnFare->text(), QStringLiteral("10,000"));
        proc->edit("TSH09")->setText("7000");
        proc->edit("TSH16")->setText("역삼동");
        press(m, "BitBtnSave");
    });
    w.editCurrent();
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(w.changed());
    EXPECT_EQ(balance(), 12000);
    EXPECT_EQ(w.Grid->item(2, 5)->text(), QStringLiteral("역삼동"));
    EXPECT_EQ(w.Grid->item(2, 7)->text(), QStringLiteral("7,000"));
}

// Chooses row `row` of the next pick list; its caption is kept.
void chooseRow(int row, QString& caption) {
    qdtest::onModal([row, &caption](QWidget* m) {
        caption = m->windowTitle();
        auto* list = qobject_cast<PickListWindow*>(m);
        if (!list) {
            m->close();
            return;
        }
        list->GridList->setCurrentIndex(list->GridList->model()->index(row, 0));
        QTest::keyClick(list->GridList, Qt::Key_Return);
    });
}

// The edit picks the extra fare and the driver (with his phone) from their
// lists; a typed driver name that is no driver is refused on save.
TEST_F(HistoryWindows, HistoryEditPicksFromTheListsAndRefusesAnUnknownDriver) {
    {
        Table tbd;
        openTable(tbd, TableId::Drivers, office_.data(), false);
        for (auto [name, mobile] : {std::pair{"김철", "01011112222"}, {"김철수", "01033334444"}}) {
            tbd.appendBlank();
            writeLocked(tbd, tbd.recNo(), [&] {
                replaceCut(tbd, "TBD01", name);
                replaceCut(tbd, "TBD03", mobile);
            });
        }
        Table fares;
        openTable(fares, TableId::ExtraFares, office_.data(), false);
        fares.appendBlank();
        writeLocked(fares, fares.recNo(), [&] {
            replaceCut(fares, "TSACOST01", "야간할증");
            fares.replaceInteger("TSACOST02", 3000);
        });
    }
    tsh_.go(1);  // 260302-0001, which its day file holds
    TFormTSHistProc w(tsh_, office_.prog(), office_.data());
    w.show();
    w.edit("TSH36")->setText("10000");

    QString caption;
    chooseRow(0, caption);
    w.findChild<QPushButton*>("BitBtnTSH38")->click();
    EXPECT_EQ(caption, QStringLiteral(" 추가요금내역"));
    EXPECT_EQ(w.edit("TSH38")->text(), QStringLiteral("야간할증"));
    EXPECT_EQ(w.edit("TSH37")->text(), QStringLiteral("3000"));
    EXPECT_EQ(w.edit("TSH07")->text(), QStringLiteral("13000"));

    // Enter in the blank driver field opens the list; 김철수 and his phone.
    w.edit("TSH05")->clear();
    chooseRow(1, caption);
    QTest::keyClick(w.edit("TSH05"), Qt::Key_Return);
    EXPECT_EQ(caption, QStringLiteral(" 배달자 선택"));
    EXPECT_EQ(w.edit("TSH05")->text(), QStringLiteral("김철수"));
    EXPECT_EQ(w.edit("TSD35")->text(), QStringLiteral("01033334444"));

    // "김" begins both names but is neither: refused, nothing written.
    w.edit("TSH05")->setText(QStringLiteral("김"));
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    w.save();
    EXPECT_TRUE(told.contains(QStringLiteral("배달자 ( 김 )"))) << told.toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
    tsh_.go(1);
    EXPECT_EQ(tsh_.getTrimmed("TSH05"), "김철수");  // as stored
    EXPECT_EQ(tsh_.getTrimmed("TSH38"), "");

    w.edit("TSH05")->setText(QStringLiteral("김철수"));
    w.save();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    tsh_.go(1);
    EXPECT_EQ(tsh_.getTrimmed("TSH38"), "야간할증");
    EXPECT_EQ(tsh_.getInteger("TSH07"), 13000);
    Table day;
    openDay(day, office_.data(), false, Date{2026, 3, 2});
    day.go(1);
    EXPECT_EQ(day.getTrimmed("TSD35"), "01033334444");
}

// The history, receivables and history-edit windows come back where they
// were closed, the two lists with the columns as the operator left them.
TEST_F(HistoryWindows, PlacesAndGridLayoutsAreKeptFromCloseToOpen) {
    const std::string log = programLog(office_.prog());
    struct Case {
        const char* place;
        const char* layout;  // "" for none
        std::function<std::unique_ptr<QDialog>()> open;
    } cases[] = {
        {kHistScanPlace, kHistScanLayout,
         [&] { return std::make_unique<TFormTSHistScan>("한결물산", number_, ctx_); }},
        {kMisuOnePlace, kMisuOneLayout,
         [&] { return std::make_unique<TFormTSMisuOne>("한결물산", number_, ctx_); }},
        {kHistProcPlace, "", [&] {
             tsh_.go(1);
             return std::make_unique<TFormTSHistProc>(tsh_, office_.prog(), office_.data());
         }},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        // A wide window kept on the (small) test screen may be moved to its
        // left edge; the top shows the place is its own, not the default.
        const QPoint at(area.x() + 21, area.y() + 34);
        QPoint closedAt;
        {
            auto w = c.open();
            w->show();
            QApplication::processEvents();
            qd::ui::placeWindow(w.get(), at.x(), at.y());
            QApplication::processEvents();
            if (*c.layout) {
                QHeaderView* h = w->findChild<QTableWidget*>("Grid")->horizontalHeader();
                h->moveSection(h->visualIndex(7), 0);  // the unpaid amount first
                h->resizeSection(10, 77);              // the order number narrow
            }
            closedAt = qd::ui::framePosition(w.get());
            EXPECT_EQ(closedAt.y(), at.y());
            w->reject();
        }
        const auto saved = readPosition(log, c.place, -1, -1);
        ASSERT_TRUE(saved);
        EXPECT_EQ(QPoint(saved->left, saved->top), closedAt);

        auto w = c.open();
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(qd::ui::framePosition(w.get()), closedAt);
        if (*c.layout) {
            QHeaderView* h = w->findChild<QTableWidget*>("Grid")->horizontalHeader();
            EXPECT_EQ(h->visualIndex(7), 0);
            EXPECT_EQ(h->sectionSize(10), 77);
        }
        w->reject();
    }
}

TEST_F(HistoryWindows, ReceivablesPopUpMenuOffersRecountFontAndLayoutReset) {
    TFormTSMisuOne w("한결물산", number_, ctx_);
    QStringList texts;
    for (QAction* a : w.Grid->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&1. 미수총액 - 현재의 미수총액을 고객정보에 반영합니다."),
                                  QString::fromUtf8(qd::ui::kFontMenuText),
                                  QString::fromUtf8(qd::ui::kResetMenuText)}));
    EXPECT_EQ(w.Grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    // The reset makes the next opening keep the designed columns.
    w.show();
    w.Grid->horizontalHeader()->moveSection(7, 0);
    w.reject();
    w.Grid->actions().at(2)->trigger();
    TFormTSMisuOne again("한결물산", number_, ctx_);
    again.show();
    EXPECT_EQ(again.Grid->horizontalHeader()->visualIndex(7), 7);
}

TEST_F(HistoryWindows, AgeingOfOneCustomerAndOfTheOffice) {
    Customer c;
    c.SLM05 = "32";
    c.SLM01 = "두번째";
    const std::string other = office_.addCustomer(c);
    tsh_.appendBlank();
    writeLocked(tsh_, tsh_.recNo(), [&] {
        replaceCut(tsh_, "TSH01", "2025.11.01");
        replaceCut(tsh_, "TSH03", other);
        tsh_.replaceInteger("TSH09", 4000);
    });
    TFormTSMisuAge w(number_, ctx_);
    w.show();
    ASSERT_EQ(w.Grid->rowCount(), 2);  // the customer and the total
    EXPECT_EQ(w.Grid->item(0, 2)->text(), QStringLiteral("10,000"));  // 29 days
    EXPECT_EQ(w.Grid->item(0, 4)->text(), QStringLiteral("5,000"));   // 75 days
    w.CheckOffice->setChecked(true);
    ASSERT_EQ(w.Grid->rowCount(), 3);
    EXPECT_EQ(w.Grid->item(2, 6)->text(), QStringLiteral("19,000"));
    EXPECT_EQ(w.Grid->item(2, 5)->text(), QStringLiteral("4,000"));
    EXPECT_TRUE(w.grab().save(QString::fromStdString(office_.root() + "/ageing.png")));
}

}  // namespace
}  // namespace qd::orders::ui
