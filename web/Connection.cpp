// What every platform's connection shares: deadlines, the owned descriptor's moves and the
// connection as a byte source. The socket calls themselves are in posix/ and win32/.
#include "Connection.h"

#include "IdExceptions.h"

#include <algorithm>
#include <climits>

namespace web {

Clock::time_point deadlineAfter(std::chrono::milliseconds limit) {
    const auto now = Clock::now();
    if (limit >=
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + limit;
}

int pollTimeout(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (deadline <= now)
        return 0;
    if (deadline == Clock::time_point::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<long long>(left, INT_MAX));
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        reset();
        descriptor_ = other.release();
    }
    return *this;
}

NativeSocket Socket::release() {
    const NativeSocket descriptor = descriptor_;
    descriptor_ = kInvalidSocket;
    return descriptor;
}

std::size_t ConnectionSource::read(char* buffer, std::size_t capacity) {
    // A peer that never stops sending never leaves recv() waiting, so the overall limit is
    // checked before every read, not only while waiting.
    if (Clock::now() >= until_)
        throw EIdReadTimeout();
    const std::size_t received =
        connection_.receive(buffer, capacity, std::min(deadlineAfter(idle_), until_));
    bytesReceived_ += received;
    return received;
}

} // namespace web
