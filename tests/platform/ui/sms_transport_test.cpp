// The SMS services through the program's own HTTP(S) and FTP(S) against
// servers started by the test: the bytes on the wire, the replies, a server
// error, a closed connection, a time-out, an untrusted certificate, and the
// picture upload to a local FTP server.
#include "platform/secret_stores.h"
#include "platform/sms_transport.h"
#include "sms/form.h"
#include "sms/sms_service.h"
#include "store/codec.h"

#include "support/http_server.h"
#include "support/tempdir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace qd::sms;
using qdtest::HttpServer;

namespace {

struct Client {
    std::unique_ptr<qd::store::SecretStore> secrets;
    std::unique_ptr<qd::platform::SmsTransports> transports;
    std::unique_ptr<SmsService> service;

    Client(ServiceId id, const QString& base, const QString& ca, int timeoutMs, const std::string& dir,
           FtpSettings ftp = {}) {
        ServiceSettings s;
        s.service = id;
        s.account = "office1";
        s.baseUrl = base.toStdString();
        s.caFile = ca.toStdString();
        s.timeoutMs = timeoutMs;
        s.ftp = ftp;
        secrets = qd::platform::makeFileSecretStore(dir + "/secrets");
        secrets->set(kFtpPasswordKey, "ftp&pw=1");
        transports = qd::platform::makeSmsTransports(s, *secrets);
        service = makeService(s, "pw&x=1", transports->services());
    }
    SendReport send(const Message& m) {
        SendReport out;
        bool done = false;
        service->send(m, [&](SendReport r) {
            out = std::move(r);
            done = true;
        });
        EXPECT_TRUE(HttpServer::waitUntil([&] { return done; }, 30000));
        return out;
    }
};

Message one(const std::string& text) {
    Message m;
    m.recipients = {{"010-1234-5678", "", ""}};
    m.text = text;
    m.sender = "021234567";
    return m;
}

}  // namespace

