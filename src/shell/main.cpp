// Program entry: one running program per program folder, the main window and
// its tables.
#include <QApplication>
#include <QGuiApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFile>
#include <QThread>
#include <QTimer>

#include "platform/single_instance.h"
#include "platform/termination.h"
#include "shell/instance.h"
#include "shell/replies.h"
#include "shell/ui/guarded_app.h"
#include "shell/ui/datafolder.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/shellapp.h"
#include "print/templates.h"
#include "print/ui/label_run.h"
#include "print/ui/report_run.h"
#include "store/folders.h"
#include "store/initdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// --init-data DIR: sets up an empty data folder and ends, without a window.
static int initDataOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        std::string dir;
        if (std::strcmp(argv[i], "--init-data") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "--init-data needs a folder\n");
                return 1;
            }
            dir = argv[i + 1];
        } else if (std::strncmp(argv[i], "--init-data=", 12) == 0) {
            dir = argv[i] + 12;
        } else {
            continue;
        }
        try {
            for (const std::string& line : qd::initDataFolder(dir)) std::printf("%s\n", line.c_str());
            for (const std::string& path : qd::print::installTemplates(dir))
                std::printf("created %s\n", path.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return -1;
}

// A later start hands its request to the running program. The running one
// may hold the lock a moment before it listens, so this tries for a while.
// With replyMs >= 0 it then waits that long for the request's reply.
static qd::platform::InstanceAnswer forwardToRunning(const QString& socketName,
                                                     const QByteArray& payload, int replyMs = -1) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto answer = qd::platform::askInstance(socketName, payload, 1000, replyMs);
        if (answer.handed) return answer;
        QThread::msleep(100);
    }
    return {};
}

// How long a call rung from the command line waits for the running program
// to say whether it recorded the call (it may still be starting).
static constexpr int kCallReplyMs = 60000;

static void addOptions(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addOption(QCommandLineOption("home", "program folder", "DIR"));
    parser.addPositionalArgument("window",
                                 "with the program already running: daily (the daily order window), "
                                 "board (the driver board); otherwise the caller-ID window",
                                 "[daily|board]");
    parser.addOption(QCommandLineOption("report", "render a report (TSPRT#07, TSPRT#03, TSPRT#04, TSPRT#11, TSPRT#01) without a window and end", "KEY"));
    parser.addOption(QCommandLineOption("date", "with --report: the day (default today)", "YYYY.MM.DD"));
    parser.addOption(QCommandLineOption("driver", "with --report TSPRT#03: the driver whose deliveries are listed", "NAME"));
    parser.addOption(QCommandLineOption("to", "with --report: FILE.pdf, FILE.txt or FILE.xlsx (default DOC/NORVEX.pdf); with --label: the label's bytes, or its PDF for a page label", "FILE"));
    parser.addOption(QCommandLineOption("label", "write an order's label without a window and end: the printer's bytes, or a PDF for a page label", "ORDERNO"));
    parser.addOption(QCommandLineOption("type", "with --label: the label type 1 to 24 (default this PC's)", "N"));
    parser.addOption(QCommandLineOption("init-data", "set up an empty data folder and end", "DIR"));
    parser.addOption(QCommandLineOption(
        "call", "ring NUMBER on the program running for this program folder, then end", "NUMBER"));
    parser.addOption(QCommandLineOption("line", "with --call: the line's name (default 시험)", "NAME"));
    parser.addOption(QCommandLineOption(
        "dump-calls", "print the call list of the program running for this program folder"));
}

// The program folder: --home, QUICKDESK_HOME, or the executable's folder.
static std::string programFolderOf(const QCommandLineParser& parser) {
    const char* envHome = std::getenv("QUICKDESK_HOME");
    const char* userHome = std::getenv("HOME");
    return qd::resolveProgramFolder(
        parser.isSet("home") ? std::optional<std::string>(parser.value("home").toStdString()) : std::nullopt,
        envHome ? std::optional<std::string>(envHome) : std::nullopt,
        QCoreApplication::applicationDirPath().toStdString(), qd::isWritableFolder, userHome ? userHome : "");
}

// --call, --dump-calls and --help need no display.
static bool needsNoDisplay(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--call" || a.rfind("--call=", 0) == 0 || a == "--dump-calls" || a == "--help" ||
            a == "-h" || a == "-?" || a == "--help-all")
            return true;
    }
    return false;
}

