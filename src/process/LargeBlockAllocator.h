#pragma once
// Allocator for the row vectors of large lists. Blocks of several megabytes are aligned to 2 MB
// and offered to the kernel for transparent huge pages: filling a list of a million rows then
// takes a few hundred page faults instead of tens of thousands. Small blocks are ordinary.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#else
#include <sys/mman.h>
#endif

// The same advice for a large buffer that is about to be filled (a download, a file read): the
// whole 2 MB stretches inside it, which is all huge pages can cover of an unaligned block.
inline void OfferHugePages(void* p, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = 2u << 20;
    if (bytes < 2 * kHuge)
        return;
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
#ifdef _WIN32
    // Windows gives large pages only to privileged programs: plain pages there.
    (void)end;
    (void)start;
#else
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

// A block aligned to alignment (a power of two), nullptr when there is no room, and its release.
inline void* AllocateAligned(std::size_t alignment, std::size_t bytes)
{
#ifdef _WIN32
    return _aligned_malloc(bytes, alignment);
#else
    void* p = nullptr;
    return posix_memalign(&p, alignment, bytes) == 0 ? p : nullptr;
#endif
}

// Huge-page advice for a whole page-aligned stretch.
inline void AdviseHugePages(void* p, std::size_t bytes)
{
#ifdef _WIN32
    (void)p;
    (void)bytes;
#else
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

inline void FreeAligned(void* p)
{
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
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
        void* p = AllocateAligned(kHugePage, bytes);
        if (!p)
            throw std::bad_alloc();
        // Advice only: where huge pages are off this changes nothing.
        AdviseHugePages(p, bytes / kPage * kPage);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLargeBlock)
            std::allocator<T>().deallocate(p, n);
        else
            FreeAligned(p);
    }

    template <typename U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }

private:
    static constexpr std::size_t kPage = 4096;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kLargeBlock = 4u << 20;
};
