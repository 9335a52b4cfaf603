// A receipt printer on a serial port: the COM name is opened on the device
// SLCALLER.INI [PORTS] maps it to (store/serial_ports.h), at the printer's
// speed, 8 data bits, no parity, no flow control, DTR on, RTS off. A write
// counts only once the port has taken every byte.
#pragma once

#include "print/printer_sink.h"

#include <memory>
#include <string>

class QSerialPort;

namespace qd::print::ui {

class SerialPrinterSink : public PrinterSink {
public:
    SerialPrinterSink(std::string programLog, std::string comName, int baud,
                      int timeoutMs = 10000);
    ~SerialPrinterSink() override;
    bool open() override;
    bool write(std::string_view bytes) override;
    bool close() override;
    std::string error() const override { return error_; }

private:
    std::string programLog_;
    std::string com_;
    int baud_;
    int timeoutMs_;
    std::unique_ptr<QSerialPort> port_;
    std::string error_;
};

}  // namespace qd::print::ui
