// The caller-ID window's order commands: which one Enter and a double click
// on a call run, and what each hands the host. The window only wires keys,
// buttons and the list to these.
#pragma once

#include "cid/call_host.h"
#include "cid/call_log.h"
#include "cid/call_settings.h"
#include "cid/call_show.h"

#include <optional>
#include <string>
#include <vector>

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
inline constexpr const char* kCopyCaption = " 복사[F6]";
inline constexpr const char* kCopyHint = "현재 자료위치의 수신내역을 복사하여 고객정보로 이동합니다";
inline constexpr const char* kSmsCaption = " 문자[F10]";
inline constexpr const char* kSmsHint = "문자메시지(SMS)를 현재 위치의 한명에게만 전송합니다.";
// The buttons without a key: the wide row's caption, then the narrow row's.
inline constexpr const char* kSetCaption1 = "  설정";
inline constexpr const char* kSetCaption2 = " 설정";
inline constexpr const char* kSetHint = "사용자 업무환경에 맞게끔 조정합니다.";
inline constexpr const char* kCheckCaption1 = "  점검";
inline constexpr const char* kCheckCaption2 = " 점검";
inline constexpr const char* kCheckHint = "단말기가 정상적으로 동작하는지 테스트합니다.";
inline constexpr const char* kCloseCaption1 = "  닫기";
inline constexpr const char* kCloseCaption2 = " 닫기";
// " 문자" while the program has no way to send texts.
inline constexpr const char* kNoSmsHint = "이 PC에서는 문자를 보낼 수 없습니다.";
// A window of another part of the program that this one does not have.
inline constexpr const char* kNoWindowHint = "이 프로그램에는 아직 이 창이 없습니다.";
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
    Copy,    // " 복사[F6]": the call copied, an order for the copy
    Sms,     // " 문자[F10]": a text to the caller's mobile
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

// " 복사": a copy opens the order window of the call's customer, so only a
// registered caller's call can be copied, and only with the call log open.
inline constexpr const char* kCopyNoCallHint = "복사할 수신내역을 먼저 선택하십시오";
inline constexpr const char* kCopyUnregisteredHint = "고객으로 등록된 발신자의 수신내역만 복사할 수 있습니다";
inline constexpr const char* kCopyNoLogHint = "수신내역 파일이 열려 있지 않아 복사할 수 없습니다";
LabelButton copyButton(const CallRow* call, bool logOpen);

// " 문자": the mobile number in a display number: the first part that
// begins with "010-", "011-", "016-", "017-", "018-" or "019-", continued by
// digits, blanks and dashes, at most 15 characters in all (trailing blanks
// and dashes dropped); empty when there is none.
std::string mobileNumberIn(const std::string& display);

// The menu's dialling: the display number without blanks and dashes.
std::string dialDigits(const std::string& display);

// The away notification's test text (the menu's second item): to and from
// the MYCALL number, sent without the window.
AwayNotice awayTestNotice(const CallerSettings& s);

// "  점검": the lines the left pane takes and whether the unit check runs on
// the ports, by CIDIS: "1" no unit chosen (three lines), "4", "5", "7", "8"
// the unit check, anything else nothing.
struct UnitCheckPlan {
    std::vector<std::string> lines;
    bool runCheck = false;
};
UnitCheckPlan unitCheckPlan(const std::string& cidis);

// " 복사": the order window of the copy, whose row and serial are given.
OrderOpenArgs copyOrderArguments(const CallRow& copy, const std::string& paddedCustNo,
                                 const CallerSettings& s);
// " 복사" refused: the customer number is not in the customer table.
std::string copyRefusedText(const std::string& custNo);

// "&8. 크게보기": the large pop-up of a row as a live call with BIGON would
// open it; "&9. 자동닫기": the auto-close question of a row.
PopUpCall rowPopUp(const CallRow& row, const CallerSettings& s);
AutoCloseCall rowAutoClose(const CallRow& row);

// The questions and reports of the menu's commands.
// (The delete and the callers' re-check ask and tell as the history window
// does: deleteQuestion, recheckQuestion and recheckReport of call_history.h.)
extern const char* const kRepairQuestion;
std::string repairDoneText(int count);
inline constexpr const char* kNoWorkWindowText = "작업중인 창이 없지만 테스트로 자동닫기가 실행됩니다";
inline constexpr const char* kMemoSaveQuestion = "편집중이던 메모창을 저장하겠습니까 ? ";
// A memo another PC saved since this one was loaded (present: its text).
std::string memoChangedQuestion(const std::string& present);
inline constexpr const char* kMemoChangedNotice =
    "다른 PC에서 이 고객의 메모를 먼저 바꾸었습니다. 입력한 메모는 저장되지 않았습니다.";

// The list's context menu PopupMenuGrid, in menu order.
enum class MenuCommand { Call, MyCall, All, Scan, Sum, Cls, Cmp, Big, YN, Excel, Check, Qook, Help };
struct MenuItemDef {
    MenuCommand command;
    const char* name;      // PopUpCall ...
    const char* caption;   // PopUpMyCall's is replaced by awayMenuCaption
    const char* shortcut;  // "" when none
    bool separatorAfter;
};
const std::vector<MenuItemDef>& gridMenuItems();

// What decides whether a menu item can be used now.
struct MenuContext {
    bool rowSelected = false;    // a data row is current
    bool logOpen = false;        // the call log is lent to the window
    bool awayOn = false;         // OKCALL
    bool mayDelete = false;      // the DEL right
    bool mayExport = false;      // the PRT right
    bool historyWindow = false;  // the full history window exists in this program
    bool summaryWindow = false;  // the yearly summary window
    bool periodDelete = false;   // the period delete window
    bool missedCalls = false;    // a connected source fetches missed calls
};
struct MenuItemState {
    bool enabled = false;
    std::string hint;  // why not, when disabled
};
MenuItemState menuItemState(MenuCommand c, const MenuContext& m);

// The memo editor of the left pane: whose memo it holds, the text it was
// loaded with (what a save is checked against) and whether an edit is under
// way. The text shown for a loaded memo: with MEMGO an empty first line is
// put in front of a memo whose first line is not blank and the caret goes to
// the start; otherwise an empty line goes at the end of a memo that has one.
struct MemoView {
    std::string text;
    bool caretAtStart = false;
};
MemoView memoEditorText(const std::string& memo, bool memgo);

// Whether moving to a row loads its customer's memo: MEMON on, the row with
// a customer number, the host able to load memos, no edit under way.
bool loadsMemo(const CallerSettings& s, const CallRow& row, const CallerHost& host,
               bool editing);

// Runs a command for a row through the host's slots. False when nothing was
// called (no command, an empty slot, " 정보" on an unregistered caller) or
// the slot said so.
bool runCallCommand(CallCommand command, const CallRow& row, const CallerSettings& s,
                    const CallerHost& host);

}  // namespace qd::cid
