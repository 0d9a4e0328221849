#pragma once
// One job per index on a few worker threads: several cameras served at once, the parts of a large
// list file read side by side, the list files of a save written side by side.

#include <cstddef>
#include <functional>

// Calls job(i) for every i below count, taking the indexes in order, on up to `parallel` threads
// (the calling thread alone when one is enough, or when no thread can be had); returns once every
// call has returned, then throws again the first exception a job threw.
void RunInParallel(std::size_t count, int parallel, const std::function<void(std::size_t index)>& job);
