// Record and table locks (OFD locks, so two handles behave like two PCs),
// the notice handler, commit, and the bulk loop that holds the table lock
// and writes batches.
#include "store/table_impl.h"

namespace qd::store {

void Table::lock(int recno) {
    auto& x = *d;
    x.requireOpen();
    auto r = static_cast<std::uint32_t>(recno);
    if (recno < 1 || (r > x.readCount() && !(x.appendPending && r == x.pos.recno)))
        throw EngineError("Cannot lock record " + std::to_string(recno) + " of " + x.path + ": no such record");
    if (x.access == Access::Shared && !x.locks.count(r) && !x.tableLocked) {
        if (!x.dbf.lock(kRecBase + r, 1, File::LockKind::Write, gLockTimeoutMs))
            throw EngineError("Record " + std::to_string(recno) + " of " + x.path +
                              " is in use by another user; please try again.");
        x.locks.insert(r);
    }
    // Read the record again: a change starts from what is on disk.
    if (r == x.pos.recno && !x.atEof && !x.dirty) {
        x.readRecord(r, x.rec);
        x.orig = x.rec;
        if (x.order > 0) x.pos.entry = x.entryFor(x.tagIdx(), x.rec, r);
    }
}

void Table::unlock(int recno) {
    auto& x = *d;
    x.requireOpen();
    auto r = static_cast<std::uint32_t>(recno);
    if (r == x.pos.recno) x.flush();
    if (x.locks.erase(r) && x.access == Access::Shared && !x.tableLocked) x.dbf.unlock(kRecBase + r, 1);
}

bool Table::tableLocked() const { return d->tableLocked; }

bool Table::isLocked(int recno) const {
    return d->access == Access::Exclusive || d->tableLocked || d->locks.count(static_cast<std::uint32_t>(recno)) > 0;
}

void Table::lockTable() {
    auto& x = *d;
    x.requireOpen();
    if (x.access == Access::Exclusive || x.tableLocked) return;
    if (!x.dbf.lock(kRecBase, 1ULL << 32, File::LockKind::Write, gLockTimeoutMs))
        throw EngineError("The table " + x.path + " is in use by another user; please try again.");
    x.tableLocked = true;
    if (!x.atEof && !x.dirty) {
        x.readRecord(x.pos.recno, x.rec);
        x.orig = x.rec;
    }
}

void Table::lockTableAndAppends() {
    auto& x = *d;
    x.requireOpen();
    x.flush();  // an append still unwritten gives its append lock back first
    const bool hadTable = x.tableLocked;
    lockTable();
    if (x.access != Access::Shared || x.bulkAppends) return;
    // The append lock after the table's: an append another handle began
    // before gives it back on its record's lock, held here.
    if (!x.dbf.lock(kAppendByte, 1, File::LockKind::Write, gLockTimeoutMs)) {
        if (!hadTable) unlockTable();
        throw EngineError("Cannot add records to " + x.path + ": another user is adding one; please try again.");
    }
    x.bulkAppends = true;
}

void Table::unlockTable() {
    auto& x = *d;
    x.requireOpen();
    if (!x.tableLocked || x.bulk) return;
    x.flush();
    x.releaseBulkAppends();
    x.dbf.unlock(kRecBase, 1ULL << 32);
    x.tableLocked = false;
    // Record locks taken before went with the range; take them again.
    for (std::uint32_t r : x.locks) x.dbf.tryLock(kRecBase + r, 1, File::LockKind::Write);
}

void Table::discard() {
    auto& x = *d;
    if (!x.dbf.isOpen()) return;
    x.discardPending();
}

void Table::setNoticeHandler(std::function<void(const std::string&)> handler) {
    engine::setNoticeHandler(std::move(handler));
}

void Table::commit() {
    auto& x = *d;
    x.requireOpen();
    x.flush();
    if (x.bulk) return;  // bulkCommit() syncs
    if (x.level != CommitLevel::Full || !x.unsynced) return;
    try {
        x.syncAll(false);
    } catch (const EngineError& e) {
        // The records are in the file and their locks given back: too late to take them back.
        throw NotDurableError(std::string("Records written to ") + x.path + " may not be on the disk: " + e.what());
    }
}

void Table::beginBulk() {
    auto& x = *d;
    x.requireOpen();
    lockTableAndAppends();  // the append lock for the whole loop
    x.bulk = true;
    x.held.known = false;
    if (x.index.isOpen()) x.index.setBulk(true);
}

void Table::bulkCommit() {
    auto& x = *d;
    x.requireOpen();
    if (!x.bulk) return commit();
    x.flush();
    // The index stays held across commits (its pages are under the pending
    // mark, or the odd generation rebuilds it after a kill) until another
    // handle asks for it or the pages changed fill half the bulk cache.
    if (x.index.held()) x.index.releaseIfWanted();
    x.bulk = false;
    commit();  // the records of the batch on the disk, its index pages under the pending mark
    x.bulk = true;
    x.held.known = false;  // each batch reads the header once
}

void Table::endBulk() {
    auto& x = *d;
    x.requireOpen();
    if (!x.bulk) return;
    x.flush();
    if (x.index.held()) x.index.release();
    if (x.index.isOpen()) x.index.setBulk(false);
    x.bulk = false;
    x.held.known = false;
    // Other handles may add again once the loop ends, even when its last
    // commit fails (the table lock then stays until unlockTable() or close).
    struct Release {
        Impl& x;
        ~Release() { x.releaseBulkAppends(); }
    } release{x};
    commit();
    unlockTable();
}

}  // namespace qd::store
