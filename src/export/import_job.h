// Sheet rows into a table: the generic import behind " XLS 관리".
//
// Each table's import gives a RowImporter: check() judges a row without
// writing (blank, refused with the reason, or fit to store) and store()
// writes one row in the chosen mode. The import:
//  - judges every row first, so the preview can list the refused rows and
//    why before anything is written;
//  - "skip" and "over" store the rows fit to store and count the others;
//  - "init" starts only when no row is refused; it takes the table lock and
//    the append lock (Table::lockTableAndAppends: the order every writer
//    uses, so another PC adding meanwhile waits or is refused, never stops
//    the import), copies the table aside under them, deletes every record
//    and stores the rows. A file with a refused row leaves the table as it
//    was; so does a cancel or a failure part-way: the records are put back
//    from the copy aside before the locks go (all or nothing). A put-back
//    that fails is tried again; failing that the locks stay held while the
//    operator is asked to try it once more (retryRestore());
//  - an importer whose rows are placed by record number (wholeTable())
//    holds the same two locks for the whole run in every mode;
//  - a row whose write fails is counted apart with its reason, never as stored.
#pragma once

#include "export/sheet.h"
#include "store/job.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::sheet {

enum class ImportMode { Skip, Over, Init };

enum class RowKind {
    Blank,      // "E": nothing to store
    Fit,        // may be stored
    Refused,    // cannot be stored; reason says why
    Duplicate,  // "D": left out because it exists (skip, init)
    Stored,     // "N"
    Failed,     // the write failed; reason holds the engine's text
};

struct RowVerdict {
    RowKind kind = RowKind::Fit;
    std::string reason;
};

class RowImporter {
public:
    virtual ~RowImporter() = default;
    // The table the rows go into (open, shared).
    virtual store::Table& table() = 0;
    // Judges a row (cells from column A on) without writing: Blank, Fit or
    // Refused with a reason.
    virtual RowVerdict check(const std::vector<std::string>& cells) = 0;
    // Stores a row that check() found fit: Stored or Duplicate. Throws on a
    // failed write.
    virtual RowKind store(ImportMode mode, const std::vector<std::string>& cells) = 0;
    // True when the rows land on records by number, so no other PC may add
    // or move records until the last row is written: the import then holds
    // the table and append locks throughout, whatever the mode.
    virtual bool wholeTable() const { return false; }
};

// The texts of a sheet row.
std::vector<std::string> rowTexts(const Row& row);

// A sheet's text for a one-line field: control characters out, a tab, CR or
// LF becoming a blank.
std::string lineText(std::string_view text);
// A sheet's text for a field of several lines (notes, memos): control
// characters out but the tab, lines ended by CR LF.
std::string linesText(std::string_view text);

// Every row of the sheet judged, the first one left out when it holds titles.
struct ImportPlan {
    std::vector<std::vector<std::string>> rows;  // the rows to import
    std::vector<RowVerdict> verdicts;
    int firstSheetRow = 1;  // sheet row number (1-based) of rows[0]
    int count(RowKind kind) const;
};
ImportPlan planImport(const SheetData& sheet, RowImporter& importer, bool firstRowTitles);

struct ImportCounts {
    int rows = 0, blank = 0, duplicate = 0, stored = 0, refused = 0, failed = 0;
};

// How an "init" import left the table.
enum class InitResult {
    Untouched,      // nothing was changed (not init, or stopped before the first delete)
    Replaced,       // every record replaced by the rows
    Restored,       // stopped part-way; the records were put back from the copy aside
    RestoreFailed,  // stopped part-way and the copy could not be put back (see restoreError)
};

// The import as a job: in "init" the records are deleted one per step, then
// one row is stored per step. In "init" a row whose write fails stops the job
// (step() throws) after the records were put back.
class ImportJob : public Job {
public:
    // Throws std::runtime_error in "init" when a row is refused or the table
    // cannot be copied aside or locked.
    ImportJob(RowImporter& importer, const ImportPlan& plan, ImportMode mode,
              const std::string& backupFolder);
    ~ImportJob() override;

    bool step() override;
    long long done() const override { return at_; }
    long long total() const override { return static_cast<long long>(plan_.rows.size()); }
    std::string caption() const override;

    const ImportCounts& counts() const { return counts_; }
    const std::vector<RowVerdict>& results() const { return results_; }
    const std::string& backupPath() const { return backup_; }

    // Ends an "init" import that did not run to its end (cancelled or failed):
    // puts the records back from the copy aside under the same locks (tried
    // kRestoreTries times) and gives the locks back. When every try failed
    // (RestoreFailed) the locks stay held: retryRestore() tries again, the
    // destructor gives them back. Does nothing once finished or when not
    // "init"; the destructor calls it too.
    void rollBack();
    // After RestoreFailed: puts the records back from the copy aside again,
    // still under the locks; true when they are back (the locks then go).
    bool retryRestore();
    InitResult initResult() const { return initResult_; }
    const std::string& restoreError() const { return restoreError_; }
    static constexpr int kRestoreTries = 3;

private:
    void release();
    void finish();
    void restore();
    void restoreFromCopy();

    RowImporter& importer_;
    const ImportPlan& plan_;
    ImportMode mode_;
    std::string backup_;
    std::vector<int> toDelete_;
    std::size_t deleted_ = 0;
    long long at_ = 0;
    bool locked_ = false;
    bool finished_ = false;
    InitResult initResult_ = InitResult::Untouched;
    std::string restoreError_;
    ImportCounts counts_;
    std::vector<RowVerdict> results_;
};

// The closing report: the counts as the window tells them.
std::string importReport(const ImportCounts& c);

// Rows refused in init mode: the import does not start.
inline constexpr const char* kInitRefusedText =
    "저장할 수 없는 자료가 있어서 기존 자료를 삭제하지 않았습니다. 미리보기의 제외사유를 확인하세요.";

}  // namespace qd::sheet
