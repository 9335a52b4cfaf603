/*
 * These tests cover the order-settings helpers. They read and choose the label type stored in
 * TTSSet as a number and a template file name, and find the template file to edit under "sys".
 * They propose receipt printer ports that avoid the caller-ID units' ports and fill blank settings
 * with shown defaults. They also read and write office details in LOG/SLOFFICE.INI, keeping keys
 * they do not own, and refuse logo names that are not plain PNG names.
 */
#include "print/order_settings.h"
#include "store/codec.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using qd::TTSSet;
namespace print = qd::print;

TEST(OrderSettingsForm, LabelTypeChoiceAndTheTemplateItNames) {
    struct Case {
        std::string sform;
        int choice;
    } reads[] = {{"0", 1}, {"", 1}, {"1", 1}, {"9", 9}, {"24", 24}, {"25", 1}, {"x", 1}, {" 18 ", 18}};
    for (const auto& c : reads) {
        TTSSet s;
        s.TSS_SForm = c.sform;
        EXPECT_EQ(print::labelTypeChoice(s), c.choice) << c.sform;
    }
    struct Chosen {
        int number;
        const char* form;
        const char* file;
    } chosen[] = {{1, "1", "TSPRT#L1.TXT"},  {9, "9", "TSPRT#L9.TXT"},   {10, "10", "TSPRT#LA.TXT"},
                  {18, "18", "TSPRT#Li.TXT"}, {23, "23", "TSPRT#LN.TXT"}, {24, "24", ""},
                  {0, "1", "TSPRT#L1.TXT"}};
    for (const auto& c : chosen) {
        TTSSet s;
        s.TSS_SFormName = "old";
        print::chooseLabelType(s, c.number);
        EXPECT_EQ(s.TSS_SForm, c.form) << c.number;
        EXPECT_EQ(s.TSS_SFormName, c.file) << c.number;
    }
}

TEST(OrderSettingsForm, TemplateToEditOnlyWhenItsFileIsThere) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/sys");
    std::ofstream(dir.path() + "/sys/TSPRT#L3.TXT") << "x";
    // A path is returned only when the file exists under "sys"; a missing file, type 24 and type
    // 99 all give an empty string.
    EXPECT_EQ(print::labelTemplateToEdit(dir.path(), 3), dir.path() + "/sys/TSPRT#L3.TXT");
    EXPECT_EQ(print::labelTemplateToEdit(dir.path(), 4), "");   // no file
    EXPECT_EQ(print::labelTemplateToEdit(dir.path(), 24), "");  // the waybill has none
    EXPECT_EQ(print::labelTemplateToEdit(dir.path(), 99), "");
}

