// Program entry. For now: the small main window on the given program folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "store/folders.h"
#include "store/initdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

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

int main(int argc, char* argv[]) {
    if (int rc = initDataOption(argc, argv); rc >= 0) return rc;
    QApplication app(argc, argv);
    QApplication::setApplicationName("quickdesk");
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

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8("퀵데스크"));
    auto* label = new QLabel(QString::fromUtf8("퀵서비스 접수 프로그램\n프로그램 폴더: ") +
                             QString::fromStdString(qd::programFolder()));
    label->setMargin(16);
    window.setCentralWidget(label);
    window.show();
    return QApplication::exec();
}
