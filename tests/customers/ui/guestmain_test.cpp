// The customer window and its small windows on a temp office, offscreen:
// a new customer through the locked numbering, a taken number refused
// until the operator takes the next one, leaving an entry for another
// customer (save, discard, stay), the counters and web password guarded by
// the supervisor right, and the sort, duplicate, copy and received-calls
// windows.
#include "customers/ui/guestmain.h"

#include "customers/companion.h"

#include "controls/ui/txedit.h"
#include "customers/customer_table.h"
#include "customers/guest_book.h"
#include "customers/ui/guest_grid.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/text.h"
#include "store/winsettings.h"
#include "support/modal.h"
#include "support/office.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace qd;
using namespace qd::customers::ui;

Customer person(const std::string& number, const std::string& name, const std::string& phone) {
    Customer c;
    c.SLM05 = number;
    c.SLM01 = name;
    c.SLM34 = phone;
    c.SLM32 = "서울 중구 태평로";
    c.TBM21 = "시청 건너편";
    c.TBM14 = "secret9";
    return c;
}

class GuestWindowTest : public ::testing::Test {
protected:
    GuestContext context() const { return {office_.prog(), office_.data(), {}}; }
    GuestPlace place() const { return {office_.prog(), office_.data()}; }
    int customers() {
        store::Table t;
        openTable(t, TableId::Customers, office_.data(), false);
        return t.count();
    }
    qdtest::Office office_;
};

TEST_F(GuestWindowTest, NewCustomerSavedAndATakenNumberAskedFor) {
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.start());
    w.show();
    EXPECT_EQ(w.GroupMode->title(), QStringLiteral("조회"));
    EXPECT_FALSE(w.BitBtnEdit->isEnabled());  // nobody to edit yet

    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.GroupMode->title(), QStringLiteral("입력"));
    EXPECT_EQ(w.edit("SLM05")->text(), QStringLiteral("         1"));
    EXPECT_EQ(w.LabelSort->text(), QStringLiteral("LastNo         0"));
    EXPECT_FALSE(w.BitBtnNew->isEnabled());
    EXPECT_TRUE(w.BitBtnSaveOK->isEnabled());
    w.edit("SLM01")->setText(QStringLiteral("한빛상사"));
    w.edit("SLM34")->setText(QStringLiteral("02-555-1234"));
    w.edit("TBM05")->setText(QStringLiteral("500000"));  // read only: never stored
    w.grab().save("/tmp/cust_guestmain_new.png");
    ASSERT_TRUE(w.save());
    EXPECT_EQ(w.GroupMode->title(), QStringLiteral("조회"));
    EXPECT_EQ(w.book()->current().TBM05, 0);
    EXPECT_EQ(w.LabelCount->text(), QStringLiteral("1 / 1"));

    // Another customer typed with number 1: "no" keeps the entry, nothing written.
    w.newCustomer();
    w.edit("SLM05")->setText(QStringLiteral("1"));
    w.edit("SLM01")->setText(QStringLiteral("두번째"));
    QString asked;
    qdtest::onModal([&](QWidget* m) {
        asked = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_N);
    });
    EXPECT_FALSE(w.save());
    EXPECT_TRUE(asked.contains(QStringLiteral("중복되어서는 안됩니다"))) << asked.toStdString();
    EXPECT_EQ(w.GroupMode->title(), QStringLiteral("입력"));
    EXPECT_EQ(customers(), 1);
    // "yes" takes the next free number.
    qdtest::onModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Y); });
    EXPECT_TRUE(w.save());
    EXPECT_EQ(w.book()->current().SLM05, "         2");
    EXPECT_EQ(customers(), 2);
    w.close();
}

