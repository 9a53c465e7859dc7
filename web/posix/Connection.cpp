// Socket code on POSIX systems: non-blocking sockets with poll() for every wait, so that each step
// stops at its deadline. Sends use MSG_NOSIGNAL: a peer that has gone away must not raise SIGPIPE.
#include "Connection.h"

#include "IdExceptions.h"
#include "SocketErrors.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace web {
namespace {

// Waits for `events` on the socket. Returns false when the deadline passes first.
bool waitFor(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, pollTimeout(deadline));
        if (ready > 0)
            return true;
        if (ready == 0) {
            if (Clock::now() >= deadline)
                return false;
            continue;
        }
        if (errno != EINTR)
            throwSocketErrorFromErrno(errno);
    }
}

} // namespace

void Socket::reset() {
    if (descriptor_ != kInvalidSocket)
        ::close(descriptor_);
    descriptor_ = kInvalidSocket;
}

void Connection::open(in_addr address, std::uint16_t port, std::chrono::milliseconds limit) {
    close();
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        throwSocketErrorFromErrno(errno);
    // Each request goes out in one write and waits for its reply: Nagle's delay only adds latency.
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            throwSocketErrorFromErrno(errno);
        if (!waitFor(socket.get(), POLLOUT, deadlineAfter(limit)))
            throw socketError(kWsaConnectionTimedOut);
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            throwSocketErrorFromErrno(errno);
        if (error != 0)
            throwSocketErrorFromErrno(error);
    }
    socket_ = std::move(socket);
}

bool Connection::isQuiet() const {
    if (!socket_.isOpen())
        return false;
    pollfd entry{socket_.get(), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 0;
}

void Connection::sendAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throwSocketErrorFromErrno(errno);
        if (!waitFor(socket_.get(), POLLOUT, deadline))
            throw socketError(kWsaConnectionTimedOut);
    }
}

std::size_t Connection::receive(char* buffer, std::size_t capacity, Clock::time_point deadline) {
    for (;;) {
        const ssize_t received = ::recv(socket_.get(), buffer, capacity, 0);
        if (received >= 0)
            return static_cast<std::size_t>(received);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throwSocketErrorFromErrno(errno);
        if (!waitFor(socket_.get(), POLLIN, deadline))
            throw EIdReadTimeout();
    }
}

} // namespace web
