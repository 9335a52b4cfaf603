// Texts through the running program: the away notification of a call, a text
// to every active driver and a dispatch text go out on their own through the
// office's service (a local HTTPS server here), one by hand through the SMS
// window; the send log holds each recipient's success or failure, and the
// failures of automatic sends reach the operator once, without blocking.
#include "shell/ui/shellapp.h"

#include "orders/ui/send_text.h"
#include "platform/secret_stores.h"
#include "sms/send_log.h"
#include "sms/sms_service.h"
#include "sms/ui/smslog.h"
#include "sms/ui/smswindow.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/initdata.h"
#include "store/openers.h"
#include "store/table.h"
#include "store/text.h"
#include "support/http_server.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using qdtest::HttpServer;

bool has(const QByteArray& body, const char* what) { return body.contains(what); }

class SmsThroughTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(true) || server.start(false));
        // The service's answers: the away number is refused for want of cash.
        server.handler = [](const HttpServer::Request& r) {
            if (r.path.endsWith("/Login_proc.asp")) return HttpServer::reply("1|CID77");
            if (r.path.endsWith("/CashCheck_proc.asp")) return HttpServer::reply("1|100000|20|50|200|0");
            if (r.path.endsWith("/SendGroupMsg_Proc.asp")) {
                const int n = int(r.body.count("010"));
                return HttpServer::reply("1|" + QByteArray::number(n) + "|");
            }
            if (has(r.body, "sRecv=01099998888")) return HttpServer::reply("-3|cash|0");
            return HttpServer::reply("1|ok|1");
        };
        fs::create_directories(home + "LOG");
        qd::initDataFolder(data);
        const std::string user = home + "LOG/SLUSER.INI";
        std::ofstream(user) << "[SERVER]\r\nServerName=" << data << "\r\n";
        qd::ini::writeValue(user, "SMS", "SMS", "5");
        qd::ini::writeValue(user, "SMS", "User5ID", "office");
        qd::ini::writeValue(user, "SMS", "MunjaneURL", server.baseUrl().toStdString());
        qd::ini::writeValue(user, "SMS", "CAFile", server.caFile().toStdString());
        qd::ini::writeValue(user, "SMS", "OKTele", "Y");
        qd::ini::writeValue(user, "SMS", "UserTele", "02-111-2222");
        const std::string caller = home + "LOG/SLCALLER.INI";
        qd::ini::writeValue(caller, "SET", "CIDP1", "N");
        qd::ini::writeValue(caller, "SET", "OKCALL", "Y");
        qd::ini::writeValue(caller, "SET", "MYCALL", "010-9999-8888");
        qd::setProgramFolder(home);
        qd::platform::setSecretStoreForTests(qd::platform::makeFileSecretStore(dir.file("secrets")));
        ASSERT_TRUE(qd::platform::secretStore()
                        .set(qd::sms::readServiceSettings(home).passwordKey, "pass-77")
                        .ok());
        qd::store::Table tbd;
        qd::openTable(tbd, qd::TableId::Drivers, data, false);
        const char* drivers[][3] = {{"김기사", "010-1111-2222", "1"}, {"이기사", "010-3333-4444", "1"},
                                    {"박기사", "010-5555-6666", "0"}};
        for (auto& d : drivers) {
            tbd.appendBlank();
            tbd.replace("TBD01", d[0]);
            tbd.replace("TBD03", d[1]);
            tbd.replace("TBD17", d[2]);
            tbd.unlock(tbd.recNo());
            tbd.commit();
        }
    }
    void TearDown() override {
        qd::platform::setSecretStoreForTests(nullptr);
        qd::setProgramFolder("");
    }
    std::vector<qd::sms::SendLogEntry> log() {
        qd::store::Table t;
        qd::openSmsLog(t, data, false);
        return qd::sms::readSendLog(t, {});
    }
    bool waitForLog(std::size_t n) {
        return HttpServer::waitUntil([&] { return log().size() >= n; }, 15000);
    }

    qdtest::TempDir dir;
    std::string home = dir.file("home") + "/";
    std::string data = dir.file("data") + "/";
    HttpServer server;
};

// No keyring answers: the program says once, without blocking, that the
// passwords go to a file of the user's and where.
TEST_F(SmsThroughTheProgram, SaysOnceThatThePasswordsGoToAFile) {
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto bus = saved("DBUS_SESSION_BUS_ADDRESS"), choice = saved("QUICKDESK_SECRETS"),
               config = saved("XDG_CONFIG_HOME");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("QUICKDESK_SECRETS");
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    qd::platform::setSecretStoreForTests(nullptr);
    // This test's notices (one that names this test's file).
    const QString file = QString::fromStdString(dir.file("config") + "/quickdesk/secrets");
    auto notices = [file] {
        std::vector<QDialog*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "SecretsFileNotice" || !w->isVisible()) continue;
            for (auto* label : w->findChildren<QLabel*>())
                if (label->text().contains(file)) {
                    out.push_back(static_cast<QDialog*>(w));
                    break;
                }
        }
        return out;
    };
    {
        qd::shell::ui::ShellApp shell(home);
        shell.start();
        const auto shown = notices();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_FALSE(shown[0]->isModal());
        shown[0]->close();
        qd::platform::secretStore();
        EXPECT_TRUE(notices().empty());
    }
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", bus);
    restore("QUICKDESK_SECRETS", choice);
    restore("XDG_CONFIG_HOME", config);
}

