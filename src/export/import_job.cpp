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
    if (mode != ImportMode::Init) return;
    if (plan.count(RowKind::Refused) > 0) throw std::runtime_error(kInitRefusedText);
    store::Table& t = importer.table();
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
    t.lockTable();
    locked_ = true;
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

ImportJob::~ImportJob() { release(); }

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
        t.go(toDelete_[deleted_++]);
        t.deleteRecord();
        if (deleted_ == toDelete_.size()) t.commit();
        return true;
    }
    if (at_ >= static_cast<long long>(plan_.rows.size())) {
        release();
        return false;
    }
    const std::size_t i = static_cast<std::size_t>(at_++);
    RowVerdict v = plan_.verdicts[i];
    if (v.kind == RowKind::Fit) {
        try {
            v.kind = importer_.store(mode_, plan_.rows[i]);
        } catch (const std::exception& e) {
            v = {RowKind::Failed, e.what()};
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
        release();
        return false;
    }
    return true;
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
