#include "platform/network_sources.h"

#include "platform/serial_units.h"

#include <QTcpSocket>
#include <QTimer>

namespace qd::platform {

using cid::SourceState;

// ---------------------------------------------------------------- TcpSource

TcpSource::TcpSource(std::string host, int port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port) {
    socket_ = new QTcpSocket(this);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &TcpSource::connectNow);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        attempt_ = 0;
        buffer_.clear();
        connected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = socket_->readAll();
        buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        received(buffer_);
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (running_) reconnectLater("연결이 끊김");
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (running_ && socket_->state() != QAbstractSocket::ConnectedState)
            reconnectLater(socket_->errorString().toStdString());
    });
}

TcpSource::~TcpSource() {
    running_ = false;
    socket_->abort();
}

void TcpSource::connected() { setStatus(SourceState::Connected, where()); }

std::string TcpSource::where() const { return host_ + ":" + std::to_string(port_); }

void TcpSource::setBackoff(int firstMs, int maxMs) {
    firstMs_ = firstMs;
    maxMs_ = maxMs;
}

void TcpSource::start() {
    running_ = false;  // the abort of an open connection is no drop to retry
    retry_->stop();
    socket_->abort();
    running_ = true;
    attempt_ = 0;
    connectNow();
}

void TcpSource::stop() {
    running_ = false;
    retry_->stop();
    socket_->abort();
    buffer_.clear();
    setStatus(SourceState::Stopped);
}

void TcpSource::connectNow() {
    if (!running_) return;
    if (host_.empty()) {
        giveUp(SourceState::Stopped, "주소가 설정되지 않았습니다");
        return;
    }
    setStatus(SourceState::Connecting, where());
    socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void TcpSource::reconnectLater(const std::string& why) {
    if (!running_ || retry_->isActive()) return;
    const int wait = cid::reconnectDelayMs(attempt_++, firstMs_, maxMs_);
    retry_->start(wait);  // first: the abort below reports the drop once more
    socket_->abort();
    buffer_.clear();
    setStatus(SourceState::Connecting,
              why + ", " + std::to_string((wait + 999) / 1000) + "초 후 다시 연결");
}

void TcpSource::giveUp(SourceState state, const std::string& why) {
    running_ = false;
    retry_->stop();
    socket_->abort();
    buffer_.clear();
    setStatus(state, why);
}

void TcpSource::send(const std::string& bytes) {
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// ---------------------------------------------------------------- NCID

NcidSource::NcidSource(std::string host, int port, QObject* parent)
    : TcpSource(std::move(host), port, parent) {}

cid::SourceCapabilities NcidSource::capabilities() const { return {}; }

void NcidSource::received(std::string& buffer) {
    std::size_t start = 0;
    while (true) {
        const auto nl = buffer.find('\n', start);
        if (nl == std::string::npos) break;
        const std::string line = buffer.substr(start, nl - start);
        start = nl + 1;
        if (auto c = cid::parseNcidLine(line)) {
            if (c->replay)
                emitReplay(c->call);
            else
                emitCall(c->call);
        }
    }
    buffer.erase(0, start);
    if (buffer.size() > kMaxLine) buffer.clear();  // no line end in sight: garbage
}

// ---------------------------------------------------------------- AMI

AmiSource::AmiSource(std::string host, int port, std::string user, std::string secret,
                     std::string context, std::string channel, QObject* parent)
    : TcpSource(std::move(host), port, parent), user_(std::move(user)),
      secret_(std::move(secret)), context_(std::move(context)), channel_(std::move(channel)) {}

cid::SourceCapabilities AmiSource::capabilities() const {
    cid::SourceCapabilities c;
    c.login = true;
    c.dial = true;
    return c;
}

void AmiSource::connected() {
    loggedIn_ = false;
    seen_.clear();
    const std::string login = cid::amiLoginAction(user_, secret_);
    if (user_.empty() || login.empty()) {
        giveUp(SourceState::LoggedOut, "사용자 또는 비밀번호가 없습니다");
        return;
    }
    setStatus(SourceState::LoggedOut, "로그인 중");
    send(login);
}

void AmiSource::received(std::string& buffer) {
    for (const cid::AmiMessage& m : cid::takeAmiMessages(buffer)) {
        auto get = [&](const char* k) {
            auto it = m.find(k);
            return it == m.end() ? std::string{} : it->second;
        };
        if (!loggedIn_) {
            const std::string r = get("Response");
            if (r == "Success") {
                loggedIn_ = true;
                setStatus(SourceState::Connected, where());
            } else if (r == "Error") {
                // A refused login is not tried again until the settings change.
                giveUp(SourceState::LoggedOut, "로그인 거부: " + get("Message"));
                return;
            }
            continue;
        }
        if (auto c = cid::amiCall(m, context_)) {
            if (seen_.insert(c->serial).second) emitCall(*c);
        }
    }
    if (buffer.size() > kMaxMessage) buffer.clear();
}

bool AmiSource::dial(const std::string& number) {
    if (!loggedIn_ || status().state != SourceState::Connected) return false;
    const std::string a =
        cid::amiOriginateAction(channel_, context_, number, "qd" + std::to_string(++actions_));
    if (a.empty()) return false;
    send(a);
    return true;
}

// ---------------------------------------------------------------- serial

SerialSource::SerialSource(SerialUnitPorts* ports, QObject* parent)
    : QObject(parent), ports_(ports) {
    connect(ports_, &SerialUnitPorts::callReceived, this,
            [this](int port, int line, const QString& number, const QString& dateTime,
                   const QString& flag) {
                if (!running_) return;
                cid::IncomingCall c;
                c.port = port;
                c.line = line;
                c.buffered = flag == QStringLiteral("B");
                c.number = number.toStdString();
                c.dateTime = dateTime.toStdString();
                emitCall(c);
            });
    connect(ports_, &SerialUnitPorts::portLost, this, [this] { update(); });
    connect(ports_, &SerialUnitPorts::portReopened, this, [this] { update(); });
}

void SerialSource::start() {
    running_ = true;
    update();
}

void SerialSource::stop() {
    running_ = false;
    setStatus(SourceState::Stopped);
}

void SerialSource::update() {
    if (!running_) return;
    std::string open, lost;
    for (int p = kFirstUnitPort; p <= kLastUnitPort; ++p) {
        if (ports_->isOpen(p)) open += (open.empty() ? "COM" : ",COM") + std::to_string(p);
        if (ports_->isLost(p)) lost += (lost.empty() ? "COM" : ",COM") + std::to_string(p);
    }
    if (!lost.empty())
        setStatus(SourceState::Connecting, lost + " 다시 여는 중");
    else if (!open.empty())
        setStatus(SourceState::Connected, open);
    else
        setStatus(SourceState::Stopped);
}

}  // namespace qd::platform
