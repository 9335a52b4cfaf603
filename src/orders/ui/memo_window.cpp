#include "orders/ui/memo_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::orders::ui {

MemoEditWindow::MemoEditWindow(const QString& text, int minimumWidth, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral(" 메모장"));
    edit = new QPlainTextEdit(text, this);
    edit->setMinimumSize(minimumWidth, 260);
    auto* ok = new QPushButton(QStringLiteral("저장[F12]"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    for (QPushButton* b : {ok, cancel}) b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(edit);
    main->addLayout(buttons);
}

void MemoEditWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) return accept();
    QDialog::keyPressEvent(e);
}

}  // namespace qd::orders::ui
