// A small HTTP or HTTPS server inside a test (QTcpServer / QSslServer on
// 127.0.0.1, a certificate made for the run with the openssl command): it
// records every request exactly as it came and answers what the test says —
// a status and body, a closed connection, or nothing at all (a time-out).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace qdtest {

class HttpServer {
public:
    struct Request {
        QByteArray method, path, contentType, userAgent, body;
        QByteArray head;  // the request line and headers as they came
    };
    // Drip: the head (1000 bytes to come), then one byte of the body every
    // 100 ms.
    // Endless: the head without a length, then body bytes as fast as the
    // client takes them, forever. Huge: a head that declares 4 GB, then the
    // same stream.
    enum class Act { Answer, Close, Hang, Drip, Endless, Huge };
    struct Response {
        int status = 200;
        QByteArray body;
        Act act = Act::Answer;
    };
    static Response reply(const QByteArray& body, int status = 200) { return {status, body, Act::Answer}; }
    static Response closeIt() { return {0, {}, Act::Close}; }
    static Response hang() { return {0, {}, Act::Hang}; }
    static Response drip() { return {200, {}, Act::Drip}; }
    static Response endless() { return {200, {}, Act::Endless}; }
    static Response huge() { return {200, {}, Act::Huge}; }
    // Body bytes the Endless and Huge answers have handed to their sockets.
    qint64 streamed = 0;

    std::function<Response(const Request&)> handler = [](const Request&) { return reply("1"); };
    std::vector<Request> requests;

    // Starts listening; with tls a certificate for 127.0.0.1 is made first
    // (false when the openssl command or the TLS backend is missing).
    bool start(bool tls) {
        tls_ = tls;
        if (tls) {
            if (!makeCertificate(cert_, key_)) return false;
            auto s = std::make_unique<QSslServer>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(cert_);
            conf.setPrivateKey(key_);
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            s->setSslConfiguration(conf);
            server_ = std::move(s);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
            while (QTcpSocket* sock = server_->nextPendingConnection()) take(sock);
        });
        return server_->listen(QHostAddress::LocalHost);
    }

    QString baseUrl() const {
        return QString("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(server_->serverPort());
    }
    // The certificate the client must trust (TLS only).
    QString caFile() const { return dir().filePath("cert.pem"); }
    // Its private key (for other test servers on the same certificate).
    QString keyFile() const { return dir().filePath("key.pem"); }

    // Runs the event loop until n requests came (or ms passed).
    bool waitForRequests(std::size_t n, int ms = 10000) {
        return waitUntil([&] { return requests.size() >= n; }, ms);
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

private:
    // One certificate for the whole run.
    static QTemporaryDir& dir() {
        static QTemporaryDir d;
        return d;
    }
    static bool makeCertificate(QSslCertificate& cert, QSslKey& key) {
        if (!dir().isValid()) return false;
        if (!QFile::exists(dir().filePath("cert.pem"))) {
            QProcess p;
            p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                dir().filePath("key.pem"), "-out", dir().filePath("cert.pem")});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) return false;
        }
        QFile c(dir().filePath("cert.pem")), k(dir().filePath("key.pem"));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return false;
        cert = QSslCertificate(c.readAll());
        key = QSslKey(k.readAll(), QSsl::Rsa);
        return !cert.isNull() && !key.isNull();
    }

    void take(QTcpSocket* sock) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
        QObject::connect(sock, &QTcpSocket::readyRead, sock, [this, sock, buffer] {
            buffer->append(sock->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            Request rq;
            rq.head = head;
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            rq.method = first.value(0);
            rq.path = first.value(1);
            qsizetype length = 0;
            for (const QByteArray& l : lines.mid(1)) {
                const int colon = l.indexOf(':');
                const QByteArray name = l.left(colon).trimmed().toLower(), value = l.mid(colon + 1).trimmed();
                if (name == "content-length") length = value.toLongLong();
                if (name == "content-type") rq.contentType = value;
                if (name == "user-agent") rq.userAgent = value;
            }
            if (buffer->size() < end + 4 + length) return;
            rq.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.push_back(rq);
            const Response r = handler(rq);
            if (r.act == Act::Hang) return;
            if (r.act == Act::Close) {
                sock->abort();
                return;
            }
            if (r.act == Act::Drip) {
                sock->write("HTTP/1.1 200 X\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n1");
                auto* t = new QTimer(sock);
                QObject::connect(t, &QTimer::timeout, sock, [sock] { sock->write("1"); });
                t->start(100);
                return;
            }
            if (r.act == Act::Endless || r.act == Act::Huge) {
                sock->write(r.act == Act::Huge
                                ? "HTTP/1.1 200 X\r\nContent-Type: text/plain\r\nContent-Length: 4000000000\r\n\r\n"
                                : "HTTP/1.1 200 X\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
                // Written as the socket drains, so the server itself stays small.
                auto more = [this, sock] {
                    static const QByteArray chunk(64 * 1024, '7');
                    while (sock->state() == QAbstractSocket::ConnectedState && sock->bytesToWrite() < 256 * 1024) {
                        sock->write(chunk);
                        streamed += chunk.size();
                    }
                };
                QObject::connect(sock, &QTcpSocket::bytesWritten, sock, more);
                more();
                return;
            }
            // A redirect points back at this server, path "/moved".
            const QByteArray location = r.status >= 300 && r.status < 400 ? "Location: /moved\r\n" : "";
            QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: text/plain\r\n" + location +
                             "Content-Length: " + QByteArray::number(r.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + r.body;
            sock->write(out);
            sock->disconnectFromHost();
        });
    }

    bool tls_ = false;
    QSslCertificate cert_;
    QSslKey key_;
    std::unique_ptr<QTcpServer> server_;
};

}  // namespace qdtest
