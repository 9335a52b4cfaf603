// A push button of a window: named for tests and layouts, and never the
// dialog's default (Enter moves between fields; only the keys on the
// captions press buttons).
#pragma once

#include <QPushButton>
#include <QString>

namespace qd::ui {

inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace qd::ui
