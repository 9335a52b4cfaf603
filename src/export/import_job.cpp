#include "export/import_job.h"

#include "store/dates.h"
#include "store/folders.h"
#include "store/table.h"
#include "store/text.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace qd::sheet {

std::vector<std::string> rowTexts(const Row& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    for (const Cell& c : row) out.push_back(c.text);
    return out;
}

namespace {
bool control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
}  // namespace

std::string lineText(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n') s += ' ';
        else if (!control(c)) s += c;
    }
    return s;
}

std::string linesText(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            s += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\t' || !control(c)) {
            s += c;
        }
    }
    return s;
}

int ImportPlan::count(RowKind kind) const {
    int n = 0;
    for (const RowVerdict& v : verdicts) n += v.kind == kind;
    return n;
}

ImportPlan planImport(const SheetData& sheet, RowImporter& importer, bool firstRowTitles) {
    ImportPlan plan;
    const std::size_t from = firstRowTitles && !sheet.rows.empty() ? 1 : 0;
    plan.firstSheetRow = static_cast<int>(from) + 1;
    for (std::size_t r = from; r < sheet.rows.size(); ++r) {
        plan.rows.push_back(rowTexts(sheet.rows[r]));
        RowVerdict v;
        try {
            v = importer.check(plan.rows.back());
        } catch (const std::exception& e) {
            v = {RowKind::Refused, e.what()};
        }
        plan.verdicts.push_back(v);
    }
    return plan;
}

ImportJob::ImportJob(RowImporter& importer, const ImportPlan& plan, ImportMode mode,
                     const std::string& backupFolder)
    : importer_(importer), plan_(plan), mode_(mode) {
    counts_.rows = static_cast<int>(plan.rows.size());
    if (mode != ImportMode::Init) {
        if (importer.wholeTable()) {
            importer.table().lockTableAndAppends();
            locked_ = true;
        }
        return;
    }
    if (plan.count(RowKind::Refused) > 0) throw std::runtime_error(kInitRefusedText);
    store::Table& t = importer.table();
    // Every lock the replacement needs, before anything is copied or deleted:
    // what other PCs saved is in the copy, and nothing is saved meanwhile.
    t.lockTableAndAppends();
    locked_ = true;
    try {
        // The copy aside: <folder>/<TABLE>-YYYYMMDD-HHMMSS.DBF (with its memo file).
        std::filesystem::create_directories(backupFolder);
        const DateTime n = now();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", n.year, n.month, n.day, n.hour,
                      n.minute, n.second);
        std::string name = std::filesystem::path(t.path()).stem().string();
        std::string base = withSlash(backupFolder) + name + stamp;
        backup_ = base + ".DBF";
        for (int k = 2; !t.copyIfMissing(backup_); ++k) backup_ = base + "-" + std::to_string(k) + ".DBF";
    } catch (...) {
        release();
        throw;
    }
    // Every live record, found by its place in the file (order and filter
    // play no part).
    const bool showDeleted = t.showDeleted();
    t.setShowDeleted(true);
    const int total = t.recCount();
    for (int r = 1; r <= total; ++r) {
        t.go(r);
        if (!t.deleted()) toDelete_.push_back(r);
    }
    t.setShowDeleted(showDeleted);
}

ImportJob::~ImportJob() {
    rollBack();
    release();
}

void ImportJob::rollBack() {
    if (mode_ != ImportMode::Init || finished_ || !locked_) return;
    finished_ = true;
    if (deleted_ > 0 || at_ > 0) {
        restore();
        if (initResult_ == InitResult::RestoreFailed) return;  // the locks stay for retryRestore()
    }
    release();
}

bool ImportJob::retryRestore() {
    if (initResult_ != InitResult::RestoreFailed || !locked_) return false;
    restore();
    if (initResult_ != InitResult::Restored) return false;
    release();
    return true;
}

void ImportJob::restore() {
    for (int i = 0; i < kRestoreTries; ++i) {
        try {
            restoreFromCopy();
            initResult_ = InitResult::Restored;
            restoreError_.clear();
            return;
        } catch (const std::exception& e) {
            restoreError_ = e.what();
        }
    }
    initResult_ = InitResult::RestoreFailed;
}

