// Where raw printer bytes go on this PC, and the sinks that take them there.
//
// The receipt printer that the labels call "LPT1" is chosen per PC by the
// key LPT1 of section [PORTS] in the program folder's LOG/TSTYPE.INI:
//   LPT1=cups:RECEIPT        a CUPS queue, the bytes sent raw (no filter)
//   LPT1=/dev/usb/lp0        a device file (USB or parallel printer)
//   LPT1=tcp:192.168.0.50:9100   a network printer's raw port
//   LPT1=COM3                a serial printer, through the COM map of
//                            SLCALLER.INI [PORTS] (print/ui/serial_printer.h)
// Without the key the first parallel port, /dev/lp0, is meant.
//
// What every sink promises: open(), write() and close() return false with
// the reason in error() when the bytes did not reach the printer (a queue
// that does not exist, a device that is absent, a connection refused, a
// printer that does not take the bytes within its time); a true close()
// means every byte was handed over. A device sink never creates a file, so
// a missing printer is never mistaken for a print. Nothing throws.
#pragma once

#include "print/printer_sink.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qd::print {

struct PrinterPort {
    enum class Kind { Cups, Device, Tcp, Serial };
    Kind kind = Kind::Device;
    std::string name;  // queue, device path, host, or COM name
    int tcpPort = 0;
    // As written in the setting ("cups:RECEIPT", "/dev/lp0", "tcp:host:9100", "COM3").
    std::string text() const;
};

// The port a setting names; nothing (and why, in Korean) for a value that
// names none.
std::optional<PrinterPort> parsePrinterPort(std::string_view value, std::string* why = nullptr);

inline constexpr const char* kPortsSection = "PORTS";
inline constexpr const char* kLabelPortKey = "LPT1";
inline constexpr const char* kDefaultLabelPort = "/dev/lp0";

// This PC's "LPT1" from LOG/TSTYPE.INI [PORTS]. Throws std::runtime_error
// (Korean text) when the file cannot be read or the value names no port.
PrinterPort labelPort(const std::string& programFolder);

// How long a printer may keep the bytes waiting before it counts as not
// answering (connecting, or taking a write).
inline constexpr int kPrinterTimeoutMs = 10000;

// A device file that exists: opened for writing without creating it
// (appending when it is a plain file).
class DevicePrinterSink : public PrinterSink {
public:
    explicit DevicePrinterSink(std::string path, int timeoutMs = kPrinterTimeoutMs)
        : path_(std::move(path)), timeoutMs_(timeoutMs) {}
    ~DevicePrinterSink() override;
    bool open() override;
    bool write(std::string_view bytes) override;
    bool close() override;
    std::string error() const override { return error_; }

private:
    std::string path_;
    int timeoutMs_;
    int fd_ = -1;
    std::string error_;
};

// A network printer's raw port (9100): one connection per job.
class TcpPrinterSink : public PrinterSink {
public:
    TcpPrinterSink(std::string host, int port, int timeoutMs = kPrinterTimeoutMs)
        : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {}
    ~TcpPrinterSink() override;
    bool open() override;
    bool write(std::string_view bytes) override;
    bool close() override;
    std::string error() const override { return error_; }

private:
    std::string where() const;
    std::string host_;
    int port_;
    int timeoutMs_;
    int fd_ = -1;
    std::string error_;
};

// A CUPS queue: open() checks that the queue exists and is not stopped; the
// bytes are kept and sent at close() as one raw job titled with the job's
// title, and close() succeeds only once the job completed on the printer
// (waiting up to timeoutMs).
class CupsPrinterSink : public PrinterSink {
public:
    CupsPrinterSink(std::string queue, std::string title, int timeoutMs = kPrinterTimeoutMs)
        : queue_(std::move(queue)), title_(std::move(title)), timeoutMs_(timeoutMs) {}
    bool open() override;
    bool write(std::string_view bytes) override;
    bool close() override;
    std::string error() const override { return error_; }

private:
    std::string queue_;
    std::string title_;
    int timeoutMs_;
    std::string bytes_;
    bool open_ = false;
    std::string error_;
};

// The sink of a port other than a serial one (those need the Qt side:
// print/ui/serial_printer.h); null for a serial port.
std::unique_ptr<PrinterSink> makePlainSink(const PrinterPort& port, const std::string& title);

}  // namespace qd::print
