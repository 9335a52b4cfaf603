// Keeping a table handle's view across a look at it or a step on it.
#pragma once

#include "store/table.h"

namespace qd {

// Keeps a table's order, current record, deleted-record view and filter
// setting, and gives them back when it goes out of scope.
class KeepTable {
public:
    explicit KeepTable(store::Table& t)
        : t_(t),
          order_(t.order()),
          recno_(t.eof() ? 0 : t.recNo()),
          deleted_(t.showDeleted()),
          suspended_(t.filterSuspended()) {}
    ~KeepTable() {
        try {
            t_.setShowDeleted(deleted_);
            t_.suspendFilter(suspended_);
            t_.setOrder(order_);
            if (recno_ > 0) t_.go(recno_);
        } catch (...) {
        }
    }
    KeepTable(const KeepTable&) = delete;
    KeepTable& operator=(const KeepTable&) = delete;

private:
    store::Table& t_;
    int order_;
    int recno_;
    bool deleted_, suspended_;
};

}  // namespace qd
