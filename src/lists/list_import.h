// The sheet import of a small list (" XLS 관리"): columns A, B, ... hold the
// list's fields in the order its description names them, the order the
// export writes them (famous places: name, destination, extra fare
// description, extra fare, description).
//  - a row without key is left out ("E"); a row whose text or number the
//    table cannot hold is refused with the reason before anything is
//    written, so an "init" import of a file with such a row never starts;
//  - the key is looked up whole (exact seek): "서울대" is never taken for
//    "서울대병원", in any mode;
//  - "skip" leaves an existing key alone ("D"); "over" writes the row over
//    it; "init" (on the emptied table) stores every row, a key the sheet
//    holds twice once;
//  - every write goes through lists/list_master.h (record lock, change log).
#pragma once

#include "export/import_job.h"
#include "lists/list_master.h"

namespace qd {

class ListImporter : public sheet::RowImporter {
public:
    ListImporter(store::Table& t, store::Table* log, const ListSpec& spec)
        : t_(t), log_(log), spec_(spec) {}
    store::Table& table() override { return t_; }
    sheet::RowVerdict check(const std::vector<std::string>& cells) override;
    sheet::RowKind store(sheet::ImportMode mode, const std::vector<std::string>& cells) override;

private:
    ListEntry entryOf(const std::vector<std::string>& cells) const;
    store::Table& t_;
    store::Table* log_;
    const ListSpec& spec_;
};

}  // namespace qd
