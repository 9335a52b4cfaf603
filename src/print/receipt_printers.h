// The two serial receipt printers of the order settings (TSTYPE.INI [SET]
// TSS_P1Name/Port/Baud, TSS_P2...): a printer placed by the telephone and
// one at the dispatch desk. Their ports default to COM4 and COM5, clear of
// the caller-ID units, and a printer is never sent bytes on a port a
// caller-ID unit uses (SLCALLER.INI CIDP1 ... CIDP5): receipt commands
// would reach the unit instead.
#pragma once

#include "orders/settings.h"

#include <array>
#include <string>

namespace qd::print {

struct ReceiptPrinter {
    int number = 1;  // 1 or 2
    std::string name = "SRP350";
    std::string port;  // "COM4"
    int baud = 9600;
};

// The speeds a receipt printer may have; anything else is 9600.
int receiptBaud(const std::string& text);

// Printer 1 and 2 as set, with the defaults for blank values.
std::array<ReceiptPrinter, 2> receiptPrinters(const TTSSet& set);

// The COM name of a caller-ID unit in use (unitPorts: COM1 ... COM5) whose
// device is the device of port, both resolved through the COM map of the
// program's SLCALLER.INI [PORTS] ("COM9=/dev/ttyUSB0" is COM1's device when
// COM1 maps there too); "" when none is.
std::string unitOnDeviceOf(const std::string& programLog, const std::string& port,
                           const std::array<bool, 5>& unitPorts);
// Why a printer cannot use its port ("" when it can): not a COM name, or a
// port on the device of a caller-ID unit in use.
std::string portRefusal(const ReceiptPrinter& p, const std::array<bool, 5>& unitPorts,
                        const std::string& programLog);
// The caller-ID units' ports in use on this PC; the settings' defaults
// (COM1) when SLCALLER.INI cannot be read.
std::array<bool, 5> unitPortsInUse(const std::string& programFolder);

}  // namespace qd::print
