#include "platform/sms_transport.h"

#include "platform/secret_stores.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <list>
#include <mutex>
#include <thread>

namespace qd::platform {
namespace {

class QtHttpClient final : public sms::HttpClient {
public:
    QtHttpClient(int timeoutMs, const std::string& caFile) : timeoutMs_(timeoutMs) {
        if (!caFile.empty()) {
            ca_ = QSslCertificate::fromPath(QString::fromStdString(caFile));
            if (ca_.isEmpty()) caError_ = "CA 파일을 읽을 수 없습니다: " + caFile;
            useCa_ = true;
        }
    }

    void post(const sms::HttpRequest& rq, std::function<void(sms::HttpReply)> done) override {
        if (!caError_.empty()) {
            const std::string error = caError_;
            QTimer::singleShot(0, &nam_, [done, error] {
                done(sms::HttpReply{false, 0, {}, error, sms::HttpReply::Failure::Certificate});
            });
            return;
        }
        QNetworkRequest req{QUrl(QString::fromStdString(rq.url))};
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(rq.contentType));
        req.setHeader(QNetworkRequest::UserAgentHeader, QByteArray::fromStdString(rq.userAgent));
        // A redirect is an answer of its own (a failure): the form, password
        // included, is never posted on to another address.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (useCa_) {
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setCaCertificates(ca_);
            req.setSslConfiguration(conf);
        }
        QNetworkReply* reply = nam_.post(req, QByteArray::fromStdString(rq.body));
        // The answer is taken in small reads as it comes (the network thread
        // waits while this much is unread) and refused past kMaxReplyBytes.
        reply->setReadBufferSize(kReadChunk);
        auto st = std::make_shared<Progress>();
        auto* deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        // The whole request's time: a server that drips a byte now and then
        // never holds the texts after this one.
        QObject::connect(deadline, &QTimer::timeout, reply, [reply, st] {
            st->failure = sms::HttpReply::Failure::TimedOut;
            reply->abort();
        });
        deadline->start(timeoutMs_);
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [st](const QList<QSslError>& errors) {
            st->certificate = true;
            if (!errors.isEmpty()) st->tlsError = errors.first().errorString().toStdString();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, st] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > sms::kMaxReplyBytes) tooLarge(reply, *st);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, st] { take(reply, *st); });
        QObject::connect(reply, &QNetworkReply::finished, &nam_, [reply, done, st, deadline] {
            deadline->stop();
            sms::HttpReply r;
            try {
                r = answerOf(reply, *st);
            } catch (const std::exception& e) {
                // Nothing may leave an event handler: a failure of our own is
                // a failed request.
                r = sms::HttpReply{};
                r.error = e.what();
                r.failure = sms::HttpReply::Failure::Connection;
            }
            reply->deleteLater();
            done(std::move(r));
        });
    }

