// Every way calls reach the program behind one interface: the serial units,
// the carriers' services, the network sources (an NCID server, an Asterisk
// PBX) and a simulated source for tests. A source is started and stopped,
// logs in and out where it has a login, may dial, may hold missed calls and
// SMS to fetch and confirm, and may know the account's own numbers. What it
// receives comes out through its events; the capability flags tell the
// settings window and the caller window which commands the source has.
#pragma once

#include "cid/call_log.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

enum class SourceState {
    Stopped,      // not started
    Unavailable,  // cannot work on this system (no component for it)
    Connecting,   // trying to reach its server or device; retried
    Connected,    // receiving calls
    LoggedOut,    // reachable but not logged in (a refused login)
    LoggingOut,   // a logout is under way
};

struct SourceStatus {
    SourceState state = SourceState::Stopped;
    std::string text;  // for the operator: why, or what the service answered
};

// The caller window's short word for a state.
std::string sourceStateWord(SourceState s);
// "NCID: 연결됨" and the like: the name, the state word and the text.
std::string sourceStatusLabel(const std::string& name, const SourceStatus& s);

struct SourceCapabilities {
    bool login = false;       // has a login (user and password)
    bool dial = false;        // can place a call
    bool missedCalls = false; // keeps missed calls and SMS to fetch
    bool ownNumbers = false;  // knows the account's numbers
    bool sms = false;         // reports SMS
    bool ring = false;        // reports ringing
};

// A missed call or SMS held by a service.
struct MissedItem {
    std::string dateText;  // the service's date and time ("YYYY-MM-DD HH:MM..." layout)
    std::string sequence;  // the service's sequence number
    std::string caller;
    std::string callee;
    std::string message;  // SMS only
};

struct SourceEvents {
    std::function<void(const IncomingCall&)> call;
    std::function<void(const IncomingSms&)> sms;
    // A call reported again after the fact (a server's log sent on every
    // connection): stored only when no call with its serial is stored.
    std::function<void(const IncomingCall&)> replay;
    // A line rang (or dialled): the line and the raw text, for a log.
    std::function<void(int line, const std::string& text)> ring;
    std::function<void(const SourceStatus&)> state;
};

class CallSource {
public:
    virtual ~CallSource() = default;

    virtual std::string name() const = 0;
    virtual SourceCapabilities capabilities() const = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    // Logs out; done() runs once the source is logged out (or at once when
    // it was not logged in). Never calls back into start().
    virtual void logout(std::function<void()> done) {
        stop();
        if (done) done();
    }
    // False when the source cannot dial or the number was refused.
    virtual bool dial(const std::string& number) {
        (void)number;
        return false;
    }
    virtual std::vector<MissedItem> missedCalls() { return {}; }
    virtual std::vector<MissedItem> missedSms() { return {}; }
    virtual bool confirmMissedCall(const std::string& sequence) {
        (void)sequence;
        return false;
    }
    virtual bool confirmMissedSms(const std::string& sequence) {
        (void)sequence;
        return false;
    }
    virtual std::vector<std::string> ownNumbers() { return {}; }

    const SourceStatus& status() const { return status_; }
    void setEvents(SourceEvents e) { events_ = std::move(e); }

protected:
    void setStatus(SourceState s, std::string text = {});
    void emitCall(const IncomingCall& c) const {
        if (events_.call) events_.call(c);
    }
    void emitReplay(const IncomingCall& c) const {
        if (events_.replay) events_.replay(c);
    }
    void emitSms(const IncomingSms& s) const {
        if (events_.sms) events_.sms(s);
    }
    void emitRing(int line, const std::string& text) const {
        if (events_.ring) events_.ring(line, text);
    }

    SourceEvents events_;

private:
    SourceStatus status_;
};

// A source driven by hand: what a test tells it to receive, hold or answer.
class SimulatedSource : public CallSource {
public:
    explicit SimulatedSource(std::string name = "SIM", SourceCapabilities caps = allCapabilities());
    static SourceCapabilities allCapabilities();

    std::string name() const override { return name_; }
    SourceCapabilities capabilities() const override { return caps_; }
    void start() override;
    void stop() override;
    // With holdLogout set, done() waits for finishLogout().
    void logout(std::function<void()> done) override;
    bool dial(const std::string& number) override;
    std::vector<MissedItem> missedCalls() override { return calls; }
    std::vector<MissedItem> missedSms() override { return smsList; }
    bool confirmMissedCall(const std::string& sequence) override;
    bool confirmMissedSms(const std::string& sequence) override;
    std::vector<std::string> ownNumbers() override { return numbers; }

    void receive(const IncomingCall& c) { emitCall(c); }
    void receive(const IncomingSms& s) { emitSms(s); }
    void finishLogout();

    std::vector<MissedItem> calls;    // held missed calls
    std::vector<MissedItem> smsList;  // held missed SMS
    std::vector<std::string> numbers;
    std::vector<std::string> dialled;
    std::vector<std::string> confirmedCalls;
    std::vector<std::string> confirmedSms;
    bool holdLogout = false;
    int starts = 0;

private:
    std::string name_;
    SourceCapabilities caps_;
    std::function<void()> pendingLogout_;
};

// The tel: link the desktop dials when no source can: "tel:" + the digits
// (a leading "+" kept); empty when the number has no digits.
std::string telLink(std::string_view number);

// A replayed call into the call log: nothing when a call with its serial was
// ever stored, live or deleted since (or the call has no serial); else
// stored as reported afterwards. The question and the append are one step
// under the call log's lock, so PCs replaying one server's log store each
// call once.
std::optional<CallOutcome> recordReplay(CallReception& reception, const IncomingCall& call);

// Restarting the sources after a change of settings: every source is logged
// out first, and started again once all logged out or the time-out passed.
// A request while a restart is under way is merged into it (the sources
// read their settings when they start), so start() is never re-entered.
class SourceRestart {
public:
    static constexpr std::int64_t kLogoutTimeoutMs = 5000;

    // start(): starts every source (the caller's own StartSources).
    explicit SourceRestart(std::function<void()> start) : start_(std::move(start)) {}

    // Begins a restart of these sources at time nowMs.
    void request(const std::vector<CallSource*>& sources, std::int64_t nowMs);
    // Starts the sources when the time-out has passed; true when it did.
    bool tick(std::int64_t nowMs);
    bool busy() const { return busy_; }
    // Sources that had not logged out when the time-out passed.
    int timedOut() const { return timedOut_; }

private:
    void finish();

    std::function<void()> start_;
    bool busy_ = false;
    bool again_ = false;
    int waiting_ = 0;
    int timedOut_ = 0;
    std::int64_t deadline_ = 0;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace qd::cid