TEST(SmsOverHttps, PostsExactBytesAndReadsTheReply) {
    qdtest::TempDir dir;
    HttpServer server;
    if (!server.start(true)) GTEST_SKIP() << "no openssl command or TLS backend";
    server.handler = [](const HttpServer::Request& rq) {
        return HttpServer::reply(rq.path == "/member/Login_proc.asp" ? "1" : "7");
    };
    Client c(ServiceId::MSoft, server.baseUrl(), server.caFile(), 5000, dir.path());
    const SendReport r = c.send(one("안녕 & =\n하세요"));
    ASSERT_EQ(server.requests.size(), 2u);
    for (const auto& rq : server.requests) {
        EXPECT_EQ(rq.method, "POST");
        EXPECT_EQ(rq.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(rq.userAgent,
                  "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 2.0.50727; .NET CLR 1.1.4322)");
        EXPECT_FALSE(rq.head.contains("pw")) << rq.head.toStdString();  // no secret in the request line
    }
    EXPECT_EQ(server.requests[0].path, "/member/Login_proc.asp");
    EXPECT_EQ(server.requests[0].body, "sid=office1&spw=pw%26x%3d1");
    EXPECT_EQ(server.requests[1].path, "/sendmsg/SendMsg_Proc.asp");
    EXPECT_EQ(server.requests[1].body.toStdString(),
              "sid=office1&spw=pw%26x%3d1&sRecv=01012345678&sSend=021234567&sContent=" +
                  formEncodeBytes(qd::codec::toCp949("안녕 & =\r\n하세요")) + "&sKind=SMS");
    EXPECT_TRUE(r.allSent());
    EXPECT_EQ(r.message, "SMS 전송을 완료하였습니다");
}

TEST(SmsOverHttps, FailuresOfTheConnectionAreTheServicesFailureCodes) {
    // told: what the operator reads of it (empty: the service's own text).
    const struct {
        const char* name;
        HttpServer::Response sendReply;
        bool trustServer;
        std::string told;
    } cases[] = {
        {"garbage", HttpServer::reply("\x01\xff<b>err"), true, ""},
        {"HTTP 500", HttpServer::reply("1", 500), true, ""},
        {"redirect", HttpServer::reply("1", 307), true, ""},
        {"closed", HttpServer::closeIt(), true, ""},
        {"time-out", HttpServer::hang(), true, "응답 시간 초과"},
        // A byte now and then: the whole request's time still ends it.
        {"drip", HttpServer::drip(), true, "응답 시간 초과"},
        // Told as what it is, not as a wrong id or password.
        {"untrusted certificate", HttpServer::reply("1"), false, "인증서 오류"},
    };
    for (const auto& c : cases) {
        for (const auto id : {ServiceId::MSoft, ServiceId::Munjane}) {
            qdtest::TempDir dir;
            HttpServer server;
            if (!server.start(true)) GTEST_SKIP() << "no openssl command or TLS backend";
            server.handler = [&](const HttpServer::Request& rq) {
                if (rq.path == "/member/Login_proc.asp") return HttpServer::reply("1");
                if (rq.path == "/csmember/Login_proc.asp") return HttpServer::reply("1|CID");
                // Where a redirect points: a success, were it followed.
                if (rq.path == "/moved") return HttpServer::reply(id == ServiceId::MSoft ? "1" : "1|1|");
                return c.sendReply;
            };
            // Without the test's certificate the system's CAs do not trust the server.
            Client cl(id, server.baseUrl(), c.trustServer ? server.caFile() : QString(), 1500, dir.path());
            const SendReport r = cl.send(one("x"));
            ASSERT_EQ(r.results.size(), 1u) << c.name;
            for (const auto& rq : server.requests) EXPECT_NE(rq.path, "/moved") << c.name;
            EXPECT_FALSE(r.results[0].sent) << c.name;
            const int code = r.results[0].code;
            if (!c.told.empty()) {
                EXPECT_NE(r.results[0].text.find(c.told), std::string::npos) << r.results[0].text;
            }
            if (!c.trustServer) {
                EXPECT_EQ(r.results[0].text.find("아이디/패스워드를 확인하세요"), std::string::npos) << c.name;
                EXPECT_TRUE(server.requests.empty()) << c.name;
                // M-Soft: the failed login is "no connection"; Munjane: its login failure.
                EXPECT_EQ(code, id == ServiceId::MSoft ? 3 : -21) << c.name;
            } else if (id == ServiceId::MSoft) {
                EXPECT_EQ(code, std::string(c.name) == "garbage" ? 0 : -7) << c.name;
            } else {
                EXPECT_EQ(code, std::string(c.name) == "garbage" ? -23 : -21) << c.name;
            }
        }
    }
}

// A service that drips its answer holds a group for one request's time: that
// request fails as timed out, the rest are not sent, and the next text goes.
TEST(SmsOverHttp, ADrippingServiceHoldsNoTextForLong) {
    qdtest::TempDir dir;
    HttpServer server;
    ASSERT_TRUE(server.start(false));
    bool drip = true;
    server.handler = [&](const HttpServer::Request& rq) {
        if (rq.path.contains("Login")) return HttpServer::reply("1");
        return drip ? HttpServer::drip() : HttpServer::reply("1");
    };
    Client c(ServiceId::MSoft, server.baseUrl(), {}, 1500, dir.path());
    Message m = one("단체");
    m.group = true;
    m.recipients = {{"01011112222", "", ""}, {"01022223333", "", ""}};
    const SendReport r = c.send(m);
    ASSERT_EQ(r.results.size(), 2u);
    EXPECT_FALSE(r.results[0].sent);
    EXPECT_NE(r.results[0].text.find("응답 시간 초과"), std::string::npos) << r.results[0].text;
    EXPECT_EQ(r.results[1].code, kNoAnswer);
    EXPECT_EQ(server.requests.size(), 2u);  // the login and the first text only
    drip = false;
    const SendReport next = c.send(one("다음"));
    EXPECT_TRUE(next.allSent()) << next.message;
}

namespace {

long long virtualMemoryBytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    return -1;
}

// The process's address space capped at what it uses now and `room` more,
// for one scope (the soft limit goes back up when it ends).
class MemoryCap {
public:
    explicit MemoryCap(long long room) {
        ::getrlimit(RLIMIT_AS, &old_);
        const long long now = virtualMemoryBytes();
        if (now <= 0) return;
        rlimit cap = old_;
        cap.rlim_cur = static_cast<rlim_t>(now + room);
        if (old_.rlim_max != RLIM_INFINITY && cap.rlim_cur > old_.rlim_max) cap.rlim_cur = old_.rlim_max;
        set_ = ::setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~MemoryCap() {
        if (set_) ::setrlimit(RLIMIT_AS, &old_);
    }
    bool set() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};

}  // namespace

// An answer without end, or one that declares gigabytes, is refused once it
// passes the reply limit: the request fails (said so), the memory stays small
// (the test runs with its address space capped), the next request goes.
TEST(SmsOverHttp, AnOversizedAnswerIsRefusedWithinALittleMemory) {
    const struct {
        const char* name;
        HttpServer::Response reply;
    } cases[] = {{"endless", HttpServer::endless()}, {"declared 4 GB", HttpServer::huge()}};
    for (const auto& c : cases) {
        for (const bool atLogin : {false, true}) {
            qdtest::TempDir dir;
            HttpServer server;
            ASSERT_TRUE(server.start(false));
            server.handler = [&](const HttpServer::Request& rq) {
                return rq.path.contains("Login") && !atLogin ? HttpServer::reply("1") : c.reply;
            };
            Client cl(ServiceId::MSoft, server.baseUrl(), {}, 20000, dir.path());
            SendReport r;
            {
                MemoryCap cap(512LL << 20);
                ASSERT_TRUE(cap.set());
                r = cl.send(one("x"));
            }
            ASSERT_EQ(r.results.size(), 1u) << c.name;
            EXPECT_FALSE(r.results[0].sent) << c.name;
            EXPECT_NE(r.results[0].text.find("64KB를 넘어 받지 않았습니다"), std::string::npos)
                << c.name << " " << r.results[0].text;
            EXPECT_LT(server.streamed, 64LL << 20) << c.name;
            server.handler = [](const HttpServer::Request&) { return HttpServer::reply("1"); };
            EXPECT_TRUE(cl.send(one("다음")).allSent()) << c.name;
        }
    }
}

TEST(SmsOverHttp, MunjaneGroupOf1234IsThreeRequests) {
    qdtest::TempDir dir;
    HttpServer server;
    ASSERT_TRUE(server.start(false));
    server.handler = [](const HttpServer::Request& rq) {
        if (rq.path.contains("Login")) return HttpServer::reply("1|CID");
        const int numbers = static_cast<int>(rq.body.count("%7c")) + 1;
        return HttpServer::reply("1|" + QByteArray::number(numbers) + "|");
    };
    Client c(ServiceId::Munjane, server.baseUrl(), {}, 5000, dir.path());
    Message m = one("단체");
    m.group = true;
    m.recipients.clear();
    for (int i = 0; i < 1234; ++i) m.recipients.push_back({"0109" + std::to_string(1000000 + i), "", ""});
    const SendReport r = c.send(m);
    ASSERT_EQ(server.requests.size(), 4u);
    EXPECT_EQ(server.requests[1].path, "/csmember/SendGroupMsg_Proc.asp");
    ASSERT_EQ(r.batches.size(), 3u);
    EXPECT_EQ(r.batches[0].sentCount, 500);
    EXPECT_EQ(r.batches[1].sentCount, 500);
    EXPECT_EQ(r.batches[2].sentCount, 234);
    EXPECT_EQ(r.sent(), 1234);
}

namespace {

// A local FTP server (python3-pyftpdlib), FTPS unless plain; the port it
// listens on is read from its first line.
class FtpServer {
public:
    ~FtpServer() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    bool start(const std::string& root, bool tls, const QString& cert, const QString& key) {
        const char* script = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
root, tls = sys.argv[1], sys.argv[2] == 'tls'
# libcurl starts the data connection's TLS handshake as soon as it connects,
# before the transfer command; the library's data handler closes a connection
# that is readable while no transfer is set up, in the middle of that
# handshake. This one waits for the handshake and the command instead.
class DataHandler(TLS_DTPHandler):
    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        if not self.receive and not self._initialized:
            return False
        return super().readable()
a = DummyAuthorizer()
a.add_user('qduser', 'ftp&pw=1', root, perm='elradfmw')
h = TLS_FTPHandler if tls else FTPHandler
if tls:
    h.dtp_handler = DataHandler
    h.certfile, h.keyfile = sys.argv[3], sys.argv[4]
    h.tls_control_required = True
    h.tls_data_required = True
h.authorizer = a
s = FTPServer(('127.0.0.1', 0), h)
print(s.address[1], flush=True)
s.serve_forever()
)";
        const QString py = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        proc_.start(py, {"-c", script, QString::fromStdString(root), tls ? "tls" : "plain", cert, key});
        if (!proc_.waitForStarted(10000)) return false;
        if (!HttpServer::waitUntil([&] { return proc_.canReadLine() || proc_.state() == QProcess::NotRunning; }))
            return false;
        port_ = proc_.readLine().trimmed().toInt();
        return port_ > 0;
    }
    int port() const { return port_; }

private:
    QProcess proc_;
    int port_ = 0;
};

}  // namespace

