// The one piece that works on sockets: a client connection with connect, send and receive, each
// waiting no longer than its limit, and platform errors turned into EIdSocketError. The socket
// calls under it are the platform's (SocketCalls.h).
#pragma once

#include "ByteSource.h"
#include "SocketApi.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace web {

using Clock = std::chrono::steady_clock;

// An owned socket descriptor, closed on destruction.
class Socket {
public:
    Socket() = default;
    explicit Socket(NativeSocket descriptor) : descriptor_(descriptor) {}
    Socket(Socket&& other) noexcept : descriptor_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { reset(); }

    NativeSocket get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ != kInvalidSocket; }
    NativeSocket release();
    void reset();

private:
    NativeSocket descriptor_ = kInvalidSocket;
};

class Connection {
public:
    // Connects to `address`:`port`. Throws "Socket Error # 10060 ... Connection timed out." after
    // `limit`, and the mapped error when the connection fails.
    void open(in_addr address, std::uint16_t port, std::chrono::milliseconds limit);
    void close() { socket_.reset(); }
    bool isOpen() const { return socket_.isOpen(); }

    // False when the peer has closed the connection, reset it or sent bytes nobody asked for
    // since the last reply: such a connection cannot carry another request.
    bool isQuiet() const;

    // Sends all of `bytes`, in one call when the socket takes them. A write that cannot go on
    // before `deadline` fails like a connect time-out.
    void sendAll(std::string_view bytes, Clock::time_point deadline);

    // Receives up to `capacity` bytes, waiting until `deadline` at most (EIdReadTimeout).
    // Returns 0 when the peer has closed the connection.
    std::size_t receive(char* buffer, std::size_t capacity, Clock::time_point deadline);

private:
    Socket socket_;
};

// A connection as a byte source for the reply reader: each read waits at most `idle`, and never
// past `until` (the end of the header-block limit, then of the whole reply) while that is set.
class ConnectionSource final : public ByteSource {
public:
    explicit ConnectionSource(Connection& connection) : connection_(connection) {}

    void setIdleLimit(std::chrono::milliseconds idle) { idle_ = idle; }
    void setUntil(Clock::time_point until) { until_ = until; }

    std::size_t read(char* buffer, std::size_t capacity) override;
    std::size_t bytesReceived() const { return bytesReceived_; }

private:
    Connection& connection_;
    std::size_t bytesReceived_ = 0;
    std::chrono::milliseconds idle_{30000};
    Clock::time_point until_ = Clock::time_point::max();
};

// now + limit without overflow.
Clock::time_point deadlineAfter(std::chrono::milliseconds limit);

// Milliseconds left until `deadline`, rounded up, for the platform's poll(): 0 once it has
// passed, -1 for no deadline.
int pollTimeout(Clock::time_point deadline);

} // namespace web
