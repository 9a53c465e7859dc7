// The kept body's storage. Every allocation is bounded by the bytes already taken: at most twice
// as many, plus one capped reservation for a declared length. The storage a body outgrows is
// given back to the system as it is copied, so a body never holds much more memory than its own
// size. bench/ builds the client once more with a plain version of this file beside it, to
// measure what this one saves.
//
// Two hints for large bodies: have the system map a range of fresh memory in one call before it
// is written, instead of taking one page fault per page as the bytes land, and give back the
// pages of storage whose bytes have been copied away before the storage itself is freed. On
// Linux (5.14 and later) madvise(MADV_POPULATE_WRITE) maps a range at once. Each page fault taken
// from user space costs far more than the kernel's own mapping of the same page, and much more
// again under some hypervisors; an older kernel answers EINVAL and nothing changes.
// madvise(MADV_DONTNEED) drops a range's pages at once: the memory allocator keeps its own
// records outside the bytes it hands out, so the dropped bytes of a live block are safe to lose.
#include "KeptBody.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace web {
namespace {

// Asks for the whole pages inside [begin, begin + size) to be mapped for writing now. Leaves the
// bytes as they are. Does nothing for small ranges, on systems without such a call, or when the
// call fails: the pages are then mapped as they are first written, as usual.
void mapPagesForWriting(char* begin, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below this a call costs about what the faults it saves do.
    constexpr std::size_t kWorthwhile = 64 * 1024;
    if (size < kWorthwhile)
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

// Gives the whole pages inside [begin, begin + size) back to the system; their bytes are lost
// (they read as zeros or as before) but the range stays usable. Returns how many bytes from
// `begin` are done with: up to the end of the last page given back, 0 when none was. A caller
// walking through a range passes the rest again from there. Does nothing on systems without such
// a call.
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

// A declared length is reserved for at once up to this size, twice the default body limit, so
// that the body is received into its final storage without being copied on the way (with 32 MiB
// here, the copies made a 100 MB body take about a fifth longer). A peer that lies about the
// length makes the client set this much address space aside and no more: pages are mapped only as
// bytes arrive, and a body that ends short is shrunk. A longer body grows as it arrives, like a
// body of unknown length.
constexpr std::size_t kMaxReservation = 128 * 1024 * 1024;
// The body's pages are mapped this much at a time, just before its bytes land there.
constexpr std::size_t kMappingStep = 256 * 1024;

// Moves the body into storage of `capacity` bytes, a step at a time: each step's pages in the new
// storage are mapped in one go, and the old storage's pages are given back once copied, so the
// move costs about one step of memory more than the body (a plain copy would hold both).
void regrow(std::string& body, std::size_t capacity) {
    constexpr std::size_t kStep = 1024 * 1024;
    std::string grown;
    grown.reserve(capacity);
    std::size_t released = 0;
    for (std::size_t copied = 0; copied < body.size();) {
        const std::size_t count = std::min(kStep, body.size() - copied);
        mapPagesForWriting(grown.data() + copied, count);
        grown.append(body.data() + copied, count);
        copied += count;
        released += releasePages(body.data() + released, copied - released);
    }
    body.swap(grown);
}

// Gets the body's storage ready for `count` more bytes: doubled when they do not fit, and its
// pages mapped a step at a time as the bytes reach them.
void makeRoom(std::string& body, std::size_t count) {
    if (body.capacity() - body.size() < count)
        regrow(body, std::max(body.capacity() * 2, body.size() + count));
    // Maps each step of the storage once, when the first of these bytes lands in it.
    const std::size_t end = body.size() + count;
    for (std::size_t at = (body.size() + kMappingStep - 1) / kMappingStep * kMappingStep; at < end;
         at += kMappingStep)
        mapPagesForWriting(body.data() + at, std::min(kMappingStep, body.capacity() - at));
}

} // namespace

void KeptBody::expect(std::uint64_t length) {
    body_.reserve(body_.size() +
                  static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxReservation)));
    reserved_ = true;
}

void KeptBody::take(const char* bytes, std::size_t count) {
    makeRoom(body_, count);
    body_.append(bytes, count);
}

bool KeptBody::takePastLimit(const char*, std::size_t) {
    return false;
}

void KeptBody::finish() {
    // A body that ended well short of its declared length does not keep the storage.
    if (reserved_ && body_.size() < body_.capacity() / 2)
        regrow(body_, body_.size());
}

} // namespace web
