// The NCID and Asterisk clients against small servers of the test's own.
#include "cid/call_source.h"
#include "platform/network_sources.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace qd::cid;
using qd::platform::AmiSource;
using qd::platform::NcidSource;

namespace {

// A server that keeps its connections and what they sent.
struct FakeServer {
    QTcpServer server;
    std::vector<QTcpSocket*> clients;
    std::string got;
    FakeServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                clients.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s] { got += s->readAll().toStdString(); });
            }
        });
    }
    int port() const { return server.serverPort(); }
    bool waitClients(std::size_t n) {
        return QTest::qWaitFor([&] { return clients.size() >= n; }, 5000);
    }
    void say(const std::string& text) {
        clients.back()->write(text.data(), static_cast<qint64>(text.size()));
        clients.back()->flush();
    }
    void drop() { clients.back()->abort(); }
    std::size_t count(const std::string& what) const {
        std::size_t n = 0;
        for (auto at = got.find(what); at != std::string::npos; at = got.find(what, at + 1)) ++n;
        return n;
    }
};

class NetworkSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        qd::initDataFolder(data_);
        qd::openTable(log_, qd::TableId::CallLog, data_, false);
        rec_.attach(log_);
    }

    void wire(CallSource& s) {
        SourceEvents e;
        e.call = [this](const IncomingCall& c) { calls_.push_back(rec_.recordCall(c)); };
        e.replay = [this](const IncomingCall& c) {
            ++replays_;
            if (auto o = recordReplay(rec_, c)) calls_.push_back(*o);
        };
        e.state = [this](const SourceStatus& st) { states_.push_back(st.state); };
        s.setEvents(e);
    }

    qdtest::TempDir dir_;
    std::string data_;
    qd::store::Table log_;
    CallReception rec_;
    std::vector<CallOutcome> calls_;
    std::vector<SourceState> states_;
    int replays_ = 0;
};

TEST_F(NetworkSourceTest, NcidCallsReplaysGarbageAndReconnect) {
    FakeServer srv;
    NcidSource s("127.0.0.1", srv.port());
    s.setBackoff(50, 200);
    wire(s);
    s.start();
    ASSERT_TRUE(srv.waitClients(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.status().state == SourceState::Connected; }));

    // The greeting, the log replay (one call never seen), garbage, then a live call
    // cut in two pieces.
    srv.say("200 Server: ncidd\n"
            "CIDLOG: *DATE*12122026*TIME*0800*LINE*1*NMBR*0311112222*MESG*NONE*NAME*A*\n"
            "300 End of call log\n\x01\x02\xff***junk\n"
            "CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*03112");
    QTest::qWait(50);
    srv.say("34567*MESG*NONE*NAME*B*\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 2; }));
    EXPECT_EQ(calls_[0].row.buff, "B");  // reported after the fact
    EXPECT_EQ(calls_[0].row.dateTime, "2026.12.12 08:00");
    EXPECT_EQ(calls_[1].row.data, "0311234567");
    EXPECT_EQ(calls_[1].row.buff, "");
    EXPECT_TRUE(calls_[1].show.has_value());
    EXPECT_EQ(log_.recCount(), 2);

    // The server goes away; the client connects again and the server replays
    // its log, now holding both calls: nothing is stored twice, the live call
    // keeps its flag.
    srv.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.status().state == SourceState::Connecting; }));
    ASSERT_TRUE(srv.waitClients(2));
    srv.say("CIDLOG: *DATE*12122026*TIME*0800*LINE*1*NMBR*0311112222*MESG*NONE*NAME*A*\n"
            "CIDLOG: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*B*\n"
            "CID: *DATE*12132026*TIME*1300*LINE*2*NMBR*01099998888*MESG*NONE*NAME*C*\n");
    // The live call does not wait behind the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 3 && replays_ == 3; }));
    EXPECT_EQ(log_.recCount(), 3);
    EXPECT_EQ(rec_.findSerial(calls_[1].row.serial)->buff, "");

    // A line with no end that grows past the limit is thrown away; the next
    // line after it still counts.
    srv.say(std::string(NcidSource::kMaxLine + 10, 'x'));
    QTest::qWait(100);
    srv.say("\nCID: *DATE*12132026*TIME*1301*LINE*2*NMBR*01077776666*NAME*D*\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 4; }));
    EXPECT_EQ(calls_[3].row.data, "01077776666");

    s.stop();
    EXPECT_EQ(s.status().state, SourceState::Stopped);
}

