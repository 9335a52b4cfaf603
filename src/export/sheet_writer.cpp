// The .xlsx writer over libxlsxwriter, in its constant-memory mode: each row
// goes to a temporary file as it is added, so a sheet of a million rows
// needs no more memory than one row.
#include "export/sheet.h"

#include <xlsxwriter.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace qd::sheet {
namespace {

// Longest text one cell holds, in characters.
constexpr std::size_t kMaxCellChars = 32767;

// The text cut to the cell's limit on a character boundary.
std::string cellText(const std::string& utf8) {
    std::size_t chars = 0, i = 0;
    while (i < utf8.size()) {
        if (chars == kMaxCellChars) return utf8.substr(0, i);
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        i += b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        ++chars;
    }
    return utf8;
}

}  // namespace

std::string escapeLookalikes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] != '_' || i + 7 > text.size() || text[i + 1] != 'x' || text[i + 6] != '_') continue;
        bool hex = true;
        for (std::size_t k = i + 2; k < i + 6; ++k) hex = hex && std::isxdigit(static_cast<unsigned char>(text[k]));
        if (hex) out += "x005F_";  // this underscore as "_x005F_"
    }
    return out;
}

struct SheetWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::string temp;
    std::future<lxw_error> closing;
    bool done = false;

    ~Impl() { drop(); }
    void drop() {
        if (closing.valid()) closing.wait();
        else if (book) workbook_close(book);  // frees it; the file is removed below
        book = nullptr;
        if (!temp.empty()) std::remove(temp.c_str());
        temp.clear();
    }
};

SheetWriter::SheetWriter() = default;
SheetWriter::~SheetWriter() = default;

const std::string& SheetData::text(std::size_t row, std::size_t col) const {
    static const std::string empty;
    if (row >= rows.size() || col >= rows[row].size()) return empty;
    return rows[row][col].text;
}

void SheetWriter::open(const std::string& path, const std::string& sheetName) {
    abandon();
    d = std::make_unique<Impl>();
    path_ = path;
    rows_ = 0;
    std::string tmpl = path + ".part-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw SheetError("파일을 만들 수 없습니다: " + path);
    ::close(fd);
    d->temp = tmpl;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    d->book = workbook_new_opt(d->temp.c_str(), &options);
    if (!d->book) throw SheetError("파일을 만들 수 없습니다: " + path);
    d->sheet = workbook_add_worksheet(d->book, sheetName.c_str());
    if (!d->sheet) throw SheetError("시트를 만들 수 없습니다: " + sheetName);
}

void SheetWriter::addRow(const std::vector<std::string>& texts) {
    Row row;
    row.reserve(texts.size());
    for (const std::string& t : texts) row.push_back(Cell{t, false, 0});
    addRow(row);
}

void SheetWriter::addRow(const Row& cells) {
    if (!d || !d->sheet || d->closing.valid()) throw SheetError("시트가 열려있지 않습니다");
    if (rows_ >= kMaxSheetRows)
        throw SheetError("한 시트에 저장할 수 있는 행은 " + std::to_string(kMaxSheetRows) + "개까지입니다");
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        lxw_error e;
        if (cell.number)
            e = worksheet_write_number(d->sheet, rows_, static_cast<lxw_col_t>(c), cell.value, nullptr);
        else if (cell.text.empty())
            continue;
        else
            e = worksheet_write_string(d->sheet, rows_, static_cast<lxw_col_t>(c),
                                       escapeLookalikes(cellText(cell.text)).c_str(), nullptr);
        if (e != LXW_NO_ERROR) throw SheetError(lxw_strerror(e));
    }
    ++rows_;
}

void SheetWriter::startFinish() {
    if (!d || !d->book) throw SheetError("시트가 열려있지 않습니다");
    if (d->closing.valid()) return;
    lxw_workbook* book = d->book;
    d->closing = std::async(std::launch::async, [book] { return workbook_close(book); });
}

bool SheetWriter::finished(int waitMs) {
    startFinish();
    if (d->done) return true;
    if (d->closing.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) return false;
    lxw_error e = d->closing.get();
    d->book = nullptr;
    if (e != LXW_NO_ERROR) {
        std::string why = lxw_strerror(e);
        abandon();
        throw SheetError(why);
    }
    std::error_code ec;
    std::filesystem::rename(d->temp, path_, ec);
    if (ec) {
        abandon();
        throw SheetError("파일을 저장할 수 없습니다: " + path_ + " (" + ec.message() + ")");
    }
    const mode_t mask = ::umask(0);  // the file gets the usual rights, not mkstemp's 0600
    ::umask(mask);
    ::chmod(path_.c_str(), 0666 & ~mask);
    d->temp.clear();
    d->done = true;
    return true;
}

void SheetWriter::finish() {
    while (!finished(1000)) {
    }
}

void SheetWriter::abandon() {
    if (d && !d->done) d->drop();
    d.reset();
}

}  // namespace qd::sheet
