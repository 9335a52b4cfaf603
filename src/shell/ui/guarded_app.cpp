#include "shell/ui/guarded_app.h"

#include "store/ui/messages.h"

#include <cstdio>
#include <exception>
#include <string>

namespace qd::shell::ui {
namespace {

bool showing = false;

void tell(const std::string& text) {
    std::fprintf(stderr, "quickdesk: %s\n", text.c_str());
    if (showing) return;
    showing = true;
    try {
        qd::ui::inform(QString::fromStdString(text), QApplication::activeWindow());
    } catch (...) {
    }
    showing = false;
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) { return deliverGuarded(receiver, event); }

bool deliverGuarded(QObject* receiver, QEvent* event) {
    auto* app = static_cast<QApplication*>(QCoreApplication::instance());
    std::string text;
    try {
        return app->QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
        text = "알 수 없는 오류가 발생했습니다.";
    }
    tell(text);
    return false;
}

}  // namespace qd::shell::ui
