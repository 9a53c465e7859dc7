// The scripted test server's socket calls on POSIX systems.
#include "TestSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace scripted::net {
namespace {

// Puts the shared socket calls on POSIX descriptors: a Descriptor is the widened int from socket()
// or accept4(), and fd() narrows it back. A listener goes from bindLoopback() through readable()
// to acceptConnection(), and the caller owns what it gets until closeSocket(). Only bindLoopback()
// reports failure by throwing.
int fd(Descriptor descriptor) {
    return static_cast<int>(descriptor);
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

Descriptor bindLoopback(int backlog) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throw std::runtime_error("socket() failed");
    // Port 0 lets the system pick a free port, which localPort() reads back afterwards.
    const sockaddr_in address = loopback(0);
    // With a negative backlog the port is held but nothing listens on it. On failure the
    // descriptor is closed first, as the throw leaves no owner for it.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (backlog >= 0 && ::listen(descriptor, backlog) != 0)) {
        ::close(descriptor);
        throw std::runtime_error("bind() or listen() failed");
    }
    return descriptor;
}

std::uint16_t localPort(Descriptor descriptor) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd(descriptor), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void closeSocket(Descriptor descriptor) {
    ::close(fd(descriptor));
}

bool readable(Descriptor descriptor, std::chrono::milliseconds limit) {
    pollfd entry{fd(descriptor), POLLIN, 0};
    // A timeout gives 0 and an error -1, both false; a hang-up counts as readable, so the next
    // receive reports it.
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

Descriptor acceptConnection(Descriptor listener) {
    const int descriptor = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return descriptor < 0 ? kNone : descriptor;
}

void limitSending(Descriptor descriptor, std::chrono::seconds limit) {
    const timeval sendLimit{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(fd(descriptor), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
}

long receiveSome(Descriptor descriptor, char* buffer, std::size_t capacity) {
    return static_cast<long>(::recv(fd(descriptor), buffer, capacity, 0));
}

long sendSome(Descriptor descriptor, const char* bytes, std::size_t size) {
    // Without MSG_NOSIGNAL, writing to a closed peer raises SIGPIPE, which by default ends the
    // test process.
    return static_cast<long>(::send(fd(descriptor), bytes, size, MSG_NOSIGNAL));
}

void resetOnClose(Descriptor descriptor) {
    // Lingering switched on with zero seconds makes close() drop unsent data and reset the
    // connection.
    const linger hard{1, 0};
    ::setsockopt(fd(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

Descriptor startConnect(std::uint16_t port) {
    // SOCK_NONBLOCK makes connect() return at once, normally with EINPROGRESS.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return descriptor;
}

} // namespace scripted::net
