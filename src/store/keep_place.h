// A table handle's place kept across an action: its order, record,
// deleted-record view and filter come back when the action ends, whatever
// way it ends.
#pragma once

#include "store/table.h"

namespace qd {

// Keeps a handle's order, record, deleted-record view and filter across an
// action, with the filter set aside and deleted records hidden meanwhile.
class KeepPlace {
public:
    explicit KeepPlace(store::Table& t);
    ~KeepPlace();
    KeepPlace(const KeepPlace&) = delete;
    KeepPlace& operator=(const KeepPlace&) = delete;

private:
    store::Table& t_;
    int order_;
    int recno_;
    bool deleted_;
    bool suspended_;
};

}  // namespace qd
