// quickdesk-dbf export: a table (in a tag's order, through a filter) to an
// .xlsx sheet, the same way the program's export window writes it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qd::store {
class Table;
}

namespace qd::dbftool {

struct ExportRequest {
    std::string file;                 // the .xlsx to write
    std::vector<std::string> fields;  // empty: every field in table order
};

// Writes the table's current set (order and filter already set) from its
// first record to its end: a title row of field names, then one row per
// record, every cell as text. Returns the exit status: 0 written, 1 failed
// (the message on err; an older file of that name stays as it was) or rows
// left out past the sheet's limit (the file holds the rows that fit).
int exportTable(store::Table& table, const ExportRequest& request, std::ostream& out, std::ostream& err);

// "A,B,C" -> {"A","B","C"}; blanks around names dropped; empty names refused
// (std::invalid_argument).
std::vector<std::string> splitFieldList(const std::string& list);

}  // namespace qd::dbftool
