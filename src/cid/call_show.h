// Showing one call: the texts of the two panes and the reactions a live call
// asks for. The window carries them out; nothing here touches a window.
#pragma once

#include "cid/call_settings.h"

#include <optional>
#include <string>

namespace qd::cid {

// What ShowCall is given.
struct ShowRequest {
    char shift = 'C';  // 'C' a new call, 'D' the redisplay of a list row
    std::string address;
    std::string display;  // display number
    std::string name;
    std::string serial;
    std::string line;
    std::string mode = "P";
    std::string custNo;
    std::string kind = "T";  // "T" telephone, "S" SMS
    bool buffered = false;   // not a live call (kept in a unit, reported afterwards)
    std::string number;
    std::string dateTime;  // "YYYY.MM.DD HH:MM"
    std::string summary;
};

// The SMS that tells the office's mobile about a call while it is away.
struct AwayNotice {
    std::string Mode = "P";
    std::string Name = "알림이";
    std::string Phone;
    std::string Message;
    std::string Sender;  // empty: the office's sender number (SLUSER.INI [SMS] UserTele)
    bool AutoSend = true;
};

// The line the left pane takes for an away notification that no SMS sender
// could carry (none is set up on this PC): the operator sees that the
// office's mobile was not told.
std::string awayNotSentLine(const AwayNotice& notice);

// A caller's name as the button shows it: the stored "name/department"
// without the "/" when there is no department.
std::string shownCallerName(const std::string& custName);

// The latest live call, kept for the main window's button.
struct LatestCall {
    std::string display;
    std::string custNo;
    std::string mode;
    std::string line;
    std::string serial;
};

// What the large pop-up is handed.
struct PopUpCall {
    bool memoOnNewLine = false;  // MEMGO
    std::string display;
    std::string address;
    std::string custNo;
    std::string mode;
    std::string line;
    std::string serial;
    bool preferNewB = false;  // COPON: the second new-customer entry when the host has one
    std::string number;       // "발신자표시제한" or the number's display format
    std::string summary;
};

// What the auto-close question is handed.
struct AutoCloseCall {
    std::string text;
    std::string custNo;
    std::string mode;
    std::string line;
    std::string serial;
};

struct ShowOutcome {
    char shift = 'C';
    std::string text;  // for the current pane
    bool live = false;
    std::optional<std::string> clipboard;  // CLPON: the number for the clipboard
    bool bringUp = false;                  // restore the program and show the window
    bool switchColour = false;             // the current pane's colour blue <-> red
    std::optional<AutoCloseCall> autoClose;  // when other windows are open
    std::optional<PopUpCall> popUp;
    std::optional<AwayNotice> away;
    std::optional<LatestCall> latest;
    std::string buttonCaption;  // with latest: the main window's button
};

ShowOutcome showCall(const ShowRequest& r, const CallerSettings& s);

enum class PaneColour { Black, Blue, Red };

// The two panes: the current call and the one before. With the wide layout
// the current pane is the right one, with the narrow layout the left one.
struct CallPanes {
    std::string current;
    std::string previous;
    PaneColour colour = PaneColour::Black;  // of the current pane
    void apply(const ShowOutcome& o);
};

}  // namespace qd::cid
