// The network caller-ID sources: a client of an NCID server and a client of
// an Asterisk PBX's manager interface, and the serial units behind the same
// interface. The network clients connect again after a lost or refused
// connection, waiting longer after each failure (1 s doubling up to a
// minute; a connection that worked starts the waits again).
#pragma once

#include <QObject>
#include <QString>

#include <set>
#include <string>

#include "cid/call_source.h"
#include "cid/network_protocols.h"

class QTcpSocket;
class QTimer;

namespace qd::platform {

class SerialUnitPorts;

// The common part: one TCP connection, kept up.
class TcpSource : public QObject, public cid::CallSource {
    Q_OBJECT
public:
    TcpSource(std::string host, int port, QObject* parent);
    ~TcpSource() override;

    void start() override;
    void stop() override;

    // The waits between attempts (tests shorten them).
    void setBackoff(int firstMs, int maxMs);
    int attempts() const { return attempt_; }

protected:
    // Connected: the state becomes Connected unless the source logs in first.
    virtual void connected();
    virtual void received(std::string& buffer) = 0;
    // Drops the connection and connects again after the next wait.
    void reconnectLater(const std::string& why);
    // Drops the connection and stays down (a refused login) until start().
    void giveUp(cid::SourceState state, const std::string& why);
    void send(const std::string& bytes);
    QTcpSocket* socket() const { return socket_; }
    std::string where() const;

private:
    void connectNow();

    std::string host_;
    int port_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retry_ = nullptr;
    std::string buffer_;
    int attempt_ = 0;
    int firstMs_ = 1000;
    int maxMs_ = 60000;
    bool running_ = false;
};

// Lines of an NCID server: "CID:" calls as they ring, "CIDLOG:" the server's
// log replayed on each connection (stored only when not stored yet).
class NcidSource : public TcpSource {
    Q_OBJECT
public:
    NcidSource(std::string host, int port = cid::kNcidPort, QObject* parent = nullptr);
    std::string name() const override { return "NCID"; }
    cid::SourceCapabilities capabilities() const override;

    // A line longer than this without its end is garbage and dropped.
    static constexpr std::size_t kMaxLine = 4096;

protected:
    void received(std::string& buffer) override;
};

// An Asterisk manager interface: logs in with the user and secret, takes
// ringing incoming channels as calls and dials with Originate.
class AmiSource : public TcpSource {
    Q_OBJECT
public:
    AmiSource(std::string host, int port, std::string user, std::string secret,
              std::string context, std::string channel, QObject* parent = nullptr);
    std::string name() const override { return "Asterisk"; }
    cid::SourceCapabilities capabilities() const override;
    // Originate from this PC's channel; false when not logged in or no
    // channel is set.
    bool dial(const std::string& number) override;

    static constexpr std::size_t kMaxMessage = 65536;

protected:
    void connected() override;
    void received(std::string& buffer) override;

private:
    std::string user_, secret_, context_, channel_;
    bool loggedIn_ = false;
    int actions_ = 0;
    std::set<std::string> seen_;  // serials of this connection
};

// The serial units behind the source interface: their calls come out as
// call events; the ports stay owned by the caller window.
class SerialSource : public QObject, public cid::CallSource {
    Q_OBJECT
public:
    explicit SerialSource(SerialUnitPorts* ports, QObject* parent = nullptr);
    std::string name() const override { return "시리얼"; }
    cid::SourceCapabilities capabilities() const override { return {}; }
    void start() override;
    void stop() override;

private:
    void update();
    SerialUnitPorts* ports_;
    bool running_ = false;
};

}  // namespace qd::platform
