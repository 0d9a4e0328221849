#include "process/HeapSetup.h"

#include "process/LargeBlockAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace {

// A million rows and the view's table of them fit in this, with room to spare.
constexpr std::size_t kHugeRoom = std::size_t(160) << 20;
// Blocks larger than this are mapped on their own, as before: nothing the lists make.
constexpr int kMapAbove = 512 << 20;

}  // namespace

bool PrepareHeapForLargeLists()
{
    if (mallopt(M_MMAP_THRESHOLD, kMapAbove) == 0 || mallopt(M_TRIM_THRESHOLD, kMapAbove) == 0)
        return false;
    // Grows the heap once; the stretch stays as free heap (nothing is touched, so it costs no
    // memory) and later large blocks are carved from it in huge pages.
    if (void* room = std::malloc(kHugeRoom)) {
        OfferHugePages(room, kHugeRoom);
        std::free(room);
    }
    return true;
}

void ReleaseFreedMemory()
{
    malloc_trim(0);
}

long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}
