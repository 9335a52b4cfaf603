/*
 * Keeps an in-memory list of the records of two call logs, searches it, deletes one call or a
 * period of calls under lock, looks up customers again for calls with no customer number, and
 * counts a year's calls by month and day. CallHistory::load appends each live record's field bytes
 * to one shared buffer, and each row keeps its own end offsets there; raw, text and cell slice
 * that buffer back out. Validation comes before use: searchError before searchHistory, and
 * periodError before callsInPeriod, whose record numbers feed PeriodDeleteJob. The three jobs
 * handle one record per step() and return whether more remain.
 */
#include "cid/call_history.h"

#include "cid/call_rules.h"
#include "cid/call_settings.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace qd::cid {

using store::Table;

namespace {

// Indexed by CallHistory::Field, so this order must match the enum: the offsets in Row::end depend
// on it, and load, refresh and the delete check all look fields up here.
constexpr const char* kFieldNames[CallHistory::kFields] = {
    "CIDDATE", "CIDTIME", "CIDTELE", "CIDLINE", "CIDSERI", "CIDNAME",
    "CIDADDR", "CIDDATA", "CIDSNUM", "CIDMODE", "CIDBUFF", "CIDSTAT"};

// Only the end is trimmed, of both blanks and NULs; "AB \0" becomes "AB", while leading blanks
// stay.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Returns -1 if any of the n characters is not a digit or lies past the end. For example,
// "2024.03.15" read at 5 for 2 gives 3, and read at 8 for 3 gives -1.
int digitsAt(std::string_view s, std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Cuts to width, then pads with blanks, so keys built from fields of different lengths still
// compare column by column.
std::string padded(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The date and time of a row as the CIDDATE tag orders them.
std::string orderKey(std::string_view date, std::string_view time) {
    // Date "2024.03.15" and time "9:05" give "2024.03.159:05 ".
    return padded(date, 10) + padded(time, 5);
}

// A record's date, read again, is inside from..to.
bool dateIn(const Table& t, std::string_view from, std::string_view to) {
    // The test is inclusive and compares text; this matches date order only because both sides are
    // "YYYY.MM.DD".
    const std::string d = trim(t.getString("CIDDATE"));
    return d >= from && d <= to;
}

}  // namespace

// Any kind other than Current gives 'D'.
char sourceLetter(CallLogKind kind) { return kind == CallLogKind::Current ? 'T' : 'D'; }

CallLogKind logOfLetter(std::string_view letter) {
    // Compared after trimming, so " T " counts as current, while an empty letter is Old.
    return trim(letter) == "T" ? CallLogKind::Current : CallLogKind::Old;
}

bool isCallDate(std::string_view s) {
    // The shape is checked first: 10 characters with dots at 4 and 7, so "2024.3.15" fails here.
    if (s.size() != 10 || s[4] != '.' || s[7] != '.') return false;
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    // digitsAt returns -1 on a non-digit, so these range tests also reject "2024.0a.15".
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    return d <= daysInMonth(y, m);
}

// ---------------------------------------------------------------- the list

const std::array<std::string, kHistoryColumns>& historyHeaders() {
    // Built once and returned by reference; the 14 entries line up with cell's cases 0 to 13.
    static const std::array<std::string, kHistoryColumns> h{
        "순번", "수신일시", "전화번호", "회선구분", "고객번호", "고객명", "비고",
        "수신정보", "일련번호", "C", "B", "S", "T", "자료위치"};
    return h;
}

// Buffer and rows are cleared together, because each row's offsets point into bytes_.
void CallHistory::clear() {
    bytes_.clear();
    rows_.clear();
}

void CallHistory::addRecord(const char* record, const std::array<Table::FieldSpan, kFields>& spans,
                            int recno, bool current) {
    Row r;
    // A row's fields start where the buffer currently ends; end[f] counts from here.
    r.at = static_cast<std::uint32_t>(bytes_.size());
    r.recno = recno;
    r.current = current;
    for (int f = 0; f < kFields; ++f) {
        const Table::FieldSpan& s = spans[static_cast<std::size_t>(f)];
        // A field the table lacks has width 0 and adds no bytes, so its end equals the previous
        // one and raw gives "". With Date "2024.03.15" and Time "09:05", end[0]=10 and end[1]=15.
        if (s.width > 0)
            bytes_ += trimRight(std::string_view(record + s.offset, static_cast<std::size_t>(s.width)));
        r.end[static_cast<std::size_t>(f)] = static_cast<std::uint16_t>(bytes_.size() - r.at);
    }
    rows_.push_back(r);
}

void CallHistory::load(Table& log, CallLogKind kind) {
    const bool current = kind == CallLogKind::Current;
    // Zeroed spans keep fields the table lacks empty.
    std::array<Table::FieldSpan, kFields> spans{};
    for (int f = 0; f < kFields; ++f) {
        std::string_view name = kFieldNames[f];
        // Nothing here writes CIDGOTO; a current log that has it shows it.
        if (f == Stat && current && log.fieldIndex("CIDGOTO") >= 0) name = "CIDGOTO";
        if (log.fieldIndex(name) >= 0) spans[static_cast<std::size_t>(f)] = log.fieldSpan(name);
    }
    // Rows from an earlier load stay in place; only this load's rows are sorted.
    const std::size_t first = rows_.size();
    log.sweepRecords([&](int recno, const char* record) {
        // A record whose first byte is '*' is flagged deleted in the dBase format and is not
        // listed.
        if (record[0] != '*') addRecord(record, spans, recno, current);
        return true;
    });
    // The sweep reads in record order; a stable sort on date and time keeps
    // equal times in record order, as the tag does.
    std::vector<std::string> keys(rows_.size() - first);
    for (std::size_t i = first; i < rows_.size(); ++i)
        keys[i - first] = orderKey(raw(static_cast<int>(i), Date), raw(static_cast<int>(i), Time));
    // Indices are sorted, then the rows are copied back over this load's range in their new order.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(rows_[first + i]);
    std::copy(sorted.begin(), sorted.end(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
}

std::string_view CallHistory::raw(int row, Field f) const {
    const Row& r = rows_.at(static_cast<std::size_t>(row));
    // Field 0 begins at the row's start and every other field at the previous field's end. With
    // end {10,15,...}, Time is the 5 bytes from at+10. A bad row throws std::out_of_range from
    // at().
    const std::size_t begin = f == 0 ? 0 : r.end[static_cast<std::size_t>(f - 1)];
    const std::size_t end = r.end[static_cast<std::size_t>(f)];
    return std::string_view(bytes_).substr(r.at + begin, end - begin);
}

// Converted on every call; nothing is cached.
std::string CallHistory::text(int row, Field f) const { return codec::fromCp949(raw(row, f)); }

CallLogKind CallHistory::log(int row) const {
    return rows_.at(static_cast<std::size_t>(row)).current ? CallLogKind::Current : CallLogKind::Old;
}

std::string CallHistory::cell(int row, int column) const {
    switch (column) {
        // Column 0 is the 1-based position in the list; the record number is column 13.
        case 0: return numberText(row + 1, 6);
        case 1: return text(row, Date) + " " + text(row, Time);
        case 2: return text(row, Tele);
        case 3: return text(row, Line);
        case 4: return text(row, Seri);
        case 5: return text(row, Name);
        case 6: return text(row, Addr);
        case 7: return text(row, Data);
        case 8: return text(row, Snum);
        case 9: return text(row, Mode);
        case 10: return text(row, Buff);
        case 11: return text(row, Stat);
        case 12: return std::string(1, sourceLetter(log(row)));
        case 13: return std::to_string(recno(row));
        // Columns outside 0 to 13 give an empty cell.
        default: return {};
    }
}

int CallHistory::findRecord(CallLogKind kind, int recno) const {
    const bool current = kind == CallLogKind::Current;
    // Both the record number and the log must match, because the two logs number their records
    // separately.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].recno == recno && rows_[i].current == current) return static_cast<int>(i);
    return -1;
}

void CallHistory::refresh(int row, const Table& log) {
    Row& r = rows_.at(static_cast<std::size_t>(row));
    // The new bytes go to the end of the buffer; the old ones are left.
    std::string fields[kFields];
    for (int f = 0; f < kFields; ++f) {
        // Stat is copied from the row before r.at moves, because raw reads the row's old offsets.
        // A load may have filled it from CIDGOTO, and this reads only the fields named in
        // kFieldNames.
        if (f == Stat) {
            fields[f] = std::string(raw(row, Stat));  // not written by a re-check
            continue;
        }
        // A field the table lacks becomes empty in the row.
        if (log.fieldIndex(kFieldNames[f]) >= 0)
            fields[f] = std::string(trimRight(log.getRaw(kFieldNames[f])));
    }
    r.at = static_cast<std::uint32_t>(bytes_.size());
    // Every refresh appends the row's full set of fields, so the buffer grows with each one.
    for (int f = 0; f < kFields; ++f) {
        bytes_ += fields[f];
        r.end[static_cast<std::size_t>(f)] = static_cast<std::uint16_t>(bytes_.size() - r.at);
    }
}

// ---------------------------------------------------------------- search

std::string searchError(const HistorySearch& s) {
    // Checks run in order and the first failure is returned. from > to is compared only after both
    // dates passed isCallDate, so text order is date order.
    const std::string from = trim(s.from), to = trim(s.to);
    if (!from.empty() && !isCallDate(from)) return "시작일자가 올바르지 않습니다: " + from;
    if (!to.empty() && !isCallDate(to)) return "종료일자가 올바르지 않습니다: " + to;
    if (!from.empty() && !to.empty() && from > to) return "시작일자가 종료일자보다 늦습니다.";
    const std::string number = trim(s.number);
    // A number from which callerDigits keeps nothing is refused.
    if (!number.empty() && callerDigits(number).empty())
        return "전화번호는 숫자로 입력하십시오: " + number;
    // The name must convert to CP949 because searchHistory compares the stored CP949 bytes.
    if (!codec::tryToCp949(trim(s.name))) return "고객명에 쓸 수 없는 글자가 있습니다: " + trim(s.name);
    return "";
}

std::vector<int> searchHistory(const CallHistory& h, const HistorySearch& s) {
    const std::string from = trim(s.from), to = trim(s.to);
    const std::string digits = callerDigits(trim(s.number));
    const std::string name = codec::toCp949(trim(s.name));
    std::vector<int> rows;
    std::string d;
    // Keeps only the digits of the field and then looks for the typed digits; "1234" matches
    // "02-1234-5678" through "0212345678". d is reused across calls.
    auto holdsDigits = [&](std::string_view field) {
        d.clear();
        for (char c : field)
            if (c >= '0' && c <= '9') d += c;
        return d.find(digits) != std::string::npos;
    };
    // Rows come out in list order. A blank or malformed date sorts below any from, so it drops out
    // once a start date is given.
    for (int r = 0; r < h.size(); ++r) {
        if (!from.empty() || !to.empty()) {
            const std::string_view date = h.raw(r, CallHistory::Date);
            if (!from.empty() && date < from) continue;
            if (!to.empty() && date > to) continue;
        }
        // A match in either the telephone or the number as received is enough.
        if (!digits.empty() && !holdsDigits(h.raw(r, CallHistory::Tele)) &&
            !holdsDigits(h.raw(r, CallHistory::Data)))
            continue;
        if (!name.empty() && codec::findCp949(h.raw(r, CallHistory::Name), name) == std::string::npos)
            continue;
        rows.push_back(r);
    }
    return rows;
}

// ---------------------------------------------------------------- one delete

std::string deleteQuestion(const Table& t) {
    // Reads the table's current record, so the caller must move to it first.
    return "확실히 자료를 삭제하겠습니까 ?\r\n\r\n수신일자: " + t.getString("CIDDATE") +
           "\r\n수신시간: " + t.getString("CIDTIME") + "\r\n전화번호: " + t.getString("CIDTELE") +
           "\r\n고객번호: " + t.getString("CIDSERI") + "\r\n고객성명: " + t.getString("CIDNAME") +
           "\r\n\r\n";
}

DeleteResult deleteHistoryCall(Table& t, const CallHistory& h, int row) {
    const int r = h.recno(row);
    // go and the recNo check catch a record number the table no longer reaches.
    t.go(r);
    if (t.eof() || t.recNo() != r) return DeleteResult::Gone;
    t.lock(r);  // reads the record again
    if (t.deleted()) {
        unlockQuietly(t, r);
        return DeleteResult::Gone;
    }
    // Compares trimmed stored bytes with the listed row's bytes for date, time, telephone and
    // CIDSNUM; any difference means another record or an edit.
    auto same = [&](CallHistory::Field f) {
        return trimRight(t.getRaw(kFieldNames[f])) == h.raw(row, f);
    };
    if (!same(CallHistory::Date) || !same(CallHistory::Time) || !same(CallHistory::Tele) ||
        !same(CallHistory::Snum)) {
        // Each early return after lock releases the lock itself.
        unlockQuietly(t, r);
        return DeleteResult::Changed;
    }
    writeLocked(t, r, [&] { t.deleteRecord(); });
    return DeleteResult::Deleted;
}

// ---------------------------------------------------------------- period delete

std::string periodError(std::string_view fromText, std::string_view toText) {
    const std::string from = trim(fromText), to = trim(toText);
    // Unlike a search, both dates are required.
    if (from.empty()) return "시작일자를 입력하십시오.";
    if (!isCallDate(from)) return "시작일자가 올바르지 않습니다: " + from;
    if (to.empty()) return "종료일자를 입력하십시오.";
    if (!isCallDate(to)) return "종료일자가 올바르지 않습니다: " + to;
    if (from > to) return "시작일자가 종료일자보다 늦습니다.";
    return "";
}

std::vector<int> callsInPeriod(Table& t, std::string_view from, std::string_view to) {
    std::vector<int> recnos;
    t.setOrder("CIDDATE");
    // The scope compares over the length of each bound: every time of both days.
    t.setScope(trim(from), trim(to));
    try {
        for (t.goTop(); !t.eof(); t.skip(1)) recnos.push_back(t.recNo());
    } catch (...) {
        t.clearScope();
        throw;
    }
    t.clearScope();
    return recnos;
}

PeriodDeleteJob::PeriodDeleteJob(Table& log, std::vector<int> recnos, std::string from,
                                 std::string to)
    : log_(log), recnos_(std::move(recnos)), from_(trim(from)), to_(trim(to)) {}

std::string PeriodDeleteJob::caption() const { return "일괄삭제"; }

bool PeriodDeleteJob::step() {
    if (next_ >= recnos_.size()) return false;
    // next_ moves before the work, so a record that throws is not tried again, and done() counts
    // it.
    const int r = recnos_[next_++];
    try {
        log_.go(r);
        if (log_.eof() || log_.recNo() != r) {
            ++result_.gone;
            return next_ < recnos_.size();
        }
        log_.lock(r);  // reads the record again
        // A record deleted meanwhile or now dated outside from..to counts as gone and is left.
        if (log_.deleted() || !dateIn(log_, from_, to_)) {
            unlockQuietly(log_, r);
            ++result_.gone;
        } else {
            writeLocked(log_, r, [&] { log_.deleteRecord(); });
            ++result_.deleted;
        }
    } catch (const std::exception& e) {
        // Any exception, including a refused lock, counts as refused; only the first message is
        // kept.
        ++result_.refused;
        if (result_.firstError.empty()) result_.firstError = e.what();
    }
    return next_ < recnos_.size();
}

std::string periodDeleteReport(const PeriodDeleteResult& r, bool cancelled) {
    // Later lines are joined with CRLF and appear only when their count is non-zero, or when the
    // job was cancelled.
    std::string text = std::to_string(r.deleted) + "건의 수신자료를 삭제하였습니다.";
    if (cancelled) text += "\r\n작업을 중단하여 나머지 자료는 삭제하지 않았습니다.";
    if (r.gone > 0)
        text += "\r\n" + std::to_string(r.gone) + "건은 다른 PC에서 이미 삭제되었거나 바뀌었습니다.";
    if (r.refused > 0)
        text += "\r\n" + std::to_string(r.refused) +
                "건은 다른 PC에서 사용 중이라 삭제하지 못했습니다: " + r.firstError;
    return text;
}

// ---------------------------------------------------------------- re-check

RecheckJob::RecheckJob(CallHistory& h, Table& oldLog, Table& currentLog, int fromRow,
                       Lookup lookup, bool locationLines)
    : history_(h), old_(oldLog), current_(currentLog), from_(std::max(0, fromRow)),
      row_(std::max(0, fromRow)), lookup_(std::move(lookup)), location_(locationLines) {}

std::string RecheckJob::caption() const { return "고객정보 재확인"; }

bool RecheckJob::step() {
    if (row_ >= history_.size()) return false;
    const int row = row_++;
    // A deleted row, a row already holding a customer number, or no lookup: the row is passed over
    // but still counted as done.
    if (history_.deleted(row) || !history_.raw(row, CallHistory::Seri).empty() || !lookup_)
        return row_ < history_.size();
    const std::string data = history_.text(row, CallHistory::Data);
    // Default CallerSettings decide whether this number would be looked up.
    if (numberAction(data, CallerSettings{}) != NumberAction::Lookup) return row_ < history_.size();
    // The table is chosen by the log the row came from.
    Table& t = history_.log(row) == CallLogKind::Current ? current_ : old_;
    const int r = history_.recno(row);
    try {
        if (!t.isOpen()) return row_ < history_.size();
        t.go(r);
        if (t.eof() || t.recNo() != r) return row_ < history_.size();
        // The lookup runs before the lock, so the record is not held while it works.
        TCallerData c = lookup_(callerDigits(data), location_);
        if (trim(c.CustNo).empty()) return row_ < history_.size();
        // An empty mode from the lookup is stored as "P".
        if (c.Mode.empty()) c.Mode = "P";
        t.lock(r);
        // Another PC may have linked the call or deleted it meanwhile.
        if (t.deleted() || !trim(t.getString("CIDSERI")).empty()) {
            unlockQuietly(t, r);
            return row_ < history_.size();
        }
        writeLocked(t, r, [&] {
            replaceCut(t, "CIDSERI", storableText(c.CustNo));
            replaceCut(t, "CIDNAME", storableText(c.CustName));
            replaceCut(t, "CIDADDR", storableText(trim(c.Addr1) + " " + trim(c.Addr2)));
            replaceCut(t, "CIDMODE", storableText(c.Mode));
            t.replace("CIDMEMO", storableText(c.Info));
        });
        // Moves back onto r so refresh reads the record as written.
        t.go(r);
        history_.refresh(row, t);
        changed_.push_back(row);
        ++updated_;
    } catch (const std::exception& e) {
        ++failed_;
        // The row still counts as done, and the walk goes on.
        if (firstError_.empty()) firstError_ = e.what();
    }
    return row_ < history_.size();
}

std::string recheckQuestion() {
    return "고객정보 재확인\r\n\r\n등록 안된 곳에서 걸려온 전화번호의 고객정보를 다시 한번 "
           "확인합니다\r\n처음부터가 아닌 현재위치부터 마지막위치까지 처리됩니다\r\n확실히 "
           "진행하겠습니까 ?\r\n\r\n";
}

std::string recheckReport(int updated) { return std::to_string(updated) + "건의 자료가 갱신되었습니다."; }

// ---------------------------------------------------------------- summary

SummaryCounter::SummaryCounter(int year) { s_.year = year; }

void SummaryCounter::add(std::string_view date, std::string_view tele) {
    const std::string number = trim(tele);
    // Only consecutive repeats are skipped, across days too: A, A, B, A counts 3. The starting
    // value stands for no previous call.
    if (number == previous_) return;
    previous_ = number;
    const int m = digitsAt(date, 5, 2), d = digitsAt(date, 8, 2);
    // previous_ is already updated, so a call with a bad date still counts as the last number. Any
    // day from 1 to 31 is taken for every month; the year is left to the scope.
    if (m < 1 || m > 12 || d < 1 || d > 31) return;
    ++s_.days[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(d - 1)];
    ++s_.months[static_cast<std::size_t>(m - 1)];
    ++s_.total;
}

SummaryJob::SummaryJob(std::vector<Table*> logs, int year)
    : logs_(std::move(logs)), counter_(year) {
    char b[16];
    // Year 2024 gives bounds "2024.01.01" to "2024.12.31".
    std::snprintf(b, sizeof b, "%04d", year);
    low_ = std::string(b) + ".01.01";
    high_ = std::string(b) + ".12.31";
    // Each open log is counted under the scope, which is then cleared, so the logs are left
    // unscoped until step runs. counter_ is shared, so a repeated number carries across from one
    // log to the next.
    for (Table* t : logs_) {
        if (!t || !t->isOpen()) continue;
        t->setOrder("CIDDATE");
        t->setScope(low_, high_);
        total_ += t->count();
        t->clearScope();
    }
}

std::string SummaryJob::caption() const { return "통화량 집계"; }

bool SummaryJob::enter() {
    // at_ and entered_ carry the walk between steps. The first visit to a log sets order, scope
    // and top; at its end the scope is cleared and the next log is tried, and closed or null logs
    // are passed over.
    while (at_ < logs_.size()) {
        Table* t = logs_[at_];
        if (t && t->isOpen()) {
            if (!entered_) {
                t->setOrder("CIDDATE");
                t->setScope(low_, high_);
                t->goTop();
                entered_ = true;
            }
            if (!t->eof()) return true;
            t->clearScope();
        }
        ++at_;
        entered_ = false;
    }
    return false;
}

bool SummaryJob::step() {
    // enter() runs before reading, to be on a record, and again after skip, both to move to the
    // next log and to tell whether any record remains.
    if (!enter()) return false;
    Table& t = *logs_[at_];
    counter_.add(t.getString("CIDDATE"), t.getString("CIDTELE"));
    ++done_;
    t.skip(1);
    return enter();
}

std::optional<DayCell> busiestDay(const CallSummary& s) {
    std::optional<DayCell> best;
    long long most = 0;
    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < 31; ++d) {
            const long long n = s.days[static_cast<std::size_t>(m)][static_cast<std::size_t>(d)];
            // A strict > keeps the earliest day on ties, taking months first: March 5 and July 9
            // at 40 calls each give March 5. With all counts 0, best stays empty.
            if (n > most) {
                most = n;
                best = DayCell{m + 1, d + 1};
            }
        }
    return best;
}

}  // namespace qd::cid
