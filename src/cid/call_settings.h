// The caller-ID settings of this PC: LOG/SLCALLER.INI under the program
// folder, section "SET". A flag is on exactly when its value is "Y"; key
// names match in any letter case; a missing file or key gives the default.
#pragma once

#include "store/ini.h"

#include <array>
#include <string>

namespace qd::cid {

struct CallerSettings {
    CallerSettings();

    bool SCRON = true;    // a live call brings the program and the window up
    bool AUTGO = false;   // offer to close other windows for a registered caller
    bool CIDSH = true;    // show calls other PCs wrote into the shared call log
    bool BIGON = false;   // a live call opens the large pop-up
    bool MEMON = false;   // the left pane is the customer memo editor
    bool MEMGO = false;   // the memo editor starts on a new first line
    bool COLON = true;    // each live call switches the pane colour blue / red
    bool ENTON = true;    // Enter acts as the customer shortcut
    bool DAYON = false;   // the call's date becomes the order date
    bool TIMON = false;   // a copied call gets the current date and time
    bool CLPON = false;   // the received number goes to the clipboard
    bool TOPON = true;    // the latest caller is shown on the main window's button
    bool MOSON = false;   // the PC's clock wins over a unit's own date and time
    bool COPON = false;   // unregistered callers go to the second new-customer entry
    bool CIDNO = false;   // the office does not use caller ID (start-up report only)
    bool NOBAL = false;   // a withheld number is not stored
    bool NOLEN = false;   // a number of fewer than 3 characters is not stored
    bool SPMON = false;   // a number of 1 to 7 characters is stored as spam
    bool ADDNO = false;   // the lookup returns location lines instead of address lines
    std::string CIDIS = "3";  // caller-ID unit type
    bool OKCALL = false;      // the away notification is running
    std::string MYCALL = "010-";
    std::array<bool, 5> CIDP{true, false, false, false, false};  // COM1..COM5 in use
    std::array<std::array<std::string, 5>, 5> CIDN;  // [port-1][line-1] names of lines 1..5
    std::array<std::string, 15> CIDx;                // names of lines 6..20
    std::string SCRIS = "1";  // "2": narrow layout
    bool MEMOFF = false;      // panes hidden
    std::string LINIS = "11";
    std::string FLDNA = "신규A";
    bool ChkNA = false;
    std::string FLDNB = "신규B";
    bool ChkNB = false;
    // Read by the host for the customer lookup.
    bool DDDNO = true;  // retry the lookup without the area code
    bool CurGo = true;  // of several customers with the number, the last one
    // The server the start-up report goes to ("http://host"); empty: no report.
    std::string REPURL;

    bool narrow() const { return SCRIS == "2"; }
};

std::string callerSettingsPath(const std::string& programFolder);
CallerSettings callerSettingsFrom(const ini::IniFile& file);
CallerSettings readCallerSettings(const std::string& programFolder);

// Name of line `line` (1..20) of the unit on port `port` (1..5).
std::string lineName(const CallerSettings& s, int port, int line);

// Captions of the two new-customer buttons ("[F2]", "[F3]").
std::string newCustomerCaptionA(const CallerSettings& s);
std::string newCustomerCaptionB(const CallerSettings& s);
// The away-notification menu item's caption.
std::string awayMenuCaption(const CallerSettings& s);

// Window geometry the settings ask for, in pixels.
struct CallerLayout {
    bool narrow = false;
    int panesHeight = 225;  // 1 when the panes are hidden
    int listHeight = 232;
    int width = 922;
    int height = 520;
};
CallerLayout callerLayout(const CallerSettings& s);

}  // namespace qd::cid