TEST_F(GuestWindowTest, LeavingAnEntryForAnotherCustomerAsksSaveDiscardOrStay) {
    office_.addCustomer(person("1", "가", "02-111-1111"));
    office_.addCustomer(person("2", "나", "02-222-2222"));
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.showCustomer("1", nullptr));
    w.show();
    w.editCustomer();
    w.edit("SLM01")->setText(QStringLiteral("가나"));

    int answer = 2;
    int asked = 0;
    w.askLeaveEntry = [&](QWidget*) {
        ++asked;
        return answer;
    };
    EXPECT_FALSE(w.showCustomer("2", nullptr));  // stay
    EXPECT_EQ(w.GroupMode->title(), QStringLiteral("수정"));
    EXPECT_EQ(w.edit("SLM01")->text(), QStringLiteral("가나"));

    answer = 1;  // discard
    EXPECT_TRUE(w.showCustomer("2", nullptr));
    EXPECT_EQ(w.edit("SLM01")->text(), QStringLiteral("나"));
    w.showCustomer("1", nullptr);
    EXPECT_EQ(w.edit("SLM01")->text(), QStringLiteral("가"));

    w.editCustomer();
    w.edit("SLM01")->setText(QStringLiteral("가나"));
    answer = 0;  // save, then move
    EXPECT_TRUE(w.showCustomer("2", nullptr));
    EXPECT_EQ(w.edit("SLM01")->text(), QStringLiteral("나"));
    EXPECT_EQ(asked, 3);
    store::Table t;
    openTable(t, TableId::Customers, office_.data(), false);
    ASSERT_TRUE(findCustomer(t, "1"));
    EXPECT_EQ(t.getTrimmed("SLM01"), "가나");

    // A number that is not there leaves the customer shown.
    EXPECT_TRUE(w.showCustomer("99", nullptr));
    EXPECT_EQ(w.edit("SLM01")->text(), QStringLiteral("나"));
    w.close();
}

TEST_F(GuestWindowTest, PhonesShowWithoutPaddingAndKeepTheirStoredForm) {
    Customer c = person("1", "가", "02  -4226-5943");
    c.SLM35 = "02-777-8888";  // an older record's own form
    office_.addCustomer(c);
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.showCustomer("1", nullptr));
    w.show();
    EXPECT_EQ(w.edit("SLM34")->text().trimmed(), QStringLiteral("02-4226-5943"));
    EXPECT_EQ(w.edit("SLM35")->text().trimmed(), QStringLiteral("02-777-8888"));
    w.editCustomer();
    w.edit("SLM01")->setText(QStringLiteral("가나"));
    w.edit("SLM36")->setText(QStringLiteral("0311112222"));
    ASSERT_TRUE(w.save());

    store::Table t;
    openTable(t, TableId::Customers, office_.data(), false);
    ASSERT_TRUE(findCustomer(t, "1"));
    EXPECT_EQ(t.getTrimmed("SLM34"), "02  -4226-5943");
    EXPECT_EQ(t.getTrimmed("SLM35"), "02-777-8888");
    EXPECT_EQ(t.getTrimmed("SLM36"), "031 -111-2222");

    CustomerGridModel grid;
    grid.load(t);
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.index(0, grid.columnOf("SLM34")).data().toString(), QStringLiteral("02-4226-5943"));
    w.close();
}

TEST_F(GuestWindowTest, ProgramWindowOpensOnACustomerAndIsLeftAloneWhileBusy) {
    office_.addCustomer(person("1", "가", "02-111-1111"));
    office_.addCustomer(person("2", "나", "02-222-2222"));
    setCustomerWindowContext(context());
    ASSERT_TRUE(openCustomers(nullptr, "2"));
    TFormTSGuestMain* w = customerWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->edit("SLM01")->text(), QStringLiteral("나"));
    EXPECT_TRUE(openCustomers(nullptr, "1"));  // the same window, another customer
    EXPECT_EQ(customerWindow(), w);
    EXPECT_EQ(w->edit("SLM01")->text(), QStringLiteral("가"));

    // The daily window's way: an entry in progress is left alone.
    w->editCustomer();
    w->edit("SLM01")->setText(QStringLiteral("가나다"));
    EXPECT_FALSE(openCustomers(nullptr, "2", true));
    EXPECT_EQ(w->edit("SLM01")->text(), QStringLiteral("가나다"));
    // Others ask; the operator discards here.
    w->askLeaveEntry = [](QWidget*) { return 1; };
    EXPECT_TRUE(openCustomers(nullptr, "2"));
    EXPECT_EQ(w->edit("SLM01")->text(), QStringLiteral("나"));
    w->close();
    EXPECT_FALSE(w->started());  // closing gives the tables back
    delete w;
    setCustomerWindowContext({});
}

