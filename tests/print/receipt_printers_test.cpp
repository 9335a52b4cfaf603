// Serial printers never share a device with a caller-ID unit: the COM names
// are resolved through the COM map of SLCALLER.INI [PORTS] (and links) before
// they are compared, and settings that cannot be read keep the units' default.
#include "print/receipt_printers.h"
#include "store/folders.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace print = qd::print;

TEST(ReceiptPrinterPorts, ComparedByTheDeviceTheComMapResolves) {
    const std::array<bool, 5> com1{true, false, false, false, false};
    const std::array<bool, 5> com2{false, true, false, false, false};
    struct Case {
        const char* what;
        std::string ports;  // the [PORTS] lines; "@" stands for the test folder
        std::string port;
        std::array<bool, 5> units;
        const char* unit;  // the unit on the printer's device, "" for none
    } cases[] = {
        {"same name, no map", "", "COM1", com1, "COM1"},
        {"other name, no map", "", "COM4", com1, ""},
        {"unit's port not in use", "", "COM1", com2, ""},
        {"both mapped to one device", "COM1=/dev/ttyUSB0\nCOM9=/dev/ttyUSB0\n", "COM9", com1, "COM1"},
        {"mapped to the unit's board port", "COM9=/dev/ttyS0\n", "COM9", com1, "COM1"},
        {"mapped elsewhere", "COM1=/dev/ttyUSB0\nCOM9=/dev/ttyUSB1\n", "COM9", com1, ""},
        {"the board port the unit left", "COM1=/dev/ttyUSB0\nCOM9=/dev/ttyS0\n", "COM9", com1, ""},
        {"a link to the unit's device", "COM1=@/ttyUSB0\nCOM9=@/by-id/printer\n", "COM9", com1, "COM1"},
        {"one device, unit not in use", "COM1=/dev/ttyUSB0\nCOM9=/dev/ttyUSB0\n", "COM9", com2, ""},
        {"not a COM name", "", "LPT1", com1, ""},
    };
    for (const auto& c : cases) {
        qdtest::TempDir dir;
        fs::create_directories(dir.file("LOG"));
        fs::create_directories(dir.file("by-id"));
        std::ofstream(dir.file("ttyUSB0")).put('\n');
        fs::create_symlink(dir.file("ttyUSB0"), dir.file("by-id/printer"));
        std::string ports = c.ports;
        for (std::size_t at; (at = ports.find('@')) != std::string::npos;) ports.replace(at, 1, dir.path());
        std::ofstream(dir.file("LOG/SLCALLER.INI")) << "[PORTS]\n" << ports;
        const std::string log = qd::programLog(dir.path());
        EXPECT_EQ(print::unitOnDeviceOf(log, c.port, c.units), c.unit) << c.what;
        print::ReceiptPrinter p;
        p.port = c.port;
        EXPECT_EQ(print::portRefusal(p, c.units, log).empty(), std::string(c.unit).empty() &&
                                                                   c.port.rfind("COM", 0) == 0)
            << c.what;
    }
}

TEST(ReceiptPrinterPorts, UnreadableCallerSettingsKeepTheUnitOnCom1) {
    qdtest::TempDir dir;
    // A folder where the settings file should be: it cannot be read.
    fs::create_directories(dir.file("LOG/SLCALLER.INI"));
    const std::array<bool, 5> com1{true, false, false, false, false};
    EXPECT_EQ(print::unitPortsInUse(dir.path()), com1);
}

}  // namespace
