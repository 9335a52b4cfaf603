// The operator's rights and identity.
//
// With passwords off (data LOG SLUSER.INI [PASS] PassNoUse "Y", the default)
// every right is granted and the name and ID are the option strings
// [PASS] NAME / ID of this PC's SLSTRING.INI.
//
// With passwords on (PassNoUse "N") and no operator set up yet -- an office
// that keeps its rights per PC -- each right is the option string [PASS]
// ADD/REP/DEL/PRT/SUP of this PC's SLSTRING.INI ("N" denies) and nobody signs
// in; the program says at start that operators can be set up.
//
// Once an operator has a password, operators sign in with an ID and a
// password. Operators live in SLOPER.INI of the data LOG, one section per
// operator ID, holding the name, the rights (Y/N) and a salted password hash
// (yescrypt); passwords are never stored. Rights are read from the signed-in
// operator's record each time they are asked for; nobody signed in, an
// unreadable store or a removed operator grants nothing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

enum class Right { Add, Rep, Del, Prt, Sup };

// Key of a right in the settings files: "ADD", "REP", "DEL", "PRT", "SUP".
const char* rightKey(Right r);

inline constexpr const char* kOperatorStoreFile = "SLOPER.INI";

// True when passwords are not used. Read only when dataLog exists; an
// existing file that cannot be read counts as passwords on.
bool passwordsOff(const std::string& dataLog);

// Where the rights come from: everyone (passwords off), this PC's option
// strings (passwords on, no operator with a password), or the signed-in
// operator (passwords on and an operator with a password, or a store that
// cannot be read).
enum class RightsFrom { Everyone, ThisPc, Operators };
RightsFrom rightsFrom(const std::string& dataLog);
// True when the program asks for an ID and a password at start.
inline bool signInRequired(const std::string& dataLog) {
    return rightsFrom(dataLog) == RightsFrom::Operators;
}

bool hasRight(Right r, const std::string& programLog, const std::string& dataLog);
std::string operatorName(const std::string& programLog, const std::string& dataLog);
std::string operatorId(const std::string& programLog, const std::string& dataLog);

// ---- operators ------------------------------------------------------------------

struct Operator {
    std::string id;    // up to 14 columns
    std::string name;
    bool add = true, rep = true, del = true, prt = true, sup = false;
    bool hasPassword = false;  // read only: a hash is stored
    bool right(Right r) const;
};

class OperatorStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// All operators in the order stored. Throws OperatorStoreError when the store
// cannot be read (a missing store is empty).
std::vector<Operator> listOperators(const std::string& dataLog);
std::optional<Operator> findOperator(const std::string& dataLog, std::string_view id);

// Why a change of the operator store was refused; Ok when it was done.
enum class OperatorChange {
    Ok,
    BadId,           // empty, longer than 14 columns, or not a plain name
    BadName,         // text the settings file cannot hold
    NotFound,        // no operator with that ID
    BadPassword,     // empty, or holds a NUL character
    LastSupervisor,  // passwords are on and no supervisor with a password would remain
};

// Adds an operator or changes name and rights of an existing one (the
// password stays). The first operator of an empty store is always made a
// supervisor, so that somebody can manage the others once passwords count.
OperatorChange saveOperator(const std::string& dataLog, const Operator& op);
OperatorChange removeOperator(const std::string& dataLog, std::string_view id);
OperatorChange setPassword(const std::string& dataLog, std::string_view id,
                           std::string_view password);
// Turns passwords on or off (PassNoUse). Turning them on is refused while no
// supervisor with a password exists.
OperatorChange usePasswords(const std::string& dataLog, bool on);

// ---- signing in --------------------------------------------------------------------

enum class SignIn { Ok, Unknown, WrongPassword, StoreUnreadable };

// Checks ID and password against the store; on success the operator becomes
// the signed-in one of this process, and the name and ID are also written to
// this PC's SLSTRING.INI [PASS] for readers of the option strings.
SignIn signIn(const std::string& programLog, const std::string& dataLog, std::string_view id,
              std::string_view password);
void signOut();
// The signed-in operator's ID, if any.
std::optional<std::string> signedInId();

// ---- password hashes -----------------------------------------------------------------

// A new salted yescrypt hash of the password. Throws std::runtime_error when
// no hash can be made.
std::string hashPassword(std::string_view password);
// True when the password matches a stored yescrypt ("$y$") or SHA-512 ("$6$")
// hash; any other stored text never matches.
bool checkPassword(std::string_view password, std::string_view storedHash);

}  // namespace qd
