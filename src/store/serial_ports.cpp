#include "store/serial_ports.h"

#include "store/ini.h"
#include "store/text.h"
#include "store/winsettings.h"

namespace qd {

std::string comName(int port) { return "COM" + std::to_string(port); }

std::optional<int> comNumber(std::string_view name) {
    if (name.size() < 4 || name.size() > 5) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if ((name[i] | 0x20) != "com"[i]) return std::nullopt;
    int n = 0;
    for (char c : name.substr(3)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (name[3] == '0' || n < 1 || n > kMaxComPort) return std::nullopt;
    return n;
}

std::string defaultSerialDevice(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

std::optional<std::string> serialDeviceOf(const std::string& programLog, std::string_view name) {
    const auto n = comNumber(name);
    if (!n) return std::nullopt;
    const std::string device =
        ini::readValue(settingsFile(programLog, "SLCALLER.INI"), "PORTS", comName(*n));
    if (isBlank(device)) return defaultSerialDevice(*n);
    return device;
}

}  // namespace qd
