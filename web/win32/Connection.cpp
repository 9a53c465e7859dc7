// Socket code on Windows: non-blocking sockets (ioctlsocket FIONBIO) with WSAPoll() for every
// wait, so that each step stops at its deadline. WSAGetLastError() already gives the numbers the
// messages show. Windows raises no signal for a peer that has gone away.
#include "Connection.h"

#include "IdExceptions.h"
#include "SocketErrors.h"

#include <algorithm>

namespace web {
namespace {

// Some Windows releases never report a failed non-blocking connect through WSAPoll(), so the
// connect wait looks at SO_ERROR at least this often.
constexpr std::chrono::milliseconds connectCheckInterval(250);

[[noreturn]] void throwLastSocketError() {
    throw socketError(::WSAGetLastError());
}

// Waits for `events` on the socket. Returns false when the deadline passes first.
bool waitFor(NativeSocket descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        WSAPOLLFD entry{descriptor, events, 0};
        const int ready = ::WSAPoll(&entry, 1, pollTimeout(deadline));
        if (ready > 0)
            return true;
        if (ready == 0) {
            if (Clock::now() >= deadline)
                return false;
            continue;
        }
        throwLastSocketError();
    }
}

// The outcome of a non-blocking connect: 0 once connected, the error when it failed.
int connectError(NativeSocket descriptor) {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
        0)
        throwLastSocketError();
    return error;
}

} // namespace

void Socket::reset() {
    if (descriptor_ != kInvalidSocket)
        ::closesocket(descriptor_);
    descriptor_ = kInvalidSocket;
}

void Connection::open(in_addr address, std::uint16_t port, std::chrono::milliseconds limit) {
    close();
    // Not inherited by child processes, like SOCK_CLOEXEC elsewhere.
    Socket socket(::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
    if (!socket.isOpen())
        throwLastSocketError();
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0)
        throwLastSocketError();
    // Each request goes out in one write and waits for its reply: Nagle's delay only adds latency.
    const BOOL on = TRUE;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                 sizeof on);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK)
            throwLastSocketError();
        const Clock::time_point deadline = deadlineAfter(limit);
        for (;;) {
            const Clock::time_point slice = std::min(deadline, deadlineAfter(connectCheckInterval));
            const bool ready = waitFor(socket.get(), POLLOUT, slice);
            if (const int error = connectError(socket.get()); error != 0)
                throw socketError(error);
            if (ready)
                break;
            if (Clock::now() >= deadline)
                throw socketError(kWsaConnectionTimedOut);
        }
    }
    socket_ = std::move(socket);
}

bool Connection::isQuiet() const {
    if (!socket_.isOpen())
        return false;
    WSAPOLLFD entry{socket_.get(), POLLIN, 0};
    return ::WSAPoll(&entry, 1, 0) == 0;
}

void Connection::sendAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int sent = ::send(socket_.get(), bytes.data(), piece, 0);
        if (sent != SOCKET_ERROR) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (::WSAGetLastError() != WSAEWOULDBLOCK)
            throwLastSocketError();
        if (!waitFor(socket_.get(), POLLOUT, deadline))
            throw socketError(kWsaConnectionTimedOut);
    }
}

std::size_t Connection::receive(char* buffer, std::size_t capacity, Clock::time_point deadline) {
    const int room = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    for (;;) {
        const int received = ::recv(socket_.get(), buffer, room, 0);
        if (received != SOCKET_ERROR)
            return static_cast<std::size_t>(received);
        if (::WSAGetLastError() != WSAEWOULDBLOCK)
            throwLastSocketError();
        if (!waitFor(socket_.get(), POLLIN, deadline))
            throw EIdReadTimeout();
    }
}

} // namespace web
