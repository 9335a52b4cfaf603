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
        emit requestReceived(payload);
    }
}

bool sendInstanceRequest(const QString& name, const QByteArray& payload, int timeoutMs) {
    if (quint32(payload.size()) > kMaxRequestBytes) return false;
    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return qMax(1, timeoutMs - int(clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(left())) return false;
    char head[4];
    qToBigEndian<quint32>(quint32(payload.size()), head);
    socket.write(head, 4);
    socket.write(payload);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left())) return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left())) return false;
    char ack = 0;
    socket.read(&ack, 1);
    socket.disconnectFromServer();
    return ack == kAck;
}

}  // namespace qd::platform
