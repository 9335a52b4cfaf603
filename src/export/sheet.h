// Spreadsheet files: writing one sheet to .xlsx, and reading the first sheet
// of an .xlsx, .xls or .csv file into a table of cells.
//
// What callers rely on:
//  - SheetWriter writes every cell as a text or a number, never a formula:
//    a text "=SUM(1)" is stored as those characters and stays text in every
//    spreadsheet program;
//  - a sheet holds at most kMaxSheetRows rows (the title row included);
//    writing beyond it fails;
//  - the writer writes to a temporary file beside the target and renames it
//    at finish(): until then an older file of that name is untouched, and
//    abandon() removes the temporary file;
//  - readSheet() gives the rows of the first sheet as UTF-8 texts, a number
//    as its shortest decimal text ("12", "0.5"); rows keep their place (a
//    blank row in the file is an empty row here) and trailing empty cells are
//    left off;
//  - a date, time or date-and-time cell of an .xlsx or .xls reads as
//    "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" (date set); a formula
//    cell reads as the value the file saved for it;
//  - what a file may claim is bounded by the limits below, checked before
//    anything is allocated for it; beyond one the file is refused with a
//    message naming the file and the limit, and the reading never takes much
//    more memory than the limits allow, whatever the file holds;
//  - failures throw SheetError with a text for the operator;
//  - a read given a ReadWatch looks at its stop flag between pieces of the
//    file (64 KiB of text or an .xls row) and ends with SheetStopped once it
//    is set; it tells progress from the reading thread as it goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qd::sheet {

class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The read was stopped through its ReadWatch.
class SheetStopped : public SheetError {
public:
    using SheetError::SheetError;
};

// Watching a read that may run long, from another thread: stop (when not
// null) is read between pieces; progress (when set) is called on the reading
// thread with how far the read is, in units of total (bytes or rows; total
// may change once as the read passes from one part of a file to the next).
struct ReadWatch {
    const std::atomic<bool>* stop = nullptr;
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// Rows of one .xlsx sheet, and the data rows under a title row.
inline constexpr long kMaxSheetRows = 1048576;
inline constexpr long kMaxDataRows = kMaxSheetRows - 1;

// What a sheet read by readSheet() may hold or claim.
inline constexpr long kMaxSheetColumns = 16384;                  // A .. XFD
inline constexpr std::size_t kMaxSheetCells = 3'000'000;         // places kept, blanks inside a row too
inline constexpr std::size_t kMaxSheetTextBytes = 256u << 20;    // the text of every cell together
inline constexpr std::size_t kMaxCellTextBytes = 128u << 10;     // one cell (32,767 characters in UTF-8)
inline constexpr std::size_t kMaxSharedStrings = 3'000'000;      // texts an .xlsx shares between cells
inline constexpr std::uint64_t kMaxSheetFileBytes = 128u << 20;  // the file itself
inline constexpr std::uint64_t kMaxExpandedBytes = 256u << 20;   // .xlsx parts read, unpacked, together
inline constexpr long kMaxZipEntries = 10000;                    // parts of an .xlsx
inline constexpr int kMaxXmlDepth = 64;                          // elements inside elements
inline constexpr std::size_t kMaxXlsCells = 8u << 20;            // rows x columns an .xls declares, all sheets

struct Cell {
    std::string text;
    bool number = false;  // a numeric cell; text is its shortest decimal form
    double value = 0;     // also the day number of a date cell
    bool date = false;    // a date or time cell; text as said above
};
using Row = std::vector<Cell>;

struct SheetData {
    std::vector<Row> rows;
    // Ranges of merged cells ("A1:C1"); the value stands in the first cell.
    std::vector<std::string> merged;
    // The text of a cell, "" where the row is shorter.
    const std::string& text(std::size_t row, std::size_t col) const;
};

class SheetWriter {
public:
    SheetWriter();
    ~SheetWriter();  // abandons an unfinished file
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    // Starts the sheet; the target's folder must exist.
    void open(const std::string& path, const std::string& sheetName = "Sheet1");
    // Appends one row; a cell with number set is written as a number.
    void addRow(const std::vector<std::string>& texts);
    void addRow(const Row& cells);
    long rows() const { return rows_; }

    // Finishing packs the file (the longest part of a big export). It runs
    // on a thread of its own so a window stays live: startFinish() begins,
    // finished() waits up to waitMs and tells whether it is done, and
    // finish() waits to the end. Each throws the writer's failure.
    void startFinish();
    bool finished(int waitMs);
    void finish();
    // Drops the file being written (the target stays as it was).
    void abandon();

    const std::string& path() const { return path_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::string path_;
    long rows_ = 0;
};

// By the name's ending (.xlsx, .xls, .csv, .txt; any letter case); other
// endings are refused.
SheetData readSheet(const std::string& path, const ReadWatch& watch = {});
SheetData readXlsx(const std::string& path, const ReadWatch& watch = {});
SheetData readXls(const std::string& path, const ReadWatch& watch = {});
// Comma-separated text in UTF-8 (with or without a byte-order mark) or CP949,
// told apart by whether the bytes are valid UTF-8; quoted cells may hold
// commas, doubled quotes and line breaks.
SheetData readCsv(const std::string& path, const ReadWatch& watch = {});
// `file` names the source in messages.
SheetData parseCsv(std::string bytes, const std::string& file = "", const ReadWatch& watch = {});

// What a stopped read says about the file.
std::string stoppedText(const std::string& file);

// The shortest decimal text of a number read from a sheet.
std::string numberText(double v);

// Cell text in an .xlsx file (the format's escaped string): a character that
// XML cannot carry (a control character, CR included) is written "_xHHHH_",
// its UTF-16 code in hex, and an underscore that would begin such a form is
// written "_x005F_". decodeEscapes() gives the text back (either letter case
// of the hex digits); escapeLookalikes() writes the underscore form only (the
// writer library writes the control characters).
std::string decodeEscapes(std::string_view text);
std::string escapeLookalikes(std::string_view text);

}  // namespace qd::sheet
