#include "cid/call_commands.h"

#include "cid/call_rules.h"
#include "store/codec.h"
#include "store/text.h"

#include <algorithm>
#include <cctype>

namespace qd::cid {

namespace {

bool registered(const CallRow& row) { return !trim(row.custNo).empty(); }

// The new-customer entry for an unregistered caller.
CallCommand newCustomerCommand(const CallerSettings& s, const CommandButtons& b) {
    if (s.COPON && b.newB) return CallCommand::NewB;
    return b.newA ? CallCommand::NewA : CallCommand::None;
}

}  // namespace

CommandButtons commandButtons(const CallerHost& host) {
    CommandButtons b;
    b.newB = static_cast<bool>(host.OnOrderNewB);
    return b;
}

CallCommand enterCommand(const CallerSettings& s, bool memoEditorFocused, const CallRow* row,
                         const CommandButtons& buttons) {
    if (!s.ENTON || memoEditorFocused || !row) return CallCommand::None;
    // " 정보" on an unregistered caller would open nothing: Enter then takes
    // the caller as a new customer, as a double click does.
    if (buttons.info && registered(*row)) return CallCommand::Info;
    return newCustomerCommand(s, buttons);
}

CallCommand doubleClickCommand(const CallerSettings& s, const CallRow& row,
                               const CommandButtons& buttons) {
    if (registered(row)) return CallCommand::Info;
    return newCustomerCommand(s, buttons);
}

std::string paddedCustomerNumber(const CallRow& row) {
    return codec::padLeft(codec::cutColumns(trim(row.custNo), 10), 10);
}

std::optional<OrderOpenArgs> infoArguments(const CallRow& row, const CallerSettings& s) {
    if (!registered(row)) return std::nullopt;
    OrderOpenArgs a;
    if (s.DAYON) a.date = codec::cutColumns(row.dateTime, 10);
    a.phone = row.tele;
    a.custNo = paddedCustomerNumber(row);
    a.mode = row.mode;
    a.line = row.line;
    a.serial = row.serial;
    return a;
}

OrderNewArgs newCustomerArguments(const CallRow& row) {
    if (registered(row)) return {};
    return {row.tele, row.line, row.serial};
}

ConsultArgs consultArguments(const CallRow& row) {
    return {paddedCustomerNumber(row), row.name, row.tele};
}

LabelArgs labelArguments(const CallRow& row) {
    LabelArgs a;
    a.date = row.dateTime.substr(0, std::min<std::size_t>(10, row.dateTime.size()));
    a.time = row.dateTime.size() > 11 ? row.dateTime.substr(11, 5) : std::string();
    a.phone = row.tele;
    a.custNo = paddedCustomerNumber(row);
    return a;
}

LabelButton labelButton(const CallerHost& host, bool callSelected) {
    if (!host.OnLabelPrint) return {false, kLabelNoPrintHint};
    if (!callSelected) return {false, kLabelNoCallHint};
    return {true, kLabelHint};
}

LabelButton copyButton(const CallRow* call, bool logOpen) {
    if (!call) return {false, kCopyNoCallHint};
    if (!logOpen) return {false, kCopyNoLogHint};
    if (!registered(*call)) return {false, kCopyUnregisteredHint};
    return {true, kCopyHint};
}

std::string mobileNumberIn(const std::string& display) {
    static const char* const kPrefixes[] = {"010-", "011-", "016-", "017-", "018-", "019-"};
    std::size_t at = std::string::npos;
    for (const char* p : kPrefixes) at = std::min(at, display.find(p));
    if (at == std::string::npos) return {};
    std::string out = display.substr(at, 4);
    for (std::size_t i = at + 4; i < display.size() && out.size() < 15; ++i) {
        const char c = display[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '-')) break;
        out.push_back(c);
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '-')) out.pop_back();
    return out;
}

std::string dialDigits(const std::string& display) {
    std::string out;
    for (char c : display)
        if (c != ' ' && c != '-') out.push_back(c);
    return out;
}

AwayNotice awayTestNotice(const CallerSettings& s) {
    AwayNotice n;
    n.Mode = "P";
    n.Name = "외출중";
    n.Phone = s.MYCALL;  // sent from the office's number, as a real notice is
    n.Message = "알림이 테스트입니다";
    n.AutoSend = true;
    return n;
}

