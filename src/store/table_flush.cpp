// Writing a pending change out: the record, its memo texts and its index
// entries; a write that fails is taken back (or said truthfully to be in
// the file), and a pending change can be dropped.
#include "store/table_impl.h"

namespace qd::store {

// ---------------------------------------------------------------- flush

void Table::Impl::flush() {
    if (!dirty) return;
    bool indexed = hasIndex();
    bool inIndexTx = false;
    bool recordWritten = false;
    bool indexChanged = false;
    const bool syncNow = level == CommitLevel::Full && !bulk;
    std::uint32_t recno = pos.recno;
    try {
        // Memo texts first: a crash leaves unused blocks, never a record pointing nowhere.
        for (auto& [f, text] : memoPending) {
            std::uint32_t block = writeMemo(text);
            const auto& fl = layout[static_cast<std::size_t>(f)];
            std::string v = block ? std::to_string(block) : std::string();
            if (fl.width == 4) {
                char b[4];
                put32(b, block);
                std::memcpy(rec.data() + fl.offset, b, 4);
            } else {
                v = std::string(static_cast<std::size_t>(fl.width) - std::min<std::size_t>(v.size(), static_cast<std::size_t>(fl.width)), ' ') + v;
                std::memcpy(rec.data() + fl.offset, v.data(), static_cast<std::size_t>(fl.width));
            }
        }
        memoPending.clear();
        if (indexed) {
            index.begin(gLockTimeoutMs);
            if (bulk) index.hold();  // written out by bulkCommit()
            inIndexTx = true;
        }
        // Records another writer left beyond the header's count are kept: the
        // new record goes after them, and they are counted as deleted ones.
        std::vector<std::uint32_t> beyond;
        if (appendPending)
            for (std::uint32_t r = appendAfter + 1; r < recno; ++r) beyond.push_back(r);
        recordWritten = true;
        dbf.writeAt(recOffset(recno), rec.data(), recLen);
        grewTo(recOffset(recno) + recLen);
        if (appendPending) {
            for (std::uint32_t r : beyond) dbf.writeAt(recOffset(r), "*", 1);
            char eofMark = 0x1A;
            dbf.writeAt(recOffset(recno + 1), &eofMark, 1);
            grewTo(recOffset(recno + 1) + 1);
            writeHeaderCount(recno);
        }
        if (syncNow) {
            // Full commit: the record reaches the disk while its locks (and
            // the append lock) are held and before the index names it, so a
            // failed sync takes it back like any failed write.
            dbf.sync();
            if (memo.isOpen() && memoUnsynced) memo.sync();
            memoUnsynced = false;
        }
        if (indexed) {
            indexChanged = true;
            // The change counter moves under the index lock; the index says it
            // covers the new state once its pages are written.
            engine::TableState state = tableState();
            state.stamp += 1;
            char b[4];
            put32(b, state.stamp);
            dbf.writeAt(16, b, 4);
            if (held.known) held.stamp = state.stamp;
            int n = index.tagCount();
            std::string old;
            for (std::uint32_t r : beyond) {
                readRecord(r, old);
                for (int t = 0; t < n; ++t)
                    for (const auto& e : index.entriesOf(t, old.data(), r)) index.insert(t, e);
            }
            for (int t = 0; t < n; ++t) {
                if (index.tags()[static_cast<std::size_t>(t)].spec.digits) {
                    // Only the entries that differ move.
                    auto now = index.entriesOf(t, rec.data(), recno);
                    std::vector<std::string> before, gone, added;
                    if (!appendPending) before = index.entriesOf(t, orig.data(), recno);
                    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
                    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
                    for (const auto& e : gone) index.erase(t, e);
                    for (const auto& e : added) index.insert(t, e);
                    continue;
                }
                std::string ne = index.entryOf(t, rec.data(), recno);
                if (!appendPending) {
                    std::string oe = index.entryOf(t, orig.data(), recno);
                    if (oe == ne) continue;
                    index.erase(t, oe);
                }
                index.insert(t, ne);
                if (t == tagIdx()) pos.entry = ne;
            }
            index.cover(state);
            index.end();
            inIndexTx = false;
        }
    } catch (const std::exception& e) {
        failedWrite(recordWritten, inIndexTx, indexChanged, e.what());
    } catch (...) {
        failedWrite(recordWritten, inIndexTx, indexChanged, "unknown failure");
    }
    if (appendPending) {
        appendPending = false;
        releaseAppend();
    }
    orig = rec;
    dirty = false;
    // Synced above: only the change counter may wait for the next sync (a
    // power cut that loses it leaves the index found stale and rebuilt).
    unsynced = !syncNow;
}

void Table::Impl::failedWrite(bool recordWritten, bool inIndexTx, bool indexChanged, const std::string& why) {
    held.known = false;  // read again from the file
    const std::uint32_t recno = pos.recno;
    const bool added = appendPending;
    // An index transaction that changed nothing ends as it began.
    auto endIndex = [&] {
        if (!inIndexTx) return;
        try {
            index.end();
        } catch (...) {
            index.abort();
        }
    };
    if (!recordWritten) {
        // Nothing reached the table: the index is left as it was.
        endIndex();
        discardPending();
        throw EngineError(why);
    }
    // The record is in the file but its sync or its index entries failed.
    // It is taken back under the locks still held, so that "not written"
    // stays true and a retry adds no second record; an index already changed
    // is left odd and rebuilt by its next user.
    if (indexChanged) index.abort();
    bool undone = false;
    try {
        if (added) {
            writeHeaderCount(appendAfter);
            dbf.truncate(recOffset(recno));
            char eofMark = 0x1A;
            dbf.writeAt(recOffset(recno), &eofMark, 1);
        } else {
            dbf.writeAt(recOffset(recno), orig.data(), recLen);
        }
        undone = true;
    } catch (...) {
    }
    if (undone) {
        if (level == CommitLevel::Full && !bulk) {
            try {
                dbf.sync();  // the taking back on the disk too, where the disk lets it
            } catch (...) {
            }
        }
        endIndex();
        discardPending();
        throw EngineError(why);
    }
    // Neither could be done: say truthfully what the file holds.
    index.abort();
    if (added) {
        appendPending = false;
        releaseAppend();
    }
    orig = rec;
    dirty = false;
    unsynced = true;
    throw NotDurableError((added ? "Record " + std::to_string(recno) + " was added to " + path
                                 : "The change of record " + std::to_string(recno) + " of " + path + " was written") +
                          ", but the write failed (" + why +
                          ") and could not be taken back: it may not be on the disk, and the index is rebuilt when the "
                          "table is next used.");
}

void Table::Impl::discardPending() {
    held.known = false;
    memoPending.clear();
    if (appendPending) {
        appendPending = false;
        dirty = false;
        releaseAppend();
        if (locks.erase(pos.recno) && access == Access::Shared && !tableLocked) dbf.unlock(kRecBase + pos.recno, 1);
        toEof();
        return;
    }
    rec = orig;
    dirty = false;
}

}  // namespace qd::store
