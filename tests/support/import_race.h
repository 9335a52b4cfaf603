// An import run while another PC (a child process) keeps adding records to
// the same table: what the import did and what the other PC saved, for the
// check that nothing either saved is lost.
#pragma once

#include "export/import_job.h"
#include "store/job.h"
#include "support/other_pc.h"

#include <string>
#include <vector>

namespace qdtest {

struct ImportRace {
    qd::JobOutcome outcome;
    qd::sheet::InitResult init = qd::sheet::InitResult::Untouched;
    qd::sheet::ImportCounts counts;
    std::string backup;           // the copy aside ("init")
    std::vector<int> added;       // what the other PC saved, before, during and after
    int otherExit = -1;           // 0: the other PC ran to its stop
};

// Starts the other PC, waits for its first adds, runs the import to its end,
// lets the other PC add a few more and stops it.
inline ImportRace importWhileAnotherPcAdds(qd::sheet::RowImporter& importer, const qd::sheet::ImportPlan& plan,
                                           qd::sheet::ImportMode mode, const std::string& folder,
                                           std::function<std::function<void(int)>()> openOther) {
    OtherPcAdding other(folder, std::move(openOther));
    other.waitForAdds(3);
    ImportRace r;
    {
        qd::sheet::ImportJob job(importer, plan, mode, folder + "/BACKUP");
        r.outcome = qd::runJob(job);
        job.rollBack();
        r.init = job.initResult();
        r.counts = job.counts();
        r.backup = job.backupPath();
    }
    other.waitForAdds(other.added().size() + 3);
    r.otherExit = other.stop();
    r.added = other.added();
    return r;
}

}  // namespace qdtest
