/*
 * Holds the line sinks and the PrintOutput that every report line passes through. PrintOutput
 * tracks the current line and page number, starts a new page by itself when a line passes the
 * layout's usable lines, and forwards each line, page break and picture to its sink. In Sheet mode
 * it keeps no sink and instead collects one row per writeSheetRow call. PageRecorder keeps lines
 * and pictures page by page in two parallel vectors, while TextLines flattens every line to plain
 * text and ignores page breaks.
 */
#include "print/output.h"

#include "print/fontcodes.h"
#include "store/text.h"

namespace qd::print {

// Keeps pictures_ exactly as long as pages_, so the first print, break or picture creates page 1
// in both and pictures_.back() is always the current page's list.
void PageRecorder::ensurePage() {
    if (pages_.empty()) pages_.emplace_back();
    pictures_.resize(pages_.size());
}

void PageRecorder::printLine(const PrintedLine& line) {
    ensurePage();
    pages_.back().push_back(line);
}

void PageRecorder::newPage() {
    ensurePage();
    // Both vectors grow together here so a picture placed after the break lands beside the new
    // page.
    pages_.emplace_back();
    pictures_.emplace_back();
}

void PageRecorder::placePicture(const PlacedPicture& picture) {
    ensurePage();
    pictures_.back().push_back(picture);
}

std::vector<std::string> PageRecorder::pageText(int page) const {
    std::vector<std::string> out;
    if (page < 1 || page > pageCount()) return out;
    for (const PrintedLine& l : pages_[std::size_t(page - 1)]) {
        // A line numbered below 1 is skipped, not placed at the top.
        if (l.line < 1) continue;
        if (int(out.size()) < l.line) out.resize(std::size_t(l.line));
        std::string& t = out[std::size_t(l.line - 1)];
        // Column 1 gets no blanks. Example: t = "AB", then a print at column 4 of "CD" gives text
        // "   CD", so t becomes "AB" + text from index 2, that is "AB CD".
        const std::string text = blanks(l.column - 1) + stripFontCodes(l.text);
        // A second print on one line (labels) overwrites from its column.
        t = t.empty() ? text : t + text.substr(std::min(text.size(), t.size()));
    }
    return out;
}

void TextLines::printLine(const PrintedLine& line) {
    // Trailing blanks are dropped; the column's leading blanks stay.
    lines_.push_back(trimRight(blanks(line.column - 1) + stripFontCodes(line.text)));
}

std::string TextLines::text() const {
    std::string t;
    for (const std::string& l : lines_) t += l + "\n";
    return t;
}

PrintOutput::PrintOutput(OutputMode mode, const PageLayout& layout, LineSink* sink)
    : mode_(mode), layout_(layout), sink_(mode == OutputMode::Sheet ? nullptr : sink) {}

void PrintOutput::restart() {
    curLine_ = 0;
    pageNo_ = 1;
}

void PrintOutput::printLine(int line, int column, std::string_view text) {
    printLineAt(line, column, text, 0, 0);
}

void PrintOutput::printLineAt(int line, int column, std::string_view text, double lineFraction,
                              double columnFraction) {
    curLine_ = line;
    if (!noAutoBreak_ && line > layout_.usableLines) {
        newPage();
        line = curLine_ = 1;
    }
    if (sink_) sink_->printLine({line, column, std::string(text), lineFraction, columnFraction});
}

void PrintOutput::newPage() {
    ++pageNo_;
    curLine_ = 0;
    if (sink_) sink_->newPage();
}

void PrintOutput::placePicture(const PlacedPicture& picture) {
    if (sink_) sink_->placePicture(picture);
}

void PrintOutput::writeSheetRow(const PrintItems& items) {
    if (mode_ != OutputMode::Sheet) return;
    std::vector<std::string> header, row;
    for (const PrintItem& it : items) {
        if (trim(it.item).empty() || trim(it.caption).empty()) continue;
        if (it.item.find('_') != std::string::npos) continue;
        // Any item containing ".SEQ" anywhere is skipped, since the replacement then changes it.
        if (replaceAll(it.item, ".SEQ", "") != it.item) continue;
        header.push_back(it.caption);
        row.push_back(trim(it.value));
    }
    // Only the first row's captions become the header; later rows are appended even if their
    // captions differ.
    if (sheet_.header.empty()) sheet_.header = std::move(header);
    sheet_.rows.push_back(std::move(row));
}

}  // namespace qd::print
