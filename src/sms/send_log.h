// The send log SLSMSLOG.DBF in the data folder: one record per recipient of
// every text sent or failed, by hand or automatically, so a failed dispatch
// text is seen and can be sent again. Opened (and made when missing, with an
// atomic create) by openSmsLog in store/openers.h; made by --init-data too.
//
// Fields:
//   SLSL01 C10  date "YYYY.MM.DD"      SLSL02 C8   time "HH:MM:SS"
//   SLSL03 C10  service ("M-Soft", "문자네", ...)
//   SLSL04 C20  recipient's phone      SLSL05 C30  recipient's name
//   SLSL06 C3   kind "SMS"/"LMS"/"MMS" SLSL07 C1   "Y" sent, "N" failed
//   SLSL08 C10  the service's result code
//   SLSL09 C120 the result text        SLSL10 C20  the operator
//   SLSL11 C1   "A" automatic send, " " by hand
//   SLSL12 C20  sender number          SLSL13 C40  title
//   SLSL14 M    the text as sent to this recipient
// Tag SLSL01 on SLSL01+SLSL02 (date and time order).
#pragma once

#include "sms/sms_service.h"
#include "store/table.h"

#include <ctime>
#include <string>
#include <vector>

namespace qd::sms {

struct SendLogEntry {
    std::string date;       // "YYYY.MM.DD"
    std::string time;       // "HH:MM:SS"
    std::string service;
    std::string phone;
    std::string name;
    std::string kind;       // "SMS", "LMS", "MMS"
    bool sent = false;
    std::string code;       // the service's code as text
    std::string result;     // the result text
    std::string operatorId;
    bool automatic = false;
    std::string sender;
    std::string subject;
    std::string text;       // the whole text sent to this recipient
    int recNo = 0;          // set by readSendLog
};

// One entry per recipient of a finished send, stamped with when.
std::vector<SendLogEntry> logEntriesOf(const Message& message, const SendReport& report,
                                       const std::string& service, const std::string& operatorId,
                                       bool automatic, std::time_t when);

// Appends the entries to the open log (lock, write, unlock, commit each).
// Values too long for their field are cut on a character boundary; the text
// goes whole into the memo.
void appendSendLog(store::Table& log, const std::vector<SendLogEntry>& entries);

struct SendLogFilter {
    std::string fromDate, toDate;  // "YYYY.MM.DD", inclusive; empty: open
    int sent = -1;                 // -1 all, 0 failed only, 1 sent only
    std::string phoneDigits;       // the recipient's digits contain these
    std::string name;              // the recipient's name contains this
    bool automaticOnly = false;
};

// The entries that pass the filter, oldest first.
std::vector<SendLogEntry> readSendLog(store::Table& log, const SendLogFilter& filter);

// The message that sends a logged entry again, now, to the same recipient
// (an MMS as an LMS: the picture is not kept).
Message resendMessage(const SendLogEntry& entry);

}  // namespace qd::sms
