// A scripted HTTP server on 127.0.0.1 for tests: it listens on a free port, plays one script per
// accepted connection (in the order of acceptance) on a thread of its own, and records every byte
// each connection received. No Qt, so any test can use it.
//
//   ScriptedServer server({{readRequest(), send(okReply("hello"))}});
//   TIdHTTP client;
//   QCOMPARE(client.Get(server.url("/a")), std::string("hello"));
//   QCOMPARE(server.requests(0).at(0), std::string("GET /a HTTP/1.1\r\n..."));
#pragma once

#include "TestSockets.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace scripted {

using std::chrono::milliseconds;

struct Step {
    enum class Kind { Send, Stall, ReadRequest, Close, Reset, AwaitClose };
    Kind kind;
    std::string bytes;         // Send
    std::size_t pieceSize = 0; // Send: 0 sends whole, otherwise pieces of this many bytes
    milliseconds pause{0};     // Send: between pieces; Stall: how long
    std::size_t times = 1;     // Send: how many times the bytes go out, one after the other
};
using Script = std::vector<Step>;

// Sends bytes in one write.
Step send(std::string bytes);
// Sends bytes in pieces of `pieceSize`, waiting `pause` between pieces.
Step sendInPieces(std::string bytes, std::size_t pieceSize, milliseconds pause = milliseconds(0));
// Sends the same bytes `times` times, waiting `pause` between them: a long or endless stream
// without holding it in memory. Stops when the client has gone.
Step sendRepeated(std::string bytes, std::size_t times, milliseconds pause = milliseconds(0));
// Does nothing for a while (the connection stays open and silent).
Step stall(milliseconds duration);
// Reads one request: the header block up to the empty line and a body of its Content-Length.
// A client that closes first ends the script.
Step readRequest();
// Closes the connection in an orderly way (FIN). A script that runs out does the same.
Step close();
// Resets the connection (RST, through SO_LINGER with time 0).
Step reset();
// Waits until the client closes the connection (at most a few seconds), recording what it sends.
Step awaitClose();

// "HTTP/1.1 200 OK", a Content-Length for `body`, `headers` (each ending in CR LF), the empty line
// and the body.
std::string okReply(std::string_view body, std::string_view headers = {});

class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Script> scripts = {});
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // Adds a script for the next connection without one.
    void addScript(Script script);

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `target`.
    std::string url(std::string_view target = "/") const;

    std::size_t connectionCount() const;
    // Every byte that connection `index` received, in order.
    std::string received(std::size_t index) const;
    // The requests that readRequest steps read on connection `index`.
    std::vector<std::string> requests(std::size_t index) const;
    // All requests read so far on all connections, in the order they were read.
    std::vector<std::string> allRequests() const;
    // Waits until `count` connections have ended their scripts; false after `limit`.
    bool waitForFinishedConnections(std::size_t count, milliseconds limit = milliseconds(5000));
    // Waits until connection `index` has played the first `count` steps of its script (a send
    // step has handed all its bytes to the socket); false after `limit`.
    bool waitForPlayedSteps(std::size_t index, std::size_t count,
                            milliseconds limit = milliseconds(5000));

    // A port on 127.0.0.1 where nothing listens: connecting is refused.
    static std::uint16_t refusedPort();

private:
    struct Connection {
        std::string received;
        std::vector<std::string> requests;
        std::size_t playedSteps = 0;
        bool finished = false;
    };

    void acceptLoop();
    void play(net::Descriptor descriptor, std::size_t index, Script script);
    bool readRequestOn(net::Descriptor descriptor, std::size_t index);
    bool readSome(net::Descriptor descriptor, std::size_t index, milliseconds limit);

    net::Descriptor listener_ = net::kNone;
    std::uint16_t port_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Script> scripts_;
    std::size_t nextScript_ = 0;
    std::vector<Connection> connections_;
    std::vector<std::thread> players_;
    std::vector<std::string> allRequests_;
    std::thread acceptor_;
};

// A listening port on 127.0.0.1 whose accept queue is full, so that a new connection attempt is
// never answered: for connect time-outs.
class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    std::uint16_t port() const { return port_; }

private:
    net::Descriptor listener_ = net::kNone;
    std::vector<net::Descriptor> fillers_;
    std::uint16_t port_ = 0;
};

} // namespace scripted
