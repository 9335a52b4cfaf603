// Secrets: service passwords and keys, kept out of every settings file, log,
// window and URL.
//
// Contract:
// - A secret is a UTF-8 text stored under a key ("sms/User5Pass",
//   "cid/KT/UserPW"). Keys are plain ASCII: letters, digits, "/", "_", "-", ".".
// - get() of a key never stored answers Status::NotFound, never an empty "Ok".
// - Every call is synchronous and answers why it failed; nothing throws.
// - The program's store (platform/secret_stores.h, openSecretStore) is the
//   desktop keyring when one answers, else a file only the user can read in
//   $XDG_CONFIG_HOME/quickdesk/ (~/.config/quickdesk/), never in the program
//   or data folder nor in a shared folder.
// - An old settings file may still hold a password in the scrambled form the
//   settings windows wrote; moveIniSecret() takes it into the store and
//   removes it from the file on first use.
#pragma once

#include <string>
#include <string_view>

namespace qd::store {

struct SecretResult {
    enum class Status {
        Ok,           // done; for get(), value holds the secret
        NotFound,     // get()/remove(): no secret under that key
        Unavailable,  // the store cannot be reached (no keyring, unreadable file)
        Refused,      // the store refused: bad key, file with unsafe permissions, ...
        Failed,       // anything else; error tells
    };
    Status status = Status::Failed;
    std::string value;  // the secret (get() with Ok only)
    std::string error;  // why, in words for the operator (never holds the secret)

    bool ok() const { return status == Status::Ok; }
    static SecretResult done(std::string value = {}) { return {Status::Ok, std::move(value), {}}; }
    static SecretResult fail(Status s, std::string why) { return {s, {}, std::move(why)}; }
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretResult get(std::string_view key) = 0;
    virtual SecretResult set(std::string_view key, std::string_view value) = 0;
    virtual SecretResult remove(std::string_view key) = 0;
    // A short name of where secrets go ("desktop keyring", the file's path).
    virtual std::string where() const = 0;
};

// Whether a key has the allowed form (non-empty, at most 200 characters).
bool validSecretKey(std::string_view key);

// The scrambled form of the settings files: every byte shifted by a fixed
// amount that depends on its position. unscramble(scramble(x)) == x.
std::string scrambleIniValue(std::string_view plain);
std::string unscrambleIniValue(std::string_view stored);

// The secret for key: from the store, or, when the store has none and the INI
// file iniPath holds [section] iniKey with a real value (not blank, not "_"),
// that value unscrambled (when scrambled is true) is put into the store and
// the key removed from the INI file (other keys kept). A value the store
// cannot take stays in the INI file and the result tells why. When the store
// already holds the secret, its value is answered and an old copy in the INI
// file is removed all the same.
SecretResult moveIniSecret(SecretStore& store, std::string_view key, const std::string& iniPath,
                           std::string_view section, std::string_view iniKey, bool scrambled);

}  // namespace qd::store
