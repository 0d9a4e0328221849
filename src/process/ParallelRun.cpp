#include "process/ParallelRun.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunInParallel(std::size_t count, int parallel, const std::function<void(std::size_t index)>& job)
{
    std::atomic<std::size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto worker = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                job(i);
            } catch (...) {
                // Thrown on the caller's thread once all have ended; a thread must not end by one.
                std::lock_guard lock(errorMutex);
                if (!error)
                    error = std::current_exception();
            }
        }
    };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(parallel, 1)), count);
    std::vector<std::thread> threads;
    if (workers > 1) {
        threads.reserve(workers - 1);
        try {
            for (std::size_t w = 1; w < workers; ++w)
                threads.emplace_back(worker);
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones there are, and this one, take every index.
        }
    }
    worker();
    for (std::thread& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}
