#include "print/receipt_printers.h"

#include "cid/call_settings.h"
#include "store/codec.h"
#include "store/serial_ports.h"
#include "store/text.h"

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

std::string portRefusal(const ReceiptPrinter& p, const std::array<bool, 5>& unitPorts) {
    const std::optional<int> n = comNumber(p.port);
    if (!n) return "프린터 " + std::to_string(p.number) + "의 포트가 올바르지 않습니다: " + p.port;
    if (*n >= 1 && *n <= 5 && unitPorts[std::size_t(*n - 1)])
        return "프린터 " + std::to_string(p.number) + "의 포트 " + p.port +
               "은(는) 발신자표시 단말기가 쓰고 있습니다. 환경설정에서 다른 포트를 고르십시오.";
    return {};
}

std::array<bool, 5> unitPortsInUse(const std::string& programFolder) {
    try {
        return cid::readCallerSettings(programFolder).CIDP;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace qd::print
