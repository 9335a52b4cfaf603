#include "store/ui/help.h"

#include "store/folders.h"
#include "store/helppage.h"
#include "store/ui/buttons.h"
#include "store/ui/messages.h"
#include "store/ui/windowplace.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qd::ui {

namespace {
QPointer<TFormSLHelp> openHelp;
}  // namespace

TFormSLHelp::TFormSLHelp(const QString& page, const QString& section, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FormSLHelp");
    setWindowTitle(QStringLiteral(" 도움말"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName("Browser");
    // Links inside the page only; nothing is fetched from elsewhere.
    Browser->setOpenLinks(true);
    Browser->setOpenExternalLinks(false);
    QUrl url = QUrl::fromLocalFile(page);
    if (!section.isEmpty()) url.setFragment(section);
    Browser->setSource(url);
    BitBtnBrowser = namedButton(this, "BitBtnBrowser", QStringLiteral("브라우저로 열기"));
    BitBtnClose = namedButton(this, "BitBtnClose", QStringLiteral("닫기[Esc]"));
    connect(BitBtnBrowser, &QPushButton::clicked, this,
            [url] { QDesktopServices::openUrl(url); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnBrowser);
    buttons->addStretch();
    buttons->addWidget(BitBtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Browser);
    layout->addLayout(buttons);
    resize(560, 600);
}

QString helpPageFile() {
    return QString::fromStdString(qd::helpPageFile(QCoreApplication::applicationDirPath().toStdString()));
}

TFormSLHelp* showHelp(QWidget* parent, const QString& section) {
    QWidget* modal = QApplication::activeModalWidget();
    // This PC may be pointed at the office's own page, a file or a web page.
    const HelpTarget target = helpTargetOf(programFolder());
    if (!target.problem.empty()) inform(QString::fromStdString(target.problem), modal ? modal : parent);
    if (target.kind == HelpTarget::Kind::Web) {
        // Handed to the desktop's browser as an address, never to a shell.
        helpPage(QUrl(QString::fromStdString(target.where), QUrl::StrictMode), modal ? modal : parent);
        return nullptr;
    }
    const QString page = target.kind == HelpTarget::Kind::File ? QString::fromStdString(target.where)
                                                               : helpPageFile();
    if (page.isEmpty()) {
        inform(QStringLiteral("도움말 파일(%1)이 프로그램과 함께 설치되지 않았습니다.")
                   .arg(QString::fromLatin1(kHelpPageName)),
               modal ? modal : parent);
        return nullptr;
    }
    // A window under a modal one could not be read or closed.
    QWidget* owner = modal ? modal : parent;
    if (openHelp && openHelp->parentWidget() != owner) {
        openHelp->close();  // freed once this event is done
        openHelp = nullptr;
    }
    if (!openHelp) {
        openHelp = new TFormSLHelp(page, section, owner);
        openHelp->setAttribute(Qt::WA_DeleteOnClose);
        keepWindowOnScreen(openHelp);
    } else if (!section.isEmpty()) {
        openHelp->Browser->scrollToAnchor(section);
    }
    openHelp->show();
    openHelp->raise();
    openHelp->activateWindow();
    return openHelp;
}

}  // namespace qd::ui