UnitCheckPlan unitCheckPlan(const std::string& cidis) {
    UnitCheckPlan p;
    const std::string v = trim(cidis);
    if (v == "1") {
        p.lines = {"", " 환경설정에서 단말기 종류를 설정하십시오", " 현재 지정된 단말기가 없습니다."};
    } else if (v == "4" || v == "5" || v == "7" || v == "8") {
        p.runCheck = true;
    }
    return p;
}

OrderOpenArgs copyOrderArguments(const CallRow& copy, const std::string& paddedCustNo,
                                 const CallerSettings& s) {
    OrderOpenArgs a;
    if (s.DAYON) a.date = codec::cutColumns(copy.dateTime, 10);
    a.phone = copy.tele;
    a.custNo = paddedCustNo;
    a.mode = copy.mode;
    a.line = copy.line;
    a.serial = copy.serial;
    return a;
}

PopUpCall rowPopUp(const CallRow& row, const CallerSettings& s) {
    ShowRequest q = showRequestOf(row, 'C');
    q.buffered = false;
    q.kind = kTelephone;
    CallerSettings big = s;
    big.BIGON = true;
    return *showCall(q, big).popUp;
}

AutoCloseCall rowAutoClose(const CallRow& row) {
    return {row.memo, row.custNo, row.mode, row.line, row.serial};
}

std::string copyRefusedText(const std::string& custNo) {
    return "고객번호( " + trim(custNo) + " )가 존재하지 않아 복사가 안됩니다";
}

const char* const kRepairQuestion =
    "업그레이드 작업후에 CID일련번호가 중복된 경우 이 작업을 하시면 해결됩니다\r\r확실히 진행하시겠습니까 ? ";

std::string repairDoneText(int count) { return "작업을 완료하였습니다 " + std::to_string(count); }

std::string memoChangedQuestion(const std::string& present) {
    return "다른 PC에서 이 고객의 메모를 먼저 바꾸었습니다.\r\n\r\n" + present +
           "\r\n\r\n입력한 메모로 바꾸겠습니까 ?";
}

const std::vector<MenuItemDef>& gridMenuItems() {
    static const std::vector<MenuItemDef> items{
        {MenuCommand::Call, "PopUpCall",
         "&1. 전화걸기 - 현재위치의 고객에게 전화를 겁니다 ( LG U+ 고객만 )", "F7", true},
        {MenuCommand::MyCall, "PopUpMyCall",
         "&2. 알림중지 - 부재 시 알림이 서비스가 작동 중입니다", "", true},
        {MenuCommand::All, "PopUpAll",
         "&3. 전체보기 - 최근수신내역 이외에 전체수신내역을 확인합니다", "", false},
        {MenuCommand::Scan, "PopUpScan",
         "&4. 고객정보 재확인 - 등록 안된 곳에서 걸려온 전화번호의 고객정보를 다시 한번 확인합니다",
         "", false},
        {MenuCommand::Sum, "PopUpSum", "&5. 통화량집계 - 년간 수신내역을 집계내어 보여줍니다.", "",
         true},
        {MenuCommand::Cls, "PopUpCls", "&6. 자료삭제 - 현재 위치의 자료를 삭제합니다", "Ctrl+F4",
         false},
        {MenuCommand::Cmp, "PopUpCmp", "&7. 일괄삭제 - 기간을 지정하여 일괄삭제합니다", "", true},
        {MenuCommand::Big, "PopUpBig",
         "&8. 크게보기 - 환경설정에서 최대한으로 크게보기를 테스트합니다", "", false},
        {MenuCommand::YN, "PopUpYN",
         "&9. 자동닫기 - 다른 작업 중에 전화가 걸려오면 작업 중이던 창을 강제로 닫기 테스트합니다",
         "", true},
        {MenuCommand::Excel, "PopUpExcel",
         "&a. 엑셀로 저장하기 - 화면에 보이는 자료를 엑셀파일로 저장합니다", "", false},
        {MenuCommand::Check, "PopUpCheck", "&b. 자료점검 - 구버전의 자료호환성문제를 점검합니다",
         "", false},
        {MenuCommand::Qook, "PopUpQook", "&c. 부재중확인 - KT OPEN API의 부재중전화를 확인합니다 ",
         "", false},
        {MenuCommand::Help, "PopupHlp", "&d. 도 움 말 - 사용법을 간단하게 안내합니다", "F1", false},
    };
    return items;
}

