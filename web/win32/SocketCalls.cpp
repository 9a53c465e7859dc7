// The connection's socket calls on Windows: non-blocking sockets (ioctlsocket FIONBIO) and
// WSAPoll(). WSAGetLastError() already gives the numbers the messages show. Windows raises no
// signal for a peer that has gone away.
#include "SocketCalls.h"

#include <algorithm>
#include <climits>

namespace web::sockets {

WsaError lastError() {
    return static_cast<WsaError>(::WSAGetLastError());
}

NativeSocket openStreamSocket() {
    // Not inherited by child processes, like SOCK_CLOEXEC elsewhere.
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return INVALID_SOCKET;
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        ::WSASetLastError(error);
        return INVALID_SOCKET;
    }
    // Each request goes out in one write and waits for its reply: Nagle's delay only adds latency.
    const BOOL on = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return socket;
}

void closeSocket(NativeSocket socket) {
    ::closesocket(socket);
}

ConnectStart startConnect(NativeSocket socket, const sockaddr_in& peer) {
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return ConnectStart::Connected;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? ConnectStart::Pending : ConnectStart::Failed;
}

int pendingError(NativeSocket socket) {
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return ::WSAGetLastError();
    return error;
}

long long sendSome(NativeSocket socket, const char* data, std::size_t size) {
    const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    const int sent = ::send(socket, data, piece, 0);
    return sent == SOCKET_ERROR ? -1 : sent;
}

long long receiveSome(NativeSocket socket, char* buffer, std::size_t capacity) {
    const int room = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    const int received = ::recv(socket, buffer, room, 0);
    return received == SOCKET_ERROR ? -1 : received;
}

int waitReady(NativeSocket socket, Readiness readiness, int timeoutMs) {
    WSAPOLLFD entry{socket, readiness == Readiness::Readable ? short(POLLIN) : short(POLLOUT), 0};
    const int ready = ::WSAPoll(&entry, 1, timeoutMs);
    return ready > 0 ? 1 : ready == 0 ? 0 : -1;
}

} // namespace web::sockets