TEST_F(NetworkSourceTest, NcidRetriesUntilTheServerIsThere) {
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }  // nobody listens there now
    NcidSource s("127.0.0.1", port);
    s.setBackoff(30, 120);
    wire(s);
    s.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.attempts() >= 3; }, 5000));
    EXPECT_NE(s.status().state, SourceState::Connected);
    // Told in Korean, not in Qt's words.
    EXPECT_NE(s.status().text.find("서버가 연결을 거부함"), std::string::npos) << s.status().text;
    EXPECT_EQ(s.status().text.find("refused"), std::string::npos) << s.status().text;
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.status().state == SourceState::Connected; }, 5000));
    EXPECT_EQ(s.attempts(), 0);  // the waits start again
}

TEST_F(NetworkSourceTest, AmiLogsInTakesRingingCallsAndDials) {
    FakeServer srv;
    AmiSource s("127.0.0.1", srv.port(), "desk", "s3cret", "from-trunk", "from-internal",
                "PJSIP/101");
    s.setBackoff(50, 200);
    wire(s);
    s.start();
    ASSERT_TRUE(srv.waitClients(1));
    srv.say("Asterisk Call Manager/5.0.1\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return srv.got.find("\r\n\r\n") != std::string::npos; }));
    EXPECT_NE(srv.got.find("Action: Login\r\nUsername: desk\r\nSecret: s3cret\r\n"),
              std::string::npos);
    EXPECT_FALSE(s.dial("0311234567"));  // not logged in yet
    srv.say("Response: Success\r\nMessage: Authentication accepted\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.status().state == SourceState::Connected; }));

    // Two ringing channels of one call, a channel of another context, garbage.
    srv.say("Event: Newchannel\r\nChannelState: 4\r\nCallerIDNum: 0311234567\r\nExten: "
            "0212345678\r\nContext: from-trunk\r\nUniqueid: 10.1\r\nLinkedid: 10.1\r\n\r\n"
            "Event: Newchannel\r\nChannelState: 4\r\nCallerIDNum: 0311234567\r\nExten: "
            "101\r\nContext: from-trunk\r\nUniqueid: 10.2\r\nLinkedid: 10.1\r\n\r\n"
            "Event: Newchannel\r\nChannelState: 4\r\nCallerIDNum: 101\r\nExten: "
            "0311234567\r\nContext: from-internal\r\nUniqueid: 11.1\r\nLinkedid: 11.1\r\n\r\n"
            "\x01garbage without colon\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 1; }));
    QTest::qWait(100);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].row.data, "0311234567");
    EXPECT_EQ(calls_[0].row.line, "0212345678");
    EXPECT_EQ(calls_[0].row.serial, "a10.1");

    // A channel announced Down that rings afterwards is a call too.
    srv.say("Event: Newchannel\r\nChannelState: 0\r\nCallerIDNum: 0319998888\r\nExten: "
            "0212345678\r\nContext: from-trunk\r\nUniqueid: 12.1\r\nLinkedid: 12.1\r\n\r\n");
    QTest::qWait(50);
    EXPECT_EQ(calls_.size(), 1u);
    srv.say("Event: Newstate\r\nChannelState: 4\r\nChannelStateDesc: Ring\r\nCallerIDNum: "
            "0319998888\r\nExten: 0212345678\r\nContext: from-trunk\r\nUniqueid: "
            "12.1\r\nLinkedid: 12.1\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls_.size() == 2; }));
    EXPECT_EQ(calls_[1].row.data, "0319998888");
    EXPECT_EQ(calls_[1].row.serial, "a12.1");

    srv.got.clear();
    EXPECT_TRUE(s.dial("031-123-4567"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return srv.got.find("\r\n\r\n") != std::string::npos; }));
    EXPECT_NE(srv.got.find("Action: Originate\r\n"), std::string::npos);
    EXPECT_NE(srv.got.find("Channel: PJSIP/101\r\n"), std::string::npos);
    // Dialled through the dial context, not the incoming calls' context.
    EXPECT_NE(srv.got.find("Context: from-internal\r\n"), std::string::npos);
    EXPECT_NE(srv.got.find("Exten: 031-123-4567\r\n"), std::string::npos);

    // Dropped: connects and logs in again.
    srv.drop();
    ASSERT_TRUE(srv.waitClients(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return srv.got.find("Action: Login") != std::string::npos; }));
}

TEST_F(NetworkSourceTest, AmiRefusedLoginIsNotPretendedNorRetried) {
    FakeServer srv;
    AmiSource s("127.0.0.1", srv.port(), "desk", "wrong", "", "", "");
    s.setBackoff(20, 40);
    wire(s);
    s.start();
    ASSERT_TRUE(srv.waitClients(1));
    srv.say("Asterisk Call Manager/5.0.1\r\nResponse: Error\r\nMessage: Authentication "
            "failed\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.status().state == SourceState::LoggedOut &&
                                             s.status().text.find("Authentication failed") !=
                                                 std::string::npos; }));
    QTest::qWait(200);
    EXPECT_EQ(srv.clients.size(), 1u);
    EXPECT_FALSE(s.dial("0311234567"));
    for (SourceState st : states_) EXPECT_NE(st, SourceState::Connected);
}

