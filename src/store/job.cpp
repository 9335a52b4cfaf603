#include "store/job.h"

#include <exception>

namespace qd {

bool stepJob(Job& job, JobOutcome& outcome) {
    bool more = false;
    try {
        more = job.step();
    } catch (const std::exception& e) {
        outcome.end = JobEnd::Failed;
        outcome.message = e.what();
    } catch (...) {
        outcome.end = JobEnd::Failed;
        outcome.message = "unknown failure";
    }
    outcome.done = job.done();
    return more && outcome.end != JobEnd::Failed;
}

JobOutcome runJob(Job& job, const std::function<bool()>& stop) {
    JobOutcome outcome;
    for (;;) {
        if (stop && stop()) {
            outcome.end = JobEnd::Cancelled;
            outcome.done = job.done();
            return outcome;
        }
        if (!stepJob(job, outcome)) return outcome;
    }
}

}  // namespace qd
