// Jobs on worker threads: every index exactly once, and a job's exception reaches the caller.
#include "process/ParallelRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

TEST(ParallelRun, EveryIndexRunsOnceWhateverTheNumberOfThreads)
{
    for (const int parallel : {0, 1, 3, 64}) {
        std::vector<std::atomic<int>> runs(50);
        RunInParallel(runs.size(), parallel, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " with " << parallel << " threads";
    }
    RunInParallel(0, 4, [](std::size_t) { FAIL() << "no index to run"; });
}

TEST(ParallelRun, JobsRunAtTheSameTime)
{
    // Each job waits for all of them to have started: one after the other, none ever would.
    constexpr int kJobs = 3;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int met = 0;
    RunInParallel(kJobs, kJobs, [&](std::size_t) {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == kJobs; }))
            ++met;
    });
    EXPECT_EQ(met, kJobs);
}

TEST(ParallelRun, AJobsExceptionIsThrownOnceEveryJobHasEnded)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(RunInParallel(20, 4,
                     [&](std::size_t i) {
                         ++ran;
                         if (i == 7)
                             throw std::runtime_error("job 7");
                     }),
        std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
}

}  // namespace
