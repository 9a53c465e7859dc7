// On Linux (5.14 and later) madvise(MADV_POPULATE_WRITE) maps a range at once. Each page fault
// taken from user space costs far more than the kernel's own mapping of the same page, and much
// more again under some hypervisors; an older kernel answers EINVAL and nothing changes.
// madvise(MADV_DONTNEED) drops a range's pages at once: the memory allocator keeps its own
// records outside the bytes it hands out, so the dropped bytes of a live block are safe to lose.
#include "MemoryPages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace web {

void mapPagesForWriting(char* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below this a call costs about what the faults it saves do.
    constexpr std::size_t worthwhile = 64 * 1024;
    if (size < worthwhile)
        return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (start + size) & ~(pageSize - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

std::size_t releasePages(char* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (start + size) & ~(pageSize - 1);
    if (last <= first)
        return 0;
    if (::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0)
        return 0;
    return last - start;
#else
    (void)begin;
    (void)size;
    return 0;
#endif
}

} // namespace web
