// The heap set up for large lists keeps a freed large block for the next one and gives it back
// to the system when asked.
#include "lists/HeapSetup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

long residentBytes()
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

constexpr std::size_t kBlock = std::size_t(64) << 20;
constexpr long kMost = 16L << 20;  // what else the process may have touched meanwhile

char* touchedBlock()
{
    auto* p = static_cast<char*>(std::malloc(kBlock));
    if (p)
        std::memset(p, 1, kBlock);
    return p;
}

}  // namespace

TEST(HeapSetupTest, AFreedLargeBlockIsReusedUntilReleased)
{
    if (!PrepareHeapForLargeLists())
        GTEST_SKIP() << "the allocator of this build takes no heap settings";
    const long start = residentBytes();
    char* first = touchedBlock();
    ASSERT_NE(first, nullptr);
    const long holding = residentBytes();
    EXPECT_GT(holding - start, long(kBlock) - kMost);
    std::free(first);
    // Kept for the next large block instead of going back at once.
    EXPECT_GT(residentBytes() - start, long(kBlock) - kMost);
    char* second = touchedBlock();
    ASSERT_NE(second, nullptr);
    EXPECT_LT(residentBytes() - holding, kMost);
    std::free(second);
    ReleaseFreedMemory();
    EXPECT_LT(residentBytes() - start, kMost);
}
