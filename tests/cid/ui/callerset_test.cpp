#include "cid/ui/callerset.h"

#include "cid/carrier_sources.h"
#include "cid/network_protocols.h"
#include "cid/ui/serial_portset.h"
#include "controls/ui/txedit.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/winsettings.h"
#include "support/modal.h"
#include "support/memory_secrets.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace qd::cid::ui {
namespace {

using qdtest::onModal;

using qdtest::MemorySecrets;

class CallerSetWindow : public ::testing::Test {
protected:
    qdtest::TempDir dir;
    std::string program = dir.path() + "/prog/";
    std::string data = dir.path() + "/data/";
    std::string caller() const { return program + "LOG/SLCALLER.INI"; }
    std::string user() const { return program + "LOG/SLUSER.INI"; }
    MemorySecrets secrets;
    CallerSetPlace place() { return {program, data, &secrets}; }

    // Each page grabbed into the test's folder (and into $QD_GRABS to look at).
    void grabPages(TFormSLCallerSet& w) {
        const QString extra = qEnvironmentVariable("QD_GRABS");
        for (int i = 0; i < w.PageControl1->count(); ++i) {
            w.PageControl1->setCurrentIndex(i);
            const QImage shot = w.grab().toImage();
            const QString name = QStringLiteral("callerset-%1.png").arg(i + 1);
            ASSERT_TRUE(shot.save(QString::fromStdString(dir.file(name.toStdString()))));
            if (!extra.isEmpty()) shot.save(QDir(extra).filePath(name));
        }
    }
};

TEST_F(CallerSetWindow, ChangesOnSeveralPagesAreWrittenOnF12) {
    ini::writeValue(caller(), "SET", "SCRON", "Y");
    ini::writeValue(caller(), "SET", "TopOn", "N");
    ini::writeValue(caller(), "SET", "CIDIS", "5");
    ini::writeValue(caller(), "SET", "Unknown", "kept");
    ini::writeValue(caller(), "PORTS", "COM9", "/dev/ttyUSB9");
    ini::writeValue(user(), "LGCEN", "ID03", store::scrambleIniValue("070-1111-2222"));
    secrets.values[kAmiSecretKey] = "old secret";

    TFormSLCallerSet w(place());
    w.show();
    EXPECT_EQ(w.windowTitle(), " 환경설정");
    ASSERT_EQ(w.PageControl1->count(), 10);
    EXPECT_EQ(w.PageControl1->tabText(0), " 1.기본설정A ");
    EXPECT_EQ(w.PageControl1->tabText(8), " 9.화면표시 ");
    EXPECT_EQ(w.BitBtnOK->text(), "   저장[F12]");
    EXPECT_EQ(w.BitBtnCancel->text(), "  취소[Esc]");
    EXPECT_EQ(w.pos(), QPoint(40, 120));
    EXPECT_TRUE(w.CheckBoxScrOn->isChecked());
    EXPECT_FALSE(w.CheckBoxTopOn->isChecked());
    EXPECT_TRUE(w.RadioButtonF5->isChecked());
    EXPECT_EQ(w.xEditLGCenID[2]->text(), "070-1111-2222");
    // A kept password is never shown, only said to be there.
    EXPECT_TRUE(w.xEditAmiSecret->text().isEmpty());
    EXPECT_TRUE(w.xEditAmiSecret->placeholderText().contains("저장되어 있음"));
    EXPECT_FALSE(w.xEditKTPW->placeholderText().contains("저장되어 있음"));
    grabPages(w);

    // Page 1: "8." after "3." leaves only "8.".
    w.CheckBoxTopOn->click();
    EXPECT_TRUE(w.CheckBoxTopOn->isChecked());
    EXPECT_FALSE(w.CheckBoxScrOn->isChecked());
    // Page 3, 4: another unit on COM2 with its device.
    w.RadioButtonF7->click();
    w.CheckBoxCIDP[1]->click();
    w.ComboBoxCIDDev[1]->setEditText("/dev/ttyACM0");
    w.xEditCIDN[1][0]->setText("2층 접수");
    // Page 6: a line with its forwarding.
    w.CheckBoxLGCenU[2]->click();
    w.xEditLGCenFD[2]->setText("2026121309");
    w.ComboBoxLGCenFW[2]->setCurrentIndex(2);
    // Page 8: the away notice takes the large pop-up's place.
    w.CheckBoxBigOn->setChecked(true);
    w.CheckBoxMyCall->click();
    EXPECT_FALSE(w.CheckBoxBigOn->isChecked());
    w.xEditMyCall->setText("010-2222-3333");
    // Page 9: narrow window, six rows.
    w.RadioButtonS2->click();
    w.RadioButtonL06->click();
    // Page 10: an NCID server and a new AMI password.
    w.CheckBoxNcidUse->click();
    w.xEditNcidHost->setText("10.0.0.5");
    w.xEditNcidPort->setText("3400");
    w.xEditAmiSecret->setText("new secret");

    QTest::keyClick(w.xEditNcidPort, Qt::Key_F12);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());

