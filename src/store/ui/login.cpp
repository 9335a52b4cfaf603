#include "store/ui/login.h"

#include "store/rights.h"
#include "store/ui/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qd::ui {

TFormSLLogin::TFormSLLogin(std::string programLog, std::string dataLog, QWidget* parent)
    : QDialog(parent), programLog_(std::move(programLog)), dataLog_(std::move(dataLog)) {
    setWindowTitle(QStringLiteral(" 사용자 확인"));
    setModal(true);

    editId = new QLineEdit(this);
    editId->setObjectName("editId");
    editId->setMaxLength(14);
    editPassword = new QLineEdit(this);
    editPassword->setObjectName("editPassword");
    editPassword->setEchoMode(QLineEdit::Password);
    labelMessage = new QLabel(this);
    labelMessage->setObjectName("labelMessage");
    labelMessage->setWordWrap(true);
    labelMessage->setStyleSheet("color: #b00000");
    bitBtnOK = new QPushButton(QStringLiteral("확인[F12]"), this);
    bitBtnOK->setObjectName("bitBtnOK");
    bitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    bitBtnCancel->setObjectName("bitBtnCancel");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("아이디"), editId);
    form->addRow(QStringLiteral("비밀번호"), editPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitBtnOK);
    buttons->addWidget(bitBtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("아이디와 비밀번호를 입력하십시오"), this));
    main->addLayout(form);
    main->addWidget(labelMessage);
    main->addLayout(buttons);
    setFixedSize(320, 170);

    connect(editId, &QLineEdit::returnPressed, editPassword,
            qOverload<>(&QWidget::setFocus));
    connect(editPassword, &QLineEdit::returnPressed, this, &TFormSLLogin::tryIn);
    connect(bitBtnOK, &QPushButton::clicked, this, &TFormSLLogin::tryIn);
    connect(bitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, &TFormSLLogin::tryIn);
}

void TFormSLLogin::tryIn() {
    const SignIn r = signIn(programLog_, dataLog_, editId->text().trimmed().toStdString(),
                            editPassword->text().toStdString());
    switch (r) {
        case SignIn::Ok:
            labelMessage->clear();
            accept();
            return;
        case SignIn::Unknown:
        case SignIn::WrongPassword:
            labelMessage->setText(QStringLiteral("아이디 또는 비밀번호가 맞지 않습니다"));
            break;
        case SignIn::StoreUnreadable:
            labelMessage->setText(
                QStringLiteral("사용자 정보를 읽을 수 없습니다. 관리자에게 문의하십시오"));
            break;
    }
    editPassword->clear();
    editPassword->setFocus();
}

QString operatorsNotSetUpText() {
    return QStringLiteral(
        "비밀번호 사용으로 설정되어 있으나 등록된 사용자가 없습니다.\r"
        "이 PC의 권한 설정대로 실행합니다.\r"
        "아이콘 메뉴의 [사용자 관리]에서 사용자와 비밀번호를 등록할 수 있습니다.");
}

QString operatorsUnreadableText() {
    return QStringLiteral(
        "사용자 정보 파일(%1)을 읽을 수 없습니다.\r"
        "이 PC의 권한 설정대로 실행합니다.\r"
        "관리자가 이 파일을 복구해야 합니다.")
        .arg(QString::fromLatin1(kOperatorStoreFile));
}

namespace {

// The information window shown without waiting for it: the program goes on
// (it takes calls) while it is up; it is gone once closed.
void notice(const QString& text, QWidget* parent) {
    auto* w = new MessageWindow(MessageWindow::Kind::Information, text, parent);
    w->setModal(false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

}  // namespace

TFormSLLogin* signInAtStart(const std::string& programLog, const std::string& dataLog,
                            QWidget* parent) {
    // Settles where this program's rights come from until it ends.
    switch (thisProgram().from(dataLog)) {
        case RightsFrom::Everyone: return nullptr;
        case RightsFrom::ThisPc: notice(operatorsNotSetUpText(), parent); return nullptr;
        case RightsFrom::ThisPcStoreUnreadable: notice(operatorsUnreadableText(), parent); return nullptr;
        case RightsFrom::Operators: break;
    }
    auto* w = new TFormSLLogin(programLog, dataLog, parent);
    w->setModal(false);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

}  // namespace qd::ui
