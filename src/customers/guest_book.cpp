#include "customers/guest_book.h"

#include "customers/anniversaries.h"
#include "customers/companion.h"
#include "customers/customer_table.h"
#include "customers/customer_extras.h"
#include "customers/documents.h"
#include "customers/receivable.h"
#include "store/changelog.h"
#include "store/codec.h"
#include "store/dates.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/keep_table.h"
#include "store/numbers.h"
#include "store/openers.h"
#include "store/record_writes.h"
#include "store/text.h"
#include "store/winsettings.h"

#include <array>
#include <filesystem>

namespace qd {

namespace {

struct SortOrder {
    const char* label;
    const char* item;
};

constexpr std::array<SortOrder, kGuestSortOrders> kSortOrders{{
    {"고객성명순", "1.고객명(상호)순"},
    {"고객정보순", "2.부서명순"},
    {"고객번호순", "3.고객번호순"},
    {"등록일자순", "4.등록일자순"},
    {"우편번호순", "5.우편번호순"},
    {"행정구역순", "6.행정구역순"},
    {"누적금액순", "7.누적금액순"},
    {"이용횟수순", "8.이용횟수순"},
    {"미수금액순", "9.미수금액순"},
    {"실적횟수순", "A.실적횟수순"},
    {"실적금액순", "B.실적금액순"},
}};

bool validOrder(int order) { return order >= 1 && order <= kGuestSortOrders; }

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += utf8CharLength(static_cast<unsigned char>(text[i])))
        ++n;
    return n;
}

std::string tooShort(std::string_view text, const char* message) {
    const std::size_t n = characters(trim(text));
    return n >= 1 && n <= 3 ? message : "";
}

}  // namespace

std::string guestSortLabel(int order) {
    return validOrder(order) ? kSortOrders[static_cast<std::size_t>(order - 1)].label : "";
}

std::string guestSortItem(int order) {
    return validOrder(order) ? kSortOrders[static_cast<std::size_t>(order - 1)].item : "";
}

int guestSortOrderForKey(char key) {
    if (key >= '1' && key <= '9') return key - '0';
    if (key == 'A' || key == 'a') return 10;
    if (key == 'B' || key == 'b') return 11;
    return 0;
}

int guestSortFromText(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty() || t.size() > 2 || t.find_first_not_of("0123456789") != std::string::npos)
        return 1;
    const int n = std::stoi(t);
    return validOrder(n) ? n : 1;
}

const char* guestModeCaption(GuestMode mode) {
    switch (mode) {
        case GuestMode::New: return "입력";
        case GuestMode::Edit: return "수정";
        case GuestMode::View: break;
    }
    return "조회";
}

GuestSettings readGuestSettings(const std::string& programLog) {
    const std::string path = settingsFile(programLog, "TSTYPE.INI");
    auto on = [&](const char* key) {
        try {
            return codec::upperAscii(trim(ini::readValue(path, "SET", key, "N"))) == "Y";
        } catch (const std::exception&) {
            return false;
        }
    };
    return {on("TSS_SLM31OK"), on("TSS_GoMemo"), on("TSS_AddPic")};
}

std::string webIdProblem(std::string_view id) {
    return tooShort(id, "아이디(ID)는 공백이거나 네자리 이상입력하셔야합니다.");
}

std::string webPasswordProblem(std::string_view password) {
    return tooShort(password, "패스워드(PassWord)는 공백이거나 네자리 이상입력하셔야합니다.");
}

std::string maskedPassword(std::string_view password) {
    return isBlank(password) ? std::string() : std::string(kPasswordMask);
}

