// A button the fields' Enter moves on to: it answers Enter itself while it
// has the focus, so Enter, Enter on the last field presses it, while Enter
// in a field still only moves on (the button is never the dialog's default).
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>

namespace qd::ui {

// Enter on the button while it has the focus presses it.
class EnterPressesButton : public QObject {
public:
    explicit EnterPressesButton(QPushButton* button) : QObject(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        auto* b = static_cast<QPushButton*>(watched);
        if (b->isEnabled()) b->click();
        return true;
    }
};

// The button becomes the default where the focus lands on it.
inline void pressOnEnter(QPushButton* button) {
    button->setAutoDefault(false);
    button->installEventFilter(new EnterPressesButton(button));
}

}  // namespace qd::ui