TEST_F(GuestWindowTest, CountersAndWebPasswordNeedTheSupervisor) {
    Customer c = person("1", "가", "02-111-1111");
    office_.addCustomer(c);
    {
        store::Table t;
        openTable(t, TableId::Customers, office_.data(), false);
        correctCounters(t, "1", {0, 0, -3000, 0}, nullptr);  // a credit
    }
    {
        TFormTSGuestMain w(context());
        ASSERT_TRUE(w.showCustomer("1", nullptr));
        EXPECT_EQ(w.edit("TBM10")->text(), QStringLiteral("-3,000"));
        EXPECT_TRUE(w.edit("TBM10")->isReadOnly());
        EXPECT_EQ(w.edit("TBM14")->echoMode(), QLineEdit::Password);
        // The box holds a mask of fixed length, never the password itself.
        EXPECT_EQ(w.edit("TBM14")->text().toStdString(), kPasswordMask);
        ASSERT_TRUE(w.BitBtnShowPass->isEnabled());  // passwords off: every right
        w.showPassword();
        EXPECT_EQ(w.edit("TBM14")->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(w.edit("TBM14")->text(), QStringLiteral("secret9"));
        w.showPassword();
        EXPECT_EQ(w.edit("TBM14")->text().toStdString(), kPasswordMask);

        // The correction: the typed values become a delta on the stored ones.
        qdtest::onModal([](QWidget* d) {
            auto* amount = d->findChild<controls::TxEdit*>("xEditNewTBM05");
            amount->setText(QStringLiteral("12000"));
            d->grab().save("/tmp/cust_guestmain_correct.png");
            d->findChild<QPushButton*>("BitBtnOK")->click();
        });
        w.correctCounters();
        EXPECT_EQ(w.book()->current().TBM05, 12000);
        EXPECT_EQ(w.book()->current().TBM10, -3000);
        w.grab().save("/tmp/cust_guestmain_view.png");
        w.close();
    }
    // Passwords on, this PC without the supervisor right.
    ini::writeValue(settingsFile(dataLog(office_.data()), "SLUSER.INI"), "PASS", "PassNoUse", "N");
    writeOption(programLog(office_.prog()), "PASS", "SUP", "N");
    thisProgram() = RightsSession{};
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.showCustomer("1", nullptr));
    EXPECT_FALSE(w.BitBtnShowPass->isEnabled());
    EXPECT_FALSE(w.BitBtnCorrect->isEnabled());
    w.showPassword();
    EXPECT_EQ(w.edit("TBM14")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w.BitBtnEdit->isEnabled());  // the edit right is still there
    w.close();
    thisProgram() = RightsSession{};
}

TEST_F(GuestWindowTest, TypingOverTheMaskedPasswordReplacesItAndAnUntouchedMaskKeepsIt) {
    office_.addCustomer(person("1", "가", "02-111-1111"));
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.showCustomer("1", nullptr));
    w.show();
    auto saveWith = [&](const std::function<void(controls::TxEdit*)>& touch) {
        w.editCustomer();
        EXPECT_EQ(w.edit("TBM14")->text().toStdString(), kPasswordMask);
        w.edit("TBM14")->setFocus();
        touch(w.edit("TBM14"));
        EXPECT_TRUE(w.save());
        return trim(w.book()->current().TBM14);
    };
    EXPECT_EQ(saveWith([](controls::TxEdit*) {}), "secret9");  // untouched: kept
    EXPECT_EQ(saveWith([](controls::TxEdit* e) {
                  e->end(false);
                  QTest::keyClicks(e, "pass1");
              }),
              "pass1");  // typing at the end of the mask replaces it whole
    EXPECT_EQ(saveWith([](controls::TxEdit* e) { QTest::keyClick(e, Qt::Key_Backspace); }), "");
    w.grab().save("/tmp/cust_guestmain_web.png");
    w.close();
}

