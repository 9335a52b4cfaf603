#include "phrases/phrases.h"

#include "store/codec.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "store/text.h"

#include <algorithm>

namespace qd::phrases {

using store::Table;

namespace {

struct Row {
    int recno = 0;
    std::string value;
};

std::vector<Row> readRows(Table& t, std::string_view column) {
    std::vector<Row> rows;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) rows.push_back({t.recNo(), t.getTrimmed(column)});
    return rows;
}

// Writes the new values of the rows, only where they differ; the table lock
// is held by the caller.
void writeChanged(Table& t, std::string_view column, const std::vector<Row>& before,
                  const std::vector<std::string>& after) {
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k].value == after[k]) continue;
        t.go(before[k].recno);
        replaceCut(t, column, after[k]);
    }
    t.commit();
}

}  // namespace

std::string pickCaption(std::string_view column) {
    const std::string c = codec::upperAscii(trim(column));
    if (c == "ASM19") return " 누구";
    if (c == "SLMS04") return " 테이블";
    if (c == "SLFRONT06") return " 상담제목";
    if (c == "SLFRONT09") return " 처 리 자";
    const char* others[] = {"SLFRONT11", "SLFRONT13", "SLFRONT14", "SLFRONT15", "SLFRONT16"};
    for (int i = 0; i < 5; ++i)
        if (c == others[i]) return " 기타사항" + std::to_string(i + 1);
    return " 테이블";
}

std::vector<std::string> readColumn(Table& t, std::string_view column) {
    std::vector<std::string> out;
    for (Row& r : readRows(t, column)) out.push_back(std::move(r.value));
    return out;
}

std::optional<int> findPhrase(const std::vector<std::string>& values, std::string_view text, int from,
                              bool noMiddle) {
    const std::string s = trim(text);
    if (s.size() > 1 && s[0] == '/' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (s.size() > 10) return std::nullopt;
        const long long n = std::stoll(s.substr(1));
        if (n >= 1 && n <= static_cast<long long>(values.size())) return static_cast<int>(n - 1);
        return std::nullopt;
    }
    for (int i = std::max(from, 0); i < static_cast<int>(values.size()); ++i) {
        const std::string v = trim(values[static_cast<std::size_t>(i)]);
        const auto at = v.find(s);
        if (at == 0 || (!noMiddle && at != std::string::npos)) return i;
    }
    return std::nullopt;
}

int insertBlankAfter(Table& t, std::string_view column, int after) {
    HeldTable lock(t, true);
    std::vector<Row> rows = readRows(t, column);  // read again under the lock
    std::size_t pos = 0;
    if (after > 0) {
        const auto it = std::find_if(rows.begin(), rows.end(), [after](const Row& r) { return r.recno == after; });
        pos = it == rows.end() ? rows.size() : static_cast<std::size_t>(it - rows.begin()) + 1;
    }
    // A new record at the end, so that no value falls off.
    t.appendBlank();
    rows.push_back({t.recNo(), ""});
    t.unlock(t.recNo());
    t.commit();
    std::vector<std::string> values;
    for (const Row& r : rows) values.push_back(r.value);
    for (std::size_t k = rows.size() - 1; k > pos; --k) values[k] = rows[k - 1].value;
    values[pos] = "";
    writeChanged(t, column, rows, values);
    return rows[pos].recno;
}

bool deleteRow(Table& t, std::string_view column, int recno, std::string_view seen) {
    HeldTable lock(t, true);
    const std::vector<Row> rows = readRows(t, column);
    const auto it = std::find_if(rows.begin(), rows.end(), [recno](const Row& r) { return r.recno == recno; });
    if (it == rows.end() || trim(it->value) != trim(seen)) return false;
    std::vector<std::string> values;
    for (const Row& r : rows) values.push_back(r.value);
    for (std::size_t k = static_cast<std::size_t>(it - rows.begin()); k + 1 < rows.size(); ++k)
        values[k] = rows[k + 1].value;
    values.back() = "";
    writeChanged(t, column, rows, values);
    return true;
}

std::vector<Phrase> readPhrases(Table& t, std::string_view column) {
    std::vector<Phrase> out;
    for (Row& r : readRows(t, column)) out.push_back({r.recno, std::move(r.value)});
    return out;
}

