// The connection's socket calls on POSIX systems: non-blocking sockets and poll(). Sends use
// MSG_NOSIGNAL: a peer that has gone away must not raise SIGPIPE.
#include "SocketCalls.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace web::sockets {

WsaError lastError() {
    // EAGAIN and EWOULDBLOCK may be two values; both mean that the call would block.
    if (errno == EAGAIN)
        return WsaError::WouldBlock;
    return static_cast<WsaError>(windowsSocketsNumber(errno));
}

NativeSocket openStreamSocket() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor == kInvalidSocket)
        return kInvalidSocket;
    // Each request goes out in one write and waits for its reply: Nagle's delay only adds latency.
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

void closeSocket(NativeSocket socket) {
    ::close(socket);
}

ConnectStart startConnect(NativeSocket socket, const sockaddr_in& peer) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return ConnectStart::Connected;
    // An interrupted connect goes on by itself, like one in progress.
    return errno == EINPROGRESS || errno == EINTR ? ConnectStart::Pending : ConnectStart::Failed;
}

int pendingError(NativeSocket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return windowsSocketsNumber(errno);
    return error == 0 ? 0 : windowsSocketsNumber(error);
}

long long sendSome(NativeSocket socket, const char* data, std::size_t size) {
    return ::send(socket, data, size, MSG_NOSIGNAL);
}

long long receiveSome(NativeSocket socket, char* buffer, std::size_t capacity) {
    return ::recv(socket, buffer, capacity, 0);
}

int waitReady(NativeSocket socket, Readiness readiness, int timeoutMs) {
    pollfd entry{socket, readiness == Readiness::Readable ? short(POLLIN) : short(POLLOUT), 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    return ready > 0 ? 1 : ready;
}

} // namespace web::sockets
