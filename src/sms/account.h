// This PC's account at its SMS service, as the settings window " 문자서비스
// 설정" edits it: the service, the account ids, the sender number, the
// servers' addresses, the picture upload's FTP(S) account and the passwords.
//
// Contract:
// - Everything but the passwords lives in the program LOG's SLUSER.INI [SMS]
//   (keys of sms_service.h: SMS, UserSID ... User5ID, OKTele, UserTele, ANSW,
//   DUPE, MSoftURL, MunjaneURL, TimeOut, CAFile, FTPHost, FTPPort, FTPMode,
//   FTPPassive, FTPUser). Other keys and sections of the file are kept.
// - The passwords live only in the secrets store ("sms/User5Pass", ...,
//   "sms/FTPPass"). The form never holds a stored password: it knows only
//   whether one is there; a password typed replaces the stored one, an empty
//   one leaves it, "remove" deletes it. Saving takes every password key out
//   of the INI file (an old program's scrambled password is moved into the
//   store when the form is read).
// - checkAccount() says, before anything is written, what is wrong (refusals,
//   with the field to go to) and what the operator should confirm (warnings).
// - saveAccount() writes the secrets first; when the store refuses one, the
//   INI file is left as it was.
#pragma once

#include "sms/sms_service.h"
#include "store/secrets.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qd::sms {

// The services in the order of their numbers (SLUSER.INI "SMS" 1 to 5).
struct ServiceChoice {
    ServiceId id;
    const char* caption;  // as the list shows it
    bool supported;       // false: exists only as a Windows component
    const char* idKey;    // SLUSER.INI key of its account id
    const char* passKey;  // the old INI key of its password; the store's key is "sms/" + this
};
const std::array<ServiceChoice, 5>& serviceChoices();
const ServiceChoice& choiceOf(ServiceId id);

struct PasswordEdit {
    bool stored = false;                // the store holds one (read with the form)
    std::optional<std::string> typed;   // typed: replaces; nullopt or empty: unchanged
    bool remove = false;                // delete the stored one (when nothing is typed)
};

struct AccountForm {
    ServiceId service = ServiceId::Munjane;
    std::array<std::string, 5> accounts;     // by service number - 1; blank: none
    std::array<PasswordEdit, 5> passwords;   // likewise
    bool useSender = false;       // OKTele
    std::string sender;           // UserTele
    bool confirmEach = false;     // ANSW
    bool skipDuplicates = true;   // DUPE
    std::string msoftUrl, munjaneUrl;
    std::string timeoutSeconds = "30";  // TimeOut in seconds (the file keeps ms)
    std::string caFile;
    std::string ftpHost, ftpPort = "21", ftpUser;
    bool ftpPlain = false;        // FTPMode "FTP"
    bool ftpPassive = true;
    PasswordEdit ftpPassword;
    // Where the passwords go, for the window ("desktop keyring", a file's path).
    std::string secretsWhere;
    // Something the store could not tell while reading (a password's state unknown).
    std::string readProblem;

    std::string& account() { return accounts[static_cast<std::size_t>(service) - 1]; }
    PasswordEdit& password() { return passwords[static_cast<std::size_t>(service) - 1]; }
};

// The form from SLUSER.INI and the store; an old INI password of any service
// (and "FTPPass") is moved into the store first. An unreadable file reads as
// the defaults, and readProblem says why.
AccountForm readAccount(const std::string& programFolder, store::SecretStore& secrets);

enum class AccountField {
    None, Service, Account, Password, Sender, Server, TimeOut, CaFile, FtpHost, FtpPort, FtpUser, FtpPassword
};

struct AccountCheck {
    std::string refusal;          // empty: nothing wrong
    AccountField field = AccountField::None;
    std::vector<std::string> warnings;  // to confirm before saving
    bool ok() const { return refusal.empty(); }
};

// The rules, in the order of the window's fields. fileExists tells whether a
// CA file can be read (null: std::filesystem).
AccountCheck checkAccount(const AccountForm& form,
                          const std::function<bool(const std::string&)>& fileExists = {});

// The form's values written into an INI file's [SMS] section (no password).
void putAccount(const AccountForm& form, ini::IniFile& file);

// The settings the services would read from the saved form.
ServiceSettings settingsOf(const AccountForm& form);

// The password to try the chosen service with: the one typed, else the
// stored one; nullopt and why when there is none.
std::optional<std::string> trialPassword(const AccountForm& form, store::SecretStore& secrets,
                                         std::string* why = nullptr);

struct SaveOutcome {
    bool ok = false;
    std::string message;  // what failed, for the operator
};
// Checks nothing (call checkAccount first): writes the secrets, then the INI.
SaveOutcome saveAccount(const AccountForm& form, const std::string& programFolder,
                        store::SecretStore& secrets);

// The trial of the "시험" button: the service's login, then its balance;
// done gets whether both worked and the plain words for the operator.
void tryAccount(SmsService& service, std::function<void(bool ok, std::string text)> done);

}  // namespace qd::sms
