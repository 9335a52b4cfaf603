// The caller-ID unit ports driven through a pseudo-terminal: the port opens
// the terminal's device as its COM port, the test plays the unit at the
// other end.
#include "platform/serial_units.h"

#include "cid/serial_parser.h"
#include "store/dates.h"
#include "store/ini.h"
#include "support/pty_unit.h"
#include "support/tempdir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace qd::platform {
namespace {

using namespace std::string_literals;

using Unit = qdtest::PtyUnit;

class SerialUnitPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(unit.device().empty()) << "no pseudo-terminal";
        ini::writeValue(log + "SLCALLER.INI", "PORTS", "COM1", unit.device());
    }
    // What the program sends in answer to `marker` sent to every open port:
    // everything it sent before, without the marker.
    std::string sentBefore(SerialUnitPorts& ports, Unit& u) {
        ports.sendToOpenPorts("#");
        std::string s = u.receiveUntil('#');
        s.pop_back();
        return s;
    }

    qdtest::TempDir dir;
    std::string log = dir.path() + "/LOG/";
    Unit unit;
};

struct CheckCase {
    UnitType type;
    std::string sent;    // the check bytes the unit gets
    std::string answer;  // what the unit answers
};

TEST_F(SerialUnitPortsTest, UnitChecksSendTheirBytesAndHearTheAnswer) {
    const std::string usbCheck = "\x02 P" + std::string(18, ' ') + "\x03";
    for (const CheckCase& c : {
             CheckCase{UnitType::Zev, "?", "?V1.3"},
             CheckCase{UnitType::CallKeeper, "", "\x80\x81\x01\x20"},
             CheckCase{UnitType::CallStarBuffer, "SME", "SBE"},
             CheckCase{UnitType::CallStarUsb, usbCheck, "\x02 P                  \x03"},
         }) {
        SCOPED_TRACE(int(c.type));
        SerialUnitPorts ports(log);
        ports.setUnitType(c.type, false);
        ASSERT_TRUE(ports.openPort(1)) << ports.lastError(1).toStdString();
        QSignalSpy answered(&ports, &SerialUnitPorts::unitAnswered);
        ports.runUnitCheck();
        EXPECT_EQ(sentBefore(ports, unit), c.sent);
        ASSERT_TRUE(unit.send(c.answer));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 1; }));
        EXPECT_EQ(answered[0][0].toInt(), 1);
        EXPECT_EQ(answered[0][1].toString().toStdString(), unitWorkingName(c.type, 1));
        if (c.type == UnitType::CallStarBuffer) {
            EXPECT_EQ(sentBefore(ports, unit), "SIE");
        }
    }
}

TEST_F(SerialUnitPortsTest, KeyTelephoneCheckSendsNothing) {
    SerialUnitPorts ports(log);
    ports.setUnitType(UnitType::KeyPhone, false);
    ASSERT_TRUE(ports.openPort(1));
    ports.runUnitCheck();
    EXPECT_EQ(sentBefore(ports, unit), "");
}

TEST_F(SerialUnitPortsTest, CallsComeOutWithNullsDiscardedOrKeptAsTheUnitNeeds) {
    const ScopedClock clock(DateTime{2024, 3, 4, 10, 20, 0, 0});
    // The Call Keeper's scrambled payload starts with a 0x00 byte ("K" ^ key).
    const std::string keeperPlain = "K\x02\x03" "021";
    struct Row { UnitType type; std::string bytes; int line; const char* number; };
    for (const Row& r : {
             Row{UnitType::Zev, "\x10\x30\x00\x32\x33\x1F"s, 1, "023"},
             Row{UnitType::CallKeeper,
                 "\x80\x81"s + char(keeperPlain.size()) + callKeeperScramble(keeperPlain), 1, "021"},
             Row{UnitType::CallStarUsb, "\x02" "3I02\x00" "12345678\x03"s, 3, "0212345678"},
             Row{UnitType::KeyPhone, "\x07" "002   0311112222\r\n", 2, "0311112222"},
         }) {
        SCOPED_TRACE(int(r.type));
        ASSERT_EQ(callKeeperScramble(keeperPlain)[0], '\0');
        SerialUnitPorts ports(log);
        ports.setUnitType(r.type, false);
        ASSERT_TRUE(ports.openPort(1));
        QSignalSpy calls(&ports, &SerialUnitPorts::callReceived);
        ASSERT_TRUE(unit.send(r.bytes.substr(0, 3)));
        ASSERT_TRUE(unit.send(r.bytes.substr(3)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }));
        EXPECT_EQ(calls[0][0].toInt(), 1);
        EXPECT_EQ(calls[0][1].toInt(), r.line);
        EXPECT_EQ(calls[0][2].toString(), r.number);
        EXPECT_EQ(calls[0][3].toString(), "2024.03.04 10:20");
        EXPECT_EQ(calls[0][4].toString(), "");
    }
}

TEST_F(SerialUnitPortsTest, CallMemoryUnitIsCheckedAtStartAndAcknowledged) {
    const ScopedClock clock(DateTime{2024, 1, 2, 9, 0, 0, 0});
    ini::writeValue(log + "SLCALLER.INI", "PORTS", "COM3", dir.path() + "/no-such-device");
    SerialUnitPorts ports(log);
    ports.setUnitType(UnitType::CallStarBuffer, false);
    const auto results = ports.startPorts({true, false, true, false, false});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].port, 1);
    EXPECT_TRUE(results[0].opened);
    EXPECT_EQ(results[1].port, 3);
    EXPECT_FALSE(results[1].opened);
    EXPECT_TRUE(results[1].error.contains("no-such-device")) << results[1].error.toStdString();
    EXPECT_TRUE(ports.isOpen(1));
    EXPECT_FALSE(ports.isOpen(3));
    EXPECT_EQ(sentBefore(ports, unit), "SME");

    QSignalSpy calls(&ports, &SerialUnitPorts::callReceived);
    ASSERT_TRUE(unit.send("SM11231083001012345678E"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0][2].toString(), "01012345678");
    EXPECT_EQ(calls[0][3].toString(), "2023.12.31 08:30");
    EXPECT_EQ(calls[0][4].toString(), "B");
    EXPECT_EQ(sentBefore(ports, unit), "SIE");

    // Reopening keeps a frame that was half received.
    ASSERT_TRUE(unit.send("SI1010209"));
    EXPECT_EQ(sentBefore(ports, unit), "");  // the half frame has been read meanwhile
    ASSERT_TRUE(ports.openPort(1));
    ASSERT_TRUE(unit.send("1501012345678E"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[1][3].toString(), "2024.01.02 09:15");
}

}  // namespace
}  // namespace qd::platform
