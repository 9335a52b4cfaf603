#include "sms/send_log.h"

#include "sms/form.h"
#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <cstdio>

namespace qd::sms {
namespace {

// Text the table can hold: a character CP949 has not becomes "?".
std::string storable(std::string_view utf8) {
    if (codec::tryToCp949(utf8)) return std::string(utf8);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = std::min(utf8CharLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view ch = utf8.substr(i, n);
        out += codec::tryToCp949(ch) ? std::string(ch) : std::string("?");
        i += n;
    }
    return out;
}

bool contains(const std::string& hay, const std::string& needle) {
    return needle.empty() || hay.find(needle) != std::string::npos;
}

}  // namespace

std::vector<SendLogEntry> logEntriesOf(const Message& message, const SendReport& report,
                                       const std::string& service, const std::string& operatorId,
                                       bool automatic, std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char date[48], time[32];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::vector<SendLogEntry> out;
    for (const RecipientResult& r : report.results) {
        SendLogEntry e;
        e.date = date;
        e.time = time;
        e.service = service;
        e.phone = r.recipient.phone;
        e.name = r.recipient.name;
        e.kind = kindName(r.kind);
        e.sent = r.sent;
        e.code = std::to_string(r.code);
        e.result = r.text;
        e.operatorId = operatorId;
        e.automatic = automatic;
        e.sender = message.sender;
        e.subject = r.kind == Kind::Sms ? std::string() : message.subject;
        e.text = textFor(message, r.recipient);
        out.push_back(std::move(e));
    }
    return out;
}

void appendSendLog(store::Table& log, const std::vector<SendLogEntry>& entries) {
    for (const SendLogEntry& e : entries) {
        log.appendBlank();
        const int rec = log.recNo();
        if (!log.isLocked(rec)) log.lock(rec);
        try {
            replaceCut(log, "SLSL01", e.date);
            replaceCut(log, "SLSL02", e.time);
            replaceCut(log, "SLSL03", storable(e.service));
            replaceCut(log, "SLSL04", storable(e.phone));
            replaceCut(log, "SLSL05", storable(e.name));
            replaceCut(log, "SLSL06", e.kind);
            replaceCut(log, "SLSL07", e.sent ? "Y" : "N");
            replaceCut(log, "SLSL08", e.code);
            // Line breaks of a result message would not fit one line of the list.
            replaceCut(log, "SLSL09", storable(replaceAll(replaceAll(e.result, "\r", " "), "\n", " ")));
            replaceCut(log, "SLSL10", storable(e.operatorId));
            replaceCut(log, "SLSL11", e.automatic ? "A" : " ");
            replaceCut(log, "SLSL12", storable(e.sender));
            replaceCut(log, "SLSL13", storable(e.subject));
            log.replace("SLSL14", storable(e.text));
        } catch (...) {
            log.discard();
            log.unlock(rec);
            throw;
        }
        log.unlock(rec);
        log.commit();
    }
}

std::vector<SendLogEntry> readSendLog(store::Table& log, const SendLogFilter& f) {
    std::vector<SendLogEntry> out;
    const std::string digits = phoneDigits(f.phoneDigits);
    const bool dated = !f.fromDate.empty() || !f.toDate.empty();
    // The date tag keeps the read to the days asked for.
    if (dated) log.setScope(f.fromDate.empty() ? "0000.00.00" : f.fromDate, f.toDate.empty() ? "9999.99.99" : f.toDate);
    struct Unscope {
        store::Table& t;
        bool on;
        ~Unscope() {
            if (on) t.clearScope();
        }
    } unscope{log, dated};
    for (log.goTop(); !log.eof(); log.skip()) {
        SendLogEntry e;
        e.date = log.getTrimmed("SLSL01");
        e.sent = log.getTrimmed("SLSL07") == "Y";
        if (f.sent == 0 && e.sent) continue;
        if (f.sent == 1 && !e.sent) continue;
        e.automatic = log.getTrimmed("SLSL11") == "A";
        if (f.automaticOnly && !e.automatic) continue;
        e.phone = log.getTrimmed("SLSL04");
        if (!digits.empty() && phoneDigits(e.phone).find(digits) == std::string::npos) continue;
        e.name = log.getTrimmed("SLSL05");
        if (!contains(e.name, f.name)) continue;
        e.time = log.getTrimmed("SLSL02");
        e.service = log.getTrimmed("SLSL03");
        e.kind = log.getTrimmed("SLSL06");
        e.code = log.getTrimmed("SLSL08");
        e.result = log.getTrimmed("SLSL09");
        e.operatorId = log.getTrimmed("SLSL10");
        e.sender = log.getTrimmed("SLSL12");
        e.subject = log.getTrimmed("SLSL13");
        e.text = log.getMemo("SLSL14");
        e.recNo = log.recNo();
        out.push_back(std::move(e));
    }
    return out;
}

Message resendMessage(const SendLogEntry& e) {
    Message m;
    m.recipients = {{e.phone, e.name, ""}};
    m.text = e.text;
    // The picture of an MMS is not kept: it goes again as an LMS.
    m.kind = e.kind == "SMS" ? Kind::Sms : Kind::Lms;
    m.sender = e.sender;
    m.subject = e.subject;
    return m;
}

}  // namespace qd::sms
