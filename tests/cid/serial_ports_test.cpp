#include "cid/serial_lines.h"
#include "store/serial_ports.h"

#include "store/codec.h"
#include "store/ini.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qd {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SerialPortMap, ComNamesToDevices) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG/";
    writeFile(log + "slcaller.ini",
              "[SET]\r\nCIDIS=4\r\n[ports]\r\ncom1=/dev/ttyUSB0\r\n"
              "COM2 = /dev/serial/by-id/usb-Prolific_USB-Serial-if00-port0 \r\nCOM4=\r\n");
    struct Row { const char* name; std::optional<std::string> device; };
    for (const Row& r : {
             Row{"COM1", "/dev/ttyUSB0"},
             Row{"com2", "/dev/serial/by-id/usb-Prolific_USB-Serial-if00-port0"},
             Row{"COM3", "/dev/ttyS2"},   // no entry: the board's port
             Row{"COM4", "/dev/ttyS3"},   // blank entry
             Row{"COM30", "/dev/ttyS29"},
             Row{"COM31", std::nullopt},
             Row{"COM0", std::nullopt},
             Row{"COM01", std::nullopt},
             Row{"COM", std::nullopt},
             Row{"LPT1", std::nullopt},
             Row{"COM1/../x", std::nullopt},
         }) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(serialDeviceOf(log, r.name), r.device);
    }
    EXPECT_EQ(comName(5), "COM5");
}

TEST(SerialPortMap, WithoutSettingsEveryPortIsTheBoards) {
    qdtest::TempDir dir;
    EXPECT_EQ(serialDeviceOf(dir.path() + "/LOG/", "COM1"), "/dev/ttyS0");
    EXPECT_EQ(serialDeviceOf(dir.path() + "/LOG/", "COM2"), "/dev/ttyS1");
}

TEST(SerialLineNames, DefaultsSaveAndReadBack) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG/";
    ExtraLineNames names = readExtraLineNames(log);
    EXPECT_EQ(names.front(), "회선06");
    EXPECT_EQ(names.back(), "회선20");

    writeFile(log + "SLCALLER.INI",
              codec::toCp949("; 우리 사무실\r\n[SET]\r\nCIDIS=7\r\nCIDx07=이전\r\n"));
    names = readExtraLineNames(log);
    EXPECT_EQ(names[1], "이전");
    names[0] = "본사 대표";
    names[14] = "지점 2";
    saveExtraLineNames(log, names);

    EXPECT_EQ(readExtraLineNames(log), names);
    const std::string path = log + "SLCALLER.INI";
    EXPECT_EQ(ini::readValue(path, "SET", "CIDIS"), "7");  // other keys kept
    EXPECT_EQ(ini::readValue(path, "SET", "CIDx06"), "본사 대표");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes.find(codec::toCp949("CIDx20=지점 2")), std::string::npos);  // CP949 on disk
}

TEST(SerialLineNames, ANameTheFileCannotHoldWritesNothing) {
    qdtest::TempDir dir;
    const std::string log = dir.path() + "/LOG/";
    ExtraLineNames names = readExtraLineNames(log);
    names[0] = "새 이름";
    names[3] = "줄\n바꿈";
    EXPECT_THROW(saveExtraLineNames(log, names), std::invalid_argument);
    EXPECT_EQ(readExtraLineNames(log)[0], "회선06");
}

}  // namespace
}  // namespace qd
