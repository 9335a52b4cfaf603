#include "consult/consult.h"

#include "calendar/lunar.h"
#include "store/codec.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "store/text.h"

#include <set>

namespace qd::consult {

using store::Table;

namespace {

const char* const kLabels[kFieldCount] = {
    "상담일자", "시간",     "상 담 자", "고객정보",  "전화번호",  "상담제목",  "처리일자",  "시간",
    "처 리 자", "고객번호", "기타사항1", "휴대폰번호", "기타사항2", "기타사항3", "기타사항4", "기타사항5"};

Outcome refused(Write w, int field = -1) {
    Outcome o;
    o.result = w;
    o.field = field;
    return o;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks and "-" out (both ASCII: never the trail byte of a CP949 character,
// which is 0x41 or above, nor part of a UTF-8 sequence).
std::string withoutBlanksAndDashes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-') out += c;
    return out;
}

}  // namespace

bool isDateText(std::string_view s) {
    if (s.size() != 10 || s[4] != '.' || s[7] != '.') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(s[std::size_t(i)])) return false;
    const auto num = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    return isValidDate({num(0, 4), num(5, 2), num(8, 2)});
}

bool isTimeText(std::string_view s) {
    if (s.size() != 5 || s[2] != ':' || !isDigit(s[0]) || !isDigit(s[1]) || !isDigit(s[3]) ||
        !isDigit(s[4]))
        return false;
    return (s[0] - '0') * 10 + (s[1] - '0') < 24 && (s[3] - '0') * 10 + (s[4] - '0') < 60;
}

namespace {

// Empty, or the empty mask of a date edit.
bool blankDate(std::string_view s) { return trim(replaceAll(s, ".", "")).empty(); }
bool blankTime(std::string_view s) { return trim(replaceAll(s, ":", "")).empty(); }

bool sameEntry(const Consultation& a, const Consultation& b) {
    if (a.finished != b.finished || a.notes != b.notes) return false;
    for (int i = 0; i < kFieldCount; ++i)
        if (trimRight(a.fields[std::size_t(i)]) != trimRight(b.fields[std::size_t(i)])) return false;
    return true;
}

Consultation readCurrent(Table& t) {
    Consultation c;
    c.recNo = t.recNo();
    for (int i = 0; i < kFieldCount; ++i) c.fields[std::size_t(i)] = t.getString(fieldName(i));
    c.finished = trim(t.getString("SLFRONT77")) == kFinishedMark;
    c.notes = t.getMemo("SLFRONT88");
    return c;
}

void writeEntry(Table& t, const Consultation& c) {
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& v = c.fields[std::size_t(i)];
        // Blank dates and times are stored empty, never as the edit's mask.
        if ((i == kDate || i == kDoneDate) && blankDate(v))
            t.replace(fieldName(i), "");
        else if ((i == kTime || i == kDoneTime) && blankTime(v))
            t.replace(fieldName(i), "");
        else
            replaceCut(t, fieldName(i), v);
    }
    t.replace("SLFRONT77", c.finished ? kFinishedMark : "");
    t.replace("SLFRONT99", kGoodMark);
    replaceCut(t, "SLFRONT65", searchText(c));
    t.replace("SLFRONT88", c.notes);
}

// Locks the record of before and checks it still holds what was read.
// Done with the lock held; otherwise the lock is given back.
Outcome lockAsRead(Table& t, const Consultation& before) {
    if (before.recNo <= 0 || before.recNo > t.recCount()) return refused(Write::Gone);
    t.setShowDeleted(true);
    t.go(before.recNo);
    t.lock(before.recNo);  // reads the record again
    Outcome out;
    if (t.deleted()) {
        out.result = Write::Gone;
    } else {
        Consultation now = readCurrent(t);
        if (!sameEntry(before, now)) {
            out.result = Write::Changed;
            out.current = std::move(now);
        }
    }
    if (!out.done()) unlockQuietly(t, before.recNo);
    return out;
}

}  // namespace

std::string fieldName(int i) {
    const int n = i + 1;
    return std::string("SLFRONT") + char('0' + n / 10) + char('0' + n % 10);
}

std::string fieldLabel(int i) { return i >= 0 && i < kFieldCount ? kLabels[i] : ""; }

int fieldIndex(std::string_view name) {
    for (int i = 0; i < kFieldCount; ++i)
        if (codec::upperAscii(name) == fieldName(i)) return i;
    return -1;
}

