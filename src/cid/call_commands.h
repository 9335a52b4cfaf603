// The caller-ID window's order commands: which one Enter and a double click
// on a call run, and what each hands the host. The window only wires keys,
// buttons and the list to these.
#pragma once

#include "cid/call_host.h"
#include "cid/call_log.h"
#include "cid/call_settings.h"

#include <optional>
#include <string>

namespace qd::cid {

// Captions and hints of the order buttons (" 신규A[F2]" and " 신규B[F3]"
// may be renamed by the settings, see newCustomerCaptionA/B).
inline constexpr const char* kNewAHint = "신규고객(A)으로 새로 입력합니다.";
inline constexpr const char* kNewBHint = "신규고객(B)으로 새로 입력합니다.";
inline constexpr const char* kInfoCaption = " 정보[F5]";
inline constexpr const char* kInfoHint = "발신자의 상세고객정보로 이동합니다";
inline constexpr const char* kConsultCaption = " 상담[F4]";
inline constexpr const char* kConsultHint = "수신내역을 상담관리에 등록합니다";
inline constexpr const char* kLabelCaption = " 라벨[F11]";
inline constexpr const char* kLabelHint = "현재 자료위치의 수신내역을 프린터로 인쇄합니다";
// The label button's tooltip while it cannot print.
inline constexpr const char* kLabelNoCallHint = "인쇄할 수신내역을 먼저 선택하십시오";
inline constexpr const char* kLabelNoPrintHint = "이 PC에서는 라벨을 인쇄할 수 없습니다";

enum class CallCommand {
    None,
    NewA,  // " 신규A[F2]": first new-customer entry
    NewB,  // " 신규B[F3]": second new-customer entry
    Info,  // " 정보[F5]": the caller's customer
    Label, // " 라벨[F11]": the call's label
    Consult, // " 상담[F4]": the call into the consultation log
};

// Which order buttons are enabled.
struct CommandButtons {
    bool newA = true;
    bool newB = false;
    bool info = true;
};

// The buttons as the host's slots allow: the second new-customer entry only
// when its slot is filled.
CommandButtons commandButtons(const CallerHost& host);

// Enter (with ENTON on, the memo editor not focused, a data row current):
// " 정보" for a registered caller; otherwise " 신규B" when COPON is on and
// that button is enabled, else " 신규A". A button that is disabled is not
// pressed. None when Enter is not a command here.
CallCommand enterCommand(const CallerSettings& s, bool memoEditorFocused, const CallRow* row,
                         const CommandButtons& buttons);

// A double click on a data row: " 정보" when the row has a customer number,
// else " 신규B" when COPON is on and the second entry exists, else " 신규A".
CallCommand doubleClickCommand(const CallerSettings& s, const CallRow& row,
                               const CommandButtons& buttons);

// The row's customer number trimmed and right-aligned in 10 characters
// (cut to its first 10 when longer).
std::string paddedCustomerNumber(const CallRow& row);

struct OrderOpenArgs {
    std::string date;  // "YYYY.MM.DD" of the call with DAYON, else empty
    std::string phone;
    std::string custNo;  // padded
    std::string mode;
    std::string line;
    std::string serial;
    friend bool operator==(const OrderOpenArgs&, const OrderOpenArgs&) = default;
};

struct OrderNewArgs {
    std::string phone;
    std::string line;
    std::string serial;
    friend bool operator==(const OrderNewArgs&, const OrderNewArgs&) = default;
};

// " 정보": nothing for a row without customer number.
std::optional<OrderOpenArgs> infoArguments(const CallRow& row, const CallerSettings& s);
// " 신규A" / " 신규B": the row's number, line and serial; all empty for a
// registered caller (a new customer that is not this call's).
OrderNewArgs newCustomerArguments(const CallRow& row);

// " 상담": the padded customer number, the name and the display number.
struct ConsultArgs {
    std::string custNo;
    std::string name;
    std::string phone;
    friend bool operator==(const ConsultArgs&, const ConsultArgs&) = default;
};
ConsultArgs consultArguments(const CallRow& row);

// " 라벨": what the label of a call is printed with (kind 0 is the only
// kind).
struct LabelArgs {
    int kind = 0;
    std::string date;    // characters 1-10 of the date and time, "YYYY.MM.DD"
    std::string time;    // characters 12-16, "HH:MM"
    std::string phone;   // the display number
    std::string custNo;  // padded (blank for an unregistered caller)
    friend bool operator==(const LabelArgs&, const LabelArgs&) = default;
};
LabelArgs labelArguments(const CallRow& row);

// The label button: enabled only with a call selected and a way to print;
// the tooltip says why not.
struct LabelButton {
    bool enabled = false;
    std::string hint;
};
LabelButton labelButton(const CallerHost& host, bool callSelected);

// Runs a command for a row through the host's slots. False when nothing was
// called (no command, an empty slot, " 정보" on an unregistered caller) or
// the slot said so.
bool runCallCommand(CallCommand command, const CallRow& row, const CallerSettings& s,
                    const CallerHost& host);

}  // namespace qd::cid
