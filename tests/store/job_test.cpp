#include "store/job.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Counts to n; throws at step failAt when given.
struct CountJob : qd::Job {
    long long n, at = 0, failAt;
    explicit CountJob(long long n, long long failAt = -1) : n(n), failAt(failAt) {}
    bool step() override {
        if (at == failAt) throw std::runtime_error("disk full");
        ++at;
        return at < n;
    }
    long long done() const override { return at; }
    long long total() const override { return n; }
    std::string caption() const override { return "counting"; }
};

TEST(Job, RunsToTheEndStopsOnRequestAndReportsAThrowAsFailure) {
    struct Case {
        long long n, failAt;
        int stopAfter;  // stop() turns true once this many steps are done; -1 never
        qd::JobEnd end;
        long long done;
        const char* message;
    };
    const Case cases[] = {
        {5, -1, -1, qd::JobEnd::Finished, 5, ""},
        {5, -1, 2, qd::JobEnd::Cancelled, 2, ""},
        {5, -1, 0, qd::JobEnd::Cancelled, 0, ""},
        {5, 3, -1, qd::JobEnd::Failed, 3, "disk full"},
    };
    for (const Case& c : cases) {
        CountJob job(c.n, c.failAt);
        auto stop = [&] { return c.stopAfter >= 0 && job.done() >= c.stopAfter; };
        qd::JobOutcome out = qd::runJob(job, stop);
        EXPECT_EQ(out.end, c.end) << c.n << "/" << c.failAt << "/" << c.stopAfter;
        EXPECT_EQ(out.done, c.done);
        EXPECT_EQ(out.message, c.message);
    }
}

}  // namespace
