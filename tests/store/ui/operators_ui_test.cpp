#include "store/ui/login.h"
#include "store/ui/operators.h"

#include "store/rights.h"
#include "store/ini.h"
#include "support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

namespace fs = std::filesystem;
using namespace qd;
using namespace qd::ui;

namespace {

class OperatorsUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qd_operators_ui_" + std::to_string(std::random_device{}()));
        programLog = (root / "prog" / "LOG").string();
        dataLog = (root / "data" / "LOG").string();
        fs::create_directories(programLog);
        fs::create_directories(dataLog);
        signOut();
    }
    void TearDown() override {
        signOut();
        fs::remove_all(root);
    }
    // The start when nobody signs in: it goes on without waiting for an
    // answer (no sign-in window, nothing modal); returns what the notice said.
    QString saidAtStart() {
        const QWidgetList before = QApplication::topLevelWidgets();
        EXPECT_EQ(signInAtStart(programLog, dataLog), nullptr) << "the program starts without a sign-in";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for an answer";
        QString said;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && w->objectName() == QStringLiteral("FormInform")) {
                EXPECT_FALSE(w->isModal());
                said = qdtest::labelsOf(w);
                w->close();
            }
        return said;
    }
    fs::path root;
    std::string programLog, dataLog;
};

}  // namespace

TEST_F(OperatorsUi, SupervisorSetsUpOperatorsAndTurnsPasswordsOn) {
    TFormSLUsers w(programLog, dataLog);
    bool asked = false;
    w.askSignIn = [&] {
        asked = true;
        EXPECT_EQ(signIn(programLog, dataLog, "boss", "사장님1"), SignIn::Ok);
    };
    w.confirm = [](const QString&) { return true; };
    ASSERT_TRUE(w.bitBtnSave->isEnabled()) << "passwords off: everyone may";

    // Turning passwords on with nobody to manage them is refused.
    w.checkUsePass->click();
    EXPECT_FALSE(w.checkUsePass->isChecked());
    EXPECT_TRUE(passwordsOff(dataLog));

    w.newOperator();
    w.editId->setText("boss");
    w.editName->setText("사장");
    w.checkSup->setChecked(true);
    w.editPassword->setText("사장님1");
    w.editPassword2->setText("사장님2");
    w.bitBtnSave->click();
    EXPECT_EQ(w.labelMessage->text(), QStringLiteral("비밀번호와 비밀번호 확인이 서로 다릅니다"));
    EXPECT_EQ(w.gridUsers->rowCount(), 0);
    w.editPassword2->setText("사장님1");
    w.bitBtnSave->click();
    ASSERT_EQ(w.gridUsers->rowCount(), 1);
    EXPECT_EQ(w.gridUsers->item(0, 7)->text(), QStringLiteral("설정"));

    w.newOperator();
    w.editId->setText("kim");
    w.editName->setText("김철수");
    w.checkDel->setChecked(false);
    w.editPassword->setText("kim-pw");
    w.editPassword2->setText("kim-pw");
    w.bitBtnSave->click();
    ASSERT_EQ(w.gridUsers->rowCount(), 2);

    w.checkUsePass->click();
    EXPECT_TRUE(w.checkUsePass->isChecked());
    EXPECT_FALSE(passwordsOff(dataLog));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w.bitBtnSave->isEnabled());

    // The last supervisor cannot be removed while passwords are on.
    w.gridUsers->setCurrentCell(0, 0);
    EXPECT_EQ(w.editId->text(), "boss");
    w.bitBtnDelete->click();
    EXPECT_EQ(w.gridUsers->rowCount(), 2);
    EXPECT_TRUE(w.labelMessage->text().contains(QStringLiteral("관리자")));

    w.gridUsers->setCurrentCell(1, 0);
    w.bitBtnDelete->click();
    EXPECT_EQ(w.gridUsers->rowCount(), 1);
    EXPECT_FALSE(findOperator(dataLog, "kim"));

    w.show();
    w.grab().save("/tmp/helpe_users.png");

    // An operator without the supervisor right sees the window but cannot change it.
    Operator clerk;
    clerk.id = "clerk";
    ASSERT_EQ(saveOperator(dataLog, clerk), OperatorChange::Ok);
    ASSERT_EQ(setPassword(dataLog, "clerk", "c"), OperatorChange::Ok);
    ASSERT_EQ(signIn(programLog, dataLog, "clerk", "c"), SignIn::Ok);
    TFormSLUsers other(programLog, dataLog);
    EXPECT_FALSE(other.bitBtnSave->isEnabled());
    EXPECT_FALSE(other.checkUsePass->isEnabled());
}