// Another PC (a book of its own on the folder) saves while the window is in
// 수정: its memo and the fields it changed stay, the window's own changes are
// written, and a field changed on both sides is asked about.
TEST_F(GuestWindowTest, EditSaveKeepsAnotherPcsMemoAndFieldsAndAsksAboutTheSameField) {
    office_.addCustomer(person("1", "가", "02-111-1111"));
    office_.addCustomer(person("2", "나", "02-222-2222"));
    saveMemo(office_.data(), "1", "처음 메모");
    TFormTSGuestMain w(context());
    ASSERT_TRUE(w.showCustomer("1", nullptr));
    w.show();
    GuestBook other(office_.data());
    auto otherSaves = [&](const std::string& number, const std::function<void(Customer&)>& change,
                          const std::string& memo) {
        ASSERT_TRUE(other.goNumber(number));
        ASSERT_TRUE(other.beginEdit());
        Customer c = other.editBase();
        change(c);
        ASSERT_EQ(other.save(c, memo).result, GuestSaveResult::Saved);
    };

    // Customer 1 shows a memo, customer 2 none; the other PC saves a memo and
    // a phone for each while the window is in 수정, the window changes the address.
    for (const std::string number : {"1", "2"}) {
        ASSERT_TRUE(w.showCustomer(number, nullptr));
        w.editCustomer();
        otherSaves(number, [](Customer& c) { c.SLM35 = "031-555-0000"; }, "다른 PC 메모 " + number);
        w.edit("SLM33")->setText(QStringLiteral("새 번지"));
        ASSERT_TRUE(w.save());
        EXPECT_EQ(loadMemo(office_.data(), number), "다른 PC 메모 " + number);
        store::Table t;
        openTable(t, TableId::Customers, office_.data(), false);
        ASSERT_TRUE(findCustomer(t, number));
        EXPECT_EQ(t.getTrimmed("SLM35"), "031-555-0000") << number;
        EXPECT_EQ(t.getTrimmed("SLM33"), "새 번지") << number;
        // The window shows what is stored now.
        EXPECT_EQ(w.Memo->toPlainText(), QString::fromStdString("다른 PC 메모 " + number));
    }

    // The same field on both sides: the question names it; "아니오" keeps the
    // other PC's value and saves the rest.
    w.editCustomer();
    otherSaves("2", [](Customer& c) { c.SLM02 = "다른담당"; }, "다른 PC 메모 2");
    w.edit("SLM02")->setText(QStringLiteral("이담당"));
    w.edit("TBM22")->setText(QStringLiteral("정문 옆"));
    QString asked;
    qdtest::onModal([&](QWidget* m) {
        asked = qdtest::labelsOf(m);
        QTest::keyClick(m, Qt::Key_N);
    });
    ASSERT_TRUE(w.save());
    EXPECT_TRUE(asked.contains(QStringLiteral("담당자명: 다른 PC \"다른담당\" / 입력 \"이담당\"")))
        << asked.toStdString();
    EXPECT_EQ(w.edit("SLM02")->text(), QStringLiteral("다른담당"));
    EXPECT_EQ(w.edit("TBM22")->text(), QStringLiteral("정문 옆"));
    w.close();
}

