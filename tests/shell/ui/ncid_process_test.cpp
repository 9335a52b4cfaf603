// The running program with an NCID server set on one PC: a call the server
// announces reaches the shared call log once (a replay of the server's log
// adds nothing) and the other PC's list.
#include "store/ini.h"
#include "store/openers.h"
#include "support/tempdir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class NcidProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray bin = qgetenv("QD_TEST_BIN");
        program = QString::fromLocal8Bit(bin) + "/quickdesk";
        if (bin.isEmpty() || !QFileInfo::exists(program)) GTEST_FAIL() << "QD_TEST_BIN is not set";
        ASSERT_EQ(run({"--init-data", QString::fromStdString(data)})->exitCode(), 0);
        for (const std::string& pc : {pcA, pcB}) {
            std::filesystem::create_directories(pc + "LOG");
            std::ofstream(pc + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
            qd::ini::writeValue(pc + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
        }
    }
    void TearDown() override {
        for (auto& p : started) {
            p->terminate();
            if (!p->waitForFinished(10000)) p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }
    // Runs the program to its end, the test's server still answering meanwhile.
    std::unique_ptr<QProcess> run(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->start(program, args);
        QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 30000);
        return p;
    }
    std::string callsOf(const std::string& pc) {
        auto p = run({"--home", QString::fromStdString(pc), "--dump-calls"});
        return p->exitCode() == 0 ? p->readAllStandardOutput().toStdString() : std::string();
    }
    void startPc(const std::string& pc) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, {"--home", QString::fromStdString(pc)});
        ASSERT_TRUE(p->waitForStarted(10000));
        started.push_back(std::move(p));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return run({"--home", QString::fromStdString(pc), "--dump-calls"})->exitCode() == 0;
            },
            20000));
    }
    int logRecords() {
        qd::store::Table log;
        qd::openTable(log, qd::TableId::CallLog, data, false);
        return log.recCount();
    }

    qdtest::TempDir dir;
    std::string data = dir.file("data") + "/";
    std::string pcA = dir.file("pca") + "/";
    std::string pcB = dir.file("pcb") + "/";
    QString program;
    std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(NcidProgram, CallFromTheServerReachesTheLogAndTheOtherPc) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const std::string ini = pcA + "LOG/SLCALLER.INI";
    qd::ini::writeValue(ini, "NCID", "Use", "Y");
    qd::ini::writeValue(ini, "NCID", "Host", "127.0.0.1");
    qd::ini::writeValue(ini, "NCID", "Port", std::to_string(server.serverPort()));
    startPc(pcA);
    startPc(pcB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 20000));
    QTcpSocket* peer = server.nextPendingConnection();

    peer->write("200 Server: ncidd\n"
                "CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0299998888*MESG*NONE*NAME*X*\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return logRecords() == 1; }, 20000));
    peer->write("CIDLOG: *DATE*12132026*TIME*1245*LINE*1*NMBR*0299998888*MESG*NONE*NAME*X*\n"
                "300 End of call log\n");
    std::string listA;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            listA = callsOf(pcA);
            return listA.find("02-9999-8888") != std::string::npos ||
                   listA.find("0299998888") != std::string::npos;
        },
        20000))
        << listA;
    std::string listB;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            listB = callsOf(pcB);
            return listB.find("2026.12.13 12:45") != std::string::npos;
        },
        20000))
        << listB;
    EXPECT_EQ(logRecords(), 1);
    EXPECT_EQ(std::count(listB.begin(), listB.end(), '\n'), 2) << listB;  // header and one call
}

}  // namespace