// Every live record (the rows stored so far) is deleted, found by its place
// in the file, and each live record of the copy aside appended again, field
// by field.
void ImportJob::restoreFromCopy() {
    store::Table& t = importer_.table();
    store::Table copy;
    copy.open(backup_);  // before anything is deleted
    try {
        t.discard();  // a row half written when the write failed
    } catch (const std::exception&) {
        // nothing pending
    }
    const bool showDeleted = t.showDeleted();
    t.setShowDeleted(true);
    const int total = t.recCount();
    for (int r = 1; r <= total; ++r) {
        t.go(r);
        if (!t.deleted()) t.deleteRecord();
    }
    t.setShowDeleted(showDeleted);
    t.commit();
    for (copy.goTop(); !copy.eof(); copy.skip(1)) {
        t.appendBlank();
        for (const store::Field& f : copy.fields()) {
            if (t.fieldIndex(f.name) < 0) continue;
            if (f.type == 'M')
                t.replace(f.name, copy.getMemo(f.name));
            else if (f.type == 'N' || f.type == 'F')
                t.replace(f.name, copy.getTrimmed(f.name));
            else
                t.replace(f.name, copy.getString(f.name));
        }
    }
    t.commit();
}

void ImportJob::release() {
    if (!locked_) return;
    locked_ = false;
    try {
        importer_.table().commit();
        importer_.table().unlockTable();
    } catch (const std::exception&) {
        // the lock goes with the handle when it closes
    }
}

std::string ImportJob::caption() const {
    return deleted_ < toDelete_.size() ? "기존 자료를 삭제하는 중입니다" : "엑셀자료를 저장하는 중입니다";
}

bool ImportJob::step() {
    store::Table& t = importer_.table();
    if (deleted_ < toDelete_.size()) {
        try {
            t.go(toDelete_[deleted_++]);
            t.deleteRecord();
            if (deleted_ == toDelete_.size()) t.commit();
        } catch (const std::exception&) {
            rollBack();
            throw;
        }
        return true;
    }
    if (at_ >= static_cast<long long>(plan_.rows.size())) {
        finish();
        return false;
    }
    const std::size_t i = static_cast<std::size_t>(at_++);
    RowVerdict v = plan_.verdicts[i];
    if (v.kind == RowKind::Fit) {
        try {
            v.kind = importer_.store(mode_, plan_.rows[i]);
        } catch (const std::exception& e) {
            v = {RowKind::Failed, e.what()};
            if (mode_ == ImportMode::Init) {
                // Half a replacement is worse than none.
                rollBack();
                throw std::runtime_error(std::to_string(plan_.firstSheetRow + static_cast<int>(i)) +
                                         "행을 저장하지 못했습니다: " + e.what());
            }
        }
    }
    switch (v.kind) {
        case RowKind::Blank: ++counts_.blank; break;
        case RowKind::Duplicate: ++counts_.duplicate; break;
        case RowKind::Stored: ++counts_.stored; break;
        case RowKind::Refused: ++counts_.refused; break;
        case RowKind::Failed: ++counts_.failed; break;
        case RowKind::Fit: break;
    }
    results_.push_back(v);
    if (at_ == static_cast<long long>(plan_.rows.size())) {
        finish();
        return false;
    }
    return true;
}

void ImportJob::finish() {
    if (mode_ == ImportMode::Init && !finished_) initResult_ = InitResult::Replaced;
    finished_ = true;
    release();
}

std::string importReport(const ImportCounts& c) {
    std::string s = "전체 자료갯수 " + std::to_string(c.rows) + "중에 " + "\r" + "자료가 공백이라서 제외된 자료가 " +
                    std::to_string(c.blank) + "개 이고" + "\r" + "기존에 존재하는 자료라서 제외된 자료가 " +
                    std::to_string(c.duplicate) + "개 입니다." + "\r";
    if (c.refused > 0) s += "형식이 맞지 않아서 제외된 자료가 " + std::to_string(c.refused) + "개 입니다.\r";
    if (c.failed > 0) s += "저장하지 못한 자료가 " + std::to_string(c.failed) + "개 있습니다.\r";
    s += "\r정상적으로 " + std::to_string(c.stored) + "개의 자료가 처리되었습니다.";
    return s;
}

}  // namespace qd::sheet