private:
    static constexpr qint64 kReadChunk = 16 * 1024;

    // What is known of a request while it runs.
    struct Progress {
        std::string body;
        sms::HttpReply::Failure failure = sms::HttpReply::Failure::None;
        bool certificate = false;
        std::string tlsError;
    };

    static void tooLarge(QNetworkReply* reply, Progress& st) {
        if (st.failure != sms::HttpReply::Failure::None) return;
        st.failure = sms::HttpReply::Failure::TooLarge;
        st.body.clear();
        st.body.shrink_to_fit();
        reply->abort();
    }

    // Moves what arrived into the answer, at most one byte past the limit.
    static void take(QNetworkReply* reply, Progress& st) {
        while (st.failure == sms::HttpReply::Failure::None && reply->bytesAvailable() > 0) {
            const qint64 room = sms::kMaxReplyBytes + 1 - static_cast<qint64>(st.body.size());
            const QByteArray chunk = reply->read(std::min<qint64>({reply->bytesAvailable(), room, kReadChunk}));
            if (chunk.isEmpty()) break;
            st.body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
            if (static_cast<long long>(st.body.size()) > sms::kMaxReplyBytes) tooLarge(reply, st);
        }
    }

    static sms::HttpReply answerOf(QNetworkReply* reply, Progress& st) {
        using Failure = sms::HttpReply::Failure;
        if (st.failure == Failure::None) take(reply, st);
        sms::HttpReply r;
        switch (st.failure) {
        case Failure::TimedOut:
            r.error = "time-out";
            r.failure = Failure::TimedOut;
            return r;
        case Failure::TooLarge:
            r.error = "reply larger than " + std::to_string(sms::kMaxReplyBytes) + " bytes";
            r.failure = Failure::TooLarge;
            return r;
        default: break;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError) {
            r.answered = true;
            r.status = status.toInt();
            r.body = std::move(st.body);
            return r;
        }
        if (st.certificate || reply->error() == QNetworkReply::SslHandshakeFailedError) {
            r.failure = Failure::Certificate;
            r.error = st.tlsError.empty() ? reply->errorString().toStdString() : st.tlsError;
        } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                   reply->error() == QNetworkReply::TimeoutError) {
            r.failure = Failure::TimedOut;
            r.error = "time-out";
        } else {
            r.failure = Failure::Connection;
            r.error = reply->errorString().toStdString();
        }
        return r;
    }

    QNetworkAccessManager nam_;
    int timeoutMs_;
    QList<QSslCertificate> ca_;
    bool useCa_ = false;
    std::string caError_;
};

// FTP(S) through libcurl on a thread of its own per upload; the answer is
// posted back to the event loop of the object that made the client.
class CurlFtpClient final : public sms::FtpClient {
public:
    CurlFtpClient(const sms::FtpSettings& s, std::string password) : s_(s), password_(std::move(password)) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }
    ~CurlFtpClient() override {
        for (auto& w : threads_)
            if (w.thread.joinable()) w.thread.join();
        delete ctx_;
    }

    void upload(const std::string& localPath, const std::string& remoteName,
                std::function<void(sms::FtpResult)> done) override {
        // Threads of uploads that ended are joined here, so they never pile up.
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        QPointer<QObject> ctx = ctx_;
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::thread t([this, ctx, localPath, remoteName, done, finished] {
            sms::FtpResult r = run(localPath, remoteName);
            if (ctx) QMetaObject::invokeMethod(ctx, [done, r] { done(r); }, Qt::QueuedConnection);
            finished->store(true);
        });
        threads_.push_back({std::move(t), std::move(finished)});
    }

private:
    static size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

    sms::FtpResult run(const std::string& localPath, const std::string& remoteName) const {
        sms::FtpResult r;
        FILE* f = std::fopen(localPath.c_str(), "rb");
        if (!f) {
            r.error = "사진 파일을 열 수 없습니다: " + localPath;
            return r;
        }
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        CURL* c = curl_easy_init();
        char err[CURL_ERROR_SIZE] = {0};
        // What the server says back (the size query's header lines) is read
        // through curl's information only, never written to standard output.
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlFtpClient::discard);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlFtpClient::discard);
        const std::string url = "ftp://" + s_.host + ":" + std::to_string(s_.port) + "/" + remoteName;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
        curl_easy_setopt(c, CURLOPT_USERNAME, s_.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s_.timeoutMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(s_.timeoutMs));
        if (!s_.plain) {
            curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            if (!s_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s_.caFile.c_str());
        }
        if (!s_.passive) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READDATA, f);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        CURLcode rc = curl_easy_perform(c);
        std::fclose(f);
        if (rc == CURLE_OK) {
            // Read the stored size back: the upload counts only when it is there.
            curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
            curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
            rc = curl_easy_perform(c);
            curl_off_t stored = -1;
            if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &stored);
            r.storedSize = stored;
            r.ok = rc == CURLE_OK && stored > 0;
            if (!r.ok && rc == CURLE_OK) r.error = "서버에 저장된 사진의 크기를 확인할 수 없습니다";
        }
        if (rc != CURLE_OK) r.error = std::string("FTP: ") + (err[0] ? err : curl_easy_strerror(rc));
        curl_easy_cleanup(c);
        // The password never goes into a message.
        if (!password_.empty())
            for (std::size_t p; (p = r.error.find(password_)) != std::string::npos;)
                r.error.replace(p, password_.size(), "****");
        return r;
    }

    sms::FtpSettings s_;
    std::string password_;
    QObject* ctx_ = new QObject;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::list<Worker> threads_;
};

