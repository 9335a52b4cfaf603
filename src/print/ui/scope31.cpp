/*
 * Asks for the driver name for the day's delivery report in a one-box dialog, with an optional
 * pick list reached through the Picker given at construction. Enter on an empty box or a typed '?'
 * opens the pick list, while F12, or Enter once there is text, accepts. Every close goes through
 * done, which stores the window position under the same TSScope31 key the constructor restores it
 * from.
 */
#include "print/ui/scope31.h"

#include "store/folders.h"
#include "store/text.h"
#include "store/ui/windowplace.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qd::print::ui {

TFormTSScope31::TFormTSScope31(const std::string& programFolder, Picker picker, QWidget* parent)
    : QDialog(parent), programFolder_(programFolder), picker_(std::move(picker)) {
    setObjectName(QStringLiteral("TFormTSScope31"));
    setWindowTitle(QStringLiteral(" 범위설정"));
    auto* box = new QGroupBox(QStringLiteral("배달자"), this);
    EditDriver = new QLineEdit(box);
    EditDriver->setObjectName(QStringLiteral("EditDriver"));
    EditDriver->installEventFilter(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(EditDriver);
    boxLayout->addWidget(new QLabel(QStringLiteral("배달자명을 지정하지 않으면"), box));
    boxLayout->addWidget(new QLabel(QStringLiteral("전체배달자현황을 인쇄합니다."), box));
    BitBtnNone = new QPushButton(QStringLiteral("지정안함(&Z)"), this);
    BitBtnOk = new QPushButton(QStringLiteral("설정[F12]"), this);
    BitBtnCancel = new QPushButton(QStringLiteral("취소[Esc]"), this);
    // With auto-default off, Return on a focused button is not taken by the button, so it reaches
    // keyPressEvent and accepts the dialog just like F12.
    for (QPushButton* b : {BitBtnNone, BitBtnOk, BitBtnCancel}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnNone);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    auto* top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addLayout(buttons);
    // Clearing the box leaves the dialog open; an accept after it yields a blank driver.
    connect(BitBtnNone, &QPushButton::clicked, this, [this] { EditDriver->clear(); });
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    qd::ui::restoreWindowPosition(this, programLog(programFolder_), "TSScope31", 330, 360, false);
}

std::string TFormTSScope31::driver() const { return trim(EditDriver->text().toStdString()); }

void TFormTSScope31::pick() {
    // Without a picker the key that called this is still swallowed by the event filter, so '?' and
    // Enter on an empty box then do nothing.
    if (!picker_) return;
    // The pick list starts from the trimmed text; leaving it without a choice keeps the box as it
    // was.
    if (std::optional<std::string> name = picker_(this, driver()))
        EditDriver->setText(QString::fromStdString(trim(*name)));
}

bool TFormTSScope31::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditDriver && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool empty = driver().empty();
        // On an empty box Enter opens the pick list instead of accepting a blank driver; with text
        // in the box the key is not stopped here.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && empty) {
            pick();
            return true;
        }
        // The '?' is consumed, so it is never typed into the name.
        if (k->text() == QStringLiteral("?")) {
            pick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormTSScope31::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F12) return accept();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return accept();
    QDialog::keyPressEvent(event);
}

void TFormTSScope31::done(int r) {
    qd::ui::saveWindowPosition(this, programLog(programFolder_), "TSScope31");
    QDialog::done(r);
}

}  // namespace qd::print::ui