// The receipt printers are never offered a caller-ID unit's port.
TEST(OrderSettingsForm, PrinterPortsStayClearOfTheCallerIdUnits) {
    // Each flag marks a caller-ID unit's port; com4and5 sets the flags for COM1, COM4 and COM5.
    const std::array<bool, 5> com1{true, false, false, false, false};
    const std::array<bool, 5> com4and5{true, false, false, true, true};
    const auto choices = print::printerPortChoices(com4and5);
    // 27 choices: COM1 to COM30, less the three ports the units hold.
    EXPECT_EQ(choices.size(), 27u);
    for (const char* p : {"COM1", "COM4", "COM5"})
        EXPECT_EQ(std::count(choices.begin(), choices.end(), p), 0) << p;
    EXPECT_EQ(choices.front(), "COM2");
    EXPECT_EQ(choices.back(), "COM30");

    struct Case {
        const char* what;
        int printer;
        std::string saved, other;
        std::array<bool, 5> units;
        const char* shown;
    } cases[] = {
        {"blank: printer 1 on COM4", 1, "", "", com1, "COM4"},
        {"blank: printer 2 on COM5", 2, "", "COM4", com1, "COM5"},
        {"saved port kept", 1, "com3", "", com1, "COM3"},
        {"saved on the unit's COM1", 1, "COM1", "", com1, "COM4"},
        {"defaults held by units", 1, "", "", com4and5, "COM6"},
        {"printer 2 not on printer 1's port", 2, "", "COM6", com4and5, "COM7"},
        {"not a port", 2, "LPT1", "COM4", com1, "COM5"},
        {"beyond COM30", 1, "COM31", "", com1, "COM4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(print::proposedPrinterPort(c.printer, c.saved, c.other, c.units), c.shown) << c.what;

    TTSSet s;  // nothing saved yet
    // Blanks get the shown defaults: type 1, SRP350, COM4 and COM5, 9600 baud.
    const TTSSet shown = print::settingsAsShown(s, com1);
    EXPECT_EQ(shown.TSS_SForm, "1");
    EXPECT_EQ(shown.TSS_P1Name, "SRP350");
    EXPECT_EQ(shown.TSS_P1Port, "COM4");
    EXPECT_EQ(shown.TSS_P2Port, "COM5");
    EXPECT_EQ(shown.TSS_P1Baud, "9600");
    EXPECT_EQ(shown.TSS_P2Baud, "9600");
    s.TSS_P2Name = "사용안함";
    s.TSS_P2Baud = "38400";
    // A saved 38400 is kept, while 1234 is replaced by 9600.
    s.TSS_P1Baud = "1234";
    const TTSSet kept = print::settingsAsShown(s, com1);
    EXPECT_EQ(kept.TSS_P2Name, "사용안함");
    EXPECT_EQ(kept.TSS_P2Baud, "38400");
    EXPECT_EQ(kept.TSS_P1Baud, "9600");
}

TEST(OfficeDetails, WrittenToTheDataFoldersLogAndReadBack) {
    qdtest::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/LOG");
    {
        std::ofstream f(dir.path() + "/LOG/SLOFFICE.INI", std::ios::binary);
        f << qd::codec::toCp949("[OFFICE]\r\nSEAL=도장.PNG\r\nNAME=옛이름\r\n[BANK]\r\nNO=123\r\n");
    }
    EXPECT_EQ(print::readOffice(dir.path()).name, "옛이름");
    const print::OfficeInfo o{"번개퀵서비스", "서울 중구 세종대로 1", "02-123-4567", "logo.png"};
    // writeOffice changes only its own keys, so SEAL and the [BANK] section survive.
    print::writeOffice(dir.path(), o);
    EXPECT_EQ(print::readOffice(dir.path()), o);
    const auto f = qd::ini::IniFile::load(dir.path() + "/LOG/SLOFFICE.INI");
    EXPECT_EQ(f.value("OFFICE", "SEAL"), "도장.PNG");
    EXPECT_EQ(f.value("BANK", "NO"), "123");

    // The logo is a file of "sys" only when it is there.
    EXPECT_EQ(print::officeLogoPath(dir.path(), o), "");
    std::filesystem::create_directories(dir.path() + "/sys");
    std::ofstream(dir.path() + "/sys/LOGO.PNG") << "png";
    // The logo name logo.png resolves to sys/LOGO.PNG only once that file exists.
    EXPECT_EQ(print::officeLogoPath(dir.path(), o), dir.path() + "/sys/LOGO.PNG");

    // A folder with no INI reads as an empty OfficeInfo.
    EXPECT_EQ(print::readOffice(dir.path() + "/nowhere"), print::OfficeInfo{});
}

TEST(OfficeDetails, LogoIsAPlainPngNameInSys) {
    for (const char* fine : {"", "logo.png", "로고.PNG"}) EXPECT_EQ(print::logoRefusal(fine), "") << fine;
    for (const char* bad : {"../logo.png", "/etc/logo.png", "sub/logo.png", "a\\logo.png", "logo.jpg",
                            ".png", "c:logo.png"})
        EXPECT_NE(print::logoRefusal(bad), "") << bad;
    qdtest::TempDir dir;
    // The bad logo name is rejected before anything is written, so no INI file is created.
    EXPECT_THROW(print::writeOffice(dir.path(), {"a", "b", "c", "../x.png"}), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/LOG/SLOFFICE.INI"));
}

}  // namespace