TEST_F(OperatorsUi, LoginWindow) {
    Operator boss;
    boss.id = "boss";
    boss.name = "사장";
    boss.sup = true;
    ASSERT_EQ(saveOperator(dataLog, boss), OperatorChange::Ok);
    ASSERT_EQ(setPassword(dataLog, "boss", "비밀"), OperatorChange::Ok);
    ASSERT_EQ(usePasswords(dataLog, true), OperatorChange::Ok);

    // At start the sign-in is asked without blocking anything.
    QPointer<TFormSLLogin> atStart = signInAtStart(programLog, dataLog);
    ASSERT_TRUE(atStart);
    EXPECT_TRUE(atStart->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the other windows stay usable";
    atStart->close();

    TFormSLLogin w(programLog, dataLog);
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" 사용자 확인"));
    w.show();
    QTest::keyClicks(w.editId, "boss");
    QTest::keyClick(w.editId, Qt::Key_Return);
    QTest::keyClicks(w.editPassword, "wrong");
    QTest::keyClick(w.editPassword, Qt::Key_Return);
    EXPECT_EQ(w.labelMessage->text(), QStringLiteral("아이디 또는 비밀번호가 맞지 않습니다"));
    EXPECT_TRUE(w.editPassword->text().isEmpty());
    EXPECT_FALSE(signedInId());
    EXPECT_TRUE(w.isVisible());
    w.grab().save("/tmp/helpe_login.png");

    w.editPassword->setText("비밀");
    w.bitBtnOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(signedInId(), "boss");
    EXPECT_EQ(operatorName(programLog, dataLog), "사장");

    // A store that cannot be read is said so, and nobody gets in.
    signOut();
    fs::remove(fs::path(dataLog) / kOperatorStoreFile);
    fs::create_directories(fs::path(dataLog) / kOperatorStoreFile);
    TFormSLLogin again(programLog, dataLog);
    again.editId->setText("boss");
    again.editPassword->setText("비밀");
    again.tryIn();
    EXPECT_TRUE(again.labelMessage->text().contains(QStringLiteral("읽을 수 없습니다")));
    EXPECT_FALSE(signedInId());
    EXPECT_FALSE(hasRight(Right::Add, programLog, dataLog));
}

TEST_F(OperatorsUi, PasswordsOnWithoutOperatorsStartsAndSetsUpTheFirstSupervisor) {
    // A switching office: PassNoUse "N", rights per PC, no operator file.
    ini::writeValue(dataLog + "/SLUSER.INI", "PASS", "PassNoUse", "N");
    const QString said = saidAtStart();
    EXPECT_TRUE(said.contains(QStringLiteral("사용자 관리"))) << said.toStdString();
    EXPECT_FALSE(signedInId());

    TFormSLUsers w(programLog, dataLog);
    ASSERT_TRUE(w.bitBtnSave->isEnabled()) << "this PC's supervisor right (default Y)";
    bool asked = false;
    w.askSignIn = [&] {
        asked = true;
        EXPECT_EQ(signIn(programLog, dataLog, "boss", "pw1"), SignIn::Ok);
    };
    w.newOperator();
    EXPECT_TRUE(w.checkSup->isChecked()) << "the first operator manages the others";
    w.editId->setText("boss");
    w.checkSup->setChecked(false);  // even when unticked
    w.editPassword->setText("pw1");
    w.editPassword2->setText("pw1");
    w.bitBtnSave->click();
    ASSERT_EQ(w.gridUsers->rowCount(), 1);
    EXPECT_TRUE(findOperator(dataLog, "boss")->sup);
    // From the first password on, operators sign in; the window asked.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(signInRequired(dataLog));
    EXPECT_TRUE(w.bitBtnSave->isEnabled());
    w.newOperator();
    EXPECT_FALSE(w.checkSup->isChecked());
}

TEST_F(OperatorsUi, FirstPasswordForAClerkIsRefusedWithTheReason) {
    ini::writeValue(dataLog + "/SLUSER.INI", "PASS", "PassNoUse", "N");
    TFormSLUsers w(programLog, dataLog);
    w.askSignIn = [] { ADD_FAILURE() << "sign-in does not count yet"; };
    w.newOperator();
    w.editId->setText("boss");
    w.bitBtnSave->click();  // the first operator: a supervisor, no password yet
    w.newOperator();
    w.editId->setText("clerk");
    w.editPassword->setText("c");
    w.editPassword2->setText("c");
    w.bitBtnSave->click();
    EXPECT_TRUE(w.labelMessage->text().contains(QStringLiteral("관리자"))) << w.labelMessage->text().toStdString();
    ASSERT_EQ(w.gridUsers->rowCount(), 2) << "the clerk is kept, without a password";
    EXPECT_FALSE(findOperator(dataLog, "clerk")->hasPassword);
    EXPECT_FALSE(signInRequired(dataLog));
    EXPECT_TRUE(w.bitBtnSave->isEnabled());
}

TEST_F(OperatorsUi, UnreadableOperatorFileStartsWithAWarning) {
    ini::writeValue(dataLog + "/SLUSER.INI", "PASS", "PassNoUse", "N");
    fs::create_directories(fs::path(dataLog) / kOperatorStoreFile);  // cannot be read
    const QString said = saidAtStart();
    EXPECT_TRUE(said.contains(QStringLiteral("읽을 수 없습니다"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("SLOPER.INI"))) << said.toStdString();
    EXPECT_TRUE(hasRight(Right::Add, programLog, dataLog)) << "this PC's rights";
}

TEST_F(OperatorsUi, ProgramStartedBeforeTheFirstPasswordManagesOperatorsOnlyAfterASignIn) {
    ini::writeValue(dataLog + "/SLUSER.INI", "PASS", "PassNoUse", "N");
    ASSERT_TRUE(hasRight(Right::Sup, programLog, dataLog));  // started on this PC's rights
    // Another PC sets up the first supervisor with a password.
    Operator boss;
    boss.id = "boss";
    ASSERT_EQ(saveOperator(dataLog, boss), OperatorChange::Ok);
    ASSERT_EQ(setPassword(dataLog, "boss", "pw"), OperatorChange::Ok);
    EXPECT_TRUE(hasRight(Right::Add, programLog, dataLog)) << "this program keeps working";

    TFormSLUsers w(programLog, dataLog);
    EXPECT_FALSE(w.bitBtnSave->isEnabled()) << "the operator file now asks for a sign-in";
    ASSERT_EQ(signIn(programLog, dataLog, "boss", "pw"), SignIn::Ok);
    TFormSLUsers signedIn(programLog, dataLog);
    EXPECT_TRUE(signedIn.bitBtnSave->isEnabled());
}
