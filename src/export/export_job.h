// Turning a list into a spreadsheet: the sources (a table, a grid's rows, a
// report's rows), the column choice remembered per caller in DBF2XLS.INI,
// the rules for a cell's text, and the export as a job of one row per step.
//
// What callers rely on:
//  - every cell is written as text; a text starting with "=" or "@" gets a
//    blank in front after trimming, so the blank survives; nothing becomes a
//    formula;
//  - a table export runs from the first record of the table's current order,
//    filter and scope to the table's end (records added since the count was
//    shown are taken too) and puts the table back on the record it was on;
//  - at most kMaxDataRows rows go out; rowsLeftOut() tells when more were there;
//  - a cancelled export leaves the rows written so far; the owner either
//    keeps them (keepPartial(), then run the job on to write the file) or
//    drops the file (the target stays as it was).
#pragma once

#include "export/sheet.h"
#include "store/job.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::sheet {

enum class SourceKind { Dbf, Adv, Sdf };

inline constexpr int kChoiceLists = 40;
using Choice = std::array<std::string, kChoiceLists>;

// "A" .. "Z", "AA" .. "AN": the caption of list i (0-based).
std::string listCaption(int i);
// The key under which a caller's choice is kept: cut before its first ".".
std::string choiceKey(std::string_view key);
// DBF2XLS.INI in the program's LOG folder: F01..F40 of the key's section,
// "_" where unset.
std::string choiceFile(const std::string& programLog);
Choice readChoice(const std::string& programLog, std::string_view key);
void saveChoice(const std::string& programLog, std::string_view key, const Choice& choice);

// The source columns that go out, in list order: each list whose trimmed text
// is one of the titles takes the first column of that title; blank, "_" and
// unknown lists are skipped. No list chosen: every column in source order.
std::vector<int> chosenColumns(const Choice& choice, const std::vector<std::string>& titles);

// A source text as it goes into a cell of kind's export: trimmed, then a
// blank in front of a leading "=" or "@"; a report's "HH:MM" (five
// characters, ":" third) is put in double quotes.
std::string exportCell(std::string_view text, SourceKind kind);

// Where the rows come from.
class ExportSource {
public:
    virtual ~ExportSource() = default;
    virtual SourceKind kind() const = 0;
    virtual std::vector<std::string> titles() const = 0;
    // Rows expected, for the message and the bar (a table may grow meanwhile).
    virtual long expected() = 0;
    // Goes to the first row.
    virtual void begin() = 0;
    // The given columns of the next row; false after the last row.
    virtual bool next(const std::vector<int>& columns, std::vector<std::string>& cells) = 0;
    // The export is over (also after a cancel): put things back.
    virtual void end() {}
    // The stem of the proposed file name ("NORVEX-" + stem + "-YY-MM-DD").
    virtual std::string fileStem() const = 0;
};

struct TableColumn {
    std::string field, title;
};

// A table in its current order, filter and scope, with the caller's columns
// (at most 90; the list ends at the first blank field name).
class TableSource : public ExportSource {
public:
    TableSource(store::Table& table, std::vector<TableColumn> columns);
    SourceKind kind() const override { return SourceKind::Dbf; }
    std::vector<std::string> titles() const override;
    long expected() override;
    void begin() override;
    bool next(const std::vector<int>& columns, std::vector<std::string>& cells) override;
    void end() override;
    std::string fileStem() const override;

private:
    store::Table& table_;
    std::vector<TableColumn> columns_;
    int keptRecord_ = 0;
    bool begun_ = false;
};

// Rows in memory, the first one the titles: a grid on screen (Adv) or a
// report's rows (Sdf; at most 90 columns).
class RowsSource : public ExportSource {
public:
    RowsSource(SourceKind kind, std::vector<std::vector<std::string>> rows, std::string stem = {});
    SourceKind kind() const override { return kind_; }
    std::vector<std::string> titles() const override;
    long expected() override;
    void begin() override { at_ = 1; }
    bool next(const std::vector<int>& columns, std::vector<std::string>& cells) override;
    std::string fileStem() const override;

private:
    SourceKind kind_;
    std::vector<std::vector<std::string>> rows_;
    std::string stem_;
    std::size_t at_ = 1;
};

// The proposed file: programFolder/DOC/NORVEX-<stem>-YY-MM-DD.xlsx.
std::string proposedFile(const std::string& programFolder, const ExportSource& source);

inline constexpr const char* kCopyCaption = "셀(Cell)전환작업 진행중";
inline constexpr const char* kPackCaption = "엑셀파일로 저장중입니다.";

// The export: one row per step into the file, then packing the file.
class ExportJob : public Job {
public:
    // Opens the writer on path; the title row goes out at once.
    ExportJob(ExportSource& source, const Choice& choice, const std::string& path,
              long maxRows = kMaxDataRows);
    ~ExportJob() override;

    bool step() override;
    long long done() const override;
    long long total() const override;
    std::string caption() const override;
    std::string line() const override;

    // After a cancel: stop copying and write what was copied (run the job on).
    void keepPartial();
    // After a cancel or failure: drop the file.
    void abandon();

    long rowsWritten() const { return rows_; }
    bool rowsLeftOut() const { return leftOut_; }
    bool fileDone() const { return fileDone_; }
    bool copying() const { return copying_; }
    const std::string& path() const { return writer_.path(); }

private:
    ExportSource& source_;
    std::vector<int> columns_;
    SheetWriter writer_;
    long expected_ = 0, rows_ = 0, maxRows_;
    bool copying_ = true, leftOut_ = false, fileDone_ = false, ended_ = false;
    std::vector<std::string> cells_;
};

}  // namespace qd::sheet
