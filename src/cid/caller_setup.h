// What the caller-ID settings window " 환경설정" edits, as one record: read
// from this PC's settings files, checked, and written back.
//
// Contract:
// - readCallerSetup() reads LOG/SLCALLER.INI under the program folder
//   (sections [SET], [PORTS], [NCID], [AMI]) and LOG/SLUSER.INI ([KT],
//   [LGCEN]); missing files and keys give the defaults the caller window
//   uses. A unit type that is not one of the five units reads as none
//   chosen (CIDIS empty), and saving then leaves the file's value alone:
//   the window never switches the unit type on its own.
// - checkCallerSetup() finds the first value the files cannot take or the
//   sources could not use (a port that is no number, a forwarding start that
//   is no "YYYYMMDDHH", a device not under /dev, two units on one device,
//   a text CP949 cannot hold ...), with the page and control to show it on.
// - saveCallerSetup() writes nothing unless the record passes the check.
//   Passwords go only to the secrets store, never into a file; a password
//   typed anew replaces the stored one, and an old scrambled copy in
//   SLUSER.INI is removed with it. The secrets are written first: when the
//   store refuses one, no settings file is changed. Each settings file is
//   changed in one locked, atomic write that keeps every other key and the
//   order of the file.
#pragma once

#include "store/secrets.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qd::cid {

inline constexpr int kSetupPorts = 5;    // COM1 ... COM5
inline constexpr int kSetupLgLines = 9;  // LG U+ lines 01 ... 09

// The window's pages, in their order.
enum class SetupPage { BasicA, BasicB, Unit, Ports, Kt, Lg, Limits, Away, Display, Network };

// The forwarding types of an LG U+ line, by their index ("FW" + NN).
inline constexpr const char* kLgForwardTypes[] = {"해제", "무조건", "무응답", "통화중", "동시링"};

struct LgLineSetup {
    bool used = false;         // "US" + NN
    std::string number;        // "ID" + NN (stored scrambled)
    std::string forwardTo;     // "FT" + NN
    std::string forwardStart;  // "FD" + NN: "YYYYMMDDHH" or empty
    int forwardType = 0;       // "FW" + NN: index of kLgForwardTypes
};

struct CallerSetup {
    // " 1.기본설정A "
    bool CIDNO = false, CIDSH = true, SCRON = true, AUTGO = false, BIGON = false, DDDNO = true,
         CurGo = true, TOPON = true;
    // " 2.기본설정B "
    bool PRTON = false, ADDNO = false, CLPON = false, MOSON = false, COPON = false,
         MEMON = false, MEMGO = false, COLON = true, ENTON = true, TIMON = false, DAYON = false;
    // " 3.단말기 모델 ": "7", "8", "5", "4" or "9"; empty when none is chosen.
    std::string CIDIS;
    // " 4.통신포트 ": ports in use, the names of lines 1 to 5 of each port,
    // and the device of each port ([PORTS] COMn; empty: the board's own port).
    std::array<bool, kSetupPorts> CIDP{true, false, false, false, false};
    std::array<std::array<std::string, 5>, kSetupPorts> CIDN;
    std::array<std::string, kSetupPorts> device;
    // " 5. KT OPEN API " (SLUSER.INI [KT]); the password is a secret.
    bool ktUsed = false;
    std::string ktUserId;
    std::string ktAppKey;  // AppKey: the application key KT issued, 40 hex digits
    // " 6.인터넷전화(070) " (SLUSER.INI [LGCEN]); passwords are secrets.
    bool lgUsed = false;
    int lgDialLine = 0;  // LINE: 0 ... 8
    std::array<LgLineSetup, kSetupLgLines> lg;
    // " 7.수신제한 "
    bool NOBAL = false, NOLEN = false, SPMON = false;
    // " 8.외출중 알림 "
    bool OKCALL = false;
    std::string MYCALL = "010-";
    // " 9.화면표시 "
    bool ChkNA = false;
    std::string FLDNA = "신규A";
    bool ChkNB = false;
    std::string FLDNB = "신규B";
    bool MEMOFF = false;
    std::string LINIS = "11";  // "11" or "06"
    std::string SCRIS = "1";   // "1" or "2"
    // "10.네트워크 ": an NCID server and an Asterisk manager interface
    // (SLCALLER.INI [NCID], [AMI]); ports as typed, empty for the default.
    bool ncidUsed = false;
    std::string ncidHost;
    std::string ncidPort = "3333";
    bool amiUsed = false;
    std::string amiHost;
    std::string amiPort = "5038";
    std::string amiUser;
    std::string amiContext;      // incoming calls (empty: every context)
    std::string amiDialContext;  // where this PC's dialled numbers go
    std::string amiChannel;

    CallerSetup();
};

// The passwords as the operator typed them: nothing where the field was left
// empty (the stored secret stays).
// A stored password marked "비밀번호 지우기" is removed from the store (and an
// old copy from SLUSER.INI) on OK, unless a new one was typed as well.
struct SetupSecrets {
    std::optional<std::string> kt;
    std::optional<std::string> ami;
    std::array<std::optional<std::string>, kSetupLgLines> lg;
    bool removeKt = false;
    bool removeAmi = false;
    std::array<bool, kSetupLgLines> removeLg{};
};

// Which passwords are kept (in the store, or still as an old copy in
// SLUSER.INI that the sources move into the store): the window shows a
// placeholder for them, never the password.
struct StoredSecrets {
    bool kt = false;
    bool ami = false;
    std::array<bool, kSetupLgLines> lg{};
};

CallerSetup readCallerSetup(const std::string& programFolder);
StoredSecrets storedSecrets(store::SecretStore& secrets, const std::string& programFolder);

struct SetupProblem {
    SetupPage page;
    std::string control;  // object name of the control to put the caret in
    std::string message;  // for the operator
};
std::optional<SetupProblem> checkCallerSetup(const CallerSetup& s, const SetupSecrets& typed);

// Writes every setting and the typed passwords. Throws std::invalid_argument
// with the problem's message when the check fails and std::runtime_error
// when the store refuses a secret or a file cannot be written.
void saveCallerSetup(const std::string& programFolder, const CallerSetup& s,
                     const SetupSecrets& typed, store::SecretStore& secrets);

// "YYYYMMDDHH" of a real date and hour.
bool validForwardStart(const std::string& text);

// The device list of the units page: each serial port the system sees, by
// its stable /dev/serial/by-id/ name first when it has one, then by its
// device name.
struct SeenPort {
    std::string device;       // "/dev/ttyUSB0"
    std::string description;  // "USB-Serial Controller"
};
struct PortChoice {
    std::string device;  // what goes into [PORTS]
    std::string label;   // what the list shows
};
// byIdLinks: (link path, the device it points to).
std::vector<PortChoice> portChoices(const std::vector<SeenPort>& seen,
                                    const std::vector<std::pair<std::string, std::string>>& byIdLinks);

}  // namespace qd::cid
