// The connection on every platform: connect, send and receive loops with their deadlines and
// errors, over the few socket calls of SocketCalls.h, which are in posix/ and win32/.
#include "Connection.h"

#include "IdExceptions.h"
#include "SocketCalls.h"
#include "SocketErrors.h"

#include <algorithm>
#include <climits>

namespace web {
namespace {

// Some Windows releases never report a failed non-blocking connect through their poll(), so the
// connect wait looks at the pending error at least this often.
constexpr std::chrono::milliseconds connectCheckInterval(250);

[[noreturn]] void throwLastSocketError() {
    throw socketError(sockets::lastError());
}

// Waits until the socket is ready. Returns false when the deadline passes first.
bool waitFor(NativeSocket descriptor, sockets::Readiness readiness, Clock::time_point deadline) {
    for (;;) {
        const int ready = sockets::waitReady(descriptor, readiness, pollTimeout(deadline));
        if (ready > 0)
            return true;
        if (ready == 0) {
            if (Clock::now() >= deadline)
                return false;
            continue;
        }
        if (const WsaError error = sockets::lastError(); error != WsaError::Interrupted)
            throw socketError(error);
    }
}

// Whether a send or receive that failed must wait before it is tried again: not when it was
// interrupted (tried again at once), yes when it would block. Any other failure is thrown.
bool mustWait() {
    const WsaError error = sockets::lastError();
    if (error == WsaError::Interrupted)
        return false;
    if (error != WsaError::WouldBlock)
        throw socketError(error);
    return true;
}

} // namespace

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

void Socket::reset() {
    if (descriptor_ != kInvalidSocket)
        sockets::closeSocket(descriptor_);
    descriptor_ = kInvalidSocket;
}

void Connection::open(in_addr address, std::uint16_t port, std::chrono::milliseconds limit) {
    close();
    Socket socket(sockets::openStreamSocket());
    if (!socket.isOpen())
        throwLastSocketError();

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    switch (sockets::startConnect(socket.get(), peer)) {
    case sockets::ConnectStart::Connected:
        break;
    case sockets::ConnectStart::Failed:
        throwLastSocketError();
    case sockets::ConnectStart::Pending: {
        const Clock::time_point deadline = deadlineAfter(limit);
        for (;;) {
            const Clock::time_point slice = std::min(deadline, deadlineAfter(connectCheckInterval));
            const bool ready = waitFor(socket.get(), sockets::Readiness::Writable, slice);
            if (const int error = sockets::pendingError(socket.get()); error != 0)
                throw socketError(error);
            if (ready)
                break;
            if (Clock::now() >= deadline)
                throw socketError(WsaError::ConnectionTimedOut);
        }
        break;
    }
    }
    socket_ = std::move(socket);
}

bool Connection::isQuiet() const {
    if (!socket_.isOpen())
        return false;
    return sockets::waitReady(socket_.get(), sockets::Readiness::Readable, 0) == 0;
}

void Connection::sendAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const long long sent = sockets::sendSome(socket_.get(), bytes.data(), bytes.size());
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (mustWait() && !waitFor(socket_.get(), sockets::Readiness::Writable, deadline))
            throw socketError(WsaError::ConnectionTimedOut);
    }
}

std::size_t Connection::receive(char* buffer, std::size_t capacity, Clock::time_point deadline) {
    for (;;) {
        const long long received = sockets::receiveSome(socket_.get(), buffer, capacity);
        if (received >= 0)
            return static_cast<std::size_t>(received);
        if (mustWait() && !waitFor(socket_.get(), sockets::Readiness::Readable, deadline))
            throw EIdReadTimeout();
    }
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
