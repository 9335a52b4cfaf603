// The network caller-ID sources: a client of an NCID server and a client of
// an Asterisk PBX's manager interface, and the serial units behind the same
// interface. The network clients connect again after a lost or refused
// connection, waiting longer after each failure (1 s doubling up to a
// minute; a connection that worked starts the waits again). A line that
// stays quiet is probed: the client asks the server for an answer, and a
// server that gives none in time counts as gone (a link that died without
// a word, a server that hangs): the state says so and the client connects
// again. The socket's own keepalive is on as well.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <deque>
#include <set>
#include <string>

#include "cid/call_source.h"
#include "cid/network_protocols.h"

class QTcpSocket;
class QTimer;

namespace qd::platform {

class SerialUnitPorts;

// What the operator reads about a failed connection, in place of Qt's text.
std::string socketErrorText(QAbstractSocket::SocketError error);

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
    // After quietMs without a byte the server is probed; without a byte
    // within answerMs after that it counts as gone (tests shorten them).
    void setProbe(int quietMs, int answerMs);
    static constexpr int kQuietMs = 30000;
    static constexpr int kAnswerMs = 10000;

protected:
    // Connected: the state becomes Connected unless the source logs in first.
    virtual void connected();
    virtual void received(std::string& buffer) = 0;
    // What asks the server for an answer; empty: the line is not probed.
    virtual std::string probe() = 0;
    // Drops the connection and connects again after the next wait.
    void reconnectLater(const std::string& why);
    // Drops the connection and stays down (a refused login) until start().
    void giveUp(cid::SourceState state, const std::string& why);
    void send(const std::string& bytes);
    QTcpSocket* socket() const { return socket_; }
    std::string where() const;

private:
    void connectNow();
    void quiet();

    std::string host_;
    int port_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retry_ = nullptr;
    QTimer* quiet_ = nullptr;   // runs while connected; restarted by every byte
    QTimer* answer_ = nullptr;  // runs from a probe to the next byte
    int quietMs_ = kQuietMs;
    int answerMs_ = kAnswerMs;
    std::string buffer_;
    int attempt_ = 0;
    int firstMs_ = 1000;
    int maxMs_ = 60000;
    bool running_ = false;
};

// Lines of an NCID server: "CID:" calls as they ring, "CIDLOG:" the server's
// log replayed on each connection (stored only when never stored before).
// Each call's serial is its identity and its place among the calls of that
// identity on the connection (cid::NcidCallOrder). A live call goes out at
// once; the replayed calls wait in a queue and go out kReplaySlice at a
// time, one slice per turn of the event loop, so a log of thousands of lines
// never holds the window thread.
class NcidSource : public TcpSource {
    Q_OBJECT
public:
    NcidSource(std::string host, int port = cid::kNcidPort, QObject* parent = nullptr);
    std::string name() const override { return "NCID"; }
    cid::SourceCapabilities capabilities() const override;
    void stop() override;

    // A line longer than this without its end is garbage and dropped.
    static constexpr std::size_t kMaxLine = 4096;
    // Replayed calls handed out per turn of the event loop.
    static constexpr std::size_t kReplaySlice = 16;
    // Replayed calls held at most; a longer log loses its oldest calls here.
    static constexpr std::size_t kMaxQueuedReplays = 100000;
    std::size_t queuedReplays() const { return replays_.size(); }

protected:
    void connected() override;
    void received(std::string& buffer) override;
    std::string probe() override { return std::string(cid::kNcidProbe); }

private:
    void replaySlice();

    cid::NcidCallOrder order_;
    std::deque<cid::IncomingCall> replays_;
    QTimer* replay_ = nullptr;
};

// An Asterisk manager interface: logs in with the user and secret, takes
// ringing incoming channels as calls and dials with Originate.
class AmiSource : public TcpSource {
    Q_OBJECT
public:
    // context: the incoming calls' context (empty: every context);
    // dialContext: where dialled numbers go (empty: this source cannot dial).
    AmiSource(std::string host, int port, std::string user, std::string secret,
              std::string context, std::string dialContext, std::string channel,
              QObject* parent = nullptr);
    std::string name() const override { return "Asterisk"; }
    cid::SourceCapabilities capabilities() const override;
    // Originate from this PC's channel into the dial context; false when not
    // logged in or no channel or dial context is set.
    bool dial(const std::string& number) override;

    static constexpr std::size_t kMaxMessage = 65536;

protected:
    void connected() override;
    void received(std::string& buffer) override;
    std::string probe() override;

private:
    std::string user_, secret_, context_, dialContext_, channel_;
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
