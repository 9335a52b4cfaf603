// The plain side of the network caller-ID sources: the lines of an NCID
// server and the messages of an Asterisk manager interface, read into calls,
// and the requests the program sends. The sockets live in
// platform/network_sources.
#pragma once

#include "cid/call_log.h"

#include <map>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace qd::cid {

// The wait before the next connection attempt: first, doubled after each
// failed attempt (attempt 0 is the first retry), at most max.
int reconnectDelayMs(int attempt, int firstMs, int maxMs);

// Per PC, in the caller-ID settings file LOG/SLCALLER.INI:
// [NCID] Use ("Y"), Host, Port (3333);
// [AMI] Use ("Y"), Host, Port (5038), User, Context (the incoming calls'
// context; empty: every context), Channel (this PC's extension channel for
// dialling, e.g. "PJSIP/101"). The AMI secret is in the secrets store.
struct NetworkSourceSettings {
    bool ncidUsed = false;
    std::string ncidHost;
    int ncidPort = 3333;
    bool amiUsed = false;
    std::string amiHost;
    int amiPort = 5038;
    std::string amiUser;
    std::string amiContext;
    std::string amiChannel;
};
inline constexpr const char* kAmiSecretKey = "cid/AMI/Secret";
NetworkSourceSettings readNetworkSourceSettings(const std::string& programFolder);

// ---- NCID (default port 3333) ----

inline constexpr int kNcidPort = 3333;

// One server line. "CID:" is a call as it rings; "CIDLOG:" a call of the
// server's log, sent again on every connection. Anything else (the greeting,
// "300 End of call log", messages, garbage) is not a call.
struct NcidCall {
    bool replay = false;  // from CIDLOG:
    IncomingCall call;
};
// "CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0212345678*MESG*NONE*NAME*HONG*".
// DATE is MMDDYYYY, TIME HHMM; a line without a valid date and time, or
// without NMBR, is not a call. The serial is made of the date, time, line and
// number, so a replay of a call already stored finds it.
std::optional<NcidCall> parseNcidLine(std::string_view line);
// The fields between "*" pairs ("DATE" -> "12132026").
std::map<std::string, std::string> ncidFields(std::string_view line);

// ---- Asterisk manager interface (default port 5038) ----

inline constexpr int kAmiPort = 5038;

// One message: "Key: Value" lines up to a blank line.
using AmiMessage = std::map<std::string, std::string>;
// Splits what arrived into whole messages (CR LF or LF line ends); what is
// left of an unfinished message stays in buffer.
std::vector<AmiMessage> takeAmiMessages(std::string& buffer);

std::string amiLoginAction(std::string_view user, std::string_view secret);
// Dials: the extension's channel (e.g. "PJSIP/100") rings, and when picked
// up the number is dialled in the context. Values with a line break are
// refused (empty result).
std::string amiOriginateAction(std::string_view channel, std::string_view context,
                               std::string_view number, std::string_view actionId);

// A ringing incoming channel: "Newchannel" with ChannelState 4 ("Ring") and
// a caller number, in the context when one is set. One call per Linkedid
// (else Uniqueid): serial "a" + it. The line is the dialled extension.
std::optional<IncomingCall> amiCall(const AmiMessage& m, std::string_view context);

}  // namespace qd::cid
