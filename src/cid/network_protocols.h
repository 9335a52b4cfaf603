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
// context; empty: every context), DialContext (the context the numbers this
// PC dials go through, e.g. "from-internal"; empty: no dialling through the
// PBX), Channel (this PC's extension channel for dialling, e.g.
// "PJSIP/101"). The AMI secret is in the secrets store.
struct NetworkSourceSettings {
    bool ncidUsed = false;
    std::string ncidHost;
    int ncidPort = 3333;
    bool amiUsed = false;
    std::string amiHost;
    int amiPort = 5038;
    std::string amiUser;
    std::string amiContext;
    std::string amiDialContext;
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
    // What the server tells of the call: "n" + YYMMDDHHMM (+ SS when the
    // server sends seconds) + the line's first two letters or digits + "-" +
    // every digit of the number. Two calls from one number on one line in
    // one minute share it; the order they came in tells them apart
    // (NcidCallOrder).
    std::string identity;
};
// "CID: *DATE*12132026*TIME*1245*LINE*1*NMBR*0212345678*MESG*NONE*NAME*HONG*".
// DATE is MMDDYYYY, TIME HHMM (or HHMMSS); a line without a valid date and
// time, or without NMBR, is not a call. call.serial is the serial of the
// first call with its identity (ncidSerial(identity, 1)).
std::optional<NcidCall> parseNcidLine(std::string_view line);

// The call serial (at most 24 characters) of the n-th call (from 1) with an
// identity. The first keeps the identity's own form, cut to 24 characters by
// dropping the number's first digits; a later one ends in "/" + n, with as
// many of the number's digits dropped as that needs. So the serial a call
// was stored under is the serial its replay makes.
std::string ncidSerial(const std::string& identity, int nth);

// Counts the calls of one connection by identity. The server sends its whole
// log at every connection and then each call as it rings, the same to every
// client, so the n-th call with an identity on a connection is the same
// call on every PC and after every reconnection: a replayed log line finds
// the call it was stored as, exactly once, and a second call from one number
// in one minute is a call of its own. The log's calls are counted apart: the
// n-th of the log is the n-th call, a live call comes after all of the log's
// and the live ones before it (so a log line that came after a live call
// still finds it). Reset at each connection. Holds at most kMaxIdentities
// identities: past that, those of the oldest minutes go (the log comes in
// time order, so they are done with).
class NcidCallOrder {
public:
    static constexpr std::size_t kMaxIdentities = 4096;
    // The serial of this call: its identity and its number among the calls
    // with that identity so far.
    std::string next(const std::string& identity, bool replay);
    void reset() { counts_.clear(); }
    std::size_t size() const { return counts_.size(); }

private:
    struct Counts {
        int log = 0;
        int live = 0;
    };
    std::map<std::string, Counts> counts_;
};

// What the client sends when the line was quiet for a while, to learn
// whether the server is still there; any answer will do.
inline constexpr std::string_view kNcidProbe = "REQ: YO\r\n";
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

// A ringing incoming channel: "Newchannel" or "Newstate" with ChannelState 4
// ("Ring") or 5 ("Ringing") — a channel may be announced Down and ring
// later —, in the context when one is set. One call per Linkedid (else
// Uniqueid): serial "a" + it; the caller keeps the serials it took. The line
// is the dialled extension.
std::optional<IncomingCall> amiCall(const AmiMessage& m, std::string_view context);

// Asks the manager interface for an answer when the line was quiet for a
// while ("Response: Success", "Ping: Pong").
std::string amiPingAction(std::string_view actionId);

}  // namespace qd::cid