Consultation newEntry(const CallerValues& caller, std::string_view counsellor) {
    Consultation c;
    c.fields[kDate] = todayText();
    c.fields[kTime] = nowTimeText();
    c.fields[kCounsellor] = trim(counsellor);
    c.fields[kCustomer] = trim(caller.name);
    c.fields[kMobile] = "01";
    if (caller.phone.rfind("01", 0) == 0)
        c.fields[kMobile] = caller.phone;
    else
        c.fields[kPhone] = caller.phone;
    c.fields[kCustNo] = caller.custNo;
    return c;
}

Consultation readConsultation(Table& t, int recNo) {
    KeepTable keep(t);
    if (recNo <= 0 || recNo > t.recCount()) return {};
    t.setShowDeleted(true);
    t.go(recNo);
    if (t.deleted()) return {};
    return readCurrent(t);
}

std::string searchText(const Consultation& c) {
    const auto cut = [&](int i, int width) { return codec::cutColumns(trimRight(c.fields[std::size_t(i)]), width); };
    return withoutBlanksAndDashes(cut(kCustomer, 30) + cut(kSubject, 40) + cut(kPhone, 14) + "," +
                                  cut(kMobile, 14));
}

std::string outcomeText(const Outcome& o) {
    const std::string label = o.field >= 0 ? replaceAll(fieldLabel(o.field), " ", "") : "참고사항";
    switch (o.result) {
        case Write::Done: return "";
        case Write::BadText: return label + "에 저장할 수 없는 글자가 들어 있습니다.";
        case Write::TooLong: return label + "이(가) 너무 깁니다.";
        case Write::BadDate: return label + "가 올바른 날짜가 아닙니다.";
        case Write::BadTime: return label + "의 시간이 올바르지 않습니다.";
        case Write::NoDate: return "상담일자를 입력하십시오.";
        case Write::Changed: return kOverwriteQuestion;
        case Write::Gone:
            return "다른 곳에서 삭제된 상담내용입니다.\r\r저장하지 않았습니다.";
    }
    return "";
}

Outcome checkEntry(const Table& t, const Consultation& c) {
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& v = c.fields[std::size_t(i)];
        if (!codec::firstUnencodable(v).empty()) return refused(Write::BadText, i);
        if (codec::columns(trimRight(v)) > t.fieldWidth(fieldName(i))) return refused(Write::TooLong, i);
    }
    if (!codec::firstUnencodable(c.notes).empty()) return refused(Write::BadText, -1);
    if (blankDate(c.fields[kDate])) return refused(Write::NoDate, kDate);
    for (int i : {kDate, kDoneDate})
        if (!blankDate(c.fields[std::size_t(i)]) && !isDateText(trim(c.fields[std::size_t(i)])))
            return refused(Write::BadDate, i);
    for (int i : {kTime, kDoneTime})
        if (!blankTime(c.fields[std::size_t(i)]) && !isTimeText(trim(c.fields[std::size_t(i)])))
            return refused(Write::BadTime, i);
    return {};
}

Outcome addConsultation(Table& t, Consultation& c) {
    if (Outcome o = checkEntry(t, c); !o.done()) return o;
    KeepTable keep(t);
    t.appendBlank();  // current and locked; the append lock is held until written
    const int rec = t.recNo();
    writeLocked(t, rec, [&] { writeEntry(t, c); });
    c = readConsultation(t, rec);
    return {};
}

Outcome changeConsultation(Table& t, const Consultation& before, const Consultation& after) {
    if (Outcome o = checkEntry(t, after); !o.done()) return o;
    KeepTable keep(t);
    if (Outcome o = lockAsRead(t, before); !o.done()) return o;
    writeLocked(t, before.recNo, [&] { writeEntry(t, after); });
    return {};
}

Outcome deleteConsultation(Table& t, const Consultation& before) {
    KeepTable keep(t);
    if (Outcome o = lockAsRead(t, before); !o.done()) return o;
    writeLocked(t, before.recNo, [&] { t.deleteRecord(); });
    return {};
}

// ---- views ------------------------------------------------------------------

Selection statusSelection(View v) {
    Selection s;
    if (v == View::Finished) s = {"SLFRONT77 == ?", {kFinishedMark}, 0};
    if (v == View::Open) s = {"SLFRONT77 <> ?", {kFinishedMark}, 0};
    return s;
}

