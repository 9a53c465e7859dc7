// The scripted test server. Every wait is cut into short slices that check for shutdown, so a
// test that goes wrong ends instead of hanging.
#include "ScriptedServer.h"

#include "AsciiText.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace scripted {
namespace {

// The longest that a polling loop here waits before it looks at stopping_ again, and so about what
// each such loop can add to the destructor's joins.
constexpr milliseconds slice(20);
// Applies to each readSome() call, not to a whole request: a client that keeps sending something
// restarts it with every chunk.
constexpr milliseconds readLimit(5000);

// Length of a complete request at the start of `data` (headers and Content-Length body), or 0.
std::size_t completeRequestLength(const std::string& data) {
    // A result of 0 can only mean "not complete yet", as a complete request has at least the four
    // bytes of the empty line. Example: "POST / HTTP/1.1", "Content-Length: 5" and the body
    // "hello" give headerEnd 34, so the total is 34 + 4 + 5 = 43.
    const auto headerEnd = data.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return 0;
    std::size_t bodyLength = 0;
    const std::string lower = web::asciiLowerCase(std::string_view(data).substr(0, headerEnd));
    if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        // 17 is the length of the search text, line break and colon included. With nothing but
        // spaces after the colon the search gives npos; clamping it to the end hands from_chars an
        // empty range, and bodyLength stays 0.
        at = std::min(lower.find_first_not_of(' ', at + 17), lower.size());
        std::from_chars(lower.data() + at, lower.data() + lower.size(), bodyLength);
    }
    const std::size_t total = headerEnd + 4 + bodyLength;
    return data.size() >= total ? total : 0;
}

} // namespace

Step send(std::string bytes) {
    return {Step::Kind::Send, std::move(bytes), 0, milliseconds(0)};
}
Step sendInPieces(std::string bytes, std::size_t pieceSize, milliseconds pause) {
    return {Step::Kind::Send, std::move(bytes), pieceSize, pause};
}
// With piece size 0 each copy of the bytes is one piece, so play() puts the pause between copies.
Step sendRepeated(std::string bytes, std::size_t times, milliseconds pause) {
    return {Step::Kind::Send, std::move(bytes), 0, pause, times};
}
Step stall(milliseconds duration) {
    return {Step::Kind::Stall, {}, 0, duration};
}
Step readRequest() {
    return {Step::Kind::ReadRequest, {}, 0, milliseconds(0)};
}
Step close() {
    return {Step::Kind::Close, {}, 0, milliseconds(0)};
}
Step reset() {
    return {Step::Kind::Reset, {}, 0, milliseconds(0)};
}
Step awaitClose() {
    return {Step::Kind::AwaitClose, {}, 0, milliseconds(0)};
}

std::string okReply(std::string_view body, std::string_view headers) {
    std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    reply.append(headers).append("\r\n").append(body);
    return reply;
}

ScriptedServer::ScriptedServer(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
    listener_ = net::bindLoopback(64);
    port_ = net::localPort(listener_);
    // Started last, because the thread uses the listener at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The acceptor goes first: it alone adds to players_, so after this join the list can be
    // walked without the lock. The listener is closed last, as acceptLoop() polls it until it
    // returns.
    acceptor_.join();
    for (std::thread& player : players_)
        player.join();
    net::closeSocket(listener_);
}

void ScriptedServer::addScript(Script script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

std::string ScriptedServer::url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

std::size_t ScriptedServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

std::string ScriptedServer::received(std::size_t index) const {
    std::lock_guard lock(mutex_);
    // A connection not yet accepted gives an empty result instead of an error, so a test should
    // first wait for the connection or its steps.
    return index < connections_.size() ? connections_[index].received : std::string();
}

std::vector<std::string> ScriptedServer::requests(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < connections_.size() ? connections_[index].requests : std::vector<std::string>();
}

std::vector<std::string> ScriptedServer::allRequests() const {
    std::lock_guard lock(mutex_);
    return allRequests_;
}

bool ScriptedServer::waitForFinishedConnections(std::size_t count, milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is also checked on entry, so connections that finished before the call count.
    // play() notifies after each step and at its end.
    return changed_.wait_for(lock, limit, [&] {
        return std::count_if(connections_.begin(), connections_.end(), [](const Connection& c) {
                   return c.finished;
               }) >= static_cast<std::ptrdiff_t>(count);
    });
}

bool ScriptedServer::waitForPlayedSteps(std::size_t index, std::size_t count, milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        // The connection may not have been accepted yet, so its index is checked each time before
        // it is used.
        return index < connections_.size() && connections_[index].playedSteps >= count;
    });
}

// Closing the descriptor frees the port and does not reserve it: the number is good only until
// another socket takes it.
std::uint16_t ScriptedServer::refusedPort() {
    const net::Descriptor descriptor = net::bindLoopback(-1);
    const std::uint16_t port = net::localPort(descriptor);
    net::closeSocket(descriptor);
    return port;
}

void ScriptedServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (!net::readable(listener_, slice))
            continue;
        const net::Descriptor descriptor = net::acceptConnection(listener_);
        if (descriptor == net::kNone)
            continue;
        // A client that stops reading must not hold a sending script (and the destructor) for ever.
        net::limitSending(descriptor, std::chrono::seconds(5));
        // Held until the player thread is stored: the new player needs the same lock to reach its
        // connection, and so finds the entry complete.
        std::lock_guard lock(mutex_);
        const std::size_t index = connections_.size();
        connections_.emplace_back();
        // Script n goes to connection n. A connection beyond the list gets an empty script, which
        // makes play() close it at once.
        Script script = nextScript_ < scripts_.size() ? scripts_[nextScript_] : Script{};
        ++nextScript_;
        players_.emplace_back([this, descriptor, index, script = std::move(script)] {
            play(descriptor, index, script);
        });
    }
}