MenuItemState menuItemState(MenuCommand c, const MenuContext& m) {
    static const char* kNoRow = "현재 위치의 수신내역이 없습니다.";
    static const char* kNoLog = "수신내역 파일이 열려 있지 않습니다.";
    auto on = [](bool ok, const char* why) { return MenuItemState{ok, ok ? "" : why}; };
    switch (c) {
        case MenuCommand::Call:
        case MenuCommand::Big:
        case MenuCommand::YN:
            return on(m.rowSelected, kNoRow);
        case MenuCommand::MyCall:
            return on(m.awayOn, "부재 시 알림이 서비스가 꺼져 있습니다.");
        case MenuCommand::All:
            return on(m.historyWindow, kNoWindowHint);
        case MenuCommand::Sum:
            return on(m.summaryWindow, kNoWindowHint);
        case MenuCommand::Scan:
            return on(m.rowSelected && m.logOpen, m.logOpen ? kNoRow : kNoLog);
        case MenuCommand::Cls:
            if (!m.mayDelete) return {false, "삭제 권한이 없습니다."};
            return on(m.rowSelected && m.logOpen, m.logOpen ? kNoRow : kNoLog);
        case MenuCommand::Cmp:
            if (!m.mayDelete) return {false, "삭제 권한이 없습니다."};
            if (!m.logOpen) return {false, kNoLog};
            return on(m.periodDelete, kNoWindowHint);
        case MenuCommand::Excel:
            if (!m.mayExport) return {false, "인쇄 권한이 없습니다."};
            return on(m.rowSelected, kNoRow);
        case MenuCommand::Check:
            return on(m.logOpen, kNoLog);
        case MenuCommand::Qook:
            return on(m.missedCalls && m.logOpen,
                      "부재중전화를 가져올 수 있는 전화 서비스가 연결되어 있지 않습니다.");
        case MenuCommand::Help:
            return {true, ""};
    }
    return {};
}

MemoView memoEditorText(const std::string& memo, bool memgo) {
    MemoView v;
    if (memgo) {
        const std::string firstLine = memo.substr(0, memo.find('\n'));
        v.text = trim(firstLine).empty() ? memo : "\n" + memo;
        v.caretAtStart = true;
    } else {
        v.text = memo.empty() ? memo : memo + "\n";
    }
    return v;
}

bool loadsMemo(const CallerSettings& s, const CallRow& row, const CallerHost& host,
               bool editing) {
    return s.MEMON && registered(row) && static_cast<bool>(host.OnMemoLoad) && !editing;
}

bool runCallCommand(CallCommand command, const CallRow& row, const CallerSettings& s,
                    const CallerHost& host) {
    switch (command) {
        case CallCommand::None:
        case CallCommand::Copy:  // the window runs these: they need the call log
        case CallCommand::Sms:   // and the SMS window
            return false;
        case CallCommand::NewA:
        case CallCommand::NewB: {
            const auto& slot = command == CallCommand::NewA ? host.OnOrderNew : host.OnOrderNewB;
            if (!slot) return false;
            const OrderNewArgs a = newCustomerArguments(row);
            return slot(a.phone, a.line, a.serial);
        }
        case CallCommand::Info: {
            if (!host.OnOrderOpen) return false;
            const auto a = infoArguments(row, s);
            if (!a) return false;
            return host.OnOrderOpen(a->date, a->phone, a->custNo, a->mode, a->line, a->serial);
        }
        case CallCommand::Consult: {
            if (!host.OnConsult) return false;
            const ConsultArgs a = consultArguments(row);
            return host.OnConsult(a.custNo, a.name, a.phone);
        }
        case CallCommand::Label: {
            if (!host.OnLabelPrint) return false;
            const LabelArgs a = labelArguments(row);
            return host.OnLabelPrint(a.kind, a.date, a.time, a.phone, a.custNo);
        }
    }
    return false;
}

}  // namespace qd::cid
