// The handful of socket calls the connection is built on, one implementation per platform
// (posix/ and win32/). Each is one system call or a few, with no loop and no deadline: the
// connection's loops, its waits and its errors are written once, over these.
#pragma once

#include "SocketApi.h"
#include "SocketErrors.h"

#include <cstddef>

namespace web::sockets {

// The Windows Sockets number of the last failed call below on this thread (on POSIX systems the
// errno value turned into its number). Read it before any other call.
WsaError lastError();

// A non-blocking TCP socket over IPv4 that child processes do not inherit, with Nagle's delay
// off. kInvalidSocket when none could be made (lastError() says why).
NativeSocket openStreamSocket();

void closeSocket(NativeSocket socket);

enum class ConnectStart {
    Connected, // at once
    Pending,   // under way: wait until the socket is writable, then ask pendingError()
    Failed,    // lastError() says why
};

ConnectStart startConnect(NativeSocket socket, const sockaddr_in& peer);

// The outcome of a pending connect as a Windows Sockets number: 0 while it has not failed (yet).
// When the question itself fails, the number of that failure.
int pendingError(NativeSocket socket);

// Sends up to `size` bytes and returns how many the socket took, or -1 (lastError()). A peer
// that has gone away raises no signal.
long long sendSome(NativeSocket socket, const char* data, std::size_t size);

// Receives up to `capacity` bytes and returns how many came, 0 when the peer has closed the
// connection, or -1 (lastError()).
long long receiveSome(NativeSocket socket, char* buffer, std::size_t capacity);

enum class Readiness { Readable, Writable };

// Waits until the socket is `readiness`, or has failed, for `timeoutMs` at most (-1: no bound).
// Returns 1 ready, 0 when the time passed first, -1 when the wait failed (lastError()).
int waitReady(NativeSocket socket, Readiness readiness, int timeoutMs);

} // namespace web::sockets