// --call and --dump-calls: a request to the program running for the program
// folder. They never start the program. (--help ends in parser.process.)
static int askRunningProgram(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    const std::string folder = programFolderOf(parser);
    const std::string programLog = qd::programLog(folder);
    const QString socketName = QString::fromStdString(qd::shell::instanceSocketName(folder));

    qd::shell::InstanceRequest request;
    std::string dumpName;
    if (parser.isSet("call")) {
        request = qd::shell::callRequest(parser.value("call").toStdString(), parser.value("line").toStdString());
    } else {
        dumpName = "CALLS-" + std::to_string(QCoreApplication::applicationPid()) + ".TXT";
        request = {qd::shell::kCallsCommand, {dumpName}};
    }
    // A request the running program would refuse is not sent: saying that no
    // program runs would be wrong.
    static_assert(qd::platform::kMaxRequestBytes == qd::shell::kMaxRequestBytes);
    if (const std::string problem = qd::shell::requestProblem(request); !problem.empty()) {
        std::fprintf(stderr, "quickdesk: %s; nothing was handed over\n", problem.c_str());
        return 2;
    }
    const std::string bytes = qd::shell::encodeRequest(request);
    const QByteArray payload(bytes.data(), qsizetype(bytes.size()));

    // A call's outcome comes back: recorded (exit 0) or not, and why (exit 1).
    const int replyMs = dumpName.empty() ? kCallReplyMs : -1;
    auto answer = qd::platform::askInstance(socketName, payload, 2000, replyMs);
    // Nobody answered: a program that holds its lock is still starting.
    if (!answer.handed && qd::shell::InstanceLock::heldElsewhere(programLog))
        answer = forwardToRunning(socketName, payload, replyMs);
    if (!answer.handed) {
        std::fprintf(stderr, "quickdesk does not run on %s: nothing was handed over\n", folder.c_str());
        return 1;
    }
    if (dumpName.empty()) {
        const auto reply = answer.reply ? qd::shell::decodeReply(std::string_view(
                                              answer.reply->constData(), size_t(answer.reply->size())))
                                        : std::nullopt;
        if (!reply) {
            std::fprintf(stderr,
                         "quickdesk on %s took the call but did not say whether it recorded it "
                         "(it may still be starting or have ended)\n",
                         folder.c_str());
            return 1;
        }
        std::fprintf(reply->ok ? stdout : stderr, "%s\n", reply->message.c_str());
        return reply->ok ? 0 : 1;
    }

    // The running program writes the list into its LOG folder.
    const QString path = QString::fromStdString(programLog + dumpName);
    for (int waited = 0; waited < 15000; waited += 50) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            file.close();
            QFile::remove(path);
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            return 0;
        }
        QThread::msleep(50);
    }
    std::fprintf(stderr, "quickdesk on %s did not give its call list\n", folder.c_str());
    return 1;
}

// Whether the command line holds the option, as "--name VALUE" or "--name=VALUE".
static bool hasOption(int argc, char* argv[], std::string_view name) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == name || (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '='))
            return true;
    }
    return false;
}

// --report KEY: renders a catalogue report to a file without a screen and
// ends: 0 done, 1 failed with the reason on stderr.

