// The secrets stores of the program (store/secrets.h).
#pragma once

#include "store/secrets.h"

#include <functional>
#include <memory>
#include <string>

namespace qd::platform {

// A file only the user can read (mode 0600, checked again on every read: a
// file others may read or write is refused, never used), in folder (made with
// mode 0700 when missing). One "key=value" line per secret, escaped.
std::unique_ptr<store::SecretStore> makeFileSecretStore(const std::string& folder);

// The desktop keyring (Secret Service / KWallet through QtKeychain), under the
// service name "quickdesk". Each call waits for the keyring's answer.
std::unique_ptr<store::SecretStore> makeKeyringSecretStore();

// $XDG_CONFIG_HOME/quickdesk, else ~/.config/quickdesk.
std::string userConfigFolder();

// The program's store: the keyring when it answers, else the file in
// userConfigFolder(); warn says, once (when the file does not exist yet),
// that the file is used and where.
store::SecretStore& secretStore();
void setSecretWarning(std::function<void(const std::string&)> warn);
// Tests and tools: replace the program's store (nullptr: back to the default).
void setSecretStoreForTests(std::unique_ptr<store::SecretStore> store);

}  // namespace qd::platform
