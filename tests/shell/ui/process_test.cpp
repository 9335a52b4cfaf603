// The real program started twice on one program folder.
#include "support/tempdir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

QString programPath() {
    const QByteArray bin = qgetenv("QD_TEST_BIN");
    return bin.isEmpty() ? QString() : QString::fromLocal8Bit(bin) + "/quickdesk";
}

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        program = programPath();
        if (program.isEmpty() || !QFileInfo::exists(program)) GTEST_FAIL() << "QD_TEST_BIN (the folder of the built programs) is not set";
        std::filesystem::create_directories(home + "/LOG");
        QProcess init;
        init.start(program, {"--init-data", QString::fromStdString(data)});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
        std::ofstream(home + "/LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
        // No unit port: COM1 would be this machine's first serial port.
        std::ofstream(home + "/LOG/SLCALLER.INI") << "[SET]\r\nCIDP1=N\r\n";
    }
    void TearDown() override {
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    void expectCleanStop(QProcess* p) {
        ::kill(pid_t(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(15000)) << "SIGTERM did not end the program";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    QProcess* start(const QString& homeSpelling) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, {"--home", homeSpelling});
        EXPECT_TRUE(p->waitForStarted(10000));
        started.push_back(std::move(p));
        return started.back().get();
    }
    // The first start is ready once it holds its lock and answers; a second
    // start that ends with 0 proves both.
    void expectForwarded(const QString& homeSpelling) {
        QProcess* second = start(homeSpelling);
        ASSERT_TRUE(second->waitForFinished(15000)) << "second start kept running";
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }
    static void stillRunning(QProcess* p) {
        EXPECT_FALSE(p->waitForFinished(300));
        EXPECT_EQ(p->state(), QProcess::Running);
    }

    qdtest::TempDir dir;
    std::string home = dir.file("home");
    std::string data = dir.file("data");
    QString program;
    std::vector<std::unique_ptr<QProcess>> started;
};

}  // namespace

TEST_F(SecondStart, HandsOverAndEndsWhileTheFirstRuns) {
    QProcess* first = start(QString::fromStdString(home));
    QThread::msleep(300);  // lets the first take its lock before the second looks
    expectForwarded(QString::fromStdString(home));
    // Another spelling of the same folder is the same program.
    expectForwarded(QString::fromStdString(home + "/LOG/../"));
    stillRunning(first);

    expectCleanStop(first);
}

TEST_F(SecondStart, StopsCleanlyWhileTellingOfAnEmptyDataFolder) {
    const std::string empty = dir.file("empty");
    std::filesystem::create_directories(empty);
    std::ofstream(home + "/LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << empty << "\r\n";
    QProcess* first = start(QString::fromStdString(home));
    QThread::msleep(300);
    expectForwarded(QString::fromStdString(home));  // answers while the message is up
    stillRunning(first);
    expectCleanStop(first);
    EXPECT_TRUE(std::filesystem::is_empty(empty));
}

TEST_F(SecondStart, KilledProgramDoesNotBlockTheNextStart) {
    QProcess* first = start(QString::fromStdString(home));
    QThread::msleep(300);
    expectForwarded(QString::fromStdString(home));
    first->kill();  // SIGKILL: lock file and socket file stay behind
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_TRUE(std::filesystem::exists(home + "/LOG/QUICKDESK.LCK"));

    QProcess* next = start(QString::fromStdString(home));
    stillRunning(next);
    stillRunning(next);
    expectForwarded(QString::fromStdString(home));  // and it answers
    stillRunning(next);
}

TEST_F(SecondStart, OtherProgramFoldersRunSideBySide) {
    std::filesystem::create_directories(dir.file("home2/LOG"));
    std::ofstream(dir.file("home2/LOG/SLUSER.INI")) << "[SERVER]\r\nServerName=" << data << "\r\n";
    std::ofstream(dir.file("home2/LOG/SLCALLER.INI")) << "[SET]\r\nCIDP1=N\r\n";
    QProcess* first = start(QString::fromStdString(home));
    QProcess* other = start(QString::fromStdString(dir.file("home2")));
    stillRunning(first);
    stillRunning(other);
}

// Stopped while the next start asks about the order drafts the last stop
// kept: the program ends at once and every draft stays for the next start.
TEST_F(SecondStart, StopWhileOfferingDraftsEndsAndKeepsThem) {
    const char* draft = "[DRAFT]\r\nOrderDate=\"2024.03.04\"\r\nNewOrder=Y\r\nNewCustomer=Y\r\n"
                        "[ORDER]\r\nTSD11=\"역삼동\"\r\n";
    for (const char* name : {"/LOG/DRAFT01.INI", "/LOG/DRAFT02.INI"})
        std::ofstream(home + name, std::ios::binary) << draft;
    QProcess* first = start(QString::fromStdString(home));
    // The first question is up once the program answers a second start.
    QThread::msleep(300);
    expectForwarded(QString::fromStdString(home));
    QThread::msleep(500);
    stillRunning(first);
    expectCleanStop(first);
    EXPECT_TRUE(std::filesystem::exists(home + "/LOG/DRAFT01.INI"));
    EXPECT_TRUE(std::filesystem::exists(home + "/LOG/DRAFT02.INI"));
}
