// Long jobs (reports, exports, imports, message groups) cut into small steps.
//
// What every job and every driver may rely on:
//  - step() does one small piece of work (one record, one row, one page) and
//    returns false once nothing is left; a step never waits on the operator
//    and never loops over the whole data;
//  - a driver may stop calling step() at any point (a cancel): the job then
//    holds exactly the pieces done so far, and its owner decides what to do
//    with them (keep a partial file, roll back);
//  - a step that throws ends the job as failed with the exception's message;
//  - caption() and line() may change while the job runs (a job with phases,
//    such as "copy the rows" then "write the file"); done() and total() move
//    the bar, total() 0 meaning "not known".
// The window-side driver (store/ui/progress.h) runs steps from the event loop
// in slices of a few milliseconds; runJob() below runs them all at once for
// command-line tools and tests.
#pragma once

#include <functional>
#include <string>

namespace qd {

class Job {
public:
    virtual ~Job() = default;
    // One small piece of work; false when the job has nothing left to do.
    virtual bool step() = 0;
    // Pieces done so far and the expected total (0 when unknown).
    virtual long long done() const = 0;
    virtual long long total() const = 0;
    // The text of the progress window's frame ("셀(Cell)전환작업 진행중").
    virtual std::string caption() const = 0;
    // A line under the bar; empty shows "done / total".
    virtual std::string line() const { return {}; }
};

enum class JobEnd { Finished, Cancelled, Failed };

struct JobOutcome {
    JobEnd end = JobEnd::Finished;
    std::string message;  // the failure's text
    long long done = 0;   // pieces done when the job ended
};

// Runs the job to its end on the calling thread. stop, when given, is asked
// before every step; true cancels.
JobOutcome runJob(Job& job, const std::function<bool()>& stop = {});

// One step of a job inside a driver: false when the job ended (finished,
// or failed with the outcome filled in).
bool stepJob(Job& job, JobOutcome& outcome);

}  // namespace qd
