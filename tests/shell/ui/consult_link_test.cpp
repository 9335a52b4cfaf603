// The caller-ID window's " 상담[F4]" brings up the consultation log with the
// caller for its next new entry.
#include "cid/ui/callermain.h"
#include "consult/ui/slfront.h"
#include "shell/ui/shellapp.h"
#include "store/ini.h"
#include "support/office.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ShellConsultLink, ConsultButtonHandsTheCallerToTheLog) {
    qdtest::Office office;
    std::ofstream(office.prog() + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << office.data() << "\r\n";
    qd::ini::writeValue(office.prog() + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
    qd::shell::ui::ShellApp shell(office.prog());
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::cid::ui::TFormSLCallerMain* caller = shell.callerWindow();
    qd::consult::ui::TFormSLFront* front = shell.consultWindow();
    ASSERT_TRUE(front);
    EXPECT_FALSE(front->isVisible());

    ASSERT_TRUE(shell.handleRequest({"call", {"0212345678"}}).value().ok);
    ASSERT_GE(caller->currentRow(), 0);
    ASSERT_TRUE(caller->AdvSmoothButton1Fro->isEnabled());
    EXPECT_EQ(caller->AdvSmoothButton1Fro->text(), " 상담[F4]");
    caller->AdvSmoothButton1Fro->click();
    EXPECT_TRUE(front->isVisible());
    EXPECT_EQ(front->caller().custNo, "          ");
    EXPECT_EQ(front->caller().phone, caller->model()->row(caller->currentRow()).tele);

    QTest::keyClick(front, Qt::Key_F2);
    EXPECT_EQ(front->edit(qd::consult::kPhone)->text(), "02-1234-5678");  // shown grouped
    EXPECT_EQ(front->edit(qd::consult::kMobile)->text(), "01");
    QTest::keyClick(front, Qt::Key_Escape);
    shell.shutdown();
    EXPECT_FALSE(front->isVisible());
}

}  // namespace
