// The phrase lists of SLWITH.DBF: one C column per list, row n of a list is
// the column's value in physical record n, and the lists share the records.
//
// What callers rely on:
//  - inserting and deleting hold the table lock, read the column again under
//    it and write only the records whose value changes; other columns are
//    never written, so two PCs never lose or duplicate each other's rows;
//  - a delete is refused when the row no longer holds the value the operator
//    saw (another PC moved the list meanwhile); an edit is written into the
//    record its row was read from only while that record holds the text the
//    operator saw (saveValue), otherwise the caller asks;
//  - there is no cap on the rows of a list; the sheet import writes at most
//    kImportMax rows and says what it left out;
//  - a value wider than its column is cut at a character boundary, and the
//    caller is told.
#pragma once

#include "export/import_job.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::phrases {

inline constexpr int kImportMax = 3000;

// The pick window's caption of a column (" 테이블" for one without its own).
std::string pickCaption(std::string_view column);

// The pick request (TxTable): the chosen text, the second chosen text of
// two-column lists, the multiple-choice flag.
struct TxTable {
    std::string chosen;
    std::string chosen2;
    bool multiple = false;
};

// The column's value of every record in physical order (trailing blanks off).
std::vector<std::string> readColumn(store::Table& t, std::string_view column);

// One row of a list: the record it was read from and its value. A deleted
// record is no row, so the row number is not the record number.
struct Phrase {
    int recno = 0;
    std::string value;
};
std::vector<Phrase> readPhrases(store::Table& t, std::string_view column);

// The search of the pick window over the values: "/" and digits: that record
// (row index, 0-based) when it exists; otherwise the first row from `from`
// whose value contains the trimmed text (or begins with it when noMiddle).
// Nothing found: nullopt (the position is after the last row).
std::optional<int> findPhrase(const std::vector<std::string>& values, std::string_view text,
                              int from, bool noMiddle);

// Inserts an empty row after record `after` (0: in front of the first): a
// record is appended and the rows below move down by one. Returns the
// record number of the new empty row.
int insertBlankAfter(store::Table& t, std::string_view column, int after);

// Deletes row `recno`: the rows below move up, the last becomes empty.
// False (nothing written) when the row no longer holds `seen`.
bool deleteRow(store::Table& t, std::string_view column, int recno, std::string_view seen);

// Writes one value into record recno under its lock; true when it had to be
// cut to the column's width.
bool writeValue(store::Table& t, std::string_view column, int recno, std::string_view value);

// The operator's edit of a row: written into the record the row was read
// from, under its lock, only while that record still holds `seen` (the
// text the operator saw); otherwise nothing is written and `now` holds the
// record's text, to ask about.
enum class SaveResult { Saved, Cut, Changed, Gone };
struct SaveOutcome {
    SaveResult result = SaveResult::Saved;
    std::string now;
};
SaveOutcome saveValue(store::Table& t, std::string_view column, int recno, std::string_view seen,
                      std::string_view value);

// The sheet import of a list: the first cell of each row into the column of
// the record of the same number (records appended as needed, later records
// kept). A value equal to the column's name or caption (a title row) is
// refused; rows past kImportMax are left out; long values are cut.
class PhraseImporter : public sheet::RowImporter {
public:
    PhraseImporter(store::Table& table, std::string column);
    store::Table& table() override { return table_; }
    sheet::RowVerdict check(const std::vector<std::string>& cells) override;
    sheet::RowKind store(sheet::ImportMode mode, const std::vector<std::string>& cells) override;
    // Row n goes to record n: no other PC adds or moves a row meanwhile.
    bool wholeTable() const override { return true; }

    // Called before each store run with the plan the rows come from.
    void begin(const sheet::ImportPlan& plan);
    // What the last run left out and cut, for the operator.
    int leftOut() const { return leftOut_; }
    const std::vector<int>& cutRecords() const { return cut_; }
    std::string report() const;

private:
    store::Table& table_;
    std::string column_;
    const sheet::ImportPlan* plan_ = nullptr;
    std::size_t next_ = 0;
    int offset_ = 0;
    int leftOut_ = 0;
    std::vector<int> cut_;
};

inline constexpr const char* kNothingToDeleteText = "삭제할 자료가 없습니다.\r\r확인 후 다시 작업바랍니다.";
inline constexpr const char* kDeleteQuestionText = "확실히 삭제하겠습니까 ?";
inline constexpr const char* kGoneText =
    "다른 곳에서 삭제된 자료입니다.\r\r목록을 다시 읽었으니 확인 후 다시 작업바랍니다.";
// The edit of a row another PC changed meanwhile: asked before writing over it.
std::string changedQuestion(std::string_view now);
inline constexpr const char* kMovedText =
    "다른 곳에서 목록이 바뀌어 삭제하지 않았습니다.\r\r목록을 다시 읽었으니 확인 후 다시 작업바랍니다.";

}  // namespace qd::phrases
