#pragma once
// One job per index on a few worker threads, as the device commands serve several cameras at once.

#include <cstddef>
#include <functional>

// Calls job(i) for every i below count, taking the indexes in order, on up to `parallel` threads
// (the calling thread alone when one is enough); returns once every call has returned.
void RunInParallel(std::size_t count, int parallel, const std::function<void(std::size_t index)>& job);
