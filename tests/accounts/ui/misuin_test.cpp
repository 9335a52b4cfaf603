#include "accounts/ui/misuin.h"

#include "customers/customer_table.h"
#include "store/dates.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "support/modal.h"
#include "support/office.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qd::orders::ui {
namespace {

using store::Table;

class PaymentEntry : public ::testing::Test {
protected:
    void SetUp() override {
        Customer c;
        c.SLM05 = "5";
        c.SLM01 = "가람인쇄";
        number_ = office_.addCustomer(c);
        openTable(tsh_, TableId::OrderHistory, office_.data(), false);
        tsh_.appendBlank();
        rec_ = tsh_.recNo();
        writeLocked(tsh_, rec_, [&] {
            replaceCut(tsh_, "TSH00", "O1");
            replaceCut(tsh_, "TSH01", "2024.01.02");
            replaceCut(tsh_, "TSH03", number_);
            replaceCut(tsh_, "TSH04", "2024.01.02");
            replaceCut(tsh_, "TSH05", "김철수");
            tsh_.replaceInteger("TSH07", 1234500);
            tsh_.replaceInteger("TSH09", 1234500);
        });
        Table tbm;
        openTable(tbm, TableId::Customers, office_.data(), false);
        ASSERT_TRUE(findCustomer(tbm, number_));
        const int r = tbm.recNo();
        tbm.lock(r);
        writeLocked(tbm, r, [&] { tbm.replaceInteger("TBM10", 2000000); });
        tsh_.go(rec_);
    }
    long long balance() {
        Table t;
        openTable(t, TableId::Customers, office_.data(), false);
        EXPECT_TRUE(findCustomer(t, number_));
        return t.getInteger("TBM10");
    }
    std::string paidOn() {
        Table t;
        openTable(t, TableId::OrderHistory, office_.data(), false);
        t.go(rec_);
        return t.getTrimmed("TSH11");
    }

    qdtest::Office office_;
    std::string number_;
    Table tsh_;
    int rec_ = 0;
    ScopedClock clock_{DateTime{2024, 2, 10, 9, 0, 0, 0}};
};

TEST_F(PaymentEntry, ShowsTheOrderAndPaysItWithF12) {
    TFormTSMisuIn w(tsh_, number_, office_.prog(), office_.data());
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 입금처리"));
    EXPECT_EQ(w.LabelTSH05->text(), QStringLiteral("김철수"));
    EXPECT_EQ(w.LabelTSH07->text(), QStringLiteral("1,234,500"));
    EXPECT_EQ(w.LabelTSH09->text(), QStringLiteral("1,234,500"));
    EXPECT_EQ(w.EditTSH11->text(), QStringLiteral("2024.02.10"));  // today
    EXPECT_TRUE(w.grab().save(QString::fromStdString(office_.root() + "/misuin.png")));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.EditTSH11, Qt::Key_F12);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.outcome().status, PaymentStatus::Paid);
    EXPECT_EQ(paidOn(), "2024.02.10");
    EXPECT_EQ(balance(), 2000000 - 1234500);
}

// Enter in the date moves to "저장[F12]"; the second Enter saves the payment.
TEST_F(PaymentEntry, EnterEnterSavesThePayment) {
    TFormTSMisuIn w(tsh_, number_, office_.prog(), office_.data());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.EditTSH11, Qt::Key_Return);
    EXPECT_TRUE(w.BitBtnSave->hasFocus());
    EXPECT_EQ(paidOn(), "") << "the first Enter only moves on";
    QTest::keyClick(w.BitBtnSave, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.outcome().status, PaymentStatus::Paid);
    EXPECT_EQ(paidOn(), "2024.02.10");
    EXPECT_EQ(balance(), 2000000 - 1234500);
}

TEST_F(PaymentEntry, ABadDateIsToldAndTheWindowStays) {
    TFormTSMisuIn w(tsh_, number_, office_.prog(), office_.data());
    w.show();
    w.EditTSH11->setText("2024.02.30");
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    w.save();
    EXPECT_TRUE(told.contains(QStringLiteral("입금일자")));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(paidOn(), "");
    EXPECT_EQ(balance(), 2000000);
}

TEST_F(PaymentEntry, AnOrderAnotherPcPaidIsNotPaidTwice) {
    TFormTSMisuIn w(tsh_, number_, office_.prog(), office_.data());
    w.show();
    {
        Table tsh, tbm;
        openTable(tsh, TableId::OrderHistory, office_.data(), false);
        openTable(tbm, TableId::Customers, office_.data(), false);
        ASSERT_EQ(enterPayment(tsh, rec_, tbm, number_, "2024.02.09").status, PaymentStatus::Paid);
    }
    QString told;
    qdtest::onModal([&](QWidget* m) {
        told = qdtest::labelsOf(m);
        m->close();
    });
    w.save();
    EXPECT_EQ(w.outcome().status, PaymentStatus::AlreadyPaid);
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(w.result(), QDialog::Accepted);  // the caller reads its list again
    EXPECT_EQ(paidOn(), "2024.02.09");
    EXPECT_EQ(balance(), 2000000 - 1234500);
}

}  // namespace
}  // namespace qd::orders::ui
