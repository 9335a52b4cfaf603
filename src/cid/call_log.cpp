#include "cid/call_log.h"

#include "cid/call_rules.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/phone.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <optional>
#include <random>

namespace qd::cid {
namespace {

using store::Table;

// Changes one record under its lock; the lock is given back on failure too.
template <class Change>
void underLock(Table& t, int recno, Change change) {
    if (!t.isLocked(recno)) t.lock(recno);
    writeLocked(t, recno, change);
}

std::string cutTo(const Table& t, std::string_view field, const std::string& text) {
    return codec::cutColumns(text, t.fieldWidth(field));
}

}  // namespace

CallRow readCallRow(const Table& t) {
    CallRow r;
    r.recno = t.recNo();
    r.dateTime = t.getTrimmed("CIDDATE") + " " + t.getTrimmed("CIDTIME");
    r.tele = trim(t.getString("CIDTELE"));
    r.line = trim(t.getString("CIDLINE"));
    r.custNo = trim(t.getString("CIDSERI"));
    r.name = trim(t.getString("CIDNAME"));
    r.address = trim(t.getString("CIDADDR"));
    r.serial = trim(t.getString("CIDSNUM"));
    r.data = trim(t.getString("CIDDATA"));
    r.mode = trim(t.getString("CIDMODE"));
    r.buff = trim(t.getString("CIDBUFF"));
    r.stat = trim(t.getString("CIDSTAT"));
    r.memo = t.getMemo("CIDMEMO");
    return r;
}

const std::array<std::string, kCallListColumns>& callListHeaders() {
    static const std::array<std::string, kCallListColumns> h{
        "순번",   "수신일시", "전화번호", "회선", "고객명", "고객주소", "고객번호",
        "cid일련번호", "수신번호", "C", "B", "S", "메모", "위치"};
    return h;
}

std::string callListCell(const CallRow& r, int column, int rowNumber) {
    switch (column) {
        case 0: return numberText(rowNumber, 4);
        case 1: return r.dateTime;
        case 2: return displayPhone(r.tele);
        case 3: return r.line;
        case 4: return r.name;
        case 5: return r.address;
        case 6: return r.custNo;
        case 7: return r.serial;
        case 8: return r.data;
        case 9: return r.mode;
        case 10: return r.buff;
        case 11: return r.stat;
        case 12: return r.memo;
        case 13: return std::to_string(r.recno);
        default: return {};
    }
}

CellColour callListColour(const CallRow& r, int column) {
    if (column == 1 && r.buff == "B") return CellColour::Yellow;
    if (column == 3 && r.stat == kSms) return CellColour::Lime;
    return CellColour::None;
}

ShowRequest showRequestOf(const CallRow& row, char shift) {
    ShowRequest q;
    q.shift = shift;
    q.address = row.address;
    q.display = row.tele;
    q.name = row.name;
    q.serial = row.serial;
    q.line = row.line;
    q.mode = row.mode;
    q.custNo = row.custNo;
    q.kind = row.stat;
    q.buffered = row.buff == "B";
    q.number = row.tele;
    q.dateTime = row.dateTime;
    q.summary = row.memo;
    return q;
}

// ---------------------------------------------------------------- poller

void CallPoller::start(Table& log) { start(log.recCount()); }

void CallPoller::start(int knownCount) {
    known_ = knownCount;
    own_.clear();
}

void CallPoller::noteOwn(int recno) {
    if (recno <= known_) return;
    own_.insert(recno);
    // Own records right after the known count are passed at once; what lies
    // behind another PC's record waits for the poll.
    while (!own_.empty() && *own_.begin() == known_ + 1) {
        own_.erase(own_.begin());
        ++known_;
    }
}

std::vector<CallRow> CallPoller::poll(Table& log) {
    std::vector<CallRow> rows;
    const int n = log.recCount();
    if (n < known_) {
        // The log was emptied or replaced: nothing in it is new.
        start(n);
        return rows;
    }
    for (int r = known_ + 1; r <= n; ++r) {
        if (own_.count(r)) continue;
        log.go(r);
        if (log.eof() || log.deleted()) continue;
        rows.push_back(readCallRow(log));
    }
    known_ = n;
    own_.erase(own_.begin(), own_.upper_bound(n));
    return rows;
}

// ---------------------------------------------------------------- reception

void CallReception::attach(Table& log) {
    log_ = &log;
    poller_.start(log);
}

void CallReception::detach() { log_ = nullptr; }

void CallReception::setRandom(std::function<int()> random) { random_ = std::move(random); }

Table& CallReception::log() {
    if (!log_) throw store::EngineError("The call log is not open.");
    return *log_;
}

std::string CallReception::newSerial() {
    int n;
    if (random_) {
        n = random_();
    } else {
        static std::mt19937 gen{std::random_device{}()};
        n = std::uniform_int_distribution<int>(0, 99998)(gen);
    }
    return localCallSerial(now(), n);
}

int CallReception::append(const CallRow& row) {
    Table& t = log();
    t.setOrder("CIDDATE");
    t.appendBlank();
    const int r = t.recNo();
    underLock(t, r, [&] {
        t.replace("CIDDATE", callDateOf(row.dateTime));
        t.replace("CIDTIME", callTimeOf(row.dateTime));
        t.replace("CIDTELE", row.tele);
        t.replace("CIDLINE", row.line);
        t.replace("CIDSERI", row.custNo);
        t.replace("CIDNAME", row.name);
        t.replace("CIDADDR", row.address);
        t.replace("CIDDATA", row.data);
        t.replace("CIDMEMO", row.memo);
        t.replace("CIDMODE", row.mode);
        t.replace("CIDBUFF", row.buff);
        t.replace("CIDSTAT", row.stat);
        t.replace("CIDSNUM", row.serial);
    });
    poller_.noteOwn(r);
    return r;
}

std::vector<CallRow> CallReception::loadCallList(int maxRows) {
    Table& t = log();
    std::vector<CallRow> rows;
    // Records appended while we read are left to the next poll.
    // Another PC's records the poll has not passed yet (appended since it
    // last looked, or while we read) are left to it: it lists them and shows
    // them as the new calls they are.
    t.setOrder("CIDDATE");
    t.goBottom();
    if (maxRows > 0 && !t.eof()) {
        t.skip(-(maxRows - 1));
        while (!t.eof() && static_cast<int>(rows.size()) < maxRows) {
            if (poller_.seen(t.recNo())) rows.push_back(readCallRow(t));
            t.skip(1);
        }
    }
    return rows;
}

namespace {

// The caller, looked up by the host when there is something to look up. A
// failing lookup must not lose the call: it is stored as an unknown caller.
TCallerData lookUp(const CallerHost& host, const std::string& number, bool location,
                   std::string& error) {
    TCallerData c;
    const std::string digits = callerDigits(number);
    if (digits.empty() || !host.OnCallerLookup) return c;
    try {
        c = host.OnCallerLookup(digits, location);
    } catch (const std::exception& e) {
        error = e.what();
        c = TCallerData{};
    }
    if (c.Mode.empty()) c.Mode = "P";
    c.CustNo = storableText(c.CustNo);
    c.CustName = storableText(c.CustName);
    c.Addr1 = storableText(c.Addr1);
    c.Addr2 = storableText(c.Addr2);
    c.Info = storableText(c.Info);
    c.Mode = storableText(c.Mode);
    return c;
}

// A new row of the log: when, the number as received, the serial and what
// the customer lookup found.
CallRow callerRow(const std::string& dateTime, const std::string& number,
                  const std::string& serial, const TCallerData& caller) {
    CallRow row;
    row.dateTime = dateTime;
    row.custNo = caller.CustNo;
    row.name = caller.CustName;
    row.address = trim(caller.Addr1) + " " + trim(caller.Addr2);
    row.serial = serial;
    row.data = number;
    row.mode = caller.Mode;
    return row;
}

}  // namespace

CallOutcome CallReception::recordCall(const IncomingCall& call) {
    Table& t = log();
    CallOutcome o;
    const std::string number = storableText(trim(call.number));
    const std::string flag = call.buffered ? "B" : "";
    std::string serial = cutTo(t, "CIDSNUM", storableText(trim(call.serial)));

    // A call with its own serial may reach other PCs too: the question
    // whether it is stored and its append are one step under the table lock.
    const bool given = !serial.empty();
    HeldTable held(t, given);
    if (given) {
        std::optional<int> stored;
        bool wasDeleted = false;
        t.setOrder("CIDSNUM");
        t.setShowDeleted(true);  // a deleted call was stored all the same
        try {
            // The whole serial must match: "q12" is another call than "q123".
            if (t.seekExact(serial) && t.found()) {
                stored = t.recNo();
                wasDeleted = t.deleted();
                // Of several records with the serial (a deleted one and a
                // live one), the live one takes a flag.
                while (wasDeleted) {
                    t.skip(1);
                    if (t.eof() || trim(t.getString("CIDSNUM")) != serial) break;
                    if (!t.deleted()) {
                        stored = t.recNo();
                        wasDeleted = false;
                    }
                }
            }
        } catch (...) {
            t.setShowDeleted(false);
            t.setOrder("CIDDATE");
            throw;
        }
        t.setShowDeleted(false);
        if (stored) {
            const int r = *stored;
            if (wasDeleted || call.onlyNew) {
                t.setOrder("CIDDATE");
                o.result = CallOutcome::Result::Known;
                return o;
            }
            try {
                t.go(r);
                underLock(t, r, [&] { t.replace("CIDBUFF", flag); });
            } catch (...) {
                t.setOrder("CIDDATE");
                throw;
            }
            t.go(r);
            o.result = CallOutcome::Result::Updated;
            o.row = readCallRow(t);
            t.setOrder("CIDDATE");
            return o;
        }
        t.setOrder("CIDDATE");
    } else {
        serial = newSerial();
    }

    TCallerData caller;
    switch (numberAction(number, settings)) {
        case NumberAction::Discard:
            return o;
        case NumberAction::Lookup:
            caller = lookUp(host, number, settings.ADDNO, o.lookupError);
            break;
        case NumberAction::Spam:
            caller.Info = kSpam;
            break;
        case NumberAction::Keep:
            break;
    }

    const std::string line = storableText(
        call.line == 0 ? trim(call.lineName) : lineName(settings, call.port, call.line));
    const std::string dateTime =
        call.dateTime.empty() ? callDateTimeText(now()) : storableText(trim(call.dateTime));

    CallRow row = callerRow(dateTime, number, serial, caller);
    row.tele = displayNumber(number);
    row.line = line;
    row.buff = flag;
    row.stat = kTelephone;
    row.memo = caller.Info;
    const int r = append(row);
    t.go(r);
    o.result = CallOutcome::Result::Stored;
    o.row = readCallRow(t);

    ShowRequest q = showRequestOf(row, 'C');
    q.number = number;  // the number as received, not its display format
    o.show = showCall(q, settings);
    return o;
}

CallOutcome CallReception::recordSms(const IncomingSms& sms) {
    Table& t = log();
    CallOutcome o;
    const std::string number = storableText(trim(sms.number));
    std::string serial = cutTo(t, "CIDSNUM", storableText(trim(sms.serial)));
    if (serial.empty()) serial = newSerial();
    const TCallerData caller = lookUp(host, number, false, o.lookupError);
    const std::string dateTime =
        sms.dateTime.empty() ? callDateTimeText(now()) : storableText(trim(sms.dateTime));

    CallRow row = callerRow(dateTime, number, serial, caller);
    row.tele = formatPhone(number);
    row.line = storableText(trim(sms.lineName));
    row.stat = kSms;
    row.buff = sms.buffered ? "B" : "";
    row.memo = smsSummary(caller.CustName, storableText(sms.message));
    const int r = append(row);
    t.go(r);
    o.result = CallOutcome::Result::Stored;
    o.row = readCallRow(t);

    ShowRequest q = showRequestOf(row, 'C');
    q.number = number;
    o.show = showCall(q, settings);
    return o;
}

std::vector<SharedCall> CallReception::poll() {
    std::vector<SharedCall> out;
    if (!log_) return out;
    for (CallRow& row : poller_.poll(*log_)) {
        SharedCall c;
        if (settings.CIDSH) c.show = showCall(showRequestOf(row, 'C'), settings);
        c.row = std::move(row);
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<CallRow> CallReception::findSerial(const std::string& serial) {
    if (!log_) return std::nullopt;
    Table& t = *log_;
    const std::string key = cutTo(t, "CIDSNUM", storableText(trim(serial)));
    if (key.empty()) return std::nullopt;
    t.setOrder("CIDSNUM");
    std::optional<CallRow> row;
    if (t.seekExact(key) && t.found() && !t.deleted()) row = readCallRow(t);
    t.setOrder("CIDDATE");
    return row;
}

std::optional<CallRow> CallReception::readRecord(int recno) {
    if (!log_) return std::nullopt;
    log_->go(recno);
    if (log_->eof() || log_->deleted()) return std::nullopt;
    return readCallRow(*log_);
}

}  // namespace qd::cid

// ---------------------------------------------------------------- commands

namespace qd::cid {

CallRow CallReception::copyCall(const CallRow& row) {
    Table& t = log();
    CallRow copy = row;
    copy.serial = newSerial();
    if (settings.TIMON) {
        copy.dateTime = callDateTimeText(now());
    } else {
        // Characters 1-10 and 12-16 of the row's date and time.
        copy.dateTime = callDateOf(row.dateTime) + " " + callTimeOf(row.dateTime);
    }
    copy.memo.clear();
    // Stored as every call stores it, right-aligned, so the customer's own
    // list of calls finds the copy.
    copy.custNo = codec::padLeft(codec::cutColumns(trim(row.custNo), 10), 10);
    const int r = append(copy);
    t.go(r);
    return readCallRow(t);
}

DeleteResult CallReception::deleteCall(int recno, const std::string& serial) {
    Table& t = log();
    t.go(recno);
    if (t.eof() || t.deleted()) return DeleteResult::Gone;
    t.lock(recno);  // reads the record again
    if (t.deleted()) {
        t.unlock(recno);
        return DeleteResult::Gone;
    }
    if (trim(t.getString("CIDSNUM")) != trim(serial)) {
        t.unlock(recno);
        return DeleteResult::Changed;
    }
    writeLocked(t, recno, [&] { t.deleteRecord(); });
    return DeleteResult::Deleted;
}

std::optional<CallRow> CallReception::relinkCaller(const CallRow& row) {
    Table& t = log();
    if (!trim(row.custNo).empty()) return std::nullopt;
    if (numberAction(storableText(trim(row.data)), settings) != NumberAction::Lookup)
        return std::nullopt;
    std::string error;
    const TCallerData c = lookUp(host, row.data, settings.ADDNO, error);
    if (!error.empty()) throw store::EngineError(error);
    if (trim(c.CustNo).empty()) return std::nullopt;
    t.go(row.recno);
    if (t.eof() || t.deleted()) return std::nullopt;
    t.lock(row.recno);  // reads the record again
    // Another PC may have linked the call meanwhile (an order saved for it),
    // or the record is no longer this call.
    if (t.deleted() || trim(t.getString("CIDSNUM")) != trim(row.serial) ||
        !trim(t.getString("CIDSERI")).empty()) {
        t.unlock(row.recno);
        return std::nullopt;
    }
    writeLocked(t, row.recno, [&] {
        replaceCut(t, "CIDSERI", c.CustNo);
        replaceCut(t, "CIDNAME", c.CustName);
        replaceCut(t, "CIDADDR", trim(c.Addr1) + " " + trim(c.Addr2));
        replaceCut(t, "CIDMODE", c.Mode);
        t.replace("CIDMEMO", c.Info);
    });
    t.go(row.recno);
    return readCallRow(t);
}

int repairDuplicateSerials(Table& t) {
    const int width = t.fieldWidth("CIDSNUM");
    // The duplicates first: the walk must not follow records whose key it
    // changes.
    std::vector<std::pair<int, std::string>> renames;
    t.setOrder("CIDSNUM");
    t.goTop();
    std::string last;
    bool first = true;
    while (!t.eof()) {
        const std::string serial = trim(t.getString("CIDSNUM"));
        if (!first && !serial.empty() && serial == last) renames.emplace_back(t.recNo(), serial);
        last = serial;
        first = false;
        t.skip(1);
    }
    auto taken = [&t](const std::string& key) { return t.seekExact(key) && t.found(); };
    int count = 0;
    try {
        for (const auto& [recno, serial] : renames) {
            std::string candidate;
            for (int n = 1;; ++n) {
                const std::string suffix = std::to_string(n);
                const int room = width - static_cast<int>(suffix.size());
                candidate = codec::cutColumns(serial, std::max(room, 0)) + suffix;
                if (!taken(candidate)) break;
            }
            t.go(recno);
            if (t.eof() || t.deleted()) continue;
            t.lock(recno);
            if (t.deleted() || trim(t.getString("CIDSNUM")) != serial) {
                t.unlock(recno);
                continue;
            }
            writeLocked(t, recno, [&] { t.replace("CIDSNUM", candidate); });
            ++count;
        }
    } catch (...) {
        t.setOrder("CIDDATE");
        throw;
    }
    t.setOrder("CIDDATE");
    return count;
}

}  // namespace qd::cid
