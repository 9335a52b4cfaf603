#include "store/ui/messages.h"

#include "store/engine_messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qd::ui {
namespace {

QString withLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// An engine failure in the text is told in Korean; the English goes to the log.
QString forOperator(const QString& text) {
    const std::string raw = text.toStdString();
    const std::string told = store::operatorText(raw);
    if (told == raw) return text;
    qWarning("%s", raw.c_str());
    return QString::fromStdString(told);
}

QPushButton* addButton(QHBoxLayout* row, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(110);
    row->addWidget(b);
    return b;
}

}  // namespace

MessageWindow::MessageWindow(Kind kind, const QString& text, QWidget* parent)
    : QDialog(parent), kind_(kind) {
    const bool question = kind == Kind::Question;
    setObjectName(question ? QStringLiteral("FormAsk") : QStringLiteral("FormInform"));
    setWindowTitle(question ? QStringLiteral(" 질문") : QStringLiteral(" 알림"));
    setModal(true);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("ImageKind"));
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(question ? QStyle::SP_MessageBoxQuestion
                                                : QStyle::SP_MessageBoxInformation,
                                       nullptr, this)
                        .pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    auto* label = new QLabel(withLineBreaks(text));
    label->setObjectName(QStringLiteral("LabelMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(260);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(label, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (question) {
        QPushButton* yes = addButton(buttons, QStringLiteral("    예 ( &Y )"), "BitBtnYes");
        QPushButton* no = addButton(buttons, QStringLiteral("   아니오( &N )"), "BitBtnNo");
        yes->setDefault(true);
        yes->setFocus();
        connect(yes, &QPushButton::clicked, this, &QDialog::accept);
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        QPushButton* ok = addButton(buttons, QStringLiteral("     확인[Esc]"), "BitBtnOK");
        ok->setDefault(true);
        ok->setFocus();
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessageWindow::keyPressEvent(QKeyEvent* event) {
    if (kind_ == Kind::Question && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Y) return accept();
        if (event->key() == Qt::Key_N) return reject();
    }
    QDialog::keyPressEvent(event);  // Enter: the default button; Esc: close
}

void inform(const QString& text, QWidget* parent) {
    QString shown = forOperator(text);
    shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
    MessageWindow w(MessageWindow::Kind::Information, shown, parent);
    w.exec();
}

bool ask(const QString& text, QWidget* parent) {
    MessageWindow w(MessageWindow::Kind::Question, forOperator(text), parent);
    return w.exec() == QDialog::Accepted;
}

QString databaseFailureText(bool ask) {
    QString text = QStringLiteral(
        "데이타베이스파일의 조작에 문제가 발생하였습니다.\r\r"
        "임의의 자료가 강제로 삭제되었거나 다른 원인으로 인하여 찾지를 못합니다.\r"
        "현재 진행중이던 작업내용을 메모하신 후 홈페이지 고객지원으로 연락하여 주십시오.\r"
        "프로그램이 설치되어있는 폴더자체를 압축하여 홈페이지-수리센터로\r"
        "보내주시면 신속한 문제해결이 가능합니다.\r\r");
    if (ask) text += QStringLiteral("문제발생을 무시하고 계속작업을 하시겠습니까 ?");
    return text;
}

bool databaseFailure(bool askToGoOn, QWidget* parent) {
    if (!askToGoOn) {
        inform(databaseFailureText(false), parent);
        return true;
    }
    return !ask(databaseFailureText(true), parent);
}

void helpPage(const QUrl& page, QWidget* parent) {
    if (page.isValid() && QDesktopServices::openUrl(page)) return;
    QString site = page.isValid() ? page.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                  : QString();
    inform(QStringLiteral("인터넷을 통한 도움말자료실에 연결이 안됩니다.\r\r") + site, parent);
}

}  // namespace qd::ui