TEST_F(SmsThroughTheProgram, AutomaticAndHandTextsGoThroughTheServiceAndIntoTheLog) {
    qd::shell::ui::ShellApp shell(home);
    shell.start();
    ASSERT_TRUE(shell.startResult().callerOn()) << shell.startResult().message;
    qd::sms::ui::TFormSLSms* window = qd::sms::ui::smsWindow();
    ASSERT_NE(window, nullptr);
    window->MemoMessage->setPlainText(QStringLiteral("작성중인 문자"));

    // A call while the office is away: the notification goes to MYCALL, and
    // the service refuses it.
    shell.handleRequest({"call", {"0311234567"}});
    ASSERT_TRUE(waitForLog(1));

    // Every active driver, and the dispatch text of one order, on their own.
    qd::SmsDraft group;
    group.mode = "A";
    group.nameField = "TBD01";
    group.phoneField = "TBD03";
    group.flagField = "TBD17";
    group.message = "오늘 18시 회의";
    group.sender = "02-111-2222";
    group.sendNow = true;
    qd::orders::ui::sendDraft(nullptr, group, data);
    qd::SmsDraft dispatch;
    dispatch.mode = "P";
    dispatch.name = "김기사";
    dispatch.phone = "010-1111-2222";
    dispatch.message = "강남역 -> 서울역 12,000원";
    dispatch.sender = "02-123-4567";
    dispatch.sendNow = true;
    qd::orders::ui::sendDraft(nullptr, dispatch, data);
    ASSERT_TRUE(waitForLog(4));
    // None of them touched the window.
    EXPECT_EQ(window->MemoMessage->toPlainText(), QStringLiteral("작성중인 문자"));

    // The failure was told once, in the notice that does not block.
    ASSERT_NE(qd::sms::ui::failureNoticeWindow(), nullptr);
    EXPECT_FALSE(qd::sms::ui::failureNoticeWindow()->isModal());
    EXPECT_TRUE(qd::sms::ui::failureNoticeWindow()->MemoFailures->toPlainText().contains("010-9999-8888"));

    // One by hand through the window.
    qd::sms::TxSMS hand;
    hand.mode = "P";
    hand.name = "한빛상사";
    hand.phone = "010-2222-3333";
    hand.message = "배송이 완료되었습니다";
    QTimer::singleShot(50, [] {
        if (QWidget* m = QApplication::activeModalWidget()) qobject_cast<QDialog*>(m)->accept();
    });
    qd::sms::ui::OpenSmsWindow(hand);  // asks before replacing the text in progress
    EXPECT_EQ(window->EditRecipient->text(), QStringLiteral("010-2222-3333"));
    auto answer = new QTimer;
    QObject::connect(answer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget()) qobject_cast<QDialog*>(m)->accept();
    });
    answer->start(20);
    window->sendNow();
    ASSERT_TRUE(waitForLog(5));
    answer->stop();
    delete answer;

    // What the service received, and what the log says.
    std::vector<QByteArray> sends;
    for (const auto& r : server.requests)
        if (r.path.contains("Send")) sends.push_back(r.path + " " + r.body);
    // Away, the two active drivers (not the one flagged "0") in one group
    // request, dispatch, by hand.
    ASSERT_EQ(sends.size(), 4u);
    const char* to[] = {"sRecv=01099998888", "sRecv=01011112222%7c01033334444", "sRecv=01011112222",
                        "sRecv=01022223333"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(sends[i].contains(to[i])) << sends[i].toStdString();
    EXPECT_TRUE(sends[1].startsWith("/csmember/SendGroupMsg_Proc.asp"));
    // The away text goes from the office's registered number, the caller's in its text.
    EXPECT_TRUE(sends[0].contains("sSend=021112222")) << sends[0].toStdString();
    EXPECT_TRUE(sends[0].contains("031-123-4567")) << sends[0].toStdString();
    EXPECT_TRUE(sends[2].contains("sSend=021234567"));  // the dispatch text's own sender

    const auto entries = log();
    ASSERT_EQ(entries.size(), 5u);
    int failed = 0, automatic = 0;
    for (const auto& e : entries) {
        failed += e.sent ? 0 : 1;
        automatic += e.automatic ? 1 : 0;
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(automatic, 4);
    const auto away = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return !e.sent; });
    ASSERT_NE(away, entries.end());
    EXPECT_EQ(qd::digitsOnly(away->phone), "01099998888");
    EXPECT_TRUE(away->automatic);

    // The log window shows both and offers the failed one again.
    qd::sms::ui::TFormSLSmsLog viewer(qd::sms::ui::installedSendPort());
    ASSERT_TRUE(viewer.opened());
    EXPECT_EQ(viewer.entries().size(), 5u);
    if (auto* n = qd::sms::ui::failureNoticeWindow()) n->close();
    window->close();
}

}  // namespace