std::string typedOverMask(std::string_view mask, std::string_view text) {
    std::size_t head = 0;
    while (head < mask.size() && head < text.size() && mask[head] == text[head]) ++head;
    std::size_t tail = 0;
    while (tail < mask.size() - head && tail < text.size() - head &&
           mask[mask.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    return std::string(text.substr(head, text.size() - head - tail));
}

// ---- counters ----

CounterDelta counterDelta(const Customer& seen, const Customer& typed) {
    return {typed.TBM04 - seen.TBM04, typed.TBM05 - seen.TBM05, typed.TBM10 - seen.TBM10,
            typed.TBM11 - seen.TBM11};
}

std::string counterLogText(std::string_view field, long long delta) {
    std::string f(field);
    std::string text = (f.size() >= 2 ? f.substr(f.size() - 2) : f) + (delta >= 0 ? "+" : "-") +
                       std::to_string(delta >= 0 ? delta : -delta);
    if (text.size() > 10)
        throw CustomerError("한 번에 보정할 수 있는 값을 넘었습니다 (" + text +
                            "). 나누어 보정하세요.");
    return text;
}

Customer correctCounters(store::Table& tbm, std::string_view number, const CounterDelta& delta,
                         store::Table* log, std::string* logMissing) {
    const std::string key = customerKey(number);
    struct Step {
        const char* field;
        long long delta;
    };
    const std::array<Step, 4> steps{{{"TBM04", delta.TBM04},
                                     {"TBM05", delta.TBM05},
                                     {"TBM10", delta.TBM10},
                                     {"TBM11", delta.TBM11}}};
    std::vector<std::string> logTexts;
    for (const Step& s : steps)
        if (s.delta) logTexts.push_back(counterLogText(s.field, s.delta));
    if (!findCustomer(tbm, key)) throw CustomerError("고객이 없습니다: " + trim(key));
    if (delta.empty()) return loadCustomer(tbm);
    const int r = tbm.recNo();
    tbm.lock(r);
    try {
        if (tbm.deleted() || customerKey(tbm.getString("SLM05")) != key)
            throw CustomerError("다른 사용자가 고객을 삭제했습니다: " + trim(key));
        for (const Step& s : steps) {
            if (!s.delta) continue;
            const long long v = tbm.getInteger(s.field) + s.delta;
            if (v < 0 && (std::string_view(s.field) == "TBM04" ||
                          std::string_view(s.field) == "TBM11"))
                throw CustomerError(std::string(s.field) + "는 0보다 작아질 수 없습니다.");
            checkFits(tbm, s.field, v);
        }
        for (const Step& s : steps)
            if (s.delta) tbm.replaceInteger(s.field, tbm.getInteger(s.field) + s.delta);
        tbm.commit();
    } catch (...) {
        abandonLocked(tbm, r);
        throw;
    }
    const Customer after = loadCustomer(tbm);
    // The log lines are written before the record is given back: a recount
    // of the balance (which takes the record's lock) finds the credit and its
    // line together. The counters are moved: a failing log is told, never
    // thrown, or the operator would correct them a second time.
    try {
        if (log)
            for (const std::string& text : logTexts)
                appendChangeLog(*log, "TBM", kLogCorrected, key, text);
    } catch (const std::exception& e) {
        if (logMissing)
            *logMissing = "보정은 저장되었지만 변경 기록을 남기지 못했습니다: " + std::string(e.what());
    }
    unlockQuietly(tbm, r);
    return after;
}

// ---- direct-mail members ----

int updateMailMembers(store::Table& slms, const Customer& c) {
    const std::string key = customerKey(c.SLM05);
    const std::string member = "M" + key;
    std::vector<int> records;
    {
        KeepTable keep(slms);
        slms.setOrder("SLMS01");
        for (bool ok = slms.seek(member); ok && !slms.eof(); slms.skip(1)) {
            if (slms.getString("SLMS01").rfind(codec::padRight(member, 11), 0) != 0) break;
            if (customerKey(slms.getString("SLMS00")) == key && trim(slms.getString("SLDM13")) == "M")
                records.push_back(slms.recNo());
        }
    }
    int written = 0;
    for (int r : records) {
        slms.go(r);
        slms.lock(r);
        bool stillMember = false;
        writeLocked(slms, r, [&] {
            stillMember = !slms.deleted() && customerKey(slms.getString("SLMS00")) == key &&
                          trim(slms.getString("SLDM13")) == "M";
            if (!stillMember) return;
            replaceCut(slms, "SLMS06", trim(c.SLM01));
            replaceCut(slms, "SLDM13", "M");
            replaceCut(slms, "SLDM08", c.SLM34);
            replaceCut(slms, "SLDM09", c.SLM35);
            replaceCut(slms, "SLDM11", c.SLM12);
            replaceCut(slms, "SLDM12", c.SLM04);
            replaceCut(slms, "SLDM31", c.SLM31);
            replaceCut(slms, "SLDM32", c.SLM32);
            replaceCut(slms, "SLDM33", c.SLM33);
            replaceCut(slms, "SLDM39", c.SLM39);
            replaceCut(slms, "SLDM49", c.SLM49);
        });
        if (stillMember) ++written;
    }
    return written;
}

// ---- deleting ----

namespace {
std::string wonText(long long v) { return trim(formatPicture(std::to_string(v), "9,999,999,999")) + "원"; }
}  // namespace

std::string owingRefusal(long long owed) {
    return "미수금이 남아있는 고객은 삭제를 못합니다\r미수총액: " + wonText(owed) +
           "\r미수처리를 먼저 하시고 자료를 삭제하십시오";
}

std::string owingQuestion(long long owed) {
    return "이 고객은 미수금이 남아있습니다 ( 미수총액: " + wonText(owed) +
           " )\r\r삭제하면 미수내역도 같이 삭제됩니다.\r그래도 삭제하겠습니까 ?";
}

std::string deleteReportText(const DeleteReport& r) {
    std::string text;
    if (!r.historyError.empty())
        text += "고객은 삭제되었으나 거래내역 " + std::to_string(r.historyLeft) +
                "건을 삭제하지 못했습니다.\r(" + r.historyError + ")\r";
    if (!r.extrasError.empty())
        text += "기념일, 문서, 사업자 자료를 모두 삭제하지 못했습니다.\r(" + r.extrasError + ")\r";
    for (const std::string& f : r.filesLeft) text += "파일을 지우지 못했습니다: " + f + "\r";
    return text;
}

void deleteHistory(store::Table& tsh, std::string_view number, DeleteReport& report) {
    const std::string key = customerKey(number);
    std::vector<int> records;
    {
        KeepTable keep(tsh);
        tsh.setOrder("TSH03");
        tsh.setScope(key, key);
        for (tsh.goTop(); !tsh.eof(); tsh.skip(1)) records.push_back(tsh.recNo());
        tsh.clearScope();
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int r = records[i];
        try {
            tsh.go(r);
            tsh.lock(r);
            bool gone = false;
            writeLocked(tsh, r, [&] {
                if (tsh.deleted() || customerKey(tsh.getString("TSH03")) != key) {
                    gone = true;  // another PC deleted or moved it meanwhile
                    return;
                }
                tsh.deleteRecord();
            });
            if (!gone) ++report.historyDeleted;
        } catch (const std::exception& e) {
            report.historyError = e.what();
            report.historyLeft = static_cast<int>(records.size() - i);
            return;
        }
    }
}

// ---- the window's model ----

GuestBook::GuestBook(std::string dataFolder, std::string programLog)
    : data_(std::move(dataFolder)), programLog_(std::move(programLog)) {
    deleteExtras = [this](const std::string& data, const std::string& number) {
        const ExtrasRemoved removed = removeCustomerExtras(programLog_, data, number, &log_);
        if (removed.problems.empty()) return;
        std::string text;
        for (const std::string& p : removed.problems) text += (text.empty() ? "" : "\r") + p;
        throw CustomerError(text);
    };
    openTable(tbm_, TableId::Customers, data_, true);
    openTable(tsh_, TableId::OrderHistory, data_, false);
    openTable(log_, TableId::ChangeLog, data_, false);
    tbm_.setOrder(sort_);
    goLast();
}

GuestBook::~GuestBook() = default;

void GuestBook::setSortOrder(int order) {
    if (!validOrder(order)) order = 1;
    sort_ = order;
    tbm_.setOrder(order);
    if (recno_ > 0) tbm_.go(recno_);
}

bool GuestBook::hasCurrent() {
    if (recno_ <= 0) return false;
    tbm_.go(recno_);
    return !tbm_.eof() && !tbm_.deleted();
}

void GuestBook::goFirst() {
    tbm_.goTop();
    recno_ = tbm_.eof() ? 0 : tbm_.recNo();
}

void GuestBook::goLast() {
    tbm_.goBottom();
    recno_ = tbm_.eof() ? 0 : tbm_.recNo();
}

bool GuestBook::next() {
    if (!hasCurrent()) {
        goFirst();
        return recno_ > 0;
    }
    tbm_.skip(1);
    if (tbm_.eof()) {
        tbm_.go(recno_);
        return false;
    }
    recno_ = tbm_.recNo();
    return true;
}

bool GuestBook::prior() {
    if (!hasCurrent()) {
        goLast();
        return recno_ > 0;
    }
    tbm_.skip(-1);
    if (tbm_.bof() || tbm_.eof()) {
        tbm_.go(recno_);
        return false;
    }
    recno_ = tbm_.recNo();
    return true;
}

bool GuestBook::goNumber(std::string_view number) {
    if (!findCustomer(tbm_, number)) {
        if (recno_ > 0) tbm_.go(recno_);
        return false;
    }
    recno_ = tbm_.recNo();
    return true;
}

bool GuestBook::goRecord(int recno) {
    if (recno <= 0 || recno > tbm_.recCount()) return false;
    tbm_.go(recno);
    if (tbm_.eof() || tbm_.deleted()) {
        if (recno_ > 0) tbm_.go(recno_);
        return false;
    }
    recno_ = recno;
    return true;
}

int GuestBook::position() {
    if (!hasCurrent()) return 0;
    return tbm_.orderRecNo();
}

int GuestBook::physicalCount() { return tbm_.recCount(); }

Customer GuestBook::current() {
    if (!hasCurrent()) return {};
    return loadCustomer(tbm_);
}

std::string GuestBook::memo() {
    if (!hasCurrent()) return {};
    try {
        return loadMemo(data_, tbm_.getString("SLM05"));
    } catch (const CustomerError&) {
        return {};  // a number that cannot name a file has no memo
    }
}

bool GuestBook::hasPicture() {
    if (!hasCurrent()) return false;
    try {
        return std::filesystem::exists(picturePath(data_, tbm_.getString("SLM05")));
    } catch (const CustomerError&) {
        return false;
    }
}

int GuestBook::documents() {
    if (!hasCurrent()) return 0;
    const std::string number = tbm_.getString("SLM05");
    if (!sldoc_.isOpen()) {
        if (!std::filesystem::exists(tablePath(tableDef(TableId::Documents), data_))) return 0;
        openTable(sldoc_, TableId::Documents, data_, false);
    }
    return documentCount(sldoc_, number);
}

namespace {

// The customer's history records, oldest first (the scope of tag TSH03).
template <class Visit>
void forCustomerHistory(store::Table& tsh, const std::string& key, Visit visit) {
    KeepTable keep(tsh);
    tsh.setOrder("TSH03");
    tsh.setScope(key, key);
    try {
        for (tsh.goTop(); !tsh.eof(); tsh.skip(1)) visit();
    } catch (...) {
        tsh.clearScope();
        throw;
    }
    tsh.clearScope();
}

}  // namespace

long long GuestBook::outstandingOfCurrent() {
    if (!hasCurrent()) return 0;
    const std::string key = customerKey(tbm_.getString("SLM05"));
    long long total = 0;
    forCustomerHistory(tsh_, key, [&] {
        if (customerKey(tsh_.getString("TSH03")) == key)
            total += receivableOf(tsh_.getInteger("TSH09"), tsh_.getString("TSH11"));
    });
    return total;
}

std::vector<GuestBook::HistoryRow> GuestBook::historyRows(int limit) {
    std::vector<HistoryRow> rows;
    if (!hasCurrent()) return rows;
    const std::string key = customerKey(tbm_.getString("SLM05"));
    forCustomerHistory(tsh_, key, [&] {
        HistoryRow h;
        auto s = [&](const char* f) { return tsh_.getTrimmed(f); };
        h.TSH00 = s("TSH00");
        h.TSH01 = s("TSH01");
        h.TSH02 = s("TSH02");
        h.TSH04 = s("TSH04");
        h.TSH05 = s("TSH05");
        h.TSH10 = s("TSH10");
        h.TSH11 = s("TSH11");
        h.TSH12 = s("TSH12");
        h.TSH16 = s("TSH16");
        h.TSH17 = s("TSH17");
        h.TSH38 = s("TSH38");
        h.TSH07 = tsh_.getInteger("TSH07");
        h.TSH09 = tsh_.getInteger("TSH09");
        h.TSH36 = tsh_.getInteger("TSH36");
        h.TSH37 = tsh_.getInteger("TSH37");
        h.owed = receivableOf(h.TSH09, h.TSH11);
        rows.push_back(std::move(h));
    });
    // The newest orders matter most: a limit keeps the last ones.
    if (limit > 0 && static_cast<int>(rows.size()) > limit)
        rows.erase(rows.begin(), rows.end() - limit);
    return rows;
}

GuestBook::NewEntry GuestBook::beginNew(bool dmTicked) {
    NewEntry e;
    {
        KeepTable keep(tbm_);
        tbm_.setShowDeleted(true);
        tbm_.setOrder("SLM05");
        tbm_.goBottom();
        e.lastNumber = tbm_.eof() ? std::string("         0") : customerKey(tbm_.getString("SLM05"));
    }
    e.customer.SLM05 = nextCustomerNumber(tbm_);
    e.customer.SLM07 = todayText();
    e.customer.SLM12 = "01";
    e.customer.TBM12 = "오프라인";
    e.customer.SLM49 = "1";
    e.customer.SLM39 = dmTicked ? "2" : "0";
    e.customer.SLM80 = "N";
    mode_ = GuestMode::New;
    base_ = e.customer;
    memoBase_.clear();
    clashes_.clear();
    keepTheirs_.clear();
    return e;
}

bool GuestBook::beginEdit() {
    if (!hasCurrent()) return false;
    base_ = loadCustomer(tbm_);
    memoBase_ = memo();
    tbm_.go(recno_);
    clashes_.clear();
    keepTheirs_.clear();
    mode_ = GuestMode::Edit;
    return true;
}

void GuestBook::settleClashes(bool keepMine) {
    for (const FieldClash& c : clashes_) {
        if (c.field == kMemoClashField) {
            memoBase_ = c.theirs;
        } else {
            for (const CustomerField& f : customerEditFields())
                if (c.field == f.name) base_.*f.member = c.theirs;
        }
        if (!keepMine) keepTheirs_.push_back(c.field);
    }
    clashes_.clear();
}

void GuestBook::cancel() {
    mode_ = GuestMode::View;
    clashes_.clear();
    keepTheirs_.clear();
    if (recno_ > 0) tbm_.go(recno_);
}

MemoWrite GuestBook::saveMemoText(std::string_view loaded, std::string_view text) {
    if (!hasCurrent()) throw CustomerError("메모를 저장할 고객이 없습니다.");
    const std::string number = tbm_.getString("SLM05");
    const MemoWrite w = saveMemoOver(tbm_, data_, number, "P", loaded, text);
    tbm_.go(recno_);
    return w;
}

namespace {

// A value as the question shows it: its first line, at most 30 columns.
std::string clashValue(std::string_view v) {
    std::string t = trim(v);
    const std::size_t nl = t.find_first_of("\r\n");
    const bool more = nl != std::string::npos;
    if (more) t = trim(t.substr(0, nl));
    std::string cut = codec::cutColumns(t, 30);
    if (more || cut.size() < t.size()) cut += "...";
    return cut.empty() ? std::string("(없음)") : cut;
}

}  // namespace

std::string clashQuestion(const std::vector<FieldClash>& clashes) {
    std::string text = "다른 PC에서 이 고객의 같은 항목을 먼저 바꾸었습니다.\r\r";
    for (const FieldClash& c : clashes)
        text += c.caption + ": 다른 PC \"" + clashValue(c.theirs) + "\" / 입력 \"" +
                clashValue(c.mine) + "\"\r";
    text += "\r입력한 내용으로 저장하겠습니까 ?\r\r\"아니오\"를 선택하면 위 항목은 다른 PC의 "
            "내용으로 두고\r나머지 입력한 내용만 저장합니다.";
    return text;
}

GuestSaveOutcome GuestBook::save(const Customer& c, std::string_view memo, bool takeNext) {
    GuestSaveOutcome out;
    if (mode_ == GuestMode::View) throw CustomerError("저장할 입력이나 수정 중인 자료가 없습니다.");
    // The memo is checked before anything is written, so a memo that cannot
    // be stored never leaves a customer saved without it.
    const std::string bad = codec::firstUnencodable(memo);
    if (!bad.empty()) throw CustomerError("'" + bad + "' 문자는 메모에 저장할 수 없습니다.");
    std::string memoText(memo);
    if (mode_ == GuestMode::New) {
        if (!takeNext) {
            fileNumber(c.SLM05);  // a number that cannot name a file is refused here
            if (customerNumberTaken(tbm_, c.SLM05)) {
                out.result = GuestSaveResult::NumberTaken;
                return out;
            }
        }
        try {
            out.number = addCustomer(tbm_, c, takeNext ? NewNumber::Take : NewNumber::Keep, &log_,
                                     kLogEntered);
        } catch (const CustomerError&) {
            // Another PC took the number between the look and the lock.
            if (!takeNext && customerNumberTaken(tbm_, c.SLM05)) {
                out.result = GuestSaveResult::NumberTaken;
                return out;
            }
            throw;
        }
        findCustomer(tbm_, out.number);
        recno_ = tbm_.recNo();
    } else {
        if (!hasCurrent()) throw CustomerError("수정할 고객이 없습니다.");
        const std::string number = customerKey(tbm_.getString("SLM05"));
        // A field whose clash was settled for the other PC keeps its value.
        Customer typed = c;
        std::string& memoTyped = memoText;
        for (const std::string& field : keepTheirs_) {
            if (field == kMemoClashField) memoTyped = memoBase_;
            for (const CustomerField& f : customerEditFields())
                if (field == f.name) typed.*f.member = base_.*f.member;
        }
        // The memo is measured before anything is written, so one question
        // covers every clash of the save.
        std::vector<FieldClash> memoClash;
        if (!sameMemoText(memoTyped, memoBase_)) {
            const std::string present = loadMemo(data_, number);
            if (!sameMemoText(present, memoBase_) && !sameMemoText(present, memoTyped))
                memoClash.push_back({kMemoClashField, "메모", memoTyped, present});
        }
        std::vector<FieldClash> clashes;
        Customer before;
        bool written = false;
        if (memoClash.empty()) {
            CustomerEdit edit = editCustomer(tbm_, number, base_, typed, &log_);
            clashes = std::move(edit.clashes);
            before = edit.before;
            written = edit.written;
        } else {
            // Nothing is written: the record's clashes are only looked at.
            if (!findCustomer(tbm_, number)) throw CustomerError("고객이 없습니다: " + trim(number));
            clashes = mergeCustomerEdits(loadCustomer(tbm_), base_, typed).clashes;
            clashes.insert(clashes.end(), memoClash.begin(), memoClash.end());
        }
        if (!clashes.empty()) {
            tbm_.go(recno_);
            clashes_ = clashes;
            out.result = GuestSaveResult::Clash;
            out.clashes = std::move(clashes);
            out.number = number;
            return out;
        }
        findCustomer(tbm_, number);
        recno_ = tbm_.recNo();
        out.number = number;
        const Customer stored = loadCustomer(tbm_);
        if (written &&
            (trim(before.SLM01) != trim(stored.SLM01) || trim(before.SLM31) != trim(stored.SLM31))) {
            store::Table slms;
            openTable(slms, TableId::Anniversaries, data_, false);
            // The record is saved: what fails from here on is told, never a
            // reason to stay in the entry (a second save would enter the
            // customer twice).
            try {
                out.mailMembers = updateMailMembers(slms, stored);
                // The day-note lines carry the name: move them along, or a later
                // delete looks for lines under the new name and leaves the old ones.
                if (trim(before.SLM01) != trim(stored.SLM01))
                    renameAnniversaryLines(data_, slms, out.number, before.SLM01, out.problems);
            } catch (const std::exception& e) {
                out.problems.push_back(std::string("기념일 자료: ") + e.what());
            }
        }
    }
    // The memo is written only when it was changed here, and only over the
    // text the entry started from: a memo another PC saved meanwhile is
    // never reverted, nor removed because this window showed none.
    if (!sameMemoText(memoText, memoBase_)) {
        try {
            const MemoWrite w = saveMemoOver(tbm_, data_, out.number, "P", memoBase_, memoText);
            if (!w.saved && !sameMemoText(w.present, memoText))
                out.problems.push_back(kMemoNotSaved);
        } catch (const std::exception& e) {
            out.problems.push_back(std::string("메모: ") + e.what());
        }
    }
    mode_ = GuestMode::View;
    keepTheirs_.clear();
    clashes_.clear();
    tbm_.go(recno_);
    return out;
}

DeleteReport GuestBook::deleteCurrent(bool owingConfirmed) {
    if (!hasCurrent()) throw CustomerError("삭제할 고객이 없습니다.");
    const std::string number = customerKey(tbm_.getString("SLM05"));
    // Deleting the history would wipe out what the customer still owes.
    if (!owingConfirmed) {
        const long long owed = outstandingOfCurrent();
        if (owed > 0) throw CustomerError(owingRefusal(owed));
        tbm_.go(recno_);
    }
    // The next customer in the order becomes current afterwards.
    int after = 0;
    tbm_.skip(1);
    if (!tbm_.eof()) {
        after = tbm_.recNo();
    } else {
        tbm_.go(recno_);
        tbm_.skip(-1);
        if (!tbm_.bof() && !tbm_.eof() && tbm_.recNo() != recno_) after = tbm_.recNo();
    }
    tbm_.go(recno_);

    // What is owed is asked again once the customer is locked: an order
    // another PC delivered on account meanwhile is not wiped out with him.
    deleteCustomer(tbm_, number, &log_, [&] {
        if (owingConfirmed) return;
        const long long owed = outstandingOfCurrent();
        if (owed > 0) throw CustomerError(owingRefusal(owed));
    });
    DeleteReport report;
    deleteHistory(tsh_, number, report);
    // One line for the history records that went with the customer: how many.
    if (report.historyDeleted > 0) {
        try {
            appendChangeLog(log_, "TSH", kLogDeleted, number, std::to_string(report.historyDeleted));
        } catch (const std::exception&) {
            // The records are gone either way; the customer's own line is logged.
        }
    }
    if (deleteExtras) {
        try {
            deleteExtras(data_, number);
        } catch (const std::exception& e) {
            report.extrasError = e.what();
        }
    }
    try {
        // Each file removed gets its change-log line, as the extras' do.
        const std::pair<std::string, std::string_view> files[] = {
            {memoPath(data_, number), kLogMemo}, {picturePath(data_, number), kLogPicture}};
        for (const auto& [path, code] : files) {
            std::error_code ec;
            const bool removed = std::filesystem::remove(path, ec);
            if (ec && std::filesystem::exists(path)) report.filesLeft.push_back(path);
            if (!removed) continue;
            try {
                appendChangeLog(log_, code, kLogDeleted, number, "");
            } catch (const std::exception&) {
                // The file is gone either way; the customer's own line is logged.
            }
        }
    } catch (const CustomerError&) {
        // A number that cannot name a file has no files.
    }
    recno_ = 0;
    if (after > 0) goRecord(after);
    if (recno_ == 0) goLast();
    return report;
}

Customer GuestBook::correct(const CounterDelta& delta, std::string* logMissing) {
    if (!hasCurrent()) throw CustomerError("보정할 고객이 없습니다.");
    const Customer after = correctCounters(tbm_, tbm_.getString("SLM05"), delta, &log_, logMissing);
    tbm_.go(recno_);
    return after;
}

}  // namespace qd
