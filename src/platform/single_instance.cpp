#include "platform/single_instance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

namespace qd::platform {

namespace {
constexpr char kAck = '\x06';
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& name) {
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

QString InstanceServer::errorString() const { return server_->errorString(); }

void InstanceServer::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    while (socket->bytesAvailable() >= 4) {
        char head[4];
        socket->peek(head, 4);
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length > kMaxRequestBytes) {  // not one of ours
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < qint64(4 + length)) return;
        socket->read(head, 4);
        const QByteArray payload = socket->read(length);
        socket->write(&kAck, 1);
        socket->flush();
        const quint64 ticket = nextTicket_++;
        waiting_.insert(ticket, QPointer<QLocalSocket>(socket));
        emit requestReceived(payload, ticket);
    }
}

void InstanceServer::reply(quint64 ticket, const QByteArray& payload) {
    const QPointer<QLocalSocket> socket = waiting_.take(ticket);
    // Forget tickets whose senders went away without a reply.
    for (auto it = waiting_.begin(); it != waiting_.end();)
        it = it.value() ? std::next(it) : waiting_.erase(it);
    if (!socket || socket->state() != QLocalSocket::ConnectedState ||
        quint32(payload.size()) > kMaxRequestBytes)
        return;
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    socket->write(head, 4);
    socket->write(payload);
    socket->flush();
}

bool sendInstanceRequest(const QString& name, const QByteArray& payload, int timeoutMs) {
    return askInstance(name, payload, timeoutMs, -1).handed;
}

InstanceAnswer askInstance(const QString& name, const QByteArray& payload, int timeoutMs,
                           int replyTimeoutMs) {
    InstanceAnswer answer;
    if (quint32(payload.size()) > kMaxRequestBytes) return answer;
    QElapsedTimer clock;
    clock.start();
    int limit = timeoutMs;
    auto left = [&] { return qMax(1, limit - int(clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(left())) return answer;
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    socket.write(head, 4);
    socket.write(payload);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left())) return answer;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left())) return answer;
    char ack = 0;
    socket.read(&ack, 1);
    answer.handed = ack == kAck;
    if (!answer.handed || replyTimeoutMs < 0) {
        socket.disconnectFromServer();
        return answer;
    }
    // The reply: a frame like the request's.
    clock.restart();
    limit = replyTimeoutMs;
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(left())) return answer;
    socket.peek(head, 4);
    const quint32 length = qFromBigEndian<quint32>(head);
    if (length > kMaxRequestBytes) return answer;
    while (socket.bytesAvailable() < qint64(4 + length))
        if (!socket.waitForReadyRead(left())) return answer;
    socket.read(head, 4);
    answer.reply = socket.read(length);
    socket.disconnectFromServer();
    return answer;
}

}  // namespace qd::platform
