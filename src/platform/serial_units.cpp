#include "platform/serial_units.h"

#include "store/serial_ports.h"
#include "store/dates.h"

#include <QSerialPort>
#include <QTimer>

#include <stdexcept>

namespace qd::platform {

SerialUnitPorts::SerialUnitPorts(std::string programLog, QObject* parent)
    : QObject(parent),
      programLog_(std::move(programLog)),
      parser_(std::make_unique<SerialUnitParser>(UnitType::None)),
      retry_(new QTimer(this)) {
    retry_->setInterval(kPortRetryMs);
    connect(retry_, &QTimer::timeout, this, &SerialUnitPorts::retryLost);
}

SerialUnitPorts::~SerialUnitPorts() { closeAll(); }

void SerialUnitPorts::setUnitType(UnitType type, bool pcClock) {
    if (type != parser_->type()) parser_ = std::make_unique<SerialUnitParser>(type, pcClock);
    parser_->setPcClock(pcClock);
}

QSerialPort* SerialUnitPorts::portAt(int port) const {
    if (port < kFirstUnitPort || port > kLastUnitPort) return nullptr;
    return ports_[std::size_t(port)];
}

bool SerialUnitPorts::openPort(int port) {
    if (port < kFirstUnitPort || port > kLastUnitPort) return false;
    lost_[std::size_t(port)] = false;
    return open(port);
}

bool SerialUnitPorts::open(int port) {
    QSerialPort*& serial = ports_[std::size_t(port)];
    QString& error = errors_[std::size_t(port)];
    error.clear();
    if (!serial) {
        serial = new QSerialPort(this);
        connect(serial, &QSerialPort::readyRead, this, [this, port] { received(port); });
        connect(serial, &QSerialPort::errorOccurred, this,
                [this, port, serial](QSerialPort::SerialPortError e) {
                    // The device went away (a USB unit pulled out).
                    // A failing read on a serial line means the same (a
                    // hung-up line gives one on every later look).
                    if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) &&
                        serial->isOpen())
                        deviceLost(port);
                });
    }
    if (serial->isOpen()) serial->close();

    std::string device;
    try {
        device = serialDeviceOf(programLog_, comName(port)).value_or(std::string());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    const PortParameters p = portParametersOf(parser_->type());
    discardNulls_[std::size_t(port)] = p.discardNulls;
    serial->setPortName(QString::fromStdString(device));
    serial->setBaudRate(p.baudRate);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        error = QString::fromStdString(device) + ": " + serial->errorString();
        serial->clearError();
        return false;
    }
    // Lines without modem signals (a pseudo-terminal, some adapters) refuse
    // these; the unit still talks.
    serial->setDataTerminalReady(p.dtr);
    serial->setRequestToSend(p.rts);
    serial->clearError();
    return true;
}

std::vector<SerialUnitPorts::PortResult> SerialUnitPorts::startPorts(
    const std::array<bool, kLastUnitPort>& inUse) {
    std::vector<PortResult> results;
    for (int port = kFirstUnitPort; port <= kLastUnitPort; ++port) {
        if (!inUse[std::size_t(port - 1)]) {
            lost_[std::size_t(port)] = false;  // no longer wanted
            continue;
        }
        PortResult r{port, openPort(port), lastError(port)};
        if (r.opened && parser_->type() == UnitType::CallStarBuffer)
            sendToOpenPorts(unitCheckBytes(UnitType::CallStarBuffer));
        results.push_back(r);
    }
    return results;
}

void SerialUnitPorts::closePort(int port) {
    if (port >= kFirstUnitPort && port <= kLastUnitPort) lost_[std::size_t(port)] = false;
    if (QSerialPort* serial = portAt(port); serial && serial->isOpen()) serial->close();
}

bool SerialUnitPorts::isLost(int port) const {
    return port >= kFirstUnitPort && port <= kLastUnitPort && lost_[std::size_t(port)];
}

int SerialUnitPorts::retryIntervalMs() const { return retry_->interval(); }

void SerialUnitPorts::setRetryIntervalMs(int ms) { retry_->setInterval(ms); }

void SerialUnitPorts::deviceLost(int port) {
    QSerialPort* serial = portAt(port);
    const QString reason = serial->errorString();
    errors_[std::size_t(port)] = reason;
    serial->close();
    serial->clearError();
    lost_[std::size_t(port)] = true;
    if (!retry_->isActive()) retry_->start();
    emit portLost(port, reason);
}

void SerialUnitPorts::retryLost() {
    bool waiting = false;
    for (int port = kFirstUnitPort; port <= kLastUnitPort; ++port) {
        if (!lost_[std::size_t(port)]) continue;
        if (!open(port)) {
            waiting = true;
            continue;
        }
        lost_[std::size_t(port)] = false;
        // The call-memory unit is checked after each opening, as at start.
        if (parser_->type() == UnitType::CallStarBuffer)
            sendToOpenPorts(unitCheckBytes(UnitType::CallStarBuffer));
        emit portReopened(port);
    }
    if (!waiting) retry_->stop();
}

void SerialUnitPorts::closeAll() {
    for (int port = kFirstUnitPort; port <= kLastUnitPort; ++port) closePort(port);
}

bool SerialUnitPorts::isOpen(int port) const {
    const QSerialPort* serial = portAt(port);
    return serial && serial->isOpen();
}

QString SerialUnitPorts::lastError(int port) const {
    if (port < kFirstUnitPort || port > kLastUnitPort) return {};
    return errors_[std::size_t(port)];
}

void SerialUnitPorts::sendToOpenPorts(const std::string& bytes) {
    if (bytes.empty()) return;
    for (int port = kFirstUnitPort; port <= kLastUnitPort; ++port)
        if (QSerialPort* serial = portAt(port); serial && serial->isOpen())
            serial->write(bytes.data(), qint64(bytes.size()));
}

void SerialUnitPorts::runUnitCheck() { sendToOpenPorts(parser_->startCheck()); }

void SerialUnitPorts::received(int port) {
    QSerialPort* serial = portAt(port);
    if (!serial) return;
    QByteArray data = serial->readAll();
    if (discardNulls_[std::size_t(port)]) data.replace('\0', QByteArray());
    if (data.isEmpty()) return;
    dispatch(parser_->feed(port, std::string_view(data.constData(), std::size_t(data.size())),
                           qd::now()));
}

void SerialUnitPorts::dispatch(const std::vector<SerialEvent>& events) {
    for (const SerialEvent& e : events) {
        if (const auto* call = std::get_if<SerialCall>(&e)) {
            emit callReceived(call->port, call->line, QString::fromLatin1(call->number),
                              QString::fromLatin1(call->dateTime),
                              QString::fromLatin1(call->recordFlag));
        } else if (const auto* answer = std::get_if<UnitAnswer>(&e)) {
            emit unitAnswered(answer->port, QString::fromStdString(answer->workingName));
        } else if (const auto* send = std::get_if<SendToPorts>(&e)) {
            sendToOpenPorts(send->bytes);
        } else if (const auto* noise = std::get_if<LineNoise>(&e)) {
            emit lineNoise(noise->port, noise->count);
        }
    }
}

}  // namespace qd::platform