// The picture goes by FTPS (the default: TLS on the control and the data
// connection, the test's certificate trusted through the CA file) and, opted
// in, by plain FTP; then the MMS names the stored file.
TEST(SmsPictureFtp, MSoftMmsUploadsThePictureThenSends) {
    for (const bool plain : {false, true}) {
        qdtest::TempDir dir;
        HttpServer http;
        if (!http.start(true)) GTEST_SKIP() << "no openssl command or TLS backend";
        const std::string root = dir.path() + "/ftproot";
        std::filesystem::create_directories(root);
        FtpServer ftp;
        if (!ftp.start(root, !plain, http.caFile(), http.keyFile()))
            GTEST_SKIP() << "python3-pyftpdlib is not installed";
        http.handler = [](const HttpServer::Request&) { return HttpServer::reply("1"); };
        const std::string pic = dir.path() + "/사진.photo.JPG";
        std::ofstream(pic, std::ios::binary) << std::string(3000, 'J');
        FtpSettings fs;
        fs.host = "127.0.0.1";
        fs.port = ftp.port();
        fs.user = "qduser";
        fs.plain = plain;
        fs.timeoutMs = 20000;
        fs.caFile = http.caFile().toStdString();
        Client c(ServiceId::MSoft, http.baseUrl(), http.caFile(), 5000, dir.path(), fs);
        Message m = one("그림");
        m.kind = Kind::Mms;
        m.subject = "t";
        m.picturePath = pic;
        const SendReport r = c.send(m);
        EXPECT_TRUE(r.allSent()) << plain << " " << r.message << " " << r.results[0].text;
        ASSERT_EQ(http.requests.size(), 2u) << plain;
        const QByteArray body = http.requests[1].body;
        const int at = body.indexOf("&sFile=");
        ASSERT_GE(at, 0);
        const std::string name = body.mid(at + 7).toStdString();
        EXPECT_EQ(name.rfind("test", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
        EXPECT_EQ(name.size(), 4u + 12u + 6u + 4u);
        EXPECT_EQ(std::filesystem::file_size(root + "/" + name), 3000u) << plain;
    }
}

// FTPS against a server whose certificate is not trusted: refused, nothing
// stored, never tried again in plain.
TEST(SmsPictureFtp, FtpsWithAnUntrustedServerStoresNothing) {
    qdtest::TempDir dir;
    HttpServer http;
    if (!http.start(true)) GTEST_SKIP() << "no openssl command or TLS backend";
    const std::string root = dir.path() + "/ftproot";
    std::filesystem::create_directories(root);
    FtpServer ftp;
    if (!ftp.start(root, true, http.caFile(), http.keyFile())) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const std::string pic = dir.path() + "/p.jpg";
    std::ofstream(pic, std::ios::binary) << "JPEG";
    ServiceSettings s;
    s.ftp.host = "127.0.0.1";
    s.ftp.port = ftp.port();
    s.ftp.user = "qduser";
    s.ftp.timeoutMs = 10000;  // no CA file: the system's CAs do not know the test's certificate
    auto secrets = qd::platform::makeFileSecretStore(dir.path() + "/secrets");
    secrets->set(kFtpPasswordKey, "ftp&pw=1");
    auto t = qd::platform::makeSmsTransports(s, *secrets);
    FtpResult got;
    bool done = false;
    t->services().ftp->upload(pic, "untrusted.jpg", [&](FtpResult r) {
        got = r;
        done = true;
    });
    ASSERT_TRUE(HttpServer::waitUntil([&] { return done; }, 30000));
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(std::filesystem::exists(root + "/untrusted.jpg"));
    EXPECT_EQ(got.error.find("ftp&pw=1"), std::string::npos);
}

TEST(SmsPictureFtp, PlainFtpOnlyWhenAskedAndAWrongPasswordFails) {
    qdtest::TempDir dir;
    const std::string root = dir.path() + "/ftproot";
    std::filesystem::create_directories(root);
    FtpServer ftp;
    if (!ftp.start(root, false, {}, {})) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const std::string pic = dir.path() + "/p.jpg";
    std::ofstream(pic, std::ios::binary) << "JPEG";
    const struct {
        bool plain;
        std::string password;
        bool ok;
    } cases[] = {
        {true, "ftp&pw=1", true},
        {false, "ftp&pw=1", false},  // FTPS asked of a server without TLS: refused, nothing sent in clear
        {true, "wrong", false},
    };
    for (const auto& c : cases) {
        FtpSettings fs;
        fs.host = "127.0.0.1";
        fs.port = ftp.port();
        fs.user = "qduser";
        fs.plain = c.plain;
        fs.timeoutMs = 10000;
        ServiceSettings s;
        s.ftp = fs;
        auto secrets = qd::platform::makeFileSecretStore(dir.path() + "/secrets");
        secrets->set(kFtpPasswordKey, c.password);
        auto t = qd::platform::makeSmsTransports(s, *secrets);
        FtpResult got;
        bool done = false;
        t->services().ftp->upload(pic, "up" + std::to_string(c.plain) + c.password.substr(0, 1) + ".jpg",
                                  [&](FtpResult r) {
                                      got = r;
                                      done = true;
                                  });
        ASSERT_TRUE(HttpServer::waitUntil([&] { return done; }, 30000));
        EXPECT_EQ(got.ok, c.ok) << got.error;
        if (c.ok) {
            EXPECT_EQ(got.storedSize, 4);
        }
        EXPECT_EQ(got.error.find(c.password), std::string::npos);
    }
}
