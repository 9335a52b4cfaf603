// Writing fields and records of a shared table: text cut to its field,
// numbers checked against their field, and a change made under a record's
// lock that gives the lock back whatever happens.
#pragma once

#include "store/table.h"

#include <string_view>

namespace qd {

// Text into a C field, cut to the field's width without splitting a character.
void replaceCut(store::Table& t, std::string_view field, std::string_view text);

// The largest value an N field of the table holds.
long long fieldMax(const store::Table& t, std::string_view field);

// Refuses (store::EngineError) a value its N field cannot hold, so a caller
// checks before anything is written.
void checkFits(const store::Table& t, std::string_view field, long long value);

// Give a lock back while a failure is on its way; a failure of the unlock
// itself is dropped, so the caller sees the first one.
void unlockQuietly(store::Table& t, int recno);
void unlockTableQuietly(store::Table& t);
// Holds the table lock (every record; no other handle adds or locks a record
// meanwhile) for a scope when asked to; given back quietly at its end. A
// table this handle holds locked already (an import holding it throughout)
// stays locked.
class HeldTable {
public:
    HeldTable(store::Table& t, bool take) : t_(t), held_(take && !t.tableLocked()) {
        if (held_) t.lockTable();
    }
    ~HeldTable() {
        if (held_) unlockTableQuietly(t_);
    }
    HeldTable(const HeldTable&) = delete;
    HeldTable& operator=(const HeldTable&) = delete;

private:
    store::Table& t_;
    bool held_;
};

// The failure path of a change under a record's lock: what was changed is
// dropped (never written half-made) and the lock given back quietly.
void abandonLocked(store::Table& t, int recno);

// Runs change() on a record this handle holds locked, then unlocks and
// commits it. When change() throws, what it changed is dropped, the lock is
// given back and the failure goes on; nothing of the change is written.
template <class Change>
void writeLocked(store::Table& t, int recno, Change change) {
    try {
        change();
    } catch (...) {
        abandonLocked(t, recno);
        throw;
    }
    t.unlock(recno);
    t.commit();
}

}  // namespace qd
