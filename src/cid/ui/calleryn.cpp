#include "cid/ui/calleryn.h"

#include "store/text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::cid::ui {
namespace {

bool isProgramWindow(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// The visible modal window to close next: the active one, else any other.
QWidget* nextModal(const QWidget* except) {
    QWidget* active = QApplication::activeModalWidget();
    if (active && active != except) return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && isProgramWindow(w) && w->isModal() && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

bool autoClosable(const QWidget* w) {
    if (!isProgramWindow(w)) return false;
    const QString name = w->objectName().trimmed().toUpper();
    if (name.isEmpty()) return false;
    return !name.startsWith(QStringLiteral("FORMMAIN")) &&
           name != QStringLiteral("FORMSLCALLERMAIN") && name != QStringLiteral("FORMSLCALLERYN");
}

int autoCloseCount() {
    int n = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (autoClosable(w) && !(w->windowFlags() & Qt::WindowStaysOnTopHint)) ++n;
    return n;
}

bool closeWorkWindows(const QWidget* except) {
    // Modal windows first, the innermost first. A window that agrees is
    // hidden, so each round finds the next one; the bound only guards
    // against a window that agrees and stays.
    QList<QWidget*> asked;
    while (QWidget* m = nextModal(except)) {
        if (asked.contains(m)) break;
        asked << m;
        if (!m->close()) return false;
    }
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && autoClosable(w) && !asked.contains(w)) windows << w;
    for (const QPointer<QWidget>& w : windows) {
        if (!w) continue;  // closed (and freed) with an earlier window
        if (!w->close()) return false;
    }
    return true;
}

TFormSLCallerYN::TFormSLCallerYN(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("FormSLCallerYN"));
    setWindowTitle(QString::fromUtf8(kAutoCloseCaption));

    MemoText = new QPlainTextEdit(this);
    MemoText->setObjectName(QStringLiteral("MemoText"));
    MemoText->setReadOnly(true);
    QFont f = MemoText->font();
    f.setPointSize(12);
    MemoText->setFont(f);

    BitBtnYes = new QPushButton(QString::fromUtf8(kAutoCloseYes), this);
    BitBtnYes->setObjectName(QStringLiteral("BitBtnYes"));
    BitBtnYes->setToolTip(QString::fromUtf8(
        "작업중이던 창들을 강제로 닫고 전화가 걸려온 고객정보로 이동합니다.   작업중이던 "
        "내용은 저장하지만 일부 내용은 저장이 안될 수 도 있습니다."));
    BitBtnYes->setMinimumHeight(40);
    BitBtnNo = new QPushButton(QString::fromUtf8(kAutoCloseNo), this);
    BitBtnNo->setObjectName(QStringLiteral("BitBtnNo"));
    BitBtnNo->setToolTip(QString::fromUtf8(
        "작업중이던 창들을 그대로 둔채 수신내역만 보여줍니다.  작업중이던 내용은 "
        "수작업으로 마감하고 고객정보로 이동해야만 문제가 발생하지 않습니다."));
    BitBtnNo->setMinimumHeight(40);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnYes, 3);
    buttons->addWidget(BitBtnNo, 1);
    auto* box = new QVBoxLayout(this);
    box->addWidget(MemoText, 1);
    box->addLayout(buttons);
    resize(640, 330);

    connect(BitBtnYes, &QPushButton::clicked, this, &TFormSLCallerYN::answerYes);
    connect(BitBtnNo, &QPushButton::clicked, this, &TFormSLCallerYN::answerNo);
}

void TFormSLCallerYN::setCall(const AutoCloseCall& call, OrderOpenFn orderOpen) {
    call_ = call;
    orderOpen_ = std::move(orderOpen);
    MemoText->setPlainText(QString::fromStdString(call.text).replace(QStringLiteral("\r\n"),
                                                                      QStringLiteral("\n")));
    // A question asked while a modal window runs must be answerable, so it
    // then takes its place on top of the modal ones.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality m = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    if (m != windowModality()) {
        const bool shown = isVisible();
        if (shown) hide();
        setWindowModality(m);
        if (shown) show();
    }
}

void TFormSLCallerYN::answerYes() {
    closeWorkWindows(this);
    if (orderOpen_)
        orderOpen_("", "", padLeft(trim(call_.custNo), 10), call_.mode, call_.line, call_.serial);
    close();
}

void TFormSLCallerYN::answerNo() { close(); }

void TFormSLCallerYN::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::AltModifier) {
        if (event->key() == Qt::Key_Y) {
            answerYes();
            return;
        }
        if (event->key() == Qt::Key_N || event->key() == Qt::Key_Escape) {
            answerNo();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qd::cid::ui