// Waits for one chunk and appends it to the connection's record. False means shutdown, time-out,
// or a receive that gave no bytes. The lock is not held while waiting on the socket, so tests can
// query the server meanwhile.
bool ScriptedServer::readSome(net::Descriptor descriptor, std::size_t index, milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return false;
        }
        if (!net::readable(descriptor, slice))
            continue;
        char buffer[16384];
        const long count = net::receiveSome(descriptor, buffer, sizeof buffer);
        if (count <= 0)
            return false;
        std::lock_guard lock(mutex_);
        // Looked up by index under the lock each time: a newly accepted connection can reallocate
        // the vector and would leave a kept reference dangling.
        connections_[index].received.append(buffer, static_cast<std::size_t>(count));
        return true;
    }
    return false;
}

bool ScriptedServer::readRequestOn(net::Descriptor descriptor, std::size_t index) {
    // The record keeps all bytes, so the requests already taken are skipped by their total length.
    // If two requests of 40 bytes arrive together, the second step starts at 40 and finds its
    // request without reading.
    std::size_t consumed = 0;
    {
        std::lock_guard lock(mutex_);
        for (const std::string& request : connections_[index].requests)
            consumed += request.size();
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            Connection& connection = connections_[index];
            const std::string pending = connection.received.substr(consumed);
            if (const std::size_t length = completeRequestLength(pending); length > 0) {
                connection.requests.push_back(pending.substr(0, length));
                allRequests_.push_back(pending.substr(0, length));
                return true;
            }
        }
        // Called outside the locked block, because readSome() takes the same non-recursive mutex.
        if (!readSome(descriptor, index, readLimit))
            return false;
    }
}

// Runs on the connection's own thread and owns the descriptor. Whatever ends the script, be it a
// close step, a failed read or send, or its last step, leads to the one closeSocket() below.
void ScriptedServer::play(net::Descriptor descriptor, std::size_t index, Script script) {
    bool open = true;
    for (const Step& step : script) {
        if (!open)
            break;
        switch (step.kind) {
        case Step::Kind::Send: {
            const std::size_t piece = step.pieceSize == 0 ? step.bytes.size() : step.pieceSize;
            const std::size_t total = step.bytes.size() * step.times;
            // Ten bytes in pieces of 4 go out from 0, 4 and 8, the last one cut to 2 by substr.
            // Empty bytes make the total 0, so the loop never reaches the modulo by zero.
            for (std::size_t at = 0; at < total && open; at += piece) {
                const std::string_view part =
                    std::string_view(step.bytes).substr(at % step.bytes.size(), piece);
                std::size_t sent = 0;
                // One call may take only part of the piece, so the rest is offered again from
                // where it stopped.
                while (sent < part.size()) {
                    const long count =
                        net::sendSome(descriptor, part.data() + sent, part.size() - sent);
                    if (count <= 0) {
                        open = false;
                        break;
                    }
                    sent += static_cast<std::size_t>(count);
                }
                // Pauses fall only between pieces: in the example of ten bytes, after 0 and 4 but
                // not after 8.
                if (step.pause.count() > 0 && at + piece < total) {
                    std::this_thread::sleep_for(step.pause);
                    std::lock_guard lock(mutex_);
                    open = open && !stopping_;
                }
            }
            break;
        }
        case Step::Kind::Stall: {
            const auto until = std::chrono::steady_clock::now() + step.pause;
            while (std::chrono::steady_clock::now() < until) {
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_)
                        break;
                }
                // The cast drops fractions, so without the added millisecond a remainder of 0.4 ms
                // would become a sleep of 0 and the loop would spin.
                std::this_thread::sleep_for(std::min<milliseconds>(
                    slice, std::chrono::duration_cast<milliseconds>(
                               until - std::chrono::steady_clock::now() + milliseconds(1))));
            }
            break;
        }
        case Step::Kind::ReadRequest:
            open = readRequestOn(descriptor, index);
            break;
        case Step::Kind::Close:
            open = false;
            break;
        case Step::Kind::Reset: {
            // Only prepares the socket; the reset itself goes out with the closeSocket() after the
            // loop.
            net::resetOnClose(descriptor);
            open = false;
            break;
        }
        case Step::Kind::AwaitClose:
            // What arrives here is added to received() but is not split into requests.
            while (readSome(descriptor, index, readLimit)) {
            }
            open = false;
            break;
        }
        std::lock_guard lock(mutex_);
        // Close and reset steps count here too, before the socket is really closed; a test that
        // needs it closed waits for the finished connection instead.
        ++connections_[index].playedSteps;
        changed_.notify_all();
    }
    net::closeSocket(descriptor);
    std::lock_guard lock(mutex_);
    // Set after the socket is closed, so whoever sees it knows that the server's end is gone.
    connections_[index].finished = true;
    changed_.notify_all();
}

UnansweredPort::UnansweredPort() {
    listener_ = net::bindLoopback(0);
    port_ = net::localPort(listener_);
    // The first connection fills the accept queue of length 0; the kernel then drops the SYNs of
    // later attempts and they wait until their own time-out.
    for (int i = 0; i < 2; ++i)
        fillers_.push_back(net::startConnect(port_));
    // Gives the filling connections time to reach the queue before a test makes its own attempt.
    std::this_thread::sleep_for(milliseconds(50));
}

// The fillers stay open until here, because they are what keeps the queue full.
UnansweredPort::~UnansweredPort() {
    for (const net::Descriptor filler : fillers_)
        if (filler != net::kNone)
            net::closeSocket(filler);
    net::closeSocket(listener_);
}

} // namespace scripted
