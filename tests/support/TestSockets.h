// The socket calls the scripted test server makes, each platform's own in posix/ or win32/.
// Every call that waits takes a limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace scripted::net {

// A socket descriptor (a SOCKET handle on Windows); `none` when there is none.
using Descriptor = std::intptr_t;
inline constexpr Descriptor kNone = -1;

// A socket bound to 127.0.0.1 on a free port, listening with `backlog` unless it is negative.
// Throws std::runtime_error when that fails.
Descriptor bindLoopback(int backlog);
std::uint16_t localPort(Descriptor descriptor);
void closeSocket(Descriptor descriptor);

// True when the socket has something to read (or a connection to accept) within `limit`.
bool readable(Descriptor descriptor, std::chrono::milliseconds limit);
// A new connection from a listening socket that is readable; `none` when it failed.
Descriptor acceptConnection(Descriptor listener);
// A send that cannot go on for `limit` fails instead of waiting.
void limitSending(Descriptor descriptor, std::chrono::seconds limit);

// What recv() and send() return: the byte count, 0 for a closed connection (recv), or negative.
// Sending to a peer that has gone away fails without a signal.
long receiveSome(Descriptor descriptor, char* buffer, std::size_t capacity);
long sendSome(Descriptor descriptor, const char* bytes, std::size_t size);

// The next close sends a reset (RST) instead of an orderly end.
void resetOnClose(Descriptor descriptor);

// Starts a connect to 127.0.0.1:`port` without waiting for its outcome.
Descriptor startConnect(std::uint16_t port);

} // namespace scripted::net
