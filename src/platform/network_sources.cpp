#include "platform/network_sources.h"

#include "platform/serial_units.h"

#include <QTcpSocket>
#include <QTimer>

namespace qd::platform {

using cid::SourceState;

std::string socketErrorText(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return "서버가 연결을 거부함";
        case QAbstractSocket::RemoteHostClosedError: return "서버가 연결을 끊음";
        case QAbstractSocket::HostNotFoundError: return "서버 주소를 찾을 수 없음";
        case QAbstractSocket::SocketTimeoutError: return "연결 시간 초과";
        case QAbstractSocket::NetworkError: return "네트워크 오류";
        case QAbstractSocket::SocketAccessError: return "연결이 허용되지 않음";
        case QAbstractSocket::SocketResourceError: return "연결할 자원이 모자람";
        case QAbstractSocket::TemporaryError: return "일시적인 네트워크 오류";
        default: return "연결 오류";
    }
}

// ---------------------------------------------------------------- TcpSource

TcpSource::TcpSource(std::string host, int port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port) {
    socket_ = new QTcpSocket(this);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    answer_ = new QTimer(this);
    answer_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &TcpSource::connectNow);
    connect(quiet_, &QTimer::timeout, this, &TcpSource::quiet);
    connect(answer_, &QTimer::timeout, this, [this] {
        if (running_) reconnectLater("서버가 응답하지 않음");
    });
    connect(socket_, &QTcpSocket::connected, this, [this] {
        attempt_ = 0;
        buffer_.clear();
        // A peer that vanished is found by the system too, without our probe.
        socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        quiet_->start(quietMs_);
        connected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = socket_->readAll();
        if (!bytes.isEmpty()) {
            answer_->stop();
            if (socket_->state() == QAbstractSocket::ConnectedState) quiet_->start(quietMs_);
        }
        buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        received(buffer_);
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        if (running_) reconnectLater("연결이 끊김");
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (running_ && socket_->state() != QAbstractSocket::ConnectedState)
            reconnectLater(socketErrorText(e));
    });
}

void TcpSource::setProbe(int quietMs, int answerMs) {
    quietMs_ = quietMs;
    answerMs_ = answerMs;
}

void TcpSource::quiet() {
    if (!running_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    const std::string p = probe();
    if (p.empty()) return;
    send(p);
    answer_->start(answerMs_);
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
    quiet_->stop();
    answer_->stop();
    socket_->abort();
    running_ = true;
    attempt_ = 0;
    connectNow();
}

void TcpSource::stop() {
    running_ = false;
    retry_->stop();
    quiet_->stop();
    answer_->stop();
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
    quiet_->stop();
    answer_->stop();
    retry_->start(wait);  // first: the abort below reports the drop once more
    socket_->abort();
    buffer_.clear();
    setStatus(SourceState::Connecting,
              why + ", " + std::to_string((wait + 999) / 1000) + "초 후 다시 연결");
}

void TcpSource::giveUp(SourceState state, const std::string& why) {
    running_ = false;
    retry_->stop();
    quiet_->stop();
    answer_->stop();
    socket_->abort();
    buffer_.clear();
    setStatus(state, why);
}

void TcpSource::send(const std::string& bytes) {
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// ---------------------------------------------------------------- NCID

NcidSource::NcidSource(std::string host, int port, QObject* parent)
    : TcpSource(std::move(host), port, parent) {
    replay_ = new QTimer(this);
    replay_->setSingleShot(true);
    replay_->setInterval(0);
    connect(replay_, &QTimer::timeout, this, &NcidSource::replaySlice);
}

cid::SourceCapabilities NcidSource::capabilities() const { return {}; }

void NcidSource::connected() {
    // The server sends its whole log again: the count starts anew, and what
    // was left of the last log comes again with this one.
    order_.reset();
    replays_.clear();
    TcpSource::connected();
}

void NcidSource::stop() {
    replay_->stop();
    replays_.clear();
    order_.reset();
    TcpSource::stop();
}

void NcidSource::received(std::string& buffer) {
    std::size_t start = 0;
    while (true) {
        const auto nl = buffer.find('\n', start);
        if (nl == std::string::npos) break;
        const std::string_view line(buffer.data() + start, nl - start);
        start = nl + 1;
        if (auto c = cid::parseNcidLine(line)) {
            c->call.serial = order_.next(c->identity, c->replay);
            if (c->replay) {
                if (replays_.size() >= kMaxQueuedReplays) replays_.pop_front();
                replays_.push_back(std::move(c->call));
            } else {
                emitCall(c->call);
            }
        }
    }
    buffer.erase(0, start);
    if (buffer.size() > kMaxLine) buffer.clear();  // no line end in sight: garbage
    if (!replays_.empty() && !replay_->isActive()) replay_->start();
}

void NcidSource::replaySlice() {
    for (std::size_t i = 0; i < kReplaySlice && !replays_.empty(); ++i) {
        const cid::IncomingCall c = std::move(replays_.front());
        replays_.pop_front();
        emitReplay(c);  // may stop or restart this source
    }
    if (!replays_.empty()) replay_->start();
}

// ---------------------------------------------------------------- AMI

AmiSource::AmiSource(std::string host, int port, std::string user, std::string secret,
                     std::string context, std::string dialContext, std::string channel,
                     QObject* parent)
    : TcpSource(std::move(host), port, parent), user_(std::move(user)),
      secret_(std::move(secret)), context_(std::move(context)),
      dialContext_(std::move(dialContext)), channel_(std::move(channel)) {}

cid::SourceCapabilities AmiSource::capabilities() const {
    cid::SourceCapabilities c;
    c.login = true;
    c.dial = !channel_.empty() && !dialContext_.empty();
    return c;
}

std::string AmiSource::probe() { return cid::amiPingAction("qdping" + std::to_string(++actions_)); }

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
    if (dialContext_.empty()) return false;
    const std::string a =
        cid::amiOriginateAction(channel_, dialContext_, number, "qd" + std::to_string(++actions_));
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
    connect(ports_, &SerialUnitPorts::lineNoise, this, [this] { update(); });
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
    long long noise = 0;
    for (int p = kFirstUnitPort; p <= kLastUnitPort; ++p) {
        if (ports_->isOpen(p)) open += (open.empty() ? "COM" : ",COM") + std::to_string(p);
        if (ports_->isLost(p)) lost += (lost.empty() ? "COM" : ",COM") + std::to_string(p);
        noise += ports_->noise(p);
    }
    const std::string noiseText =
        noise > 0 ? ", 전화번호가 아닌 신호 " + std::to_string(noise) + "건" : std::string{};
    if (!lost.empty())
        setStatus(SourceState::Connecting, lost + " 다시 여는 중" + noiseText);
    else if (!open.empty())
        setStatus(SourceState::Connected, open + noiseText);
    else
        setStatus(SourceState::Stopped);
}

}  // namespace qd::platform
