/*
 * Tests the business-registration dialog for one customer. A new record is prefilled from the
 * customer brief, leaving a number field checks it, and leaving the mobile field formats it. F12
 * accepts and saves even while an error label is showing. A second dialog for the same customer
 * then reads the saved values back in edit mode.
 */
#include "customers/ui/saup.h"
#include "controls/ui/txedit.h"
#include "store/openers.h"
#include "store/table.h"
#include "support/office.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using qd::customers::ui::TFormSLSaup;

namespace {

TEST(SaupWindow, aNewRegistrationIsFilledFromTheCustomerAndAFailedNumberIsMarkedButSaved) {
    qdtest::Office office;
    qd::customers::ui::CustomerBrief c;
    c.number = "9";
    c.name = "가나상사";
    c.address1 = "서울 중구";
    c.mobile = "01012345678";
    {
        TFormSLSaup w({office.prog(), office.data()}, c);
        ASSERT_TRUE(w.start());
        w.QDialog::show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_EQ(w.GroupBoxData->title(), QStringLiteral(" 사업자정보 ( 신규 ) "));
        EXPECT_EQ(w.xEditASDOC03->text(), QStringLiteral("가나상사"));
        EXPECT_EQ(w.ComboBoxASDOC31->currentText(), QStringLiteral("개인"));
        w.xEditASDOC12->setFocus();
        w.xEditASDOC12->setText("123-45-67890");
        // Checks run when a field loses focus, so focus moves drive them: 123-45-67890 is marked,
        // 123-45-67891 clears the mark.
        w.xEditASDOC25->setFocus();  // leaving the number checks it
        EXPECT_FALSE(w.LabelError12->isHidden());
        w.xEditASDOC12->setFocus();
        w.xEditASDOC12->setText("123-45-67891");
        w.xEditASDOC25->setFocus();
        EXPECT_TRUE(w.LabelError12->isHidden());
        // Moving focus away from xEditASDOC25 turns 01012345678 into 010-1234-5678.
        w.xEditASDOC12->setFocus();  // leaving the mobile formats it
        EXPECT_EQ(w.xEditASDOC25->text(), QStringLiteral("010-1234-5678"));
        // This number is marked as failing, yet the reopened dialog still shows it, so a failed
        // check does not block saving.
        w.xEditASDOC34->setText("111-11-11111");
        w.xEditASDOC34->setFocus();
        w.xEditASDOC03->setFocus();
        EXPECT_FALSE(w.LabelError34->isHidden());
        // Index 1 is the choice the reopened dialog reports as "사업".
        w.ComboBoxASDOC31->setCurrentIndex(1);
        w.grab().save("/tmp/cust2_saup.png");
        QTest::keyClick(&w, Qt::Key_F12);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    TFormSLSaup again({office.prog(), office.data()}, c);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(again.GroupBoxData->title(), QStringLiteral(" 사업자정보 ( 수정 ) "));
    EXPECT_EQ(again.xEditASDOC12->text(), QStringLiteral("123-45-67891"));
    EXPECT_EQ(again.xEditASDOC34->text(), QStringLiteral("111-11-11111"));
    EXPECT_EQ(again.ComboBoxASDOC31->currentText(), QStringLiteral("사업"));
    // The reopened record shows address1 from the brief in this field.
    EXPECT_EQ(again.xEditASDOC05->text(), QStringLiteral("서울 중구"));
}

}  // namespace
