// The local socket on which the running program takes requests of later
// starts. Each request travels as one frame: four bytes of length (big
// endian) and that many bytes; the server answers each frame it took with one
// acknowledgement byte. What the bytes mean is the caller's business.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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

signals:
    // One request frame of a later start.
    void requestReceived(const QByteArray& payload);

private:
    void onNewConnection();
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_;
};

// Sends one request to the program listening on name and waits for its
// acknowledgement. False when nobody listens or nothing came back in time.
bool sendInstanceRequest(const QString& name, const QByteArray& payload, int timeoutMs);

}  // namespace qd::platform
