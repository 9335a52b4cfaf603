// The local socket on which the running program takes requests of later
// starts. Each request travels as one frame: four bytes of length (big
// endian) and that many bytes; the server answers each frame it took with one
// acknowledgement byte at once and, for a request that has an outcome, later
// with one reply frame of the same form. What the bytes mean is the caller's
// business.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace qd::platform {

inline constexpr quint32 kMaxRequestBytes = 64 * 1024;

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens on name, only for this user. A socket file left by a process
    // that ended without cleaning up is removed first, so call this only
    // while holding the instance lock. False with errorString() on failure.
    bool listen(const QString& name);
    QString errorString() const;

    // Sends the reply to the request of that ticket (nothing when its sender
    // has gone). Each ticket is answered once.
    void reply(quint64 ticket, const QByteArray& payload);

signals:
    // One request frame of a later start; ticket names it for reply().
    void requestReceived(const QByteArray& payload, quint64 ticket);

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_;
    QHash<quint64, QPointer<QLocalSocket>> waiting_;
    quint64 nextTicket_ = 1;
};

// Sends one request to the program listening on name and waits for its
// acknowledgement. False when nobody listens or nothing came back in time.
bool sendInstanceRequest(const QString& name, const QByteArray& payload, int timeoutMs);

struct InstanceAnswer {
    bool handed = false;               // the running program took the request
    std::optional<QByteArray> reply;   // its reply, when one came in time
};
// Sends one request, waits timeoutMs for its acknowledgement and then up to
// replyTimeoutMs for the reply.
InstanceAnswer askInstance(const QString& name, const QByteArray& payload, int timeoutMs,
                           int replyTimeoutMs);

}  // namespace qd::platform
