// The main partners window offscreen on a fresh data folder, two windows as
// two PCs: a partner chosen through the customer search is saved both ways,
// the customer itself or no choice is refused and told, a change and a
// deletion reach the other customer's window.
#include "lists/ui/partners_window.h"

#include "store/folders.h"
#include "support/modal.h"
#include "support/office.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace qd;
using qd::orders::ui::PickPlace;
using qd::orders::ui::TFormTSRecom;
using qdtest::labelsOf;
using qdtest::onModal;

class PartnersWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [no, name, dept] : std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"1", "한빛상사", "총무부"}, {"2", "대한물산", "영업팀"}, {"3", "가나다약국", ""}}) {
            Customer c;
            c.SLM05 = no;
            c.SLM01 = name;
            c.SLM24 = dept;
            office_.addCustomer(c);
        }
    }
    PickPlace place() const { return {office_.data(), programLog(office_.prog())}; }
    // The search answers with this customer number.
    static void searchGives(TFormTSRecom& w, std::string number) {
        w.chooseCustomer = [number](QWidget*, const QString&) { return number; };
    }
    // Saves and returns what the message window said ("" when none came).
    static QString saveTold(TFormTSRecom& w, bool& saved) {
        QString said;
        onModal([&said](QWidget* m) {
            said = labelsOf(m);
            QTest::keyClick(m, Qt::Key_Return);
        }, 30);
        saved = w.saveCurrent();
        QTest::qWait(400);
        return said;
    }
    qdtest::Office office_;
};

TEST_F(PartnersWindow, APartnerChosenFromTheCustomersIsSavedBothWays) {
    TFormTSRecom a(place(), "1", "한빛상사 ", "총무부");
    a.show();
    EXPECT_EQ(a.windowTitle(), " 한빛상사 고객님의 주거래처");
    EXPECT_TRUE(a.listed().empty());
    EXPECT_EQ(a.LabelMode->text(), "신규입력");
    EXPECT_EQ(a.BitBtnSave->text(), "자료저장[F12]");
    EXPECT_FALSE(a.ButtonOwn->isEnabled()) << "no customer window to go to";

    // Nothing chosen, or the customer itself: refused and told.
    bool saved = true;
    EXPECT_EQ(saveTold(a, saved), "고객관리에 등록된 거래처만 등록이 가능합니다.");
    EXPECT_FALSE(saved);
    searchGives(a, "1");
    a.EditName->setText(QStringLiteral("한빛"));
    QTest::keyClick(a.EditName, Qt::Key_Return);
    EXPECT_EQ(a.EditNo->text(), "1");
    EXPECT_FALSE(saveTold(a, saved).isEmpty());
    EXPECT_FALSE(saved);
    EXPECT_TRUE(a.listed().empty());

    searchGives(a, "2");
    a.ButtonName->click();
    EXPECT_EQ(a.EditName->text(), "대한물산");
    EXPECT_EQ(a.EditDept->text(), "영업팀");
    QTest::keyClick(&a, Qt::Key_F12);
    ASSERT_EQ(a.listed().size(), 1u);
    EXPECT_EQ(a.GridList->model()->index(0, 1).data().toString(), "대한물산");
    EXPECT_EQ(a.LabelCount->text(), "1");
    a.grab().save("/tmp/partners_window.png");

    // The other PC's window for customer 2 lists customer 1.
    TFormTSRecom b(place(), "2", "대한물산", "영업팀");
    ASSERT_EQ(b.listed().size(), 1u);
    EXPECT_EQ(b.listed()[0].number, "1");
    EXPECT_EQ(b.listed()[0].department, "총무부");

    // Saving the same partner again keeps one row.
    searchGives(a, "2");
    a.startNew();
    a.pickPartner();
    EXPECT_TRUE(a.saveCurrent());
    EXPECT_EQ(a.listed().size(), 1u);

    // Customer 1's row changed to customer 3: 2 no longer lists 1.
    a.selectRecord(a.listed()[0].recNo);
    EXPECT_EQ(a.LabelMode->text(), "자료수정");
    searchGives(a, "3");
    a.pickPartner();
    EXPECT_TRUE(a.saveCurrent());
    ASSERT_EQ(a.listed().size(), 1u);
    EXPECT_EQ(a.listed()[0].number, "3");
    b.reload();
    EXPECT_TRUE(b.listed().empty());
    TFormTSRecom c(place(), "3", "가나다약국", "");
    ASSERT_EQ(c.listed().size(), 1u);

    // Deleted from customer 3's side: gone from customer 1's too.
    onModal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Return); });
    EXPECT_TRUE(c.deleteCurrent());
    a.reload();
    EXPECT_TRUE(a.listed().empty());
    a.reject();
}

TEST_F(PartnersWindow, GoesToTheCustomerWindowAndCloses) {
    TFormTSRecom a(place(), "1", "한빛상사", "총무부");
    std::vector<std::string> shown;
    a.showCustomer = [&shown](QWidget*, const std::string& n) { shown.push_back(n); };
    searchGives(a, "2");
    a.pickPartner();
    ASSERT_TRUE(a.saveCurrent());
    a.show();
    EXPECT_TRUE(a.ButtonPartner->isEnabled());
    EXPECT_EQ(a.ButtonPartner->toolTip(), "대한물산 고객님의 정보로 이동합니다");
    QTest::keyClick(&a, Qt::Key_F8);
    EXPECT_EQ(shown, (std::vector<std::string>{"2"}));
    EXPECT_FALSE(a.isVisible());
    a.show();
    QTest::keyClick(&a, Qt::Key_F7);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1"}));
}

}  // namespace
