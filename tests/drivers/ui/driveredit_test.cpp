// The drivers window on a data folder, with a second window as another PC:
// a driver typed in and saved appears in the other window's list, a name
// already there is refused with the message and nothing is added, a change
// of the mobile keeps the run, and a deletion asks first.
#include "drivers/ui/driveredit.h"

#include "drivers/driver_master.h"
#include "store/openers.h"
#include "support/modal.h"
#include "support/office.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace qd;
using qd::drivers::ui::TFormTSDriverEdit;

TEST(DriverEditWindow, AddChangeAndDeleteSeenByASecondWindow) {
    qdtest::Office office;
    TFormTSDriverEdit a(office.prog(), office.data()), b(office.prog(), office.data());
    a.show();
    EXPECT_TRUE(a.listed().empty());  // opens on an empty table

    a.EditTBD01->setText(QStringLiteral("김철수"));
    a.EditTBD03->setText(QStringLiteral("010-1234-5678"));
    ASSERT_TRUE(a.saveCurrent());
    b.reload();
    ASSERT_EQ(b.listed().size(), 1u);
    EXPECT_EQ(b.listed()[0].TBD03, "010-1234-5678");
    EXPECT_EQ(b.listed()[0].TBD04, "관리");
    EXPECT_EQ(b.listed()[0].TBD17, "1");

    // The same name typed on the other PC: refused, said so, nothing added.
    b.startNew();
    b.EditTBD01->setText(QStringLiteral("김철수"));
    QString said;
    qdtest::onModal([&](QWidget* w) {
        said = qdtest::labelsOf(w);
        w->close();
    });
    EXPECT_FALSE(b.saveCurrent());
    EXPECT_TRUE(said.contains(QStringLiteral("같은 이름의 배달자"))) << said.toStdString();
    b.reload();
    EXPECT_EQ(b.listed().size(), 1u);

    // A change of the mobile in a; the name of an entered driver stays
    // (his orders and attendance are found by it).
    a.selectRow(0);
    EXPECT_TRUE(a.EditTBD01->isReadOnly());
    a.EditTBD01->setText(QStringLiteral("김철"));
    a.EditTBD03->setText(QStringLiteral("010-9999-0000"));
    a.CheckTBD04->setChecked(false);
    ASSERT_TRUE(a.saveCurrent());
    b.reload();
    EXPECT_EQ(b.listed()[0].TBD03, "010-9999-0000");
    EXPECT_EQ(b.listed()[0].TBD04, "");
    EXPECT_EQ(b.listed()[0].TBD01, "김철수");
    b.startNew();
    EXPECT_FALSE(b.EditTBD01->isReadOnly()) << "a new driver's name is typed in";

    // Deleting asks; "no" keeps the driver, "yes" removes it from both lists.
    b.selectRow(0);
    qdtest::onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_N); });
    EXPECT_FALSE(b.deleteCurrent());
    qdtest::onModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Y); });
    EXPECT_TRUE(b.deleteCurrent());
    a.reload();
    EXPECT_TRUE(a.listed().empty());
}

TEST(DriverEditWindow, PhonesShowWithoutPaddingAndKeepTheirStoredForm) {
    qdtest::Office office;
    TFormTSDriverEdit a(office.prog(), office.data()), b(office.prog(), office.data());
    a.EditTBD01->setText(QStringLiteral("박영희"));
    a.EditTBD02->setText(QStringLiteral("02  -123-4567"));  // as another program wrote it
    ASSERT_TRUE(a.saveCurrent());

    b.reload();
    b.selectRow(0);
    EXPECT_EQ(b.GridList->model()->index(0, 1).data().toString(), QStringLiteral("02-123-4567"));
    EXPECT_EQ(b.EditTBD02->text(), QStringLiteral("02-123-4567"));
    b.CheckTBD04->setChecked(false);
    ASSERT_TRUE(b.saveCurrent());
    a.reload();
    EXPECT_EQ(a.listed()[0].TBD02, "02  -123-4567");  // shown compact, stored as it was

    b.selectRow(0);
    b.EditTBD02->setText(QStringLiteral(" 02-555-1234 "));
    ASSERT_TRUE(b.saveCurrent());
    a.reload();
    EXPECT_EQ(a.listed()[0].TBD02, "02-555-1234");
}

}  // namespace