    const ini::IniFile f = ini::IniFile::load(caller());
    EXPECT_EQ(f.value("SET", "SCRON"), "N");
    EXPECT_EQ(f.value("SET", "TOPON"), "Y");
    EXPECT_EQ(f.value("SET", "CIDIS"), "7");
    EXPECT_EQ(f.value("SET", "CIDP2"), "Y");
    EXPECT_EQ(f.value("SET", "CIDN21"), "2층 접수");
    EXPECT_EQ(f.value("PORTS", "COM2"), "/dev/ttyACM0");
    EXPECT_EQ(f.value("PORTS", "COM9"), "/dev/ttyUSB9");
    EXPECT_EQ(f.value("SET", "Unknown"), "kept");
    EXPECT_EQ(f.value("SET", "OKCALL"), "Y");
    EXPECT_EQ(f.value("SET", "BIGON"), "N");
    EXPECT_EQ(f.value("SET", "MYCALL"), "010-2222-3333");
    EXPECT_EQ(f.value("SET", "SCRIS"), "2");
    EXPECT_EQ(f.value("SET", "LINIS"), "06");
    const NetworkSourceSettings n = readNetworkSourceSettings(program);
    EXPECT_TRUE(n.ncidUsed);
    EXPECT_EQ(n.ncidHost, "10.0.0.5");
    EXPECT_EQ(n.ncidPort, 3400);
    const ini::IniFile u = ini::IniFile::load(user());
    EXPECT_EQ(u.value("LGCEN", "US03"), "Y");
    EXPECT_EQ(u.value("LGCEN", "FD03"), "2026121309");
    EXPECT_EQ(u.value("LGCEN", "FW03"), "2");
    EXPECT_EQ(secrets.values[kAmiSecretKey], "new secret");
    EXPECT_EQ(ini::IniFile::load(caller()).text().find("new secret"), std::string::npos);
    const auto placeSaved = readPosition(programLog(program), kCallerSetPositionName, 0, 0);
    ASSERT_TRUE(placeSaved);
    EXPECT_EQ(placeSaved->left, 40);
}

TEST_F(CallerSetWindow, CancelWritesNothingNotEvenTypedAccounts) {
    TFormSLCallerSet w(place());
    w.show();
    w.CheckBoxCIDSH->click();
    w.CheckBoxKTOK->click();
    w.xEditKTID->setText("typed-id");
    w.xEditKTPW->setText("typed-pw");
    w.xEditLGCenPW[0]->setText("typed-lg");
    QTest::keyClick(w.xEditKTPW, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(caller()));
    EXPECT_FALSE(std::filesystem::exists(user()));
    EXPECT_TRUE(secrets.values.empty());
}

TEST_F(CallerSetWindow, AValueThatCannotBeUsedIsShownOnItsPageAndNothingIsWritten) {
    TFormSLCallerSet w(place());
    w.show();
    w.CheckBoxSpmOn->click();
    w.xEditAmiPort->setText("70000");
    // What the message window says when the settings are saved.
    const auto messageOnSave = [&w] {
        QString message;
        onModal([&](QWidget* m) {
            message = qdtest::labelsOf(m);
            m->close();
        });
        QTest::keyClick(&w, Qt::Key_F12);
        return message;
    };
    QString message = messageOnSave();
    EXPECT_TRUE(message.contains("65535")) << message.toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.PageControl1->currentIndex(), int(SetupPage::Network));
    EXPECT_FALSE(std::filesystem::exists(caller()));

    // A forwarding start that is no hour of a real day.
    w.xEditAmiPort->setText("5038");
    w.xEditLGCenFD[3]->setText("2026023110");
    message = messageOnSave();
    EXPECT_TRUE(message.contains("YYYYMMDDHH")) << message.toStdString();
    EXPECT_EQ(w.PageControl1->currentIndex(), int(SetupPage::Lg));
    EXPECT_FALSE(std::filesystem::exists(caller()));
}

TEST_F(CallerSetWindow, TheCarriersPagesSayTheServiceIsNotAvailableAndOfferNoLogin) {
    TFormSLCallerSet w(place());
    EXPECT_TRUE(w.LabelKTStatus->text().contains(QString::fromUtf8(kServiceUnavailable)));
    EXPECT_TRUE(w.LabelLGCenStatus->text().contains(QString::fromUtf8(kServiceUnavailable)));
    for (const char* name : {"BitBtnKTLogin", "BitBtnKTLogout", "BitBtnKTJoin", "BitBtnLGCenLogin",
                             "BitBtnLGCenCall", "BitBtnLGCenForward"}) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isEnabled()) << name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(kServiceUnavailable)) << name;
    }
    // F3 shows no password.
    w.show();
    w.xEditKTPW->setText("secret");
    QTest::keyClick(w.xEditKTPW, Qt::Key_F3);
    EXPECT_EQ(w.xEditKTPW->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.xEditKTPW->displayText(), QString(6, w.xEditKTPW->displayText().at(0)));
}

TEST_F(CallerSetWindow, TheLineNamesWindowOpensFromTheUnitsPage) {
    TFormSLCallerSet w(place());
    w.show();
    w.PageControl1->setCurrentIndex(int(SetupPage::Ports));
    bool opened = false;
    onModal([&](QWidget* m) {
        opened = qobject_cast<qd::ui::TFormSLCallerPortSet*>(m) != nullptr;
        m->close();
    });
    w.BitBtnPortSet->click();
    EXPECT_TRUE(opened);
}

TEST_F(CallerSetWindow, WithoutTheSupervisorRightNothingCanBeSaved) {
    ini::writeValue(data + "LOG/SLUSER.INI", "PASS", "PassNoUse", "N");
    ini::writeValue(program + "LOG/SLSTRING.INI", "PASS", "SUP", "N");
    TFormSLCallerSet w(place());
    w.show();
    EXPECT_FALSE(w.mayChange());
    EXPECT_FALSE(w.BitBtnOK->isEnabled());
    EXPECT_TRUE(w.BitBtnOK->toolTip().contains("권한"));
    w.CheckBoxCIDSH->click();
    QTest::keyClick(w.CheckBoxCIDSH, Qt::Key_F12);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(ini::IniFile::load(caller()).has("SET", "CIDSH"));
}

}  // namespace
}  // namespace qd::cid::ui
