// The operator's rights and identity.
//
// With passwords off (data LOG SLUSER.INI [PASS] PassNoUse "Y", the default)
// every right is granted and the name and ID are the option strings
// [PASS] NAME / ID of this PC's SLSTRING.INI.
//
// With passwords on (PassNoUse "N") and no operator set up yet -- an office
// that keeps its rights per PC -- each right is the option string [PASS]
// ADD/REP/DEL/PRT/SUP of this PC's SLSTRING.INI ("N" denies) and nobody signs
// in; the program says at start that operators can be set up. The same holds,
// with a warning at start, when the operator file cannot be read: an office
// is never unable to start, and the unreadable file itself grants nothing.
//
// Once an operator has a password, operators sign in with an ID and a
// password. Operators live in SLOPER.INI of the data LOG, one section per
// operator ID, holding the name, the rights (Y/N) and a salted password hash
// (yescrypt); passwords are never stored. Rights are read from the signed-in
// operator's record each time they are asked for; nobody signed in, an
// unreadable store or a removed operator grants nothing.
//
// Where a running program's rights come from is settled at its start and kept
// until it ends: another PC setting the first password or switching passwords
// on takes effect here at the next start (or when an operator signs in here),
// never by taking every right away from a program already running.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

enum class SignIn { Ok, Unknown, WrongPassword, StoreUnreadable };

enum class Right { Add, Rep, Del, Prt, Sup };

// Key of a right in the settings files: "ADD", "REP", "DEL", "PRT", "SUP".
const char* rightKey(Right r);

inline constexpr const char* kOperatorStoreFile = "SLOPER.INI";

// True when passwords are not used. Read only when dataLog exists; an
// existing file that cannot be read counts as passwords on.
bool passwordsOff(const std::string& dataLog);

// Where the rights come from, as the files say now: everyone (passwords off),
// this PC's option strings (passwords on and no operator with a password, or
// an operator file that cannot be read), or the signed-in operator (passwords
// on and an operator with a password).
enum class RightsFrom { Everyone, ThisPc, ThisPcStoreUnreadable, Operators };
RightsFrom rightsFrom(const std::string& dataLog);
// True when a program starting now asks for an ID and a password.
inline bool signInRequired(const std::string& dataLog) {
    return rightsFrom(dataLog) == RightsFrom::Operators;
}

// What one running program knows of its operator: where its rights come from
// for a data folder, settled by the first question about that folder and kept
// until the program ends, and the operator signed in. A sign-in makes the
// rights come from the signed-in operator from then on.
class RightsSession {
public:
    RightsFrom from(const std::string& dataLog);
    bool has(Right r, const std::string& programLog, const std::string& dataLog);
    std::string operatorName(const std::string& programLog, const std::string& dataLog);
    std::string operatorId(const std::string& programLog, const std::string& dataLog);
    // Checks ID and password against the store; see signIn below.
    SignIn signIn(const std::string& programLog, const std::string& dataLog,
                  std::string_view id, std::string_view password);
    void signOut() { who_.reset(); }
    std::optional<std::string> signedInId() const;

private:
    struct SignedIn {
        std::string id;
        std::string name;
    };
    std::map<std::string, RightsFrom> from_;
    std::optional<SignedIn> who_;
};

// The session of this program; the functions below ask it.
RightsSession& thisProgram();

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
    LastSupervisor,  // passwords are on and no supervisor with a password would remain,
                     // or the first password would go to somebody who is not one
};

// Adds an operator or changes name and rights of an existing one (the
// password stays). The first operator of an empty store is always made a
// supervisor, so that somebody can manage the others once passwords count.
OperatorChange saveOperator(const std::string& dataLog, const Operator& op);
OperatorChange removeOperator(const std::string& dataLog, std::string_view id);
// While passwords are on and nobody has one yet, the first password makes
// operators sign in: it is refused unless a supervisor then has a password,
// so that the office is never locked out of its settings.
OperatorChange setPassword(const std::string& dataLog, std::string_view id,
                           std::string_view password);
// Turns passwords on or off (PassNoUse). Turning them on is refused while no
// supervisor with a password exists.
OperatorChange usePasswords(const std::string& dataLog, bool on);

// ---- signing in --------------------------------------------------------------------


// Checks ID and password against the store; on success the operator becomes
// the signed-in one of this program (its rights come from the operator from
// now on), and the name and ID are also written to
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