TEST_F(GuestWindowTest, AllCustomersListDeletesSortsAndLeavesTheWindowOnItsRow) {
    office_.addCustomer(person("1", "다", "02-111-1111"));
    office_.addCustomer(person("2", "가", "02-222-2222"));
    office_.addCustomer(person("3", "나", "02-333-3333"));
    TFormTSGuestMain main(context());
    ASSERT_TRUE(main.start());
    GuestBook& book = *main.book();
    {
        TFormTSGuestAll w(book, place(), {});
        ASSERT_EQ(w.model()->rowCount(), 3);
        // Name order, on the last customer; the name column is yellow.
        EXPECT_EQ(w.GridList->currentIndex().row(), 2);
        EXPECT_EQ(w.LabelCount->text(), QStringLiteral("3 / 3"));
        const int nameColumn = w.model()->columnOf("SLM01");
        EXPECT_EQ(w.model()->index(0, nameColumn).data(Qt::BackgroundRole).value<QColor>(),
                  orderColumnColour());
        EXPECT_FALSE(w.BitBtnHistory->isEnabled());  // no history window yet
        EXPECT_FALSE(w.BitBtnHistory->toolTip().isEmpty());

        // Deleting "나" (row 1) asks first; the list closes the gap.
        w.GridList->selectRow(1);
        qdtest::onModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Y); });
        QTest::keyClick(&w, Qt::Key_F4);
        ASSERT_EQ(w.model()->rowCount(), 2);
        EXPECT_EQ(w.model()->index(1, nameColumn).data().toString(), QStringLiteral("다"));
        EXPECT_EQ(w.LabelCount->text().section(QLatin1Char('/'), 1).trimmed(), QStringLiteral("3"));

        // Key 3 in the sort window: number order, the number column yellow.
        qdtest::onModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_3); });
        w.sort();
        EXPECT_EQ(book.sortOrder(), 3);
        EXPECT_EQ(w.model()->index(0, w.model()->columnOf("SLM05"))
                      .data(Qt::BackgroundRole)
                      .value<QColor>(),
                  orderColumnColour());
        EXPECT_EQ(w.model()->index(0, nameColumn).data().toString(), QStringLiteral("다"));
        w.GridList->selectRow(1);
        w.accept();
    }
    // The customer window stands on the row the list ended on.
    EXPECT_EQ(book.current().SLM01, "가");
    main.close();
}

TEST_F(GuestWindowTest, SearchWindowTakesOneMatchAtOnceAndListsMany) {
    office_.addCustomer(person("12", "한빛", "02-555-1234"));
    office_.addCustomer(person("13", "가람", "031-555-1234"));
    store::Table t;
    openTable(t, TableId::Customers, office_.data(), false);
    {
        TFormTSGuestSeek w(t, programLog(office_.prog()));
        w.EditSeek->setText(QStringLiteral("/12"));
        QTest::keyClick(w.EditSeek, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        t.go(w.chosenRecNo());
        EXPECT_EQ(t.getTrimmed("SLM01"), "한빛");
    }
    TFormTSGuestSeek w(t, programLog(office_.prog()));
    w.show();
    w.EditSeek->setText(QStringLiteral("555-1234"));
    QString said;
    qdtest::onModal([&](QWidget* m) {
        said = qdtest::labelsOf(m);
        m->close();
    });
    QTest::keyClick(w.EditSeek, Qt::Key_Return);
    EXPECT_TRUE(said.contains(QStringLiteral("해당자료가 2개 존재합니다."))) << said.toStdString();
    EXPECT_EQ(w.GridList->model()->rowCount(), 2);
    EXPECT_EQ(t.count(), 2);  // the caller's table is whole again
    // The list is in the table's order (names); Down from the text moves the row.
    EXPECT_EQ(w.GridList->model()->index(0, 1).data().toString(), QStringLiteral("가람"));
    QTest::keyClick(w.EditSeek, Qt::Key_Down);
    QTest::keyClick(w.GridList, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    t.go(w.chosenRecNo());
    EXPECT_EQ(t.getTrimmed("SLM01"), "한빛");
}

TEST_F(GuestWindowTest, SortWindowKeyBSetsTheLastOrderAndCloses) {
    store::Table t;
    openTable(t, TableId::Customers, office_.data(), false);
    t.setOrder(3);
    TFormTSGuestSort w(t, programLog(office_.prog()));
    EXPECT_TRUE(w.items[2]->isChecked());  // the current order
    qdtest::onModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_B); });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(w.order(), 11);
    EXPECT_EQ(t.order(), 11);
}