SaveOutcome saveValue(Table& t, std::string_view column, int recno, std::string_view seen, std::string_view value) {
    SaveOutcome out;
    if (recno < 1 || recno > t.recCount()) return {SaveResult::Gone, ""};
    const bool showDeleted = t.showDeleted();
    t.setShowDeleted(true);
    t.go(recno);
    t.lock(recno);  // reads the record again
    if (t.deleted()) out = {SaveResult::Gone, ""};
    else if (trim(t.getTrimmed(column)) != trim(seen)) out = {SaveResult::Changed, trim(t.getTrimmed(column))};
    t.setShowDeleted(showDeleted);
    if (out.result != SaveResult::Saved) {
        unlockQuietly(t, recno);
        return out;
    }
    const bool cut = codec::columns(value) > t.fieldWidth(column);
    writeLocked(t, recno, [&] { replaceCut(t, column, value); });
    return {cut ? SaveResult::Cut : SaveResult::Saved, ""};
}

std::string changedQuestion(std::string_view now) {
    return "다른 곳에서 이 자료를 바꾸었습니다.\r지금 자료: " + std::string(now) +
           "\r\r입력한 내용으로 바꾸어 저장하겠습니까 ?";
}

bool writeValue(Table& t, std::string_view column, int recno, std::string_view value) {
    const bool cut = codec::columns(value) > t.fieldWidth(column);
    t.go(recno);
    t.lock(recno);
    writeLocked(t, recno, [&] { replaceCut(t, column, value); });
    return cut;
}

// ---- import ----

PhraseImporter::PhraseImporter(Table& table, std::string column)
    : table_(table), column_(std::move(column)) {}

sheet::RowVerdict PhraseImporter::check(const std::vector<std::string>& cells) {
    const std::string v = cells.empty() ? std::string() : trim(sheet::lineText(cells[0]));
    if (!v.empty() && (codec::upperAscii(v) == codec::upperAscii(column_) || v == trim(pickCaption(column_))))
        return {sheet::RowKind::Refused, "제목줄입니다"};
    const int width = table_.fieldWidth(column_);
    if (codec::columns(v) > width)
        return {sheet::RowKind::Fit, std::to_string(width) + "칸까지만 저장됩니다"};
    return {sheet::RowKind::Fit, ""};
}

void PhraseImporter::begin(const sheet::ImportPlan& plan) {
    plan_ = &plan;
    next_ = 0;
    // A title row kept in the plan (and refused there) takes no record.
    offset_ = plan.firstSheetRow == 1 && !plan.verdicts.empty() &&
                      plan.verdicts[0].kind == sheet::RowKind::Refused
                  ? 1
                  : 0;
    leftOut_ = 0;
    cut_.clear();
}

sheet::RowKind PhraseImporter::store(sheet::ImportMode, const std::vector<std::string>& cells) {
    int target = 0;
    if (plan_) {
        while (next_ < plan_->verdicts.size() && plan_->verdicts[next_].kind != sheet::RowKind::Fit) ++next_;
        target = static_cast<int>(next_) + 1 - offset_;
        ++next_;
    } else {
        target = static_cast<int>(++next_);
    }
    if (target > kImportMax) {
        ++leftOut_;
        return sheet::RowKind::Refused;
    }
    const std::string v = cells.empty() ? std::string() : trim(sheet::lineText(cells[0]));
    Table& t = table_;
    const bool showDeleted = t.showDeleted();
    t.setShowDeleted(true);
    while (t.recCount() < target) {
        t.appendBlank();
        const int added = t.recNo();
        t.unlock(added);
        t.commit();
    }
    t.go(target);
    const bool same = t.getTrimmed(column_) == v;
    t.setShowDeleted(showDeleted);
    if (!same && writeValue(t, column_, target, v)) cut_.push_back(target);
    return sheet::RowKind::Stored;
}

std::string PhraseImporter::report() const {
    std::string s;
    if (leftOut_ > 0)
        s += std::to_string(kImportMax) + "행까지만 불러옵니다. 나머지 " + std::to_string(leftOut_) +
             "개 행은 불러오지 않았습니다.";
    if (!cut_.empty()) {
        if (!s.empty()) s += "\r\r";
        s += "길이가 넘어 잘라서 저장한 자료(" + std::to_string(cut_.size()) + "개):";
        for (std::size_t i = 0; i < cut_.size() && i < 20; ++i) s += " " + std::to_string(cut_[i]) + "행";
        if (cut_.size() > 20) s += " ...";
    }
    return s;
}

}  // namespace qd::phrases
