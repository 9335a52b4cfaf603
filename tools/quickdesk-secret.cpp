// quickdesk-secret: puts a service password into the secrets store (the
// desktop keyring, or the user's file), removes it, or tells whether one is
// there. A value is read from standard input and never printed.
#include "platform/secret_stores.h"
#include "store/secrets.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Prints the command summary to standard error and returns 2, which main passes on as the exit
// code for any malformed command line.
int usage() {
    std::cerr << "usage: quickdesk-secret set KEY      (the value from standard input)\n"
                 "       quickdesk-secret remove KEY\n"
                 "       quickdesk-secret has KEY\n"
                 "       quickdesk-secret where\n"
                 "keys: sms/User4Pass, sms/User5Pass, sms/FTPPass, ...\n";
    return 2;
}

std::string readValue() {
    // When standard input is a terminal, echo is switched off while the value is typed and the old
    // settings are put back afterwards; the prompt goes to standard error so standard output stays
    // empty.
    const bool tty = ::isatty(STDIN_FILENO);
    termios before{};
    if (tty) {
        std::cerr << "value: " << std::flush;
        ::tcgetattr(STDIN_FILENO, &before);
        termios quiet = before;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // Only the first line is read, so a value cannot contain a newline.
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
        std::cerr << "\n";
    }
    // Drops one trailing carriage return left by input with Windows line endings, so "pw\r" is
    // stored as "pw".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Warnings from the secrets store are shown on standard error.
    qd::platform::setSecretWarning([](const std::string& w) { std::cerr << w << "\n"; });
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    auto& store = qd::platform::secretStore();
    // "where" takes no key; every other command needs exactly one KEY, so argc must be 3.
    if (cmd == "where" && argc == 2) {
        std::cout << store.where() << "\n";
        return 0;
    }
    if (argc != 3) return usage();
    const std::string key = argv[2];
    qd::store::SecretResult r;
    if (cmd == "set") {
        const std::string value = readValue();
        // An empty line or end of input gives an empty value, which is refused with exit 1 instead
        // of storing it.
        if (value.empty()) {
            std::cerr << "no value given: nothing stored\n";
            return 1;
        }
        r = store.set(key, value);
    } else if (cmd == "remove") {
        r = store.remove(key);
    } else if (cmd == "has") {
        // "has" reads the secret but never prints it: exit 0 if stored, 1 if not found, and any
        // other failure falls through to the error report below.
        r = store.get(key);
        if (r.ok()) {
            std::cout << key << ": stored\n";
            return 0;
        }
        if (r.status == qd::store::SecretResult::Status::NotFound) {
            std::cout << key << ": not stored\n";
            return 1;
        }
    } else {
        return usage();
    }
    // Failed set or remove, and has failures other than NotFound, print the store's error and exit
    // 1.
    if (!r.ok()) {
        std::cerr << key << ": " << r.error << "\n";
        return 1;
    }
    return 0;
}
