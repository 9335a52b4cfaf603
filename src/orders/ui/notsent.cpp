#include "orders/ui/notsent.h"

#include "store/ui/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::orders::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Message texts keep CR line breaks; the edit shows them as lines.
QString lines(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

}  // namespace

QString recipientText(const SmsDraft& draft) {
    if (draft.mode == "A") return QStringLiteral("받을사람: 단체발송 (활동중인 배달자 전원)");
    QString to = QStringLiteral("받을사람: ") + q(draft.name);
    if (!draft.phone.empty()) to += QStringLiteral(" (") + q(draft.phone) + QLatin1Char(')');
    return to;
}

TFormNotSent::TFormNotSent(const SmsDraft& draft, QWidget* parent) : QDialog(parent) {
    setObjectName("TFormNotSent");
    setWindowTitle(QString::fromUtf8(kTextNotSentCaption));
    LabelNotice = new QLabel(lines(kTextNotSent), this);
    LabelNotice->setObjectName("LabelNotice");
    LabelNotice->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    LabelTo = new QLabel(recipientText(draft), this);
    LabelTo->setObjectName("LabelTo");
    LabelFrom = new QLabel(QStringLiteral("보내는번호: ") + q(draft.sender), this);
    LabelFrom->setObjectName("LabelFrom");
    MemoMessage = new QPlainTextEdit(lines(draft.message), this);
    MemoMessage->setObjectName("MemoMessage");
    MemoMessage->setReadOnly(true);
    MemoMessage->setMinimumSize(300, 140);
    BitBtnCopy = new QPushButton(QStringLiteral("문자복사"), this);
    BitBtnCopy->setObjectName("BitBtnCopy");
    BitBtnClose = new QPushButton(QStringLiteral("     확인[Esc]"), this);
    BitBtnClose->setObjectName("BitBtnClose");
    BitBtnClose->setDefault(true);
    connect(BitBtnCopy, &QPushButton::clicked, this, [this] {
        if (QClipboard* c = QApplication::clipboard()) c->setText(MemoMessage->toPlainText());
    });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnCopy);
    buttons->addWidget(BitBtnClose);
    auto* main = new QVBoxLayout(this);
    main->addWidget(LabelNotice);
    main->addWidget(LabelTo);
    main->addWidget(LabelFrom);
    main->addWidget(MemoMessage);
    main->addLayout(buttons);
}

void showUnsentText(QWidget* parent, const SmsDraft& draft) {
    TFormNotSent w(draft, parent);
    w.exec();
}

QString labelNotPrintedText(const LabelRequest& r) {
    QString what;
    switch (r.output) {
        case LabelOutput::ReceiptPrinters: what = QStringLiteral("영수증 프린터"); break;
        case LabelOutput::Waybill: what = QStringLiteral("3단 송장"); break;
        case LabelOutput::Label: what = q(r.title); break;
    }
    return QString::fromUtf8(kLabelNotPrinted) + QStringLiteral("\r\r") + what +
           QStringLiteral(": ") + q(r.orderNumber) + QStringLiteral(" ( ") + q(r.dateText) +
           QLatin1Char(' ') + q(r.time) + QStringLiteral(" )");
}

void showLabelNotPrinted(QWidget* parent, const LabelRequest& r) {
    qd::ui::inform(labelNotPrintedText(r), parent);
}

}  // namespace qd::orders::ui
