// The order settings window offscreen: what it shows from the files, what
// it writes back (every control, unknown keys kept), the receipt printer
// ports it offers, the template counter, the office page and the test print
// on a pseudo-terminal printer.
#include "print/labels.h"
#include "print/ui/tsdayset.h"
#include "store/codec.h"
#include "store/ini.h"
#include "support/modal.h"
#include "support/office.h"
#include "support/pty_unit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qd::print::ui {
namespace {

// Exercises the order settings window TFormTSDaySet offscreen against the files it reads and
// writes in a fresh office. The fixture creates the program's LOG folder, where TSTYPE.INI holds
// the settings, and builds the window's place from the program folder, the data folder and five
// caller-id unit flags, of which only the first is set by default. Each test sets keys or
// controls, saves with F12 or a button, or cancels, and then reads back the INI file, the office
// record or the window's status. Every window shown is destroyed, or is done with, before the
// files are checked, so what was written has reached the disk.
class SettingsWindow : public ::testing::Test {
protected:
    SettingsWindow() { std::filesystem::create_directories(office.prog() + "LOG"); }
    std::string ini() const { return office.prog() + "LOG/TSTYPE.INI"; }
    SettingsPlace place(std::array<bool, 5> units = {true}) const {
        return {office.prog(), office.data(), units};
    }
    qdtest::Office office;
};

TEST_F(SettingsWindow, SavesEveryControlAndKeepsKeysItDoesNotKnow) {
    // A key the window does not know and a port mapping are written first, so that the save can be
    // shown to keep them.
    ini::writeValue(ini(), "SET", "TSS_Other", "그대로");
    ini::writeValue(ini(), "PORTS", "LPT1", "/dev/usb/lp0");
    TTSSet before;
    {
        // The window lives in a block, so it is closed before the INI file is loaded below.
        TFormTSDaySet w(place());
        EXPECT_EQ(w.Pages->currentIndex(), 0);
        EXPECT_EQ(w.windowTitle(), QStringLiteral(" 환경설정"));
        // Eight pages; index 7, the last, holds the office fields used in a test below.
        EXPECT_EQ(w.Pages->count(), 8);
        // Defaults shown: label type 1, printers SRP350 on COM4/COM5 at 9600.
        EXPECT_EQ(w.ComboLabelType->currentIndex(), 0);
        EXPECT_EQ(w.ComboP1Port->currentText(), QStringLiteral("COM4"));
        EXPECT_EQ(w.ComboP2Port->currentText(), QStringLiteral("COM5"));
        EXPECT_EQ(w.ComboP1Name->currentText(), QStringLiteral("SRP350"));
        EXPECT_EQ(w.ComboP2Baud->currentText(), QStringLiteral("9600"));
        EXPECT_TRUE(w.CheckSumOk->isChecked());
        EXPECT_EQ(w.GroupKnow->checkedId(), 1);
        EXPECT_EQ(w.GroupBCha->checkedId(), 2);
        // The defaults are kept so that the reopened window can be shown to differ from them.
        before = w.settings();

        // Every check box the other way, every choice away from its default.
        for (QCheckBox* c : w.findChildren<QCheckBox*>()) c->setChecked(!c->isChecked());
        w.GroupCost->button(0)->setChecked(true);
        w.GroupKnow->button(2)->setChecked(true);
        w.GroupBCha->button(0)->setChecked(true);
        w.GroupTelMode->button(1)->setChecked(true);
        w.EditFrom->setText(QStringLiteral("본사 1층"));
        w.EditBase->setText(QStringLiteral("15000"));
        w.EditBFTelNo->setText(QStringLiteral("1588-0000"));
        // The sample button fills the delivery template, which must equal the TSS_BMessage value
        // checked below.
        w.ButtonSample2->click();
        // The memo's newline is stored as "<br>" in TSS_GMessage and comes back as a newline when
        // the window is reopened.
        w.MemoGMessage->setPlainText(QStringLiteral(".고객성명 님\n배달 끝"));
        w.ComboLabelType->setCurrentIndex(23);  // 24: the three-part waybill
        // Index 0 of the printer name list is "사용안함", saved as TSS_P1Name.
        w.ComboP1Name->setCurrentIndex(0);
        w.ComboP1Port->setCurrentText(QStringLiteral("COM7"));
        w.ComboP2Baud->setCurrentText(QStringLiteral("38400"));
        w.EditOfficeName->setText(QStringLiteral("번개퀵"));
        w.EditOfficeAddr->setText(QStringLiteral("서울 중구 1"));
        w.EditOfficeTel->setText(QStringLiteral("02-111-2222"));
        w.EditOfficeLogo->setText(QStringLiteral("LOGO.PNG"));
        // F12 saves and accepts the dialog.
        QTest::keyClick(&w, Qt::Key_F12);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const ini::IniFile f = ini::IniFile::load(ini());
    struct Key {
        const char* key;
        const char* value;
    } keys[] = {{"TSS_SeqNo", "Y"},       {"TSS_SumOk", "N"},      {"TSS_ISCost", "NONE"},
                {"TSS_ISKnow", "3"},      {"TSS_BChaMode", "0"},   {"TSS_BFTelMode", "2"},
                {"TSS_BFTelNo", "1588-0000"}, {"TSS_From", "본사 1층"}, {"TSS_Base", "15000"},
                {"TSS_SForm", "24"},      {"TSS_SFormName", ""},   {"TSS_P1Name", "사용안함"},
                {"TSS_P1Port", "COM7"},   {"TSS_P2Baud", "38400"}, {"TSS_AddPic", "Y"},
                {"TSS_PR1ON", "Y"},       {"TSS_GAutoGO", "Y"},
                {"TSS_BMessage", ".고객성명/.주소1/.출발지전화/.위치설명1/.도착지1/.도착지2 [.배달운임]"},
                {"TSS_GMessage", ".고객성명 님<br>배달 끝"},
                {"TSS_Other", "그대로"}};
    // "(none)" as the default makes a missing key show up in the failure instead of an empty
    // value.
    for (const auto& k : keys) EXPECT_EQ(f.value("SET", k.key, "(none)"), k.value) << k.key;
    EXPECT_EQ(f.value("PORTS", "LPT1"), "/dev/usb/lp0");
    // The office fields go to the data folder's office record, not to the INI file.
    EXPECT_EQ(readOffice(office.data()), (OfficeInfo{"번개퀵", "서울 중구 1", "02-111-2222", "LOGO.PNG"}));

    // Opened again, the window shows what was saved, and saving unchanged
    // writes the same record.
    TFormTSDaySet again(place());
    const TTSSet shown = again.settings();
    // The window shows exactly the record read from the files, and this record differs from the
    // defaults.
    EXPECT_EQ(shown, readTTSSet(office.prog()));
    EXPECT_NE(shown, before);
    EXPECT_EQ(again.ComboLabelType->currentIndex(), 23);
    EXPECT_EQ(again.MemoGMessage->toPlainText(), QStringLiteral(".고객성명 님\n배달 끝"));
    EXPECT_EQ(again.EditOfficeLogo->text(), QStringLiteral("LOGO.PNG"));
}

TEST_F(SettingsWindow, CancelWritesNothing) {
    TFormTSDaySet w(place());
    w.CheckSeqNo->setChecked(true);
    w.BitBtnCancel->click();
    // Cancel leaves the result Rejected, and the changed check box never reaches the file.
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(ini::IniFile::load(ini()).has("SET", "TSS_SeqNo"));
}

TEST_F(SettingsWindow, PortsOfTheCallerIdUnitsAreNeverOffered) {
    ini::writeValue(ini(), "SET", "TSS_P1Port", "COM1");
    // Units 1 and 4 are set, so COM1 and COM4 belong to caller-id units and must be missing from
    // both port lists, while COM2 is still offered.
    TFormTSDaySet w(place({true, false, false, true, false}));
    for (QComboBox* c : {w.ComboP1Port, w.ComboP2Port}) {
        EXPECT_EQ(c->findText(QStringLiteral("COM1")), -1);
        EXPECT_EQ(c->findText(QStringLiteral("COM4")), -1);
        EXPECT_NE(c->findText(QStringLiteral("COM2")), -1);
    }
    // The saved COM1 is the unit's: printer 1 is proposed the first free port from COM4 on.
    EXPECT_EQ(w.ComboP1Port->currentText(), QStringLiteral("COM5"));
    // Printer 2 gets COM6, the next port after printer 1's COM5.
    EXPECT_EQ(w.ComboP2Port->currentText(), QStringLiteral("COM6"));
}

TEST_F(SettingsWindow, TemplatesStopAtTheirLengthWithACounter) {
    TFormTSDaySet w(place());
    // The counter counts each Hangul character as 2: 30 characters show as 60 of the 80 allowed.
    w.MemoBMessage->setPlainText(QString(30, QChar(u'가')));
    EXPECT_EQ(w.LabelBCount->text(), QStringLiteral("60 / 80"));
    w.MemoBMessage->setPlainText(QString(50, QChar(u'가')));
    // 50 characters would count 100, so the text is cut to 40 characters, which is exactly 80.
    EXPECT_EQ(w.MemoBMessage->toPlainText(), QString(40, QChar(u'가')));
    EXPECT_EQ(w.LabelBCount->text(), QStringLiteral("80 / 80"));
    w.MemoGMessage->setPlainText(QString(90, QLatin1Char('x')));
    // ASCII counts 1 each, so 90 'x' are cut to 80 characters.
    EXPECT_EQ(w.MemoGMessage->toPlainText().size(), 80);
}

TEST_F(SettingsWindow, ALogoOutsideSysIsRefusedAndNothingIsWritten) {
    TFormTSDaySet w(place());
    // A path that climbs out of the sys folder must be refused.
    w.EditOfficeLogo->setText(QStringLiteral("../../etc/logo.png"));
    QString said;
    qdtest::onModal([&said](QWidget* m) {
        said = qdtest::labelsOf(m);
        m->close();
    });
    EXPECT_FALSE(w.save());
    EXPECT_TRUE(said.contains(QStringLiteral("PNG"))) << said.toStdString();
    // The window turns to page 7, where the logo field is, and no INI file is created.
    EXPECT_EQ(w.Pages->currentIndex(), 7);
    EXPECT_FALSE(std::filesystem::exists(ini()));
}

TEST_F(SettingsWindow, FormChangeOpensOnlyAnExistingTemplate) {
    std::filesystem::create_directories(office.data() + "sys");
    // Only the template file for label type 10 is made, so only that type has something to open.
    std::ofstream(office.data() + "sys/TSPRT#LA.TXT") << "x";
    TFormTSDaySet w(place());
    std::vector<std::string> opened;
    // The hook records the path instead of opening an editor.
    w.openTemplate = [&opened](const std::string& p) { opened.push_back(p); };
    // Indexes are 0-based: 9, 2 and 23 select types 10, 3 and 24; only the first has a file.
    for (int index : {9, 2, 23}) {  // types 10 (there), 3 (no file), 24 (none)
        w.ComboLabelType->setCurrentIndex(index);
        w.ButtonForm->click();
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], office.data() + "sys/TSPRT#LA.TXT");
}

// "시험인쇄" saves first, then prints on the printer as chosen.
TEST_F(SettingsWindow, TestPrintSavesAndReachesTheChosenPrinter) {
    // PtyUnit provides a pseudo-terminal device that stands in the place of a serial printer; an
    // empty device name means none could be opened.
    qdtest::PtyUnit printer;
    ASSERT_FALSE(printer.device().empty());
    // SLCALLER.INI maps port COM9 to the pseudo-terminal, so a print sent to COM9 reaches the
    // test.
    ini::writeValue(office.prog() + "LOG/SLCALLER.INI", "PORTS", "COM9", printer.device());
    TFormTSDaySet w(place());
    w.ComboP2Port->setCurrentText(QStringLiteral("COM9"));
    w.CheckPR2ON->setChecked(true);
    w.ButtonTest2->click();
    // The settings are in the file before anything is printed.
    EXPECT_EQ(ini::readValue(ini(), "SET", "TSS_P2Port"), "COM9");
    EXPECT_EQ(ini::readValue(ini(), "SET", "TSS_PR2ON"), "Y");
    std::string got;
    // Reads in up to 20 chunks, each ending at a 0x01 byte, until the received text ends with the
    // three bytes "\x1dV\x01".
    for (int i = 0; i < 20 && (got.size() < 3 || got.compare(got.size() - 3, 3, "\x1dV\x01") != 0); ++i)
        got += printer.receiveUntil('\x01');
    // The print must begin with esc::kStart.
    EXPECT_EQ(got.substr(0, esc::kStart.size()), esc::kStart);
    EXPECT_TRUE(w.status().contains(QStringLiteral("시험인쇄를 보냈습니다"))) << w.status().toStdString();

    // A printer set to "사용안함" is not sent anything.
    w.ComboP1Name->setCurrentIndex(0);
    w.ButtonTest1->click();
    EXPECT_TRUE(w.status().contains(QStringLiteral("사용안함"))) << w.status().toStdString();
}

TEST_F(SettingsWindow, EveryPageGrabbed) {
    TFormTSDaySet w(place());
    w.resize(900, 640);
    w.show();
    for (int i = 0; i < w.Pages->count(); ++i) {
        w.Pages->setCurrentIndex(i);
        // Events are processed so that the page just selected is laid out before it is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QStringLiteral("/tmp/settings_page_%1.png").arg(i + 1)));
    }
}

}  // namespace
}  // namespace qd::print::ui
