/*
 * Appends arriving bytes to the caller's string until it holds the limit, then drops the rest
 * while still accepting them.
 */
#include "DiscardedBody.h"

#include <algorithm>

namespace web {

DiscardedBody::DiscardedBody(std::string& kept, std::size_t keep) : kept_(kept), keep_(keep) {
    kept_.clear();
}

void DiscardedBody::expect(std::uint64_t) {}

void DiscardedBody::take(const char* bytes, std::size_t count) {
    // The inner min stops the unsigned subtraction from wrapping; with a limit of 10 and 8 held, 5
    // new bytes add 2.
    kept_.append(bytes, std::min(count, keep_ - std::min(keep_, kept_.size())));
}

bool DiscardedBody::takePastLimit(const char* bytes, std::size_t count) {
    take(bytes, count);
    return true;
}

void DiscardedBody::finish() {}

} // namespace web
