#include "store/daynotes.h"

#include "store/codec.h"
#include "store/openers.h"
#include "store/table.h"

#include <stdexcept>
#include <vector>

namespace qd {
namespace {

bool space(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Lines separated by CR LF (a lone LF also ends a line).
std::vector<std::string_view> lines(std::string_view memo) {
    std::vector<std::string_view> out;
    while (!memo.empty()) {
        auto lf = memo.find('\n');
        std::string_view l = memo.substr(0, lf);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back(l);
        if (lf == std::string_view::npos) break;
        memo.remove_prefix(lf + 1);
    }
    return out;
}

int yearOf(const std::string& date) {
    static const char pattern[] = "9999.99.99";
    bool ok = date.size() == 10;
    for (std::size_t i = 0; ok && i < 10; ++i)
        ok = pattern[i] == '.' ? date[i] == '.' : (date[i] >= '0' && date[i] <= '9');
    if (!ok) throw std::invalid_argument("day notes: a date must read YYYY.MM.DD, not \"" + date + "\"");
    return std::stoi(date.substr(0, 4));
}

// Changes the notes of one day under the record's lock; a day without a
// record gets one only when create is set.
void editDay(const std::string& dataFolder, const std::string& date, bool create,
             const std::function<std::string(const std::string&)>& lunarOf,
             const std::function<std::string(std::string_view)>& change) {
    const int year = yearOf(date);
    store::Table t;
    openDayNotes(t, dataFolder, true, year);
    bool found = t.seek(date) && t.found();
    if (!found && !create) return;
    // A new day's record is added under the table lock, so that two PCs adding
    // the first note of a day at once make one record, not two.
    const bool tableLocked = !found;
    if (tableLocked) {
        t.lockTable();
        found = t.seek(date) && t.found();
    }
    int rec;
    if (found) {
        rec = t.recNo();
        t.lock(rec);
    } else {
        t.appendBlank();
        rec = t.recNo();
        if (!t.isLocked(rec)) t.lock(rec);
    }
    try {
        if (!found) {
            t.replace("DATE", date);
            t.replace("LUNAR", codec::cutColumns(lunarOf ? lunarOf(date) : std::string(),
                                                 t.fieldWidth("LUNAR")));
        }
        const std::string memo = change(t.getMemo("MEMO1"));
        if (trim(memo).empty()) {
            t.deleteRecord();
        } else {
            t.replace("MEMO1", memo);
            t.replace("STR1", codec::cutColumns(dayNoteSummary(memo), t.fieldWidth("STR1")));
        }
    } catch (...) {
        t.unlock(rec);
        if (tableLocked) t.unlockTable();
        throw;
    }
    t.unlock(rec);
    if (tableLocked) t.unlockTable();
    t.commit();
    t.close();
}

}  // namespace

std::string dayNoteSummary(std::string_view memo) {
    std::string out;
    for (std::string_view l : lines(memo)) {
        l = trim(l);
        if (l.empty()) continue;
        if (!out.empty()) out += ',';
        out += l;
    }
    return out;
}

void addDayNoteLine(const std::string& dataFolder, const std::string& date, std::string_view line,
                    const std::function<std::string(const std::string&)>& lunarOf) {
    editDay(dataFolder, date, true, lunarOf, [&](std::string_view memo) {
        if (trim(memo).empty()) return std::string(line);
        return std::string(memo) + "\r\n" + std::string(line);
    });
}

void removeDayNoteLine(const std::string& dataFolder, const std::string& date,
                       std::string_view line) {
    editDay(dataFolder, date, false, nullptr, [&](std::string_view memo) {
        std::string out;
        bool removed = false;
        for (std::string_view l : lines(memo)) {
            if (!removed && l == line) {
                removed = true;
                continue;
            }
            if (!out.empty()) out += "\r\n";
            out += l;
        }
        return out;
    });
}

}  // namespace qd
