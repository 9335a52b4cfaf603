// The caller window starts the call sources its settings name: a call from
// an NCID server reaches the list, each source's state shows under it, and
// dialling without a source that can dial goes to the desktop as tel: link.
#include "cid/carrier_sources.h"
#include "cid/ui/callermain.h"
#include "platform/secret_stores.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace qd::cid;
using namespace qd::cid::ui;

namespace {

// Takes the tel: links the window hands to the desktop.
class TelCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void take(const QUrl& u) { urls << u; }
};

TEST(CallerSources, NcidCallReachesTheListAndStateShows) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/data/", program = dir.path() + "/pc/";
    qd::initDataFolder(data);
    std::filesystem::create_directories(program + "LOG");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const std::string ini = program + "LOG/SLCALLER.INI";
    qd::ini::writeValue(ini, "SET", "CIDP1", "N");
    qd::ini::writeValue(ini, "NCID", "Use", "Y");
    qd::ini::writeValue(ini, "NCID", "Host", "127.0.0.1");
    qd::ini::writeValue(ini, "NCID", "Port", std::to_string(server.serverPort()));

    qd::store::Table log;
    qd::openTable(log, qd::TableId::CallLog, data, false);
    TFormSLCallerMain w(program, data);
    w.setCallTable(&log);
    w.StartSources(true);
    ASSERT_EQ(w.callSources().size(), 1u);
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    auto* label = w.findChild<QLabel*>(QStringLiteral("LabelSources"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("NCID: 연결됨"); }))
        << label->text().toStdString();

    peer->write("CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*X*\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.model()->size() == 1; }));
    EXPECT_EQ(w.model()->row(0).data, "0311234567");
    EXPECT_EQ(w.model()->row(0).line, "1");

    // The same call in the server's log: not listed again.
    peer->write("CIDLOG: *DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*X*\n");
    QTest::qWait(300);
    EXPECT_EQ(w.model()->size(), 1);
    EXPECT_EQ(log.recCount(), 1);

    // A change of settings: the sources log out and start again once, however
    // often it is asked meanwhile.
    w.RestartSources();
    w.RestartSources();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket* again = server.nextPendingConnection();
    QTest::qWait(200);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(w.restarting());
    ASSERT_EQ(w.callSources().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("NCID: 연결됨"); }));
    peer = again;

    peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().startsWith("NCID: 연결 중"); }))
        << label->text().toStdString();

    // NCID cannot dial: the desktop gets the number.
    TelCatcher tel;
    QDesktopServices::setUrlHandler(QStringLiteral("tel"), &tel, "take");
    EXPECT_TRUE(w.DialNumber("031-123-4567"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    ASSERT_EQ(tel.urls.size(), 1);
    EXPECT_EQ(tel.urls[0].toString(), QStringLiteral("tel:0311234567"));
    EXPECT_FALSE(w.DialNumber("발신자표시제한"));

    w.StopSources();
    EXPECT_TRUE(w.callSources().empty());
    EXPECT_FALSE(label->isVisibleTo(&w));
}

TEST(CallerSources, CarrierServicesSayTheyAreNotAvailable) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/data/", program = dir.path() + "/pc/";
    qd::initDataFolder(data);
    std::filesystem::create_directories(program + "LOG");
    qd::ini::writeValue(program + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
    qd::ini::writeValue(program + "LOG/SLUSER.INI", "KT", "UserOK", "Y");
    qd::ini::writeValue(program + "LOG/SLUSER.INI", "KT", "AppKey", "0123456789ABCDEF0123456789ABCDEF01234567");
    qd::ini::writeValue(program + "LOG/SLUSER.INI", "LGCEN", "UserOK", "Y");
    qd::ini::writeValue(program + "LOG/SLUSER.INI", "LGCEN", "US01", "Y");
    qd::platform::setSecretStoreForTests(qd::platform::makeFileSecretStore(dir.path() + "/secrets"));
    qd::platform::secretStore().set(kKtPasswordKey, "pw");
    qd::platform::secretStore().set(lgPasswordKey(1), "pw");
    qd::store::Table log;
    qd::openTable(log, qd::TableId::CallLog, data, false);
    TFormSLCallerMain w(program, data);
    w.setCallTable(&log);
    w.StartSources(true);
    qd::platform::setSecretStoreForTests(nullptr);
    ASSERT_EQ(w.callSources().size(), 2u);
    for (const auto& s : w.callSources()) EXPECT_EQ(s->status().state, SourceState::Unavailable);
    EXPECT_NE(w.sourcesText().indexOf(QString::fromUtf8(kServiceUnavailable)), -1);
    EXPECT_EQ(w.sourcesText().indexOf(QStringLiteral("연결됨")), -1);
}

// An NCID stand-in that says the same to every client, as the server does.
struct NcidServer {
    QTcpServer server;
    std::vector<QTcpSocket*> clients;
    NcidServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) clients.push_back(s);
        });
    }
    void sayToAll(const std::string& text) {
        for (QTcpSocket* c : clients)
            if (c->state() == QAbstractSocket::ConnectedState) {
                c->write(text.data(), qint64(text.size()));
                c->flush();
            }
    }
    void dropAll() {
        for (QTcpSocket* c : clients) c->abort();
    }
};