// A log of thousands of lines is handed out in slices, one per turn of the
// event loop, so the window thread keeps answering meanwhile; a live call
// behind the log does not wait for it.
TEST_F(NetworkSourceTest, NcidLogReplayLeavesTheEventLoopFreeBetweenSlices) {
    FakeServer srv;
    NcidSource s("127.0.0.1", srv.port());
    int ticks = 0;
    std::map<int, std::size_t> perTick;
    std::size_t replayed = 0, live = 0;
    int liveAt = -1;
    SourceEvents e;
    e.replay = [&](const IncomingCall&) {
        ++replayed;
        ++perTick[ticks];
    };
    e.call = [&](const IncomingCall&) {
        ++live;
        liveAt = ticks;
    };
    s.setEvents(e);
    QTimer loop;
    loop.setInterval(0);
    QObject::connect(&loop, &QTimer::timeout, [&] { ++ticks; });
    loop.start();
    s.start();
    ASSERT_TRUE(srv.waitClients(1));
    constexpr std::size_t kLines = 3000;
    std::string log;
    for (std::size_t i = 0; i < kLines; ++i) {
        const int minute = int(i % 1440);
        log += "CIDLOG: *DATE*12122026*TIME*" + std::string(minute / 60 < 10 ? "0" : "") +
               std::to_string(minute / 60) + (minute % 60 < 10 ? "0" : "") +
               std::to_string(minute % 60) + "*LINE*1*NMBR*0311112222*MESG*NONE*NAME*A*\n";
    }
    log += "CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*B*\n";
    srv.say(log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replayed == kLines; }, 20000)) << replayed;
    EXPECT_EQ(live, 1u);
    std::size_t most = 0;
    for (const auto& [tick, n] : perTick) most = std::max(most, n);
    EXPECT_LE(most, NcidSource::kReplaySlice);
    EXPECT_GE(perTick.size(), kLines / NcidSource::kReplaySlice);
    EXPECT_LT(liveAt, perTick.rbegin()->first);  // the live call went first
    EXPECT_EQ(s.queuedReplays(), 0u);
    s.stop();
}

// A server that stops answering without closing the connection (a link that
// died silently, a hung server) is found by the probe of a quiet line: the
// state no longer says connected and the client connects again. A server
// that answers the probes stays connected.
TEST_F(NetworkSourceTest, SilentlyDeadLinkIsFoundByTheProbe) {
    struct Case {
        const char* name;
        std::string probe, answer;
    };
    for (const Case& c : {Case{"NCID", "REQ: YO\r\n", "ACK: REQ YO\n"},
                          Case{"AMI", "Action: Ping\r\n", "Response: Success\r\nPing: Pong\r\n\r\n"}}) {
        SCOPED_TRACE(c.name);
        FakeServer srv;
        std::unique_ptr<qd::platform::TcpSource> s;
        if (std::string(c.name) == "NCID")
            s = std::make_unique<NcidSource>("127.0.0.1", srv.port());
        else
            s = std::make_unique<AmiSource>("127.0.0.1", srv.port(), "desk", "pw", "", "", "");
        s->setBackoff(50, 200);
        s->setProbe(100, 1000);
        wire(*s);
        s->start();
        ASSERT_TRUE(srv.waitClients(1));
        if (std::string(c.name) == "AMI")
            srv.say("Asterisk Call Manager/5.0.1\r\nResponse: Success\r\nMessage: ok\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->status().state == SourceState::Connected; }));

        // Answered probes: connected all along.
        bool answering = true;
        std::size_t answered = 0;
        QTimer echo;
        echo.setInterval(20);
        QObject::connect(&echo, &QTimer::timeout, [&] {
            if (!answering) return;
            while (srv.count(c.probe) > answered) {
                ++answered;
                srv.say(c.answer);
            }
        });
        echo.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered >= 3; }, 5000));
        EXPECT_EQ(s->status().state, SourceState::Connected);
        EXPECT_EQ(srv.clients.size(), 1u);

        // Silence: the client tells it and connects again.
        answering = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->status().state != SourceState::Connected; }, 5000));
        EXPECT_NE(s->status().text.find("서버가 응답하지 않음"), std::string::npos) << s->status().text;
        EXPECT_NE(sourceStatusLabel(c.name, s->status()).find("연결 중"), std::string::npos);
        ASSERT_TRUE(srv.waitClients(2));
        s->stop();
    }
}

}  // namespace
