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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace

#include "caller_sources_test.moc"
