#include "consult/consult_tools.h"

#include "calendar/lunar.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/ini.h"
#include "store/keep_table.h"
#include "store/phone.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "store/text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace qd::consult {

using store::Table;

namespace {

std::string without(std::string_view s, std::string_view chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int toInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// The selection within another one: both expressions, the values of each in turn.
Selection within(Selection inner, const Selection& outer) {
    if (outer.empty()) return inner;
    Selection s;
    s.expr = "( " + outer.expr + " ) .and. ( " + inner.expr + " )";
    s.params = outer.params;
    s.params.insert(s.params.end(), inner.params.begin(), inner.params.end());
    return s;
}

}  // namespace

// ---- quick search -------------------------------------------------------------

const std::vector<std::string>& seekFieldItems() {
    static const std::vector<std::string> items = {"1. 고객정보+전화번호+상담제목", "2. 상담일자",
                                                   "3. 상 담 자", "4. 상담내용"};
    return items;
}

std::optional<Selection> seekSelection(SeekField field, std::string_view text, const Selection& active) {
    if (trim(text).empty()) return std::nullopt;
    Selection s;
    switch (field) {
        case SeekField::Info: s = {"? $ SLFRONT65", {without(text, " -")}, 0}; break;
        case SeekField::Date: s = {"? $ SLFRONT01", {trim(text)}, 0}; break;
        case SeekField::Counsellor: s = {"? $ SLFRONT03", {without(text, " ")}, 0}; break;
        // Notes keep their blanks: the text is sought as typed.
        case SeekField::Notes: s = {"? $ SLFRONT88", {trim(text)}, 0}; break;
    }
    if (s.params.front().empty()) return std::nullopt;
    return within(std::move(s), active);
}

std::string seekCountText(int count) { return "해당자료가 " + std::to_string(count) + "개 존재합니다."; }

// ---- order choice ----------------------------------------------------------------

const std::vector<std::string>& sortItems() {
    static const std::vector<std::string> items = {"1. 상담일자+시간순", "2. 상담자+상담일자순", "3. 고객번호순",
                                                   "4. 고객정보순", "5. 처리자+처리일자순"};
    return items;
}

// ---- multi-condition selection ------------------------------------------------------

namespace {

struct ScopeDef {
    const char* label;
    const char* code;   // "01" of CF01, FF01
    const char* field;  // SLFRONTnn
    enum Kind { DateRange, Begins, Holds } kind;
};
const ScopeDef kScope[kScopeCount] = {
    {"상담일자", "01", "SLFRONT01", ScopeDef::DateRange}, {"상 담 자%", "03", "SLFRONT03", ScopeDef::Begins},
    {"고객정보%", "04", "SLFRONT04", ScopeDef::Holds},    {"전화번호%", "05", "SLFRONT05", ScopeDef::Holds},
    {"상담제목%", "06", "SLFRONT06", ScopeDef::Holds},    {"기타사항%", "11", "SLFRONT11", ScopeDef::Holds},
    {"상담내용%", "88", "SLFRONT88", ScopeDef::Holds},    {"처리일자", "07", "SLFRONT07", ScopeDef::DateRange},
    {"처 리 자%", "09", "SLFRONT09", ScopeDef::Begins},
};
constexpr const char* kScopeSection = "SLFront";

std::string stored(const std::string& v) { return trim(v).empty() ? "_" : v; }
std::string shown(const std::string& v) { return trim(v) == "_" ? "" : v; }

}  // namespace

std::string scopeLabel(int key) { return key >= 0 && key < kScopeCount ? kScope[key].label : ""; }
bool isDateCondition(int key) { return key >= 0 && key < kScopeCount && kScope[key].kind == ScopeDef::DateRange; }

ScopeConditions readScope(const std::string& iniPath) {
    const ini::IniFile f = ini::IniFile::load(iniPath);
    ScopeConditions c;
    for (int k = 0; k < kScopeCount; ++k) {
        const std::string code = kScope[k].code;
        c[std::size_t(k)].on = f.value(kScopeSection, "CF" + code, "N") == "Y";
        c[std::size_t(k)].value = shown(f.value(kScopeSection, "FF" + code, "_"));
        if (isDateCondition(k)) c[std::size_t(k)].to = shown(f.value(kScopeSection, "TF" + code, "_"));
    }
    return c;
}

void writeScope(const std::string& iniPath, const ScopeConditions& c) {
    ini::update(iniPath, [&](ini::IniFile& f) {
        for (int k = 0; k < kScopeCount; ++k) {
            const std::string code = kScope[k].code;
            const ScopeCondition& x = c[std::size_t(k)];
            f.setValue(kScopeSection, "CF" + code, x.on ? "Y" : "N");
            f.setValue(kScopeSection, "FF" + code, stored(isDateCondition(k) ? x.value : trim(x.value)));
            if (isDateCondition(k)) f.setValue(kScopeSection, "TF" + code, stored(x.to));
        }
    });
}

ScopeOutcome scopeSelection(const ScopeConditions& c) {
    ScopeOutcome out;
    Selection& s = out.selection;
    const auto add = [&s](const std::string& expr, std::vector<std::string> values) {
        s.expr += (s.expr.empty() ? "( " : " .and. ( ") + expr + " )";
        s.params.insert(s.params.end(), values.begin(), values.end());
    };
    for (int k = 0; k < kScopeCount; ++k) {
        const ScopeCondition& x = c[std::size_t(k)];
        if (!x.on) continue;
        const ScopeDef& d = kScope[k];
        const std::string field = d.field;
        const std::string label = replaceAll(replaceAll(d.label, "%", ""), " ", "");
        if (d.kind == ScopeDef::DateRange) {
            const std::string from = trim(x.value), to = trim(x.to);
            if (!isDateText(from) || !isDateText(to)) {
                out.refused = k;
                out.message = label + "의 범위를 YYYY.MM.DD 형식의 날짜로 입력하세요.";
                return out;
            }
            add(field + " >= ? .and. " + field + " <= ?", {from, to});
            continue;
        }
        const std::string v = trim(x.value);
        if (v.empty()) {
            out.refused = k;
            out.message = label + "에 찾을 내용을 입력하세요.";
            return out;
        }
        if (d.kind == ScopeDef::Begins) {
            add(field + " = ?", {v});
        } else if (k == kScopePhone && realNumber(v).size() >= 7) {
            // A whole number typed in any grouping finds the stored grouping too.
            add("? $ " + field + " .or. ? $ " + field, {v, formatPhone(v)});
        } else {
            add("? $ " + field, {v});
        }
    }
    return out;
}

std::string scopeDoneText(int all, int count) {
    return "전체 " + std::to_string(all) + "개중에" + "\r\r" + std::to_string(count) + "개의 자료가 선택되었습니다." +
           "\r";
}

// ---- period delete ----------------------------------------------------------------

PeriodCheck checkPeriod(const Period& p) {
    if (!isDateText(trim(p.from))) return PeriodCheck::BadFrom;
    if (!isDateText(trim(p.to))) return PeriodCheck::BadTo;
    return PeriodCheck::Ok;
}

std::string periodCheckText(PeriodCheck c) {
    if (c == PeriodCheck::BadFrom) return "시작일자를 YYYY.MM.DD 형식의 날짜로 입력하세요.";
    if (c == PeriodCheck::BadTo) return "종료일자를 YYYY.MM.DD 형식의 날짜로 입력하세요.";
    return "";
}

std::vector<int> periodRecords(Table& t, const Period& p) {
    std::vector<int> out;
    if (checkPeriod(p) != PeriodCheck::Ok) return out;
    const std::string from = trim(p.from), to = trim(p.to);
    KeepTable keep(t);
    const Table::FieldSpan f = t.fieldSpan("SLFRONT01");
    t.sweepRecords([&](int recno, const char* rec) {
        if (rec[0] == '*') return true;
        const std::string d(rec + f.offset, std::size_t(f.width));  // ASCII digits and dots
        if (d >= from && d <= to) out.push_back(recno);
        return true;
    });
    return out;
}

PeriodResult deletePeriod(Table& t, const Period& p) {
    if (checkPeriod(p) != PeriodCheck::Ok) throw std::invalid_argument(periodCheckText(checkPeriod(p)));
    const std::string from = trim(p.from), to = trim(p.to);
    PeriodResult r;
    KeepTable keep(t);
    t.setShowDeleted(true);
    t.suspendFilter(true);
    for (int recno : periodRecords(t, p)) {
        t.go(recno);
        try {
            t.lock(recno);  // reads the record again
        } catch (const store::EngineError&) {
            ++r.held;
            continue;
        }
        const std::string d = t.getString("SLFRONT01");
        if (t.deleted() || d < from || d > to) {
            unlockQuietly(t, recno);
            continue;
        }
        writeLocked(t, recno, [&] { t.deleteRecord(); });
        ++r.deleted;
    }
    return r;
}

std::string periodQuestion(const Period& p, int count) {
    return "상담일자 " + trim(p.from) + " 부터 " + trim(p.to) + " 까지의 상담자료 " + std::to_string(count) +
           "개를 삭제합니다.\r\r확실히 삭제하겠습니까 ?";
}

std::string periodDoneText(const PeriodResult& r) {
    std::string s = std::to_string(r.deleted) + "개의 상담자료를 삭제하였습니다.";
    if (r.held > 0)
        s += "\r\r다른 곳에서 사용중인 " + std::to_string(r.held) + "개의 자료는 삭제하지 못했습니다.";
    return s;
}

// ---- report setting ---------------------------------------------------------------

std::string readReportForm(const std::string& iniPath) {
    return trim(ini::readValue(iniPath, "SLFRONT", "RFORM", "1")) == "2" ? "2" : "1";
}

void writeReportForm(const std::string& iniPath, const std::string& rform) {
    ini::writeValue(iniPath, "SLFRONT", "RFORM", rform == "2" ? "2" : "1");
}

// ---- sheet import -----------------------------------------------------------------

namespace {

// A sheet's date and time cells hold numbers: whole days since 1899-12-30,
// the time of day as the fraction ("46000.4375" is 2025-12-09 10:30). The
// number is its plain decimal text; the day part has five digits (the years
// 1927 to 2173), so "20260309" and "2026.03" still read as written.
bool isSheetNumber(const std::string& s, std::size_t& dot) {
    dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    return allDigits(whole) && (dot == std::string::npos || allDigits(s.substr(dot + 1)));
}

std::optional<Date> sheetDay(const std::string& s) {
    std::size_t dot = 0;
    if (!isSheetNumber(s, dot) || s.substr(0, dot).size() != 5) return std::nullopt;
    return addDays(Date{1899, 12, 30}, toInt(s.substr(0, dot)));
}

std::optional<std::string> sheetTimeOfDay(const std::string& s) {
    std::size_t dot = 0;
    if (!isSheetNumber(s, dot) || dot == std::string::npos || dot + 1 >= s.size()) return std::nullopt;
    // A time alone is below one day ("0.4375"); "10.30" is no sheet time.
    const std::string whole = s.substr(0, dot);
    if (!(whole.empty() || whole == "0" || whole.size() == 5)) return std::nullopt;
    double day = 0;  // of "0.4375", read the same in every locale
    const std::string frac = "0" + s.substr(dot);
    std::from_chars(frac.data(), frac.data() + frac.size(), day);
    long secs = std::lround(day * 86400.0);
    if (secs >= 86400) secs = 86399;  // a hair under midnight stays on this day
    return numberText(int(secs / 3600), 2, '0') + ":" + numberText(int(secs % 3600 / 60), 2, '0');
}

// "2026-03-09 10:30:00" (a date-and-time cell read as text): the part before
// or after the blank.
bool splitDateTime(const std::string& s, std::string& date, std::string& time) {
    const std::size_t blank = s.rfind(' ');
    if (blank == std::string::npos || s.find(':', blank) == std::string::npos) return false;
    date = trim(s.substr(0, blank));
    time = trim(s.substr(blank + 1));
    return !date.empty() && date.find(':') == std::string::npos;
}

}  // namespace

std::optional<std::string> normaliseDate(std::string_view text) {
    std::string s = trim(text);
    if (const std::optional<Date> d = sheetDay(s)) {
        if (!isValidDate(*d)) return std::nullopt;
        return dateText(*d);
    }
    if (std::string date, time; splitDateTime(s, date, time)) s = date;
    s = replaceAll(s, "일", "");
    for (const char* sep : {"년", "월", "-", "/"}) s = replaceAll(s, sep, ".");
    s = without(s, " ");
    while (!s.empty() && s.back() == '.') s.pop_back();
    std::vector<std::string> parts;
    if (allDigits(s) && s.size() == 8) {
        parts = {s.substr(0, 4), s.substr(4, 2), s.substr(6, 2)};
    } else {
        std::size_t at = 0;
        for (;;) {
            const std::size_t dot = s.find('.', at);
            parts.push_back(s.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
            if (dot == std::string::npos) break;
            at = dot + 1;
        }
    }
    for (const std::string& p : parts)
        if (!allDigits(p) || p.size() > 4) return std::nullopt;
    Date d;
    if (parts.size() == 3) {
        if (parts[0].size() != 4 && parts[0].size() != 2) return std::nullopt;
        d = {toInt(parts[0]) + (parts[0].size() == 2 ? 2000 : 0), toInt(parts[1]), toInt(parts[2])};
        if (parts[1].size() > 2 || parts[2].size() > 2) return std::nullopt;
    } else if (parts.size() == 2 && parts[0].size() == 4) {
        if (parts[1].size() > 2) return std::nullopt;
        d = {toInt(parts[0]), toInt(parts[1]), 1};  // year and month
    } else if (parts.size() == 2 && parts[0].size() <= 2 && parts[1].size() <= 2) {
        d = {today().year, toInt(parts[0]), toInt(parts[1])};  // month and day
    } else {
        return std::nullopt;
    }
    if (!isValidDate(d)) return std::nullopt;
    return dateText(d);
}

std::optional<std::string> normaliseTime(std::string_view text) {
    std::string s = trim(text);
    if (!s.empty() && s.front() == '"') s = trim(s.substr(1));
    if (s.empty()) return std::string();
    if (std::optional<std::string> t = sheetTimeOfDay(s)) return t;
    if (std::string date, time; splitDateTime(s, date, time)) s = time;
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2) return std::nullopt;
    std::string hh = s.substr(0, colon), mm = s.substr(colon + 1, 2);
    if (hh.size() == 1) hh = "0" + hh;
    const std::string rest = s.substr(std::min(s.size(), colon + 3));
    if (!rest.empty() && !(rest.size() == 3 && rest[0] == ':' && allDigits(rest.substr(1))))
        return std::nullopt;
    const std::string t = hh + ":" + mm;
    if (!isTimeText(t)) return std::nullopt;
    return t;
}

namespace {

const std::string& cell(const std::vector<std::string>& cells, int n) {
    static const std::string empty;
    return std::size_t(n) <= cells.size() ? cells[std::size_t(n - 1)] : empty;
}

sheet::RowVerdict refuse(std::string why) { return {sheet::RowKind::Refused, std::move(why)}; }

}  // namespace

ConsultImporter::Entry ConsultImporter::entryOf(const std::vector<std::string>& sheetCells) const {
    Entry e;
    // Control characters out: the notes keep their lines and tabs, every
    // other field is one line.
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < sheetCells.size(); ++i)
        cells.push_back(i == 17 ? sheet::linesText(sheetCells[i]) : sheet::lineText(sheetCells[i]));
    // A time written with a leading quote keeps the five characters after it.
    const auto timeCell = [&](int n) {
        const std::string& v = cell(cells, n);
        return !v.empty() && v.front() == '"' ? v.substr(1, 5) : v;
    };
    const std::string time = timeCell(2), doneTime = timeCell(15);
    if (isBlank(cell(cells, 1) + time)) {
        e.verdict = {sheet::RowKind::Blank, ""};
        return e;
    }
    const std::optional<std::string> date = normaliseDate(cell(cells, 1));
    if (!date) {
        e.verdict = refuse("상담일자를 날짜로 읽을 수 없습니다: " + trim(cell(cells, 1)));
        return e;
    }
    std::optional<std::string> done = std::string();
    if (!isBlank(cell(cells, 14))) done = normaliseDate(cell(cells, 14));
    if (!done) {
        e.verdict = refuse("처리일자를 날짜로 읽을 수 없습니다: " + trim(cell(cells, 14)));
        return e;
    }
    const std::optional<std::string> t1 = normaliseTime(time), t2 = normaliseTime(doneTime);
    if (!t1 || !t2) {
        e.verdict = refuse("시간을 읽을 수 없습니다: " + trim(!t1 ? time : doneTime));
        return e;
    }
    Consultation& c = e.c;
    c.fields[kDate] = *date;
    c.fields[kTime] = *t1;
    c.fields[kCounsellor] = trim(cell(cells, 3));
    c.fields[kCustNo] = trim(cell(cells, 4)).empty() ? "" : padLeft(trim(cell(cells, 4)), 10);
    c.fields[kCustomer] = trim(cell(cells, 5));
    c.fields[kPhone] = formatPhone(trim(cell(cells, 6)));
    c.fields[kMobile] = formatPhone(trim(cell(cells, 7)));
    c.fields[kSubject] = trim(cell(cells, 8));
    c.fields[kRemark1] = trim(cell(cells, 9));
    for (int i = 0; i < 4; ++i) c.fields[std::size_t(kRemark2 + i)] = trim(cell(cells, 10 + i));
    c.fields[kDoneDate] = *done;
    c.fields[kDoneTime] = *t2;
    c.fields[kHandler] = trim(cell(cells, 16));
    c.finished = trim(cell(cells, 17)) == kFinishedMark;
    c.notes = cell(cells, 18);
    if (Outcome o = checkEntry(t_, c); !o.done()) {
        e.verdict = refuse(replaceAll(outcomeText(o), "\r", " "));
        return e;
    }
    e.verdict = {sheet::RowKind::Fit, ""};
    return e;
}

