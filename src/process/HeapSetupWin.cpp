// The Windows side of HeapSetup.h. The C runtime's heap takes no tuning of when large blocks are
// mapped or returned, so there is nothing to prepare; memory figures come from the process's
// working set.
#include "process/HeapSetup.h"

#include <cstddef>
#include <malloc.h>
#include <windows.h>

#include <psapi.h>

bool PrepareHeapForLargeLists()
{
    return false;
}

void ReleaseFreedMemory()
{
    _heapmin();
}

long ResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return long(counters.WorkingSetSize);
}

// Declared in lists/RowBudget.h, which reads sysconf on Linux.
std::size_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? std::size_t(status.ullTotalPhys) : 0;
}
