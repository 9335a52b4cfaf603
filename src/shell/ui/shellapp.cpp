#include "shell/ui/shellapp.h"

#include "shell/ui/mainwindow.h"
#include "store/folders.h"
#include "store/ui/messages.h"

#include <QApplication>
#include <QCursor>

#include <cstdio>

namespace qd::shell::ui {

QString noTablesText(const std::string& dataFolder) {
    return QString::fromUtf8("자료 폴더에 테이블이 없습니다.\r") + QString::fromStdString(dataFolder) +
           QString::fromUtf8(
               "\r\r자료를 쓰는 기능은 사용할 수 없습니다.\r"
               "새 자료 폴더는 quickdesk --init-data 폴더이름 으로 만듭니다.");
}

QString oldCallLogText() {
    return QString::fromUtf8(
        "프로그램 버전과 데이타베이스 버전이 일치하지 않아 발신자표시 서비스는\r지원되지 않습니다. "
        "프로그램내에서 열려있는 모든 창을 닫고 { 환경정보-시스템점검 }에서\r정밀검사를 하면 "
        "문제가 해결됩니다.");
}

ShellApp::ShellApp(std::string programFolder, QObject* parent)
    : QObject(parent), programFolder_(std::move(programFolder)),
      main_(std::make_unique<TFormMainDODorede>()) {
    main_->setCallerEnabled(false);
    connect(main_.get(), &TFormMainDODorede::callerWindowRequested, this,
            &ShellApp::callerWindowRequested);
    connect(main_.get(), &TFormMainDODorede::latestCallOrderRequested, this,
            &ShellApp::latestCallOrderRequested);
    connect(main_.get(), &TFormMainDODorede::closed, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
}

ShellApp::~ShellApp() { shutdown(); }

void ShellApp::start() {
    main_->show();
    dataFolder_ = dataFolderOf(programFolder_);
    started_ = tables_.open(dataFolder_, fullCommitOf(programFolder_));
    main_->setCallerEnabled(started_.callerOn());
    switch (started_.outcome) {
    case StartOutcome::Ready:
        break;
    case StartOutcome::NoTables:
        qd::ui::inform(noTablesText(dataFolder_), main_.get());
        break;
    case StartOutcome::OldCallLog:
        qd::ui::inform(oldCallLogText(), main_.get());
        break;
    case StartOutcome::Failed:
        qd::ui::inform(QString::fromStdString(started_.message), main_.get());
        break;
    }
}

void ShellApp::handleRequest(const InstanceRequest& request) {
    if (request.command == kShowCommand) {
        main_->bringForward();
        emit callerWindowRequested();
    }
}

void ShellApp::shutdown() {
    const bool anyOpen = tables_.customers.isOpen() || tables_.callLog.isOpen();
    if (!anyOpen) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string failure = tables_.close();
    QApplication::restoreOverrideCursor();
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
}

}  // namespace qd::shell::ui
