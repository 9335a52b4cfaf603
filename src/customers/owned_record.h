// Writing the one record an owner has in a small table (documents, business
// registration): the record is locked and read again, or, when the owner has
// none, added under the table lock after a second look, so that two PCs
// saving the first record of an owner at once make one record, not two.
#pragma once

#include "customers/customer.h"
#include "store/record_writes.h"
#include "store/table.h"
#include "store/text.h"

namespace qd {

// A customer's records are written only for a customer with a number (a new
// customer is saved first). Throws CustomerError for a blank number.
inline void requireCustomerNumber(std::string_view number) {
    if (isBlank(number)) throw CustomerError("고객번호가 없습니다. 고객을 먼저 저장하십시오.");
}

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
