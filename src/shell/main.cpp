// Program entry: one running program per program folder, the main window and
// its tables.
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include "platform/single_instance.h"
#include "platform/termination.h"
#include "shell/instance.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/shellapp.h"
#include "store/folders.h"
#include "store/initdata.h"
#include "store/ui/login.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
static bool forwardToRunning(const QString& socketName, const QByteArray& payload) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (qd::platform::sendInstanceRequest(socketName, payload, 1000)) return true;
        QThread::msleep(100);
    }
    return false;
}

int main(int argc, char* argv[]) {
    if (int rc = initDataOption(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName("quickdesk");
    QApplication::setQuitOnLastWindowClosed(false);  // the main window's close ends the program
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption home("home", "program folder", "DIR");
    parser.addOption(home);
    parser.addOption(QCommandLineOption("init-data", "set up an empty data folder and end", "DIR"));
    parser.process(app);
    const char* envHome = std::getenv("QUICKDESK_HOME");
    const char* userHome = std::getenv("HOME");
    qd::setProgramFolder(qd::resolveProgramFolder(
        parser.isSet(home) ? std::optional<std::string>(parser.value(home).toStdString()) : std::nullopt,
        envHome ? std::optional<std::string>(envHome) : std::nullopt,
        QApplication::applicationDirPath().toStdString(), qd::isWritableFolder, userHome ? userHome : ""));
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
        if (forwardToRunning(socketName, payload)) return 0;
        std::fprintf(stderr, "quickdesk already runs on %s but does not answer\n", folder.c_str());
        return 1;
    case qd::shell::InstanceLock::State::Failed:
        // No lock file (a read-only folder): the socket is the only guard.
        std::fprintf(stderr, "%s\n", lock.error().c_str());
        if (qd::platform::sendInstanceRequest(socketName, payload, 1000)) return 0;
        break;
    }

    // Asked to stop: open message and sign-in windows are answered with
    // cancel, then the event loop ends and the tables are closed below.
    qd::platform::TerminationWatcher termination;
    QObject::connect(&termination, &qd::platform::TerminationWatcher::terminationRequested, [] {
        for (int i = 0; i < 16; ++i) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    qd::platform::InstanceServer server;
    if (!server.listen(socketName))
        std::fprintf(stderr, "%s\n", server.errorString().toLocal8Bit().constData());

    // Requests that come while the operator signs in are answered afterwards.
    qd::shell::ui::ShellApp* shell = nullptr;
    std::vector<qd::shell::InstanceRequest> pending;
    QObject::connect(&server, &qd::platform::InstanceServer::requestReceived,
                     [&](const QByteArray& bytes) {
                         auto r = qd::shell::decodeRequest(std::string_view(bytes.data(), bytes.size()));
                         if (!r) return;
                         if (shell)
                             shell->handleRequest(*r);
                         else
                             pending.push_back(*r);
                     });

    if (!qd::ui::signInAtStart(programLog, qd::dataLog(qd::dataFolderOf(folder)))) return 0;
    if (termination.requested()) return 0;

    qd::shell::ui::ShellApp shellApp(folder);
    shell = &shellApp;
    // The start-up runs inside the event loop, so that a stop request also
    // ends the message windows it may show.
    QTimer::singleShot(0, &shellApp, [&] {
        if (termination.requested()) {
            QApplication::quit();
            return;
        }
        shellApp.start();
        for (const auto& r : pending) shellApp.handleRequest(r);
        pending.clear();
    });
    const int rc = QApplication::exec();
    shell = nullptr;
    shellApp.shutdown();
    return rc;
}
