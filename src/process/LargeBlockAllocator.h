#pragma once
// Allocator for the row vectors of large lists. Blocks of several megabytes are aligned to 2 MB
// and offered to the kernel for transparent huge pages: filling a list of a million rows then
// takes a few hundred page faults instead of tens of thousands. Small blocks are ordinary.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>

// The same advice for a large buffer that is about to be filled (a download, a file read): the
// whole 2 MB stretches inside it, which is all huge pages can cover of an unaligned block.
inline void OfferHugePages(void* p, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (bytes < 2 * kHuge)
        return;
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

template <typename T> class LargeBlockAllocator
{
public:
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlock)
            return std::allocator<T>().allocate(n);
        void* p = nullptr;
        if (posix_memalign(&p, kHugePage, bytes) != 0)
            throw std::bad_alloc();
        // Advice only: where huge pages are off this changes nothing.
        madvise(p, bytes / kPage * kPage, MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLargeBlock)
            std::allocator<T>().deallocate(p, n);
        else
            std::free(p);
    }

    template <typename U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kLargeBlock = 4u << 20;
};
