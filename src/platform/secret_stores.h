// The secrets stores of the program (store/secrets.h).
#pragma once

#include "store/secrets.h"

#include <functional>
#include <memory>
#include <string>

namespace qd::platform {

// A file only the user can read (mode 0600, checked again on every read: a
// file others may read or write is refused, never used), in folder (made with
// mode 0700 when missing; one of another owner, or open to group or others,
// is refused). No file there is followed through a link or waited on as a
// pipe. One "key=value" line per secret, escaped.
std::unique_ptr<store::SecretStore> makeFileSecretStore(const std::string& folder);

// The desktop keyring (Secret Service / KWallet through QtKeychain), under the
// service name "quickdesk". Each call waits for the keyring's answer.
std::unique_ptr<store::SecretStore> makeKeyringSecretStore();

// $XDG_CONFIG_HOME/quickdesk, else $HOME/.config/quickdesk, else the same
// under the home folder of the user's entry in the password database; empty
// when none is known (the program's store then refuses every call, saying
// why): never a shared folder such as /tmp.
std::string userConfigFolder();
// The choice above from its inputs (each null when unset); only absolute
// paths count.
std::string configFolderOf(const char* xdgConfigHome, const char* home, const char* passwdHome);

// The program's store: the keyring when it answers, else the file in
// userConfigFolder(); warn says, once (when the file does not exist yet),
// that the file is used and where.
store::SecretStore& secretStore();
void setSecretWarning(std::function<void(const std::string&)> warn);
// Tests and tools: replace the program's store (nullptr: back to the default).
void setSecretStoreForTests(std::unique_ptr<store::SecretStore> store);

}  // namespace qd::platform
