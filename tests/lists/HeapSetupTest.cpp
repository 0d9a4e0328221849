// The heap set up for large lists keeps a freed large block for the next one and gives it back
// to the system when asked.
#include "process/HeapSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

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
#ifdef KOVA_HEAP_SETUP_REQUIRED
    // The build without sanitizers that ./test.sh runs this in: a skip there would hide a fault.
    ASSERT_TRUE(PrepareHeapForLargeLists());
#else
    if (!PrepareHeapForLargeLists())
        GTEST_SKIP() << "the allocator of this build takes no heap settings";
#endif
    const long start = ResidentBytes();
    char* first = touchedBlock();
    ASSERT_NE(first, nullptr);
    const long holding = ResidentBytes();
    EXPECT_GT(holding - start, long(kBlock) - kMost);
    std::free(first);
    // Kept for the next large block instead of going back at once.
    EXPECT_GT(ResidentBytes() - start, long(kBlock) - kMost);
    char* second = touchedBlock();
    ASSERT_NE(second, nullptr);
    EXPECT_LT(ResidentBytes() - holding, kMost);
    std::free(second);
    ReleaseFreedMemory();
    EXPECT_LT(ResidentBytes() - start, kMost);
}
