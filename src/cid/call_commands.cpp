#include "cid/call_commands.h"

#include "store/codec.h"
#include "store/text.h"

#include <algorithm>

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

bool runCallCommand(CallCommand command, const CallRow& row, const CallerSettings& s,
                    const CallerHost& host) {
    switch (command) {
        case CallCommand::None:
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