static int reportOption(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    const std::string folder = programFolderOf(parser);
    qd::setProgramFolder(folder);
    std::string to = parser.value("to").toStdString();
    if (to.empty()) {
        try {
            to = qd::withSlash(qd::ensureFolder(folder, "DOC")) + "NORVEX.pdf";
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    std::string message;
    const int rc = qd::print::ui::reportWithoutWindows(folder, parser.value("report").toStdString(),
                                                       parser.value("date").toStdString(), to, message,
                                                       parser.value("driver").toStdString());
    std::fprintf(rc == 0 ? stdout : stderr, "%s\n", message.c_str());
    return rc;
}

// --label ORDERNO [--type N] [--to FILE]: an order's label without a screen:
// receipt-printer bytes to FILE (or to this PC's LPT1 without --to), a page
// label as PDF (FILE, default DOC/LABEL-<order>.pdf). 0 done, 1 failed.
static int labelOption(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    const std::string folder = programFolderOf(parser);
    qd::setProgramFolder(folder);
    int type = 0;
    if (parser.isSet("type")) {
        bool ok = false;
        type = parser.value("type").toInt(&ok);
        if (!ok || type < 1) {
            std::fprintf(stderr, "--type takes a label type from 1 to 24\n");
            return 1;
        }
    }
    std::string message;
    const int rc = qd::print::ui::labelWithoutWindows(folder, parser.value("label").toStdString(), type,
                                                      parser.value("to").toStdString(), message);
    std::fprintf(rc == 0 ? stdout : stderr, "%s\n", message.c_str());
    return rc;
}

int main(int argc, char* argv[]) {
    if (int rc = initDataOption(argc, argv); rc >= 0) return rc;
    if (hasOption(argc, argv, "--report")) return reportOption(argc, argv);
    if (hasOption(argc, argv, "--label")) return labelOption(argc, argv);
    if (needsNoDisplay(argc, argv)) return askRunningProgram(argc, argv);
    // An engine error that a window lets out is shown there and the program goes on.
    qd::shell::ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("quickdesk");
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's close ends the program
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    qd::setProgramFolder(programFolderOf(parser));
    const std::string folder = qd::programFolder();

    // This PC's settings folder; it also holds the lock of the running program.
    std::string programLog;
    try {
        programLog = qd::ensureFolder(folder, "LOG");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        programLog = qd::programLog(folder);
    }

    std::vector<std::string> args;
    for (const QString& a : parser.positionalArguments()) args.push_back(a.toStdString());
    const std::string request = qd::shell::encodeRequest(qd::shell::requestFromArguments(args));
    const QByteArray payload(request.data(), qsizetype(request.size()));
    const QString socketName = QString::fromStdString(qd::shell::instanceSocketName(folder));

    qd::shell::InstanceLock lock;
    switch (lock.acquire(programLog)) {
    case qd::shell::InstanceLock::State::Mine:
        break;
    case qd::shell::InstanceLock::State::Taken:
        if (forwardToRunning(socketName, payload).handed) return 0;
        std::fprintf(stderr, "quickdesk already runs on %s but does not answer\n", folder.c_str());
        return 1;
    case qd::shell::InstanceLock::State::Failed:
        // No lock file (a read-only folder): the socket is the only guard.
        std::fprintf(stderr, "%s\n", lock.error().c_str());
        if (qd::platform::sendInstanceRequest(socketName, payload, 1000)) return 0;
        break;
    }

    // Asked to stop: no questions. Each open order window's typed form is
    // kept as a draft that the next start offers, open message and sign-in
    // windows are answered with cancel, then the event loop ends and the
    // tables are closed below.
    qd::platform::TerminationWatcher termination;
    QObject::connect(&termination, &qd::platform::TerminationWatcher::terminationRequested,
                     [&] { qd::shell::ui::stopWithoutQuestions(programLog); });
    qd::platform::InstanceServer server;
    if (!server.listen(socketName))
        std::fprintf(stderr, "%s\n", server.errorString().toLocal8Bit().constData());

    // Requests that come before the start-up is through are answered afterwards.
    qd::shell::ui::ShellApp* shell = nullptr;
    std::vector<std::pair<qd::shell::InstanceRequest, quint64>> pending;
    // A request with an outcome (a call) is answered with it.
    const auto handle = [&](const qd::shell::InstanceRequest& r, quint64 ticket) {
        if (const auto reply = shell->handleRequest(r)) {
            const std::string bytes = qd::shell::encodeReply(*reply);
            server.reply(ticket, QByteArray(bytes.data(), qsizetype(bytes.size())));
        }
    };
    QObject::connect(&server, &qd::platform::InstanceServer::requestReceived,
                     [&](const QByteArray& bytes, quint64 ticket) {
                         auto r = qd::shell::decodeRequest(std::string_view(bytes.data(), bytes.size()));
                         if (!r) return;
                         if (shell)
                             handle(*r, ticket);
                         else
                             pending.emplace_back(*r, ticket);
                     });

    // No data folder with tables yet: the operator picks or makes one (the
    // program still starts when the window is cancelled, and says so).
    qd::shell::ui::offerDataFolder(folder);
    if (termination.requested()) return 0;

    qd::shell::ui::ShellApp shellApp(folder);
    // The start-up runs inside the event loop, so that a stop request also
    // ends the message windows it may show. Requests wait until calls are
    // taken (a call needs the caller-ID window and the call log), not for
    // what the start-up says or asks after that (the sign-in among it).
    QObject::connect(&shellApp, &qd::shell::ui::ShellApp::takingCalls, [&] {
        shell = &shellApp;
        for (const auto& [r, ticket] : pending) handle(r, ticket);
        pending.clear();
    });
    QTimer::singleShot(0, &shellApp, [&] {
        if (termination.requested()) {
            QApplication::quit();
            return;
        }
        shellApp.start();
    });
    const int rc = QApplication::exec();
    shell = nullptr;
    shellApp.shutdown();
    return rc;
}