int applySelection(Table& t, Selection& s) {
    if (s.empty()) {
        t.clearFilter();
        s.count = 0;
        return t.count();
    }
    s.count = t.setFilter(s.expr, s.params);
    return s.count;
}

std::string realNumber(std::string_view text) {
    const std::string d = withoutBlanksAndDashes(text);
    if (d.size() < 7) return "";
    for (char c : d)
        if (!isDigit(c)) return "";
    return d;
}

namespace {
SameOutcome applySame(Table& t, Selection s) {
    SameOutcome out;
    if (applySelection(t, s) > 1) {
        out.result = Same::Found;
        out.selection = std::move(s);
        return out;
    }
    t.clearFilter();
    out.result = Same::NoOthers;
    return out;
}
}  // namespace

SameOutcome sameCustomer(Table& t, std::string_view custNo) {
    if (isBlank(custNo)) return {Same::NoKey, {}};
    return applySame(t, {"SLFRONT10 == ?", {padLeft(trim(custNo), 10)}, 0});
}

SameOutcome samePhone(Table& t, std::string_view phone, std::string_view mobile) {
    const std::string p = realNumber(phone), m = realNumber(mobile);
    if (p.empty() && m.empty()) return {Same::NoKey, {}};
    // Every stored form of the numbers (with or without "-" and blanks), so
    // the filter compares whole fields with bound values.
    std::set<std::string> phones, mobiles;
    {
        KeepTable keep(t);
        t.setShowDeleted(false);
        t.suspendFilter(true);
        const Table::FieldSpan f05 = t.fieldSpan("SLFRONT05"), f12 = t.fieldSpan("SLFRONT12");
        t.sweepRecords([&](int, const char* rec) {
            if (rec[0] == '*') return true;
            const std::string a(rec + f05.offset, std::size_t(f05.width));
            const std::string b(rec + f12.offset, std::size_t(f12.width));
            if (!p.empty() && realNumber(a) == p) phones.insert(trimRight(a));
            if (!m.empty() && realNumber(b) == m) mobiles.insert(trimRight(b));
            return true;
        });
    }
    Selection s;
    for (const std::string& v : phones) {
        s.expr += std::string(s.expr.empty() ? "" : " .or. ") + "SLFRONT05 == ?";
        s.params.push_back(v);  // digits, blanks and "-" only: the same bytes in UTF-8
    }
    for (const std::string& v : mobiles) {
        s.expr += std::string(s.expr.empty() ? "" : " .or. ") + "SLFRONT12 == ?";
        s.params.push_back(v);
    }
    if (s.expr.empty()) {
        t.clearFilter();
        return {Same::NoOthers, {}};
    }
    return applySame(t, std::move(s));
}

int liveCount(Table& t) {
    KeepTable keep(t);
    t.setShowDeleted(false);
    t.suspendFilter(true);
    return t.count();
}

std::vector<int> listRecords(Table& t) {
    KeepTable keep(t);
    std::vector<int> out;
    for (t.goTop(); !t.eof(); t.skip(1)) out.push_back(t.recNo());
    return out;
}

// ---- the window's small rules -----------------------------------------------

std::string clockCaption(const DateTime& n) {
    static const char* const days[] = {"일", "월", "화", "수", "목", "금", "토"};
    const Date d{n.year, n.month, n.day};
    const int w = weekdayOf(d);
    const auto two = [](int v) { return numberText(v, 2, '0'); };
    return "【 " + dateText(d) + "/" + days[(w >= 1 && w <= 7) ? w - 1 : 0] + " 】 " + two(n.hour) +
           ":" + two(n.minute) + ":" + two(n.second);
}

int windowWidth(std::string_view widthText) {
    const std::string s = trim(widthText);
    int w = 0;
    for (char c : s) {
        if (!isDigit(c) || w > 100000) return 1022;
        w = w * 10 + (c - '0');
    }
    if (w < 1022) return 1022;
    if (w > 1154) return 1154;
    return w;
}

View viewOfOption(std::string_view front77) {
    const std::string s = trim(front77);
    if (s == "ALL") return View::All;
    if (s == "YES") return View::Finished;
    return View::Open;
}

std::string optionOfView(View v) {
    if (v == View::All) return "ALL";
    if (v == View::Finished) return "YES";
    return "NOT";
}

std::string indicatorText(int selectionCount, int position, int knownCount) {
    if (selectionCount != 0) return std::to_string(selectionCount);
    return std::to_string(position) + " / " + std::to_string(knownCount);
}

}  // namespace qd::consult
