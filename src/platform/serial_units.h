// The serial ports of the caller-ID units (COM1 ... COM5). Each COM name is
// opened on the device SLCALLER.INI [PORTS] maps it to, with the unit type's
// line settings; what a port receives goes to the unit type's parser, and the
// calls and check answers found there come out as signals.
//
// A port whose device goes away while open (a USB unit pulled out) is
// closed and reported (portLost); it is then opened again every
// retryIntervalMs() until the device is back (portReopened), so a unit
// plugged in again works without a restart. Opening, closing or starting the
// ports anew ends the retries of the ports concerned.
#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cid/serial_parser.h"
#include "cid/unit_types.h"

class QSerialPort;
class QTimer;

namespace qd::platform {

// How often a lost port is tried again.
inline constexpr int kPortRetryMs = 5000;

class SerialUnitPorts : public QObject {
    Q_OBJECT
public:
    struct PortResult {
        int port = 0;
        bool opened = false;
        QString error;  // why it could not be opened
    };

    explicit SerialUnitPorts(std::string programLog, QObject* parent = nullptr);
    ~SerialUnitPorts() override;

    // The unit type (a new type starts with empty receive states) and whether
    // ringing calls take the PC's clock instead of the unit's. Takes effect
    // for ports opened afterwards; open ports keep their line settings.
    void setUnitType(UnitType type, bool pcClock);
    UnitType unitType() const { return parser_->type(); }

    // Closes the port when open, then opens COM<port> on its device with the
    // unit type's settings. False (port closed) on failure, with the reason
    // in lastError(port). Receive states are kept across a reopen.
    bool openPort(int port);
    // Opens each port whose entry in inUse (COM1 ... COM5) is set, in order;
    // a call-memory unit is sent its check after each port that opened.
    std::vector<PortResult> startPorts(const std::array<bool, kLastUnitPort>& inUse);
    void closePort(int port);
    void closeAll();
    bool isOpen(int port) const;
    QString lastError(int port) const;
    // A port that went away and is being opened again.
    bool isLost(int port) const;
    int retryIntervalMs() const;
    void setRetryIntervalMs(int ms);

    // Writes the bytes to every open port.
    void sendToOpenPorts(const std::string& bytes);
    // The unit check: sends the unit type's check bytes to every open port
    // (for a Call Keeper it waits for its next blank-ended frame instead).
    void runUnitCheck();
    // Frames refused as line noise on the port since the unit type was set.
    int noise(int port) const { return parser_->noise(port); }

signals:
    // A call cut out of a port's bytes: the number field's printable text,
    // trimmed (the call pipeline's number rules decide what it is); dateTime
    // "YYYY.MM.DD HH:MM"; recordFlag "B" for a call from the unit's memory.
    void callReceived(int port, int line, const QString& number, const QString& dateTime,
                      const QString& recordFlag);
    // The unit on the port answered the check; workingName names it
    // (" zev 단말기가 시리얼포트 COM1").
    void unitAnswered(int port, const QString& workingName);
    // The port's device went away; the port is closed and retried.
    void portLost(int port, const QString& reason);
    // A lost port opened again.
    void portReopened(int port);
    // The unit on the port sent a frame that is no call; count is how many
    // so far (1: the first, to be told).
    void lineNoise(int port, int count);

private:
    void received(int port);
    void dispatch(const std::vector<SerialEvent>& events);
    QSerialPort* portAt(int port) const;
    bool open(int port);
    void deviceLost(int port);
    void retryLost();

    std::string programLog_;
    std::unique_ptr<SerialUnitParser> parser_;
    std::array<QSerialPort*, kLastUnitPort + 1> ports_{};
    std::array<QString, kLastUnitPort + 1> errors_{};
    std::array<bool, kLastUnitPort + 1> discardNulls_{};
    std::array<bool, kLastUnitPort + 1> lost_{};
    QTimer* retry_ = nullptr;
};

}  // namespace qd::platform
