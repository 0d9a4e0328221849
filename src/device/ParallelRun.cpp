/*
 * Hands out indexes below count from one shared atomic counter to up to `parallel` threads, each
 * calling job on the indexes it takes, and joins them all before returning.
 */
#include "device/ParallelRun.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void RunInParallel(std::size_t count, int parallel, const std::function<void(std::size_t index)>& job)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            job(i);
    };
    // A `parallel` of zero or less counts as one; when count is 0 or 1, no thread starts and the
    // caller runs the loop itself.
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(parallel, 1)), count);
    if (workers <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back(worker);
    for (std::thread& t : threads)
        t.join();
}
