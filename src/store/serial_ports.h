// Which device a COM port name stands for on this PC (caller-ID units and
// receipt printers alike). SLCALLER.INI in the
// program's LOG folder maps the names in its section [PORTS]:
//   COM1=/dev/ttyUSB0
//   COM2=/dev/serial/by-id/usb-...-if00-port0
// A name without an entry is the board's own port: COM1 /dev/ttyS0, COM2
// /dev/ttyS1, and so on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd {

inline constexpr int kMaxComPort = 30;

// "COM" + the port number.
std::string comName(int port);
// The port number of "COM1" ... "COM30" (any letter case); nothing otherwise.
std::optional<int> comNumber(std::string_view name);
// "/dev/ttyS" + (port - 1).
std::string defaultSerialDevice(int port);
// The device of a COM name; nothing for a name that is not COM1 ... COM30.
// Throws std::runtime_error when SLCALLER.INI exists but cannot be read.
std::optional<std::string> serialDeviceOf(const std::string& programLog, std::string_view name);

}  // namespace qd
