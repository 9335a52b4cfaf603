#include "cid/ui/serial_portset.h"

#include "controls/ui/txedit.h"
#include "store/ini.h"
#include "store/winsettings.h"
#include "support/tempdir.h"
#include "support/modal.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace qd::ui {
namespace {

// Runs act on the next modal window once it is shown.
using qdtest::onModal;

class PortSetWindow : public ::testing::Test {
protected:
    qdtest::TempDir dir;
    std::string log = dir.path() + "/LOG/";
    std::string ini() const { return log + "SLCALLER.INI"; }
};

TEST_F(PortSetWindow, ShowsFifteenNamesAndSavesThemOnF12) {
    ini::writeValue(ini(), "SET", "CIDx09", "배송팀");
    TFormSLCallerPortSet w(log);
    w.show();
    EXPECT_EQ(w.BitBtnOK->text(), "저장[F12]");
    EXPECT_EQ(w.BitBtnCancel->text(), "취소[Esc]");
    ASSERT_EQ(w.findChildren<controls::TxEdit*>().size(), 15);
    EXPECT_EQ(w.findChild<controls::TxEdit*>("xEditCIDx06")->text(), "회선06");
    EXPECT_EQ(w.findChild<controls::TxEdit*>("xEditCIDx09")->text(), "배송팀");
    EXPECT_EQ(w.findChild<controls::TxEdit*>("xEditCIDx20")->text(), "회선20");
    EXPECT_EQ(w.pos(), QPoint(40, 120));
    w.xEditCIDx[0]->setText("본사 대표");
    w.grab().save("/tmp/helpi_portset.png");

    QTest::keyClick(w.xEditCIDx[0], Qt::Key_F12);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ini::readValue(ini(), "SET", "CIDx06"), "본사 대표");
    EXPECT_EQ(ini::readValue(ini(), "SET", "CIDx09"), "배송팀");
    EXPECT_EQ(ini::readValue(ini(), "SET", "CIDx20"), "회선20");
    const auto place = readPosition(log, "SLCallerPortSet", 0, 0);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->top, 120);
    EXPECT_EQ(place->left, 40);
}

TEST_F(PortSetWindow, EscLeavesWithoutWriting) {
    TFormSLCallerPortSet w(log);
    w.show();
    w.xEditCIDx[2]->setText("바뀜");
    QTest::keyClick(w.xEditCIDx[2], Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(ini::IniFile::load(ini()).has("SET", "CIDx08"));
}

TEST_F(PortSetWindow, ANameCp949CannotHoldIsRefused) {
    TFormSLCallerPortSet w(log);
    w.show();
    w.xEditCIDx[0]->setText("본사");
    w.xEditCIDx[4]->setText(QString::fromUtf8("회선\xF0\x9F\x98\x80"));
    QString message;
    onModal([&](QWidget* m) {
        for (QLabel* l : m->findChildren<QLabel*>()) message += l->text();
        m->close();
    });
    w.BitBtnOK->click();
    EXPECT_TRUE(message.contains("10번")) << message.toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_FALSE(ini::IniFile::load(ini()).has("SET", "CIDx06"));
}

}  // namespace
}  // namespace qd::ui
