// Two PCs on one data folder, each a running program: a call from a unit on
// PC A's serial port, and a call rung from the command line, reach the call
// log and PC B's list.
#include "customers/customer_table.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/openers.h"
#include "store/rights.h"
#include "store/winsettings.h"
#include "support/operators.h"
#include "support/pty_unit.h"
#include "support/tempdir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

QString programPath() {
    const QByteArray bin = qgetenv("QD_TEST_BIN");
    return bin.isEmpty() ? QString() : QString::fromLocal8Bit(bin) + "/quickdesk";
}

using Unit = qdtest::PtyUnit;

struct Finished {
    int exitCode = -1;
    std::string out, err;
};

// Waits for a condition, checking every 100 ms, for at most 15 seconds.
bool eventually(const std::function<bool()>& ok) {
    for (int i = 0; i < 150; ++i) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ok();
}

class TwoPcs : public ::testing::Test {
protected:
    void SetUp() override {
        program = programPath();
        if (program.isEmpty() || !QFileInfo::exists(program)) GTEST_FAIL() << "QD_TEST_BIN (the folder of the built programs) is not set";
        const Finished init = run({"--init-data", QString::fromStdString(data)});
        ASSERT_EQ(init.exitCode, 0) << init.err;
        {
            qd::store::Table tbm;
            qd::openTable(tbm, qd::TableId::Customers, data, true);
            qd::Customer c;
            c.SLM01 = "대한상사";
            c.SLM24 = "총무과";
            c.SLM34 = "031-123-4567";
            c.SLM32 = "수원시 팔달구";
            custNo = qd::addCustomer(tbm, c, qd::NewNumber::Take, nullptr, "");
        }
        for (const std::string& pc : {pcA, pcB}) {
            std::filesystem::create_directories(pc + "LOG");
            std::ofstream(pc + "LOG/SLUSER.INI") << "[SERVER]\r\nServerName=" << data << "\r\n";
            // No unit port unless a test gives one.
            qd::ini::writeValue(pc + "LOG/SLCALLER.INI", "SET", "CIDP1", "N");
        }
    }
    void TearDown() override {
        for (auto& p : started)
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) p->kill();
                p->waitForFinished(5000);
            }
    }

    Finished run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, args);
        Finished r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    // Starts the program on a program folder and waits until it answers
    // requests (which it does once its start-up is through).
    QProcess* startPc(const std::string& pc) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program, {"--home", QString::fromStdString(pc)});
        EXPECT_TRUE(p->waitForStarted(10000));
        started.push_back(std::move(p));
        // Until it holds its lock, --dump-calls finds no program.
        EXPECT_TRUE(eventually([&] {
            return run({"--home", QString::fromStdString(pc), "--dump-calls"}).exitCode == 0;
        }));
        return started.back().get();
    }

    // The running program's call list, as --dump-calls prints it.
    std::string callsOf(const std::string& pc) {
        return run({"--home", QString::fromStdString(pc), "--dump-calls"}).out;
    }

    // The call log's records: number as received, customer number, name, line.
    std::vector<std::vector<std::string>> callLog() {
        qd::store::Table log;
        qd::openTable(log, qd::TableId::CallLog, data, false);
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r <= log.recCount(); ++r) {
            log.go(r);
            rows.push_back({log.getTrimmed("CIDDATA"), log.getTrimmed("CIDSERI"),
                            log.getTrimmed("CIDNAME"), log.getTrimmed("CIDLINE")});
        }
        return rows;
    }

    qdtest::TempDir dir;
    std::string data = dir.file("data") + "/";
    std::string pcA = dir.file("pca") + "/";
    std::string pcB = dir.file("pcb") + "/";
    std::string custNo;
    QString program;
    std::vector<std::unique_ptr<QProcess>> started;
};

}  // namespace

TEST_F(TwoPcs, UnitCallAndCommandLineCallReachTheCallLogAndTheOtherPc) {
    Unit unit;
    ASSERT_FALSE(unit.device().empty()) << "no pseudo-terminal";
    qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "PORTS", "COM1", unit.device());
    qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "SET", "CIDP1", "Y");
    qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "SET", "CIDIS", "4");
    QProcess* a = startPc(pcA);
    QProcess* b = startPc(pcB);

    // Line 1 of the unit rings with the customer's number.
    ASSERT_TRUE(unit.send("\x10" "0311234567" "\x1F"));
    ASSERT_TRUE(eventually([&] { return callLog().size() == 1; }));
    const std::vector<std::string> first{"0311234567", custNo, "대한상사/총무과", "회선1x1"};
    EXPECT_EQ(callLog()[0], first);
    EXPECT_NE(callsOf(pcA).find("\t회선1x1\t대한상사/총무과\t"), std::string::npos) << callsOf(pcA);
    // PC B lists it on its next look at the shared call log, once.
    ASSERT_TRUE(eventually([&] { return callsOf(pcB).find("대한상사/총무과") != std::string::npos; }))
        << callsOf(pcB);

    // The same without a port, on a line named or not.
    Finished call = run({"--home", QString::fromStdString(pcA), "--call", "031-123-4567"});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    call = run({"--home", QString::fromStdString(pcB), "--call", "0299998888", "--line", "내선 2"});
    ASSERT_EQ(call.exitCode, 0) << call.err;
    ASSERT_TRUE(eventually([&] { return callLog().size() == 3; }));
    const auto log = callLog();
    EXPECT_EQ(log[1], (std::vector<std::string>{"031-123-4567", custNo, "대한상사/총무과", "시험"}));
    EXPECT_EQ(log[2], (std::vector<std::string>{"0299998888", "", "", "내선 2"}));

    // Each PC lists all three calls, each once.
    for (const std::string& pc : {pcA, pcB}) {
        std::string list;
        ASSERT_TRUE(eventually([&] {
            list = callsOf(pc);
            return list.find("내선 2") != std::string::npos && list.find("\t시험\t") != std::string::npos;
        })) << list;
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4) << list;  // headers and three calls
    }
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
}

