#include "print/receipt_printers.h"

#include "cid/call_settings.h"
#include "store/codec.h"
#include "store/serial_ports.h"
#include "store/text.h"

#include <filesystem>
#include <optional>

namespace qd::print {

int receiptBaud(const std::string& text) {
    const std::string t = trim(text);
    for (int b : {1200, 2400, 4800, 9600, 14400, 19200, 38400})
        if (t == std::to_string(b)) return b;
    return 9600;
}

std::array<ReceiptPrinter, 2> receiptPrinters(const TTSSet& set) {
    std::array<ReceiptPrinter, 2> p;
    auto fill = [](ReceiptPrinter& r, int n, const std::string& name, const std::string& port,
                   const std::string& baud, const char* defaultPort) {
        r.number = n;
        r.name = trim(name).empty() ? "SRP350" : trim(name);
        r.port = trim(port).empty() ? defaultPort : codec::upperAscii(trim(port));
        r.baud = receiptBaud(baud);
    };
    fill(p[0], 1, set.TSS_P1Name, set.TSS_P1Port, set.TSS_P1Baud, "COM4");
    fill(p[1], 2, set.TSS_P2Name, set.TSS_P2Port, set.TSS_P2Baud, "COM5");
    return p;
}

namespace {

// A device path with its links followed (/dev/serial/by-id/... is a link to
// /dev/ttyUSB0), as far as they exist.
std::string resolvedDevice(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

std::string unitOnDeviceOf(const std::string& programLog, const std::string& port,
                           const std::array<bool, 5>& unitPorts) {
    const std::optional<std::string> device = serialDeviceOf(programLog, port);
    if (!device) return {};
    const std::string mine = resolvedDevice(*device);
    for (int n = 1; n <= 5; ++n) {
        if (!unitPorts[std::size_t(n - 1)]) continue;
        const std::optional<std::string> unit = serialDeviceOf(programLog, comName(n));
        if (unit && resolvedDevice(*unit) == mine) return comName(n);
    }
    return {};
}

std::string portRefusal(const ReceiptPrinter& p, const std::array<bool, 5>& unitPorts,
                        const std::string& programLog) {
    const std::optional<int> n = comNumber(p.port);
    if (!n) return "프린터 " + std::to_string(p.number) + "의 포트가 올바르지 않습니다: " + p.port;
    const std::string unit = unitOnDeviceOf(programLog, p.port, unitPorts);
    if (unit.empty()) return {};
    if (unit == comName(*n))
        return "프린터 " + std::to_string(p.number) + "의 포트 " + p.port +
               "은(는) 발신자표시 단말기가 쓰고 있습니다. 환경설정에서 다른 포트를 고르십시오.";
    return "프린터 " + std::to_string(p.number) + "의 포트 " + p.port + "은(는) 발신자표시 단말기의 포트 " +
           unit + "와(과) 같은 장치입니다 (SLCALLER.INI [PORTS]). 환경설정에서 다른 포트를 고르십시오.";
}

std::array<bool, 5> unitPortsInUse(const std::string& programFolder) {
    try {
        return cid::readCallerSettings(programFolder).CIDP;
    } catch (const std::exception&) {
        // Unreadable settings: the units' default ports, never "none".
        return cid::CallerSettings{}.CIDP;
    }
}

}  // namespace qd::print
