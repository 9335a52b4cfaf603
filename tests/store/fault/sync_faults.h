// Syncs (and writes) of one table file that fail as a disk or a file server
// answering EIO does: fdatasync and pwrite are replaced for the whole test
// program that links sync_faults.cpp.
#pragma once

#include <string>

namespace qdtest::faults {

// From now on every fdatasync of a file whose name ends in `file` fails;
// with thenWrites, so does every pwrite to it once a sync failed (what was
// written can then not be taken back either).
void failSyncsOf(const std::string& file, bool thenWrites = false);
// Syncs and writes work again.
void heal();
// Syncs that failed since the last failSyncsOf().
int failedSyncs();

}  // namespace qdtest::faults
