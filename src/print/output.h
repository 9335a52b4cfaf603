// The output of a report job (the object every report prints through): it
// numbers the lines of a page, breaks pages, and hands each line to a line
// sink — the printer or PDF painter, the preview's pages in memory, a text
// file — or, for a spreadsheet, collects one row per report record.
//
// Lines count from 1 on each page; a line beyond the usable lines starts a
// new page by itself unless the report turned that off. Preview pages and
// spreadsheet rows are kept whole in memory: nothing is cut to a record
// size, no column is split at text inside the data.
#pragma once

#include "print/page.h"
#include "print/template.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd::print {

// "PRT", "SCR", "TXT", "EXC" of the print dialog.
enum class OutputMode { Printer, Preview, Text, Sheet };

struct PrintedLine {
    int line = 0;  // on its page, from 1
    int column = 1;
    std::string text;  // font codes kept
    double lineFraction = 0, columnFraction = 0;
    friend bool operator==(const PrintedLine&, const PrintedLine&) = default;
};

// A picture on the page (an office's logo): its box starts at a line and
// column (fractions move it by parts of a line or column) and spans
// widthColumns columns and heightLines lines; the picture is drawn inside the
// box with its proportions kept, at the box's left edge. bytes: the image
// file as read (PNG). Outputs without pictures (text, sheet) leave it out.
struct PlacedPicture {
    int line = 0;
    int column = 1;
    double lineFraction = 0, columnFraction = 0;
    double widthColumns = 0, heightLines = 0;
    std::string bytes;
    friend bool operator==(const PlacedPicture&, const PlacedPicture&) = default;
};

class LineSink {
public:
    virtual ~LineSink() = default;
    virtual void printLine(const PrintedLine& line) = 0;
    // The current page is done; the next line goes on a new one.
    virtual void newPage() = 0;
    // A picture on the current page; a sink that shows no pictures ignores it.
    virtual void placePicture(const PlacedPicture&) {}
};

// Pages of lines in memory: the preview, and any test that looks at a layout.
class PageRecorder : public LineSink {
public:
    void printLine(const PrintedLine& line) override;
    void newPage() override;
    void placePicture(const PlacedPicture& picture) override;
    // At least one page (maybe empty) once anything was printed or broken.
    const std::vector<std::vector<PrintedLine>>& pages() const { return pages_; }
    // The pictures of each page, page for page beside pages().
    const std::vector<std::vector<PlacedPicture>>& pictures() const { return pictures_; }
    int pageCount() const { return int(pages_.size()); }
    // The page as text lines: line n at index n - 1, font codes as blanks,
    // the column's blanks in front (for the preview's text and for tests).
    std::vector<std::string> pageText(int page) const;

private:
    void ensurePage();
    std::vector<std::vector<PrintedLine>> pages_;
    std::vector<std::vector<PlacedPicture>> pictures_;
};

// A text file's lines: font codes as blanks, one printed line per line.
class TextLines : public LineSink {
public:
    void printLine(const PrintedLine& line) override;
    void newPage() override {}
    const std::vector<std::string>& lines() const { return lines_; }
    // UTF-8 with line ends, as written to the file.
    std::string text() const;

private:
    std::vector<std::string> lines_;
};

// A spreadsheet's rows: the captions once, then one row per report record.
struct SheetRows {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

class PrintOutput {
public:
    // sink may be null in Sheet mode.
    PrintOutput(OutputMode mode, const PageLayout& layout, LineSink* sink);

    OutputMode mode() const { return mode_; }
    const PageLayout& layout() const { return layout_; }
    int currentLine() const { return curLine_; }
    int pageNo() const { return pageNo_; }
    int usableLines() const { return layout_.usableLines; }
    void setNoAutoBreak(bool on) { noAutoBreak_ = on; }
    // A job starts on page 1, line 0.
    void restart();

    void printLine(int line, int column, std::string_view text);
    void printLineAt(int line, int column, std::string_view text, double lineFraction,
                     double columnFraction);
    // The next line: CurrentLine + 1, column 1.
    void printNext(std::string_view text) { printLine(curLine_ + 1, 1, text); }
    void newPage();
    // A picture on the current page (nothing in the sheet mode).
    void placePicture(const PlacedPicture& picture);

    // Sheet mode: the items with a caption (not ".SEQ", no "_" in the item)
    // become one row; the header first. Other modes: nothing.
    void writeSheetRow(const PrintItems& items);
    const SheetRows& sheet() const { return sheet_; }

private:
    OutputMode mode_;
    PageLayout layout_;
    LineSink* sink_;
    int curLine_ = 0;
    int pageNo_ = 1;
    bool noAutoBreak_ = false;
    SheetRows sheet_;
};

}  // namespace qd::print