TEST_F(GuestWindowTest, DuplicateWindowOffersOkOnlyOnAListedCustomer) {
    office_.addCustomer(person("1", "가", "02-555-1234"));
    office_.addCustomer(person("2", "나", "031-555-1234"));
    {
        TFormTSGuestDupe empty(place(), "999-9999");
        EXPECT_EQ(empty.count(), 0);
        EXPECT_FALSE(empty.BitBtnOK->isEnabled());
        qdtest::onModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_F12); d->close(); });
        EXPECT_EQ(empty.exec(), QDialog::Rejected);
        EXPECT_EQ(empty.chosenRecNo(), 0);
    }
    TFormTSGuestDupe w(place(), "555-1234");
    EXPECT_EQ(w.count(), 2);
    EXPECT_TRUE(w.BitBtnOK->isEnabled());
    qdtest::onModal([](QWidget* d) {
        d->grab().save("/tmp/cust_guestdupe.png");
        auto* grid = d->findChild<QTableView*>("GridCustomers");
        grid->selectRow(1);
        QTest::keyClick(d, Qt::Key_F12);
    });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    store::Table t;
    openTable(t, TableId::Customers, office_.data(), false);
    t.go(w.chosenRecNo());
    EXPECT_EQ(t.getTrimmed("SLM01"), "나");
}

TEST_F(GuestWindowTest, CopyWindowListsEveryoneForNoNameAndCopiesTheAddress) {
    office_.addCustomer(person("1", "하늘", "02-111-1111"));
    office_.addCustomer(person("2", "가람", "02-222-2222"));
    TFormTSGuestCopy w(place(), "");
    ASSERT_EQ(w.count(), 2);
    EXPECT_EQ(w.GridList->model()->index(0, 1).data().toString(), QStringLiteral("가람"));
    qdtest::onModal([](QWidget* d) { QTest::keyClick(d, Qt::Key_F12); });
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_EQ(w.chosen().SLM01, "가람");
    EXPECT_EQ(w.chosen().SLM32, "서울 중구 태평로");
    EXPECT_EQ(w.chosen().TBM21, "시청 건너편");
    EXPECT_EQ(w.chosen().SLM34, "");
}

TEST_F(GuestWindowTest, ReceivedCallsListedAndExportedToTheCustomersFile) {
    {
        store::Table t;
        openTable(t, TableId::CallLog, office_.data(), false);
        for (const char* time : {"09:00", "10:30"}) {
            t.appendBlank();
            const int r = t.recNo();
            t.replace("CIDDATE", "2026.03.02");
            t.replace("CIDTIME", time);
            t.replace("CIDTELE", "02-555-1234");
            t.replace("CIDSERI", customerKey("12"));
            t.replace("CIDMODE", "P");
            t.replace("CIDBUFF", std::string(time) == "10:30" ? "B" : "");
            t.unlock(r);
            t.commit();
        }
    }
    TFormSLTel w(place(), "        12");
    ASSERT_EQ(w.rows(), 2);
    // Newest first, and the newest selected.
    EXPECT_EQ(w.GridTel->item(0, 0)->text(), QStringLiteral("   1"));
    EXPECT_EQ(w.GridTel->item(0, 1)->text(), QStringLiteral("2026.03.02 10:30"));
    EXPECT_EQ(w.GridTel->item(0, 2)->background().color(), QColor(255, 255, 0));
    EXPECT_EQ(w.GridTel->item(1, 1)->text(), QStringLiteral("2026.03.02 09:00"));
    EXPECT_EQ(w.GridTel->currentRow(), 0);
    EXPECT_TRUE(w.LabelOlder->isHidden()) << "every call is listed";
    std::string file;
    std::vector<std::vector<std::string>> rows;
    w.exportTo = [&](QWidget*, std::vector<std::vector<std::string>> r, const std::string& f) {
        rows = std::move(r);
        file = f;
    };
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(file, office_.prog() + "DOC/NORVEX-수신내역-12.xlsx");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "수신일시");
    w.grab().save("/tmp/cust_guesttel.png");
}

}  // namespace