class Transports final : public SmsTransports {
public:
    Transports(const sms::ServiceSettings& s, store::SecretStore& secrets) : http_(s.timeoutMs, s.caFile) {
        if (!s.ftp.host.empty()) {
            const auto pw = secrets.get(sms::kFtpPasswordKey);
            ftp_ = std::make_unique<CurlFtpClient>(s.ftp, pw.ok() ? pw.value : std::string());
        }
    }
    sms::Services services() override {
        sms::Services sv;
        sv.http = &http_;
        sv.ftp = ftp_.get();
        QPointer<QObject> ctx = &ctx_;
        sv.defer = [ctx](std::function<void()> f) {
            if (ctx) QTimer::singleShot(0, ctx.data(), std::move(f));
        };
        return sv;
    }

private:
    QObject ctx_;
    QtHttpClient http_;
    std::unique_ptr<CurlFtpClient> ftp_;
};

}  // namespace

std::unique_ptr<SmsTransports> makeSmsTransports(const sms::ServiceSettings& settings,
                                                 store::SecretStore& secrets) {
    return std::make_unique<Transports>(settings, secrets);
}

std::unique_ptr<sms::SmsSender> makeSmsSender(const std::string& programFolder, const std::string& dataFolder,
                                              const std::string& operatorId) {
    // The transports of the settings in use, and those before them: a
    // service the sender retired may still be answering through them.
    struct Held {
        std::unique_ptr<SmsTransports> current, previous;
    };
    auto holder = std::make_shared<Held>();
    store::SecretStore& secrets = secretStore();
    return std::make_unique<sms::SmsSender>(
        programFolder, dataFolder, secrets,
        [holder, &secrets](const sms::ServiceSettings& s) {
            holder->previous = std::move(holder->current);
            holder->current = makeSmsTransports(s, secrets);
            return holder->current->services();
        },
        operatorId);
}

std::unique_ptr<sms::SmsService> makeTrialService(const sms::ServiceSettings& settings, std::string password,
                                                  store::SecretStore& secrets) {
    // The service with its own transports, gone together.
    class Owning final : public sms::SmsService {
    public:
        Owning(std::unique_ptr<SmsTransports> t, std::unique_ptr<sms::SmsService> s)
            : t_(std::move(t)), s_(std::move(s)) {}
        ~Owning() override { s_.reset(); }
        sms::ServiceId id() const override { return s_->id(); }
        std::string name() const override { return s_->name(); }
        bool supported() const override { return s_->supported(); }
        void login(std::function<void(sms::LoginResult)> done) override { s_->login(std::move(done)); }
        void balance(std::function<void(sms::Balance)> done) override { s_->balance(std::move(done)); }
        void send(const sms::Message& m, std::function<void(sms::SendReport)> done,
                  std::function<void(int, int, int)> progress) override {
            s_->send(m, std::move(done), std::move(progress));
        }
        void cancel() override { s_->cancel(); }
        void setAnswered(Answered answered) override { s_->setAnswered(std::move(answered)); }
        std::string accountPageUrl(sms::AccountPage page) const override { return s_->accountPageUrl(page); }

    private:
        std::unique_ptr<SmsTransports> t_;
        std::unique_ptr<sms::SmsService> s_;
    };
    auto t = makeSmsTransports(settings, secrets);
    auto s = sms::makeService(settings, std::move(password), t->services());
    return std::make_unique<Owning>(std::move(t), std::move(s));
}

}  // namespace qd::platform
