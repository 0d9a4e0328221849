#pragma once
// Room for the rows of a list about to be filled. A count taken from untrusted input (a file, a
// camera's answer) must not ask for more than the machine has: where memory is overcommitted a
// reservation that "succeeds" is killed later, when it is touched, with nothing saved.

#include "lists/ListEntry.h"

#include <cstddef>
#include <new>
#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
// The machine's physical memory in bytes, 0 when unknown (process/HeapSetupWin.cpp).
std::size_t PhysicalMemoryBytes();
#endif

namespace RowBudget {

// Rough cost of one row: the entry and two short texts of their own.
constexpr std::size_t kBytesPerRow = sizeof(ListEntry) + 2 * 48;

inline std::size_t physicalMemory()
{
#ifdef _WIN32
    return PhysicalMemoryBytes();
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) : 0;
#endif
}

// Throws std::bad_alloc when rows of this count and text of this many bytes cannot fit in the
// machine's memory; otherwise reserves the rows.
inline void Reserve(ListRows& rows, std::size_t count, std::size_t textBytes)
{
    const std::size_t memory = physicalMemory();
    if (memory != 0 && (count > memory / kBytesPerRow || count * kBytesPerRow + textBytes > memory))
        throw std::bad_alloc();
    rows.reserve(count);
}

}  // namespace RowBudget
