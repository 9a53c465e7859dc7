// The kept body's storage. Every allocation is bounded by the bytes already taken: at most twice
// as many, plus one capped reservation for a declared length. The storage a body outgrows is
// given back to the system as it is copied, so a body never holds much more memory than its own
// size. bench/ builds the client once more with a plain version of this file beside it, to
// measure what this one saves.
#include "KeptBody.h"

#include "MemoryPages.h"

#include <algorithm>

namespace web {
namespace {

// A declared length is reserved for at once up to this size, twice the default body limit, so
// that the body is received into its final storage without being copied on the way (with 32 MiB
// here, the copies made a 100 MB body take about a fifth longer). A peer that lies about the
// length makes the client set this much address space aside and no more: pages are mapped only as
// bytes arrive, and a body that ends short is shrunk. A longer body grows as it arrives, like a
// body of unknown length.
constexpr std::size_t maxReservation = 128 * 1024 * 1024;
// The body's pages are mapped this much at a time, just before its bytes land there.
constexpr std::size_t mappingStep = 256 * 1024;

// Moves the body into storage of `capacity` bytes, a step at a time: each step's pages in the new
// storage are mapped in one go, and the old storage's pages are given back once copied, so the
// move costs about one step of memory more than the body (a plain copy would hold both).
void regrow(std::string& body, std::size_t capacity) {
    constexpr std::size_t step = 1024 * 1024;
    std::string grown;
    grown.reserve(capacity);
    std::size_t released = 0;
    for (std::size_t copied = 0; copied < body.size();) {
        const std::size_t count = std::min(step, body.size() - copied);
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
    for (std::size_t at = (body.size() + mappingStep - 1) / mappingStep * mappingStep; at < end;
         at += mappingStep)
        mapPagesForWriting(body.data() + at, std::min(mappingStep, body.capacity() - at));
}

} // namespace

void KeptBody::expect(std::uint64_t length) {
    body_.reserve(body_.size() +
                  static_cast<std::size_t>(std::min<std::uint64_t>(length, maxReservation)));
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