std::vector<sheet::TableColumn> exportColumns() {
    return {
        {"SLFRONT01", "상담일자"}, {"SLFRONT02", "상담시간"},  {"SLFRONT03", "상 담 자"},  {"SLFRONT10", "고객번호"},
        {"SLFRONT04", "고객정보"}, {"SLFRONT05", "전화번호"},  {"SLFRONT12", "휴 대 폰"},  {"SLFRONT06", "상담제목"},
        {"SLFRONT11", "기타사항1"}, {"SLFRONT13", "기타사항2"}, {"SLFRONT14", "기타사항3"}, {"SLFRONT15", "기타사항4"},
        {"SLFRONT16", "기타사항5"}, {"SLFRONT07", "처리일자"},  {"SLFRONT08", "처리시간"},  {"SLFRONT09", "처 리 자"},
        {"SLFRONT77", "구분"},     {"SLFRONT88", "상담내용"},
    };
}

sheet::RowVerdict ConsultImporter::check(const std::vector<std::string>& cells) { return entryOf(cells).verdict; }

sheet::RowKind ConsultImporter::store(sheet::ImportMode mode, const std::vector<std::string>& cells) {
    Entry e = entryOf(cells);
    if (e.verdict.kind == sheet::RowKind::Blank) return sheet::RowKind::Blank;
    if (e.verdict.kind != sheet::RowKind::Fit) throw store::EngineError(e.verdict.reason);
    // The whole key of the tag SLFRONT01: date, time and counsellor, each padded to its field.
    const std::string key = codec::padRight(e.c.fields[kDate], 10) + codec::padRight(e.c.fields[kTime], 5) +
                            codec::padRight(e.c.fields[kCounsellor], 10);
    // The look for the key and the write under the table lock: two PCs
    // importing one sheet store each entry once.
    HeldTable held(t_, true);
    int found = 0;
    {
        KeepTable keep(t_);
        t_.setShowDeleted(false);
        t_.suspendFilter(true);
        t_.setOrder("SLFRONT01");
        if (t_.seekExact(key) && !t_.eof()) found = t_.recNo();
    }
    Outcome o;
    if (found != 0) {
        if (mode != sheet::ImportMode::Over) return sheet::RowKind::Duplicate;
        const Consultation before = readConsultation(t_, found);
        o = changeConsultation(t_, before, e.c);
    } else {
        o = addConsultation(t_, e.c);
    }
    if (!o.done()) throw store::EngineError(replaceAll(outcomeText(o), "\r", " "));
    return sheet::RowKind::Stored;
}

}  // namespace qd::consult