// One PC of the office listening to the server.
struct ListeningPc {
    std::string program;
    qd::store::Table log;
    std::unique_ptr<TFormSLCallerMain> window;
    std::unique_ptr<QSignalSpy> shown;
    ListeningPc(const std::string& folder, const std::string& data, int port) : program(folder) {
        std::filesystem::create_directories(program + "LOG");
        const std::string ini = program + "LOG/SLCALLER.INI";
        qd::ini::writeValue(ini, "SET", "CIDP1", "N");
        qd::ini::writeValue(ini, "NCID", "Use", "Y");
        qd::ini::writeValue(ini, "NCID", "Host", "127.0.0.1");
        qd::ini::writeValue(ini, "NCID", "Port", std::to_string(port));
        qd::openTable(log, qd::TableId::CallLog, data, false);
        window = std::make_unique<TFormSLCallerMain>(program, data);
        shown = std::make_unique<QSignalSpy>(window.get(), &TFormSLCallerMain::latestCallerChanged);
        window->setCallTable(&log);
        window->StartSources(true);
    }
    bool connected() const {
        return window->callSources().size() == 1 &&
               window->callSources()[0]->status().state == SourceState::Connected;
    }
};

int liveCalls(qd::store::Table& log) {
    int n = 0;
    for (int r = 1; r <= log.recCount(); ++r) {
        log.go(r);
        if (!log.eof() && !log.deleted()) ++n;
    }
    return n;
}

// The office as it runs: two PCs listen to one NCID server. Two calls from
// one number in one minute are two calls on both PCs, each stored once and
// popped up once on each PC; a call deleted stays deleted when the server
// sends its log again after a network blip.
TEST(CallerSources, TwoPcsListeningStoreEachNcidCallOnceAndDeletesHold) {
    qdtest::TempDir dir;
    const std::string data = dir.path() + "/data/";
    qd::initDataFolder(data);
    NcidServer srv;
    ListeningPc a(dir.path() + "/pcA/", data, srv.server.serverPort());
    ListeningPc b(dir.path() + "/pcB/", data, srv.server.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return srv.clients.size() == 2 && a.connected() && b.connected(); }));

    const std::string call = "*DATE*12132026*TIME*1245*LINE*1*NMBR*0311234567*MESG*NONE*NAME*X*\n";
    srv.sayToAll("CID: " + call);
    srv.sayToAll("CID: " + call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.log.recCount() == 2; }));
    QTest::qWait(200);  // the slower PC's lines are in as well
    a.window->pollNetwork();
    b.window->pollNetwork();
    EXPECT_EQ(a.log.recCount(), 2);
    for (ListeningPc* pc : {&a, &b}) {
        EXPECT_EQ(pc->window->model()->size(), 2);
        EXPECT_EQ(pc->shown->count(), 2);
    }

    // The first call is deleted; the link drops, and the server sends its log.
    qd::store::Table other;
    qd::openTable(other, qd::TableId::CallLog, data, false);
    CallReception deleting;
    deleting.attach(other);
    const auto first = deleting.findSerial(a.window->model()->row(0).serial);
    ASSERT_TRUE(first);
    ASSERT_EQ(deleting.deleteCall(first->recno, first->serial), DeleteResult::Deleted);
    srv.dropAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return srv.clients.size() == 4 && a.connected() && b.connected(); }, 10000));
    srv.sayToAll("200 Server: ncidd\nCIDLOG: " + call + "CIDLOG: " + call + "300 End of call log\n");
    QTest::qWait(500);
    a.window->pollNetwork();
    b.window->pollNetwork();
    EXPECT_EQ(a.log.recCount(), 2);
    EXPECT_EQ(liveCalls(a.log), 1);
    for (ListeningPc* pc : {&a, &b}) {
        EXPECT_EQ(pc->window->model()->size(), 2);
        EXPECT_EQ(pc->shown->count(), 2);
    }

    // A third call of that minute, live: stored once, shown once on each PC.
    srv.sayToAll("CID: " + call);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.log.recCount() == 3; }));
    QTest::qWait(200);
    a.window->pollNetwork();
    b.window->pollNetwork();
    EXPECT_EQ(a.log.recCount(), 3);
    for (ListeningPc* pc : {&a, &b}) EXPECT_EQ(pc->shown->count(), 3);
    a.window->StopSources();
    b.window->StopSources();
}

}  // namespace

#include "caller_sources_test.moc"
