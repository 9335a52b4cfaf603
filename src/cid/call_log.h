// The call log SLCIDT.DBF as the caller-ID window uses it: recording calls
// and SMS, the rows of the call list, and the poll that finds the calls other
// PCs wrote into the shared log.
//
// The log is only ever appended to, so the calls another PC wrote since we
// last looked are exactly the physical records past the count we knew. The
// poll walks those records by number, whatever their dates (a PC whose clock
// is behind, a missed call reported later). The records this handle appended
// itself are remembered by record number and skipped, so a call is never
// shown twice on the PC that took it, even when another PC appended in
// between. The known count is taken when the log is attached, so the first
// poll never replays the history as new calls; a reload of the list keeps
// it, so a call another PC wrote is still shown here by the next poll.
//
// A call that comes with its own serial (a telephone service's sequence, a
// network server's call) may reach several PCs at once: whether it is stored
// and its append are decided under the call log's table lock, so it is
// stored once however many PCs receive it. The call log is never packed: a
// deleted call keeps its record, marked deleted, and with it its serial, so
// a call a server reports again after the operator deleted it is known and
// never stored a second time.
#pragma once

#include "cid/call_history.h"
#include "cid/call_host.h"
#include "cid/call_settings.h"
#include "cid/call_show.h"
#include "store/table.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qd::cid {

// One record of the call log, as the list shows it.
struct CallRow {
    int recno = 0;         // physical record number
    std::string dateTime;  // CIDDATE + " " + CIDTIME
    std::string tele;      // CIDTELE
    std::string line;      // CIDLINE
    std::string custNo;    // CIDSERI
    std::string name;      // CIDNAME
    std::string address;   // CIDADDR
    std::string serial;    // CIDSNUM
    std::string data;      // CIDDATA, the number as received
    std::string mode;      // CIDMODE
    std::string buff;      // CIDBUFF, "B" when not a live call
    std::string stat;      // CIDSTAT, "T" or "S"
    std::string memo;      // CIDMEMO
};

// The current record of an open call log (text fields trimmed).
CallRow readCallRow(const store::Table& log);

// The list: 14 columns.
inline constexpr int kCallListColumns = 14;
// The most rows the list loads.
inline constexpr int kCallListRows = 9000;
const std::array<std::string, kCallListColumns>& callListHeaders();
// The text of a column; rowNumber is the row's number in the list (from 1).
std::string callListCell(const CallRow& row, int column, int rowNumber);
enum class CellColour { None, Yellow, Lime };
// Column 1 is yellow for a call that was not live, column 3 lime for an SMS.
CellColour callListColour(const CallRow& row, int column);

// ShowCall for a stored record: redisplay of a list row ('D') or a call
// another PC wrote ('C'). The number is the stored display number, so a
// withheld call still counts as withheld.
ShowRequest showRequestOf(const CallRow& row, char shift);

// A call from a caller-ID unit, a telephone service, or the command line.
struct IncomingCall {
    int port = 0;          // 1..5 serial ports; 0 telephone services and others
    int line = 0;          // line on the unit; 0: lineName is given
    std::string lineName;  // with line 0
    std::string serial;    // the service's serial ("q" + sequence); empty: a new one is made
    bool buffered = false; // kept in a unit's memory or reported afterwards
    // Reported again after the fact (a server's log): stored only when no
    // call with its serial was ever stored, and a stored one is left as it is.
    bool onlyNew = false;
    std::string number;    // as received
    std::string dateTime;  // "YYYY.MM.DD HH:MM"; empty: now
};

// An SMS from a telephone service.
struct IncomingSms {
    std::string lineName;
    std::string dateTime;  // empty: now
    std::string number;
    std::string message;
    std::string serial;  // empty: a new one is made
    bool buffered = false;  // reported afterwards (a missed SMS fetched later)
};

struct CallOutcome {
    enum class Result {
        Discarded,  // the settings drop this number: nothing stored, listed or shown
        Stored,     // a new record: add row to the list, make it current, then show
        Updated,    // a call already stored: only its CIDBUFF changed (row.recno,
                    // row.buff); the list row with that record number takes the flag
        Known,      // a call stored before (deleted since, or reported again with
                    // onlyNew): nothing changed, nothing to list or show
    };
    Result result = Result::Discarded;
    CallRow row;
    // The lookup failed (the call is stored as from an unknown caller); the
    // window tells the operator.
    std::string lookupError;
    std::optional<ShowOutcome> show;
};

