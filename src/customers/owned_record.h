// Writing the one record an owner has in a small table (documents, business
// registration): the record is locked and read again, or, when the owner has
// none, added under the table lock after a second look, so that two PCs
// saving the first record of an owner at once make one record, not two.
#pragma once

#include "store/record_writes.h"
#include "store/table.h"

namespace qd {

// find() goes to the owner's live record and says whether there is one.
// change() writes the fields (the owner's key too: a new record is blank).
// Returns the record number. Nothing is written when change() throws.
template <class Find, class Change>
int writeOwnedRecord(store::Table& t, Find find, Change change) {
    int rec = 0;
    bool tableLocked = false;
    if (find()) {
        rec = t.recNo();
        t.lock(rec);
    } else {
        t.lockTable();
        tableLocked = true;
        try {
            if (find()) {
                rec = t.recNo();
                t.lock(rec);
            } else {
                t.appendBlank();
                rec = t.recNo();
            }
        } catch (...) {
            if (rec) abandonLocked(t, rec);
            unlockTableQuietly(t);
            throw;
        }
    }
    try {
        writeLocked(t, rec, change);
    } catch (...) {
        if (tableLocked) unlockTableQuietly(t);
        throw;
    }
    if (tableLocked) t.unlockTable();
    return rec;
}

}  // namespace qd
