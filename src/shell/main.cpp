// Program entry. For now: the small main window on the given program folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("quickdesk");
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption home("home", "program folder", "DIR");
    parser.addOption(home);
    parser.process(app);

    QMainWindow window;
    window.setWindowTitle(QString::fromUtf8("퀵데스크"));
    auto* label = new QLabel(QString::fromUtf8("퀵서비스 접수 프로그램\n프로그램 폴더: ") +
                             (parser.isSet(home) ? parser.value(home) : QApplication::applicationDirPath()));
    label->setMargin(16);
    window.setCentralWidget(label);
    window.show();
    return QApplication::exec();
}
