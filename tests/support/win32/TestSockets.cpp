// The scripted test server's socket calls on Windows. Windows Sockets are started by the web
// library's SocketApi.h, which every test that talks to this server links.
#include "TestSockets.h"

#include "SocketApi.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace scripted::net {
namespace {

// Puts the same socket calls on Winsock: handle() and descriptorOf() translate between SOCKET and
// Descriptor at the edges, and clamped() fits sizes to Winsock's int lengths. Listeners and
// outgoing connections both come from newSocket(). The calls need Windows Sockets to be started
// already, since nothing here does that.
SOCKET handle(Descriptor descriptor) {
    return static_cast<SOCKET>(descriptor);
}

Descriptor descriptorOf(SOCKET socket) {
    // SOCKET is unsigned, so its failure value is mapped to kNone by name, not left to a
    // conversion.
    return socket == INVALID_SOCKET ? kNone : static_cast<Descriptor>(socket);
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

SOCKET newSocket() {
    // The no-inherit flag does the work of SOCK_CLOEXEC on POSIX: a child process does not inherit
    // the socket and so cannot hold its port or connection open.
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

int clamped(std::size_t size) {
    // A size above INT_MAX would turn negative or wrong as an int; clamped, it is just a shorter
    // transfer, and the returned byte count tells the caller how much went through.
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

Descriptor bindLoopback(int backlog) {
    const SOCKET socket = newSocket();
    if (socket == INVALID_SOCKET)
        throw std::runtime_error("socket() failed");
    // Port 0 asks the system for a free port; localPort() finds out which one it gave.
    const sockaddr_in address = loopback(0);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (backlog >= 0 && ::listen(socket, backlog) != 0)) {
        ::closesocket(socket);
        // The socket is already closed here, because after the throw no caller holds it.
        throw std::runtime_error("bind() or listen() failed");
    }
    return descriptorOf(socket);
}

std::uint16_t localPort(Descriptor descriptor) {
    sockaddr_in address{};
    int length = sizeof address;
    ::getsockname(handle(descriptor), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void closeSocket(Descriptor descriptor) {
    ::closesocket(handle(descriptor));
}

bool readable(Descriptor descriptor, std::chrono::milliseconds limit) {
    WSAPOLLFD entry{handle(descriptor), POLLIN, 0};
    // WSAPoll() gives 0 on a timeout and a negative value on an error, so both read as not
    // readable.
    return ::WSAPoll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

Descriptor acceptConnection(Descriptor listener) {
    return descriptorOf(::accept(handle(listener), nullptr, nullptr));
}

void limitSending(Descriptor descriptor, std::chrono::seconds limit) {
    // Windows takes this limit as a DWORD of milliseconds, not a timeval: 5 seconds become 5000.
    const DWORD milliseconds = static_cast<DWORD>(limit.count() * 1000);
    ::setsockopt(handle(descriptor), SOL_SOCKET, SO_SNDTIMEO,
                 reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
}

long receiveSome(Descriptor descriptor, char* buffer, std::size_t capacity) {
    return ::recv(handle(descriptor), buffer, clamped(capacity), 0);
}

long sendSome(Descriptor descriptor, const char* bytes, std::size_t size) {
    // No flag is needed against a signal, as Windows has no SIGPIPE; a vanished peer shows as a
    // negative result.
    return ::send(handle(descriptor), bytes, clamped(size), 0);
}

void resetOnClose(Descriptor descriptor) {
    const linger hard{1, 0};
    ::setsockopt(handle(descriptor), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                 sizeof hard);
}

Descriptor startConnect(std::uint16_t port) {
    const SOCKET socket = newSocket();
    // The socket must be non-blocking before connect(), or the call would wait for the outcome.
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    const sockaddr_in address = loopback(port);
    ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return descriptorOf(socket);
}

} // namespace scripted::net
