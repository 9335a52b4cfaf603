/*
 * Sends raw bytes to a receipt printer over a serial port. open resolves the COM name to a device
 * and configures the port, write queues every byte and waits until the port has sent them, and
 * close drains the port and releases it. Each failure leaves its text in error_, and write and
 * close both read it, so a failed open makes them return false too.
 */
#include "print/ui/serial_printer.h"

#include "print/labels.h"
#include "store/serial_ports.h"

#include <QSerialPort>

namespace qd::print::ui {

SerialPrinterSink::SerialPrinterSink(std::string programLog, std::string comName, int baud,
                                     int timeoutMs)
    : programLog_(std::move(programLog)), com_(std::move(comName)), baud_(baud), timeoutMs_(timeoutMs) {}

SerialPrinterSink::~SerialPrinterSink() {
    // Closes without waiting for unsent bytes; only close drains them.
    if (port_ && port_->isOpen()) port_->close();
}

bool SerialPrinterSink::open() {
    error_.clear();
    std::optional<std::string> device;
    try {
        // A lookup that throws and one that finds no mapping both end as the not-connected
        // message.
        device = serialDeviceOf(programLog_, com_);
    } catch (const std::exception& e) {
        error_ = std::string(kPrinterNotConnectedText) + ": " + e.what();
        return false;
    }
    if (!device) {
        error_ = std::string(kPrinterNotConnectedText) + ": " + com_;
        return false;
    }
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(QString::fromStdString(*device));
    port_->setBaudRate(baud_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = std::string(kPrinterNotConnectedText) + ": " + com_ + " (" + *device + ": " +
                 port_->errorString().toStdString() + ")";
        // Dropping the port makes later writes fail while keeping this open error.
        port_.reset();
        return false;
    }
    // Lines without modem signals (an adapter, a pseudo-terminal) refuse
    // these; the printer still takes the bytes.
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(false);
    // Clears any error the DTR and RTS calls left, so later errorString texts come from writing.
    port_->clearError();
    return true;
}

bool SerialPrinterSink::write(std::string_view bytes) {
    if (!port_ || !port_->isOpen()) {
        // An error recorded by open is kept rather than replaced by the plain message.
        if (error_.empty()) error_ = std::string(kPrinterNotConnectedText) + ": " + com_;
        return false;
    }
    qint64 done = 0;
    // The port may accept only part of the bytes, so the loop repeats until all are queued; a
    // negative count is a failure.
    while (done < qint64(bytes.size())) {
        const qint64 n = port_->write(bytes.data() + done, qint64(bytes.size()) - done);
        if (n < 0) {
            error_ = com_ + ": " + port_->errorString().toStdString();
            return false;
        }
        done += n;
    }
    // Each wait lasts up to timeoutMs_ (10000 ms by default), and a wait that runs out fails the
    // write.
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(timeoutMs_)) {
            error_ = com_ + ": 프린터가 응답하지 않습니다 (" + port_->errorString().toStdString() + ")";
            return false;
        }
    }
    return true;
}

bool SerialPrinterSink::close() {
    // With no port the result only reflects earlier errors: false after a failed open, true when
    // open was never called.
    if (!port_) return error_.empty();
    bool ok = error_.empty();
    if (port_->isOpen()) {
        // Draining is skipped once an error is recorded, but the port is still closed and dropped.
        while (ok && port_->bytesToWrite() > 0)
            if (!port_->waitForBytesWritten(timeoutMs_)) {
                error_ = com_ + ": 프린터가 응답하지 않습니다";
                ok = false;
            }
        port_->close();
    }
    port_.reset();
    return ok;
}

}  // namespace qd::print::ui
