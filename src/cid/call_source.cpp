#include "cid/call_source.h"

#include <algorithm>

namespace qd::cid {

std::string sourceStateWord(SourceState s) {
    switch (s) {
        case SourceState::Stopped: return "꺼짐";
        case SourceState::Unavailable: return "사용할 수 없음";
        case SourceState::Connecting: return "연결 중";
        case SourceState::Connected: return "연결됨";
        case SourceState::LoggedOut: return "로그인 안 됨";
        case SourceState::LoggingOut: return "로그아웃 중";
    }
    return {};
}

std::string sourceStatusLabel(const std::string& name, const SourceStatus& s) {
    std::string out = name + ": " + sourceStateWord(s.state);
    if (!s.text.empty()) out += " (" + s.text + ")";
    return out;
}

void CallSource::setStatus(SourceState s, std::string text) {
    if (status_.state == s && status_.text == text) return;
    status_ = {s, std::move(text)};
    if (events_.state) events_.state(status_);
}

SimulatedSource::SimulatedSource(std::string name, SourceCapabilities caps)
    : name_(std::move(name)), caps_(caps) {}

SourceCapabilities SimulatedSource::allCapabilities() {
    SourceCapabilities c;
    c.login = c.dial = c.missedCalls = c.ownNumbers = c.sms = c.ring = true;
    return c;
}

void SimulatedSource::start() {
    ++starts;
    setStatus(SourceState::Connected);
}

void SimulatedSource::stop() { setStatus(SourceState::Stopped); }

void SimulatedSource::logout(std::function<void()> done) {
    if (!holdLogout) {
        stop();
        if (done) done();
        return;
    }
    setStatus(SourceState::LoggingOut);
    pendingLogout_ = std::move(done);
}

void SimulatedSource::finishLogout() {
    stop();
    auto done = std::move(pendingLogout_);
    pendingLogout_ = nullptr;
    if (done) done();
}

bool SimulatedSource::dial(const std::string& number) {
    if (!caps_.dial || status().state != SourceState::Connected) return false;
    dialled.push_back(number);
    return true;
}

namespace {
bool removeItem(std::vector<MissedItem>& items, const std::string& sequence,
                std::vector<std::string>& confirmed) {
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const MissedItem& m) { return m.sequence == sequence; });
    if (it == items.end()) return false;
    items.erase(it);
    confirmed.push_back(sequence);
    return true;
}
}  // namespace

bool SimulatedSource::confirmMissedCall(const std::string& sequence) {
    return removeItem(calls, sequence, confirmedCalls);
}

bool SimulatedSource::confirmMissedSms(const std::string& sequence) {
    return removeItem(smsList, sequence, confirmedSms);
}

std::string telLink(std::string_view number) {
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) return {};
    const auto first = number.find_first_not_of(' ');
    const bool plus = first != std::string_view::npos && number[first] == '+';
    return std::string("tel:") + (plus ? "+" : "") + digits;
}

std::optional<CallOutcome> recordReplay(CallReception& reception, const IncomingCall& call) {
    if (call.serial.empty()) return std::nullopt;
    IncomingCall c = call;
    c.buffered = true;
    c.onlyNew = true;
    CallOutcome o = reception.recordCall(c);
    if (o.result == CallOutcome::Result::Known) return std::nullopt;
    return o;
}

void SourceRestart::request(const std::vector<CallSource*>& sources, std::int64_t nowMs) {
    if (busy_) return;  // merged into the restart under way
    busy_ = true;
    timedOut_ = 0;
    deadline_ = nowMs + kLogoutTimeoutMs;
    generation_ = std::make_shared<int>(0);
    waiting_ = static_cast<int>(sources.size()) + 1;  // +1 until every logout was asked
    std::weak_ptr<int> gen = generation_;
    for (CallSource* s : sources) {
        s->logout([this, gen] {
            if (gen.expired() || !busy_) return;  // a late answer of an earlier restart
            if (--waiting_ == 0) finish();
        });
    }
    if (--waiting_ == 0) finish();
}

bool SourceRestart::tick(std::int64_t nowMs) {
    if (!busy_ || nowMs < deadline_) return false;
    timedOut_ = waiting_;
    finish();
    return true;
}

void SourceRestart::finish() {
    busy_ = false;
    waiting_ = 0;
    generation_.reset();
    if (start_) start_();
}

}  // namespace qd::cid