// Passwords on and nobody at the PCs: either no operator has a password yet
// (the start gives a notice) or operators sign in (the start asks for it).
// Nobody answers, yet each PC takes its unit's calls, calls rung at it and
// the other PC's calls from the shared call log.
TEST_F(TwoPcs, AnUnattendedStartTakesCallsWhileItsNoticeOrSignInWaits) {
    const std::string dataLog = qd::dataLog(data);
    std::filesystem::create_directories(dataLog);
    qd::ini::writeValue(qd::settingsFile(dataLog, "SLUSER.INI"), "PASS", "PassNoUse", "N");
    struct Case {
        const char* name;
        bool operators;
        std::string unitNumber, lineA, lineB;
    };
    for (const Case& c : {Case{"no operator yet", false, "0311110001", "A1", "B1"},
                          Case{"operators sign in", true, "0311110002", "A2", "B2"}}) {
        SCOPED_TRACE(c.name);
        if (c.operators) {
            qdtest::addSigningInSupervisor(dataLog, "boss", "pw");
            ASSERT_TRUE(qd::signInRequired(dataLog));
        }
        Unit unit;
        ASSERT_FALSE(unit.device().empty()) << "no pseudo-terminal";
        qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "PORTS", "COM1", unit.device());
        qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "SET", "CIDP1", "Y");
        qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "SET", "CIDIS", "4");
        startPc(pcA);
        startPc(pcB);
        // A program that waits for an answer before it takes calls answers no request either.
        ASSERT_FALSE(HasFailure()) << "a program did not take requests while nobody answered it";
        const size_t before = callLog().size();

        ASSERT_TRUE(unit.send("\x10" + c.unitNumber + "\x1F"));
        EXPECT_TRUE(eventually([&] { return callLog().size() == before + 1; })) << "the unit's call";
        Finished call = run({"--home", QString::fromStdString(pcA), "--call", "0299990001", "--line",
                             QString::fromStdString(c.lineA)});
        EXPECT_EQ(call.exitCode, 0) << call.err;
        call = run({"--home", QString::fromStdString(pcB), "--call", "0299990002", "--line",
                    QString::fromStdString(c.lineB)});
        EXPECT_EQ(call.exitCode, 0) << call.err;
        EXPECT_EQ(callLog().size(), before + 3);
        // Each PC lists the other's call from the shared call log.
        for (const auto& [pc, line] : {std::pair{pcA, c.lineB}, std::pair{pcB, c.lineA}}) {
            std::string list;
            EXPECT_TRUE(eventually([&] {
                list = callsOf(pc);
                return list.find("\t" + line + "\t") != std::string::npos;
            })) << list;
        }
        for (auto& p : started) {
            p->terminate();
            EXPECT_TRUE(p->waitForFinished(30000));
        }
        started.clear();
    }
}

TEST_F(TwoPcs, CallWithoutARunningProgramFailsAndStartsNothing) {
    const Finished call = run({"--home", QString::fromStdString(pcA), "--call", "0311234567"});
    EXPECT_EQ(call.exitCode, 1);
    EXPECT_NE(call.err.find("does not run"), std::string::npos) << call.err;
    EXPECT_TRUE(callLog().empty());
    EXPECT_FALSE(std::filesystem::exists(pcA + "LOG/QUICKDESK.LCK"));  // no program took its lock
    EXPECT_EQ(run({"--home", QString::fromStdString(pcA), "--dump-calls"}).exitCode, 1);

    // Another program folder's running program is not this one.
    startPc(pcB);
    EXPECT_EQ(run({"--home", QString::fromStdString(pcA), "--call", "0311234567"}).exitCode, 1);
    EXPECT_TRUE(callLog().empty());
}

TEST_F(TwoPcs, AnOversizedNumberIsRefusedSayingWhatIsWrong) {
    startPc(pcA);
    const Finished call =
        run({"--home", QString::fromStdString(pcA), "--call", QString(70000, QLatin1Char('1'))});
    EXPECT_EQ(call.exitCode, 2);
    EXPECT_NE(call.err.find("too long"), std::string::npos) << call.err;
    EXPECT_EQ(call.err.find("does not run"), std::string::npos) << call.err;
    // The program still takes calls.
    EXPECT_EQ(run({"--home", QString::fromStdString(pcA), "--call", "0311234567"}).exitCode, 0);
    EXPECT_TRUE(eventually([&] { return callLog().size() == 1; }));
}

TEST_F(TwoPcs, CallSaysWhetherItWasRecordedAndExitsAccordingly) {
    qd::ini::writeValue(pcA + "LOG/SLCALLER.INI", "SET", "NOLEN", "Y");
    startPc(pcA);
    Finished call = run({"--home", QString::fromStdString(pcA), "--call", "0311234567"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_NE(call.out.find("was recorded"), std::string::npos) << call.out;
    // Dropped by the settings (too short under NOLEN): nothing recorded, exit 1.
    call = run({"--home", QString::fromStdString(pcA), "--call", "12"});
    EXPECT_EQ(call.exitCode, 1);
    EXPECT_NE(call.err.find("not recorded"), std::string::npos) << call.err;
    EXPECT_EQ(callLog().size(), 1u);
}