// Finds the calls other handles appended to the call log.
class CallPoller {
public:
    // The log's present physical count becomes the known count.
    void start(store::Table& log);
    void start(int knownCount);
    // A record this handle appended; the poll passes over it.
    void noteOwn(int recno);
    // Whether the list may show the record now: one the poll has passed, or
    // one of this handle's own. Another PC's record past the known count is
    // left to the poll, which lists and shows it.
    bool seen(int recno) const { return recno <= known_ || own_.count(recno) > 0; }
    // The records appended since the last look, by other handles only, in
    // record order; deleted ones are passed over.
    std::vector<CallRow> poll(store::Table& log);
    int known() const { return known_; }

private:
    int known_ = 0;
    std::set<int> own_;
};

// A call another PC wrote: always a list row; shown (and reacted to) only
// when the settings share calls.
struct SharedCall {
    CallRow row;
    std::optional<ShowOutcome> show;
};

// The plain side of the caller-ID window.
class CallReception {
public:
    CallerHost host;
    CallerSettings settings;

    // The call log the host lends (open, current layout); the poll starts
    // from its present count. detach(): the log was closed.
    void attach(store::Table& log);
    void detach();
    bool attached() const { return log_ != nullptr; }
    store::Table* logTable() const { return log_; }

    // Random numbers for local call serials (default: a seeded generator).
    void setRandom(std::function<int()> random);

    // The rows of the list: the newest kCallListRows calls in date order, the
    // newest last. The known count stays: another PC's call the poll has not
    // passed yet is left out here and comes with the next poll, shown as a
    // new call.
    std::vector<CallRow> loadCallList(int maxRows = kCallListRows);

    CallOutcome recordCall(const IncomingCall& call);
    CallOutcome recordSms(const IncomingSms& sms);

    // One tick of the network poll: the new calls of other PCs.
    std::vector<SharedCall> poll();
    // The stored call or SMS whose serial is exactly this one ("q12" never
    // finds "q123"); empty when none is stored or the log is not attached.
    std::optional<CallRow> findSerial(const std::string& serial);
    // A record read again (to refresh the current list row); empty when the
    // record is gone or the log is not attached.
    std::optional<CallRow> readRecord(int recno);

    const CallPoller& poller() const { return poller_; }

    // " 복사": appends a copy of the row as this PC's own call (the poll
    // passes over it, and the known count stays, so a call another PC wrote
    // just before is still listed): a new serial, now as date and time with
    // TIMON, else the row's, the summary empty. The copy as stored.
    CallRow copyCall(const CallRow& row);
    // Deletes a call's record. Under the record's lock it is read again: a
    // record already deleted is Gone, one that holds another serial now is
    // Changed, and neither is touched.
    DeleteResult deleteCall(int recno, const std::string& serial);
    // "고객정보 재확인" of one row of an unregistered caller: the number as
    // received is looked up (when a live call's would be); when a customer is found and the record, read
    // again under its lock, is the same call still without a customer, the
    // customer (number, name, address, mode, summary) is written into it.
    // The row as stored then; empty when nothing was written. A failing
    // lookup throws.
    std::optional<CallRow> relinkCaller(const CallRow& row);

private:
    store::Table& log();
    std::string newSerial();
    int append(const CallRow& r);

    store::Table* log_ = nullptr;
    CallPoller poller_;
    std::function<int()> random_;
};

// "자료점검": every call serial held by more than one record is made unique.
// The log is walked in serial order, so every duplicate is found wherever it
// lies; of each group the first record (in record order) keeps the serial,
// each other one gets the serial followed by the smallest number that makes
// a serial no record holds (the serial cut so that the number fits the
// field). Each record is changed under its lock, and only when it still
// holds the duplicated serial. Returns how many records got a new serial.
int repairDuplicateSerials(store::Table& log);

}  // namespace qd::cid
