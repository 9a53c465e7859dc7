// Soak run of the HTTP client: one instance, as the program keeps it for a whole session, makes
// 10,000 gets on one kept-alive connection, then 1,000 each of posts, refused connections, 404
// replies and read time-outs against a small server on 127.0.0.1. After the first hundred of each
// kind and at its end, it counts the process's open descriptors and reads its resident memory;
// neither may grow. Not part of the test suite (it runs for about a minute): scripts/soak.
#include "TIdHTTP.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Resident memory may settle a little as allocator pools fill; a leak of a few dozen bytes per
// request would pass this after thousands of requests. Under AddressSanitizer resident memory is
// its allocator's, which keeps growing for a while; LeakSanitizer checks for leaks at the end.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckResidentMemory = false;
#else
constexpr bool kCheckResidentMemory = true;
#endif
constexpr long kResidentToleranceKilobytes = 256;

int openDescriptors() {
    int count = 0;
    if (DIR* directory = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(directory))
            count += entry->d_name[0] != '.';
        ::closedir(directory);
    }
    return count - 1; // the directory's own descriptor
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A small HTTP/1.1 server on one thread with poll(): it keeps no record of what it served, so
// its memory stays flat and does not hide the client's. GET /get and POST answer 200, GET
// /missing answers 404, and GET /silent is never answered.
class SoakServer {
public:
    SoakServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 128) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { loop(); });
    }
    ~SoakServer() {
        stopping_ = true;
        thread_.join();
        for (const Peer& peer : peers_)
            ::close(peer.descriptor);
        ::close(listener_);
    }
    SoakServer(const SoakServer&) = delete;
    SoakServer& operator=(const SoakServer&) = delete;

    std::string url(const char* target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }
    std::size_t accepted() const { return accepted_; }
    std::size_t open() const { return open_; }

private:
    struct Peer {
        int descriptor;
        std::string pending;
    };

    void loop() {
        std::vector<pollfd> entries;
        while (!stopping_) {
            entries.assign(1, pollfd{listener_, POLLIN, 0});
            for (const Peer& peer : peers_)
                entries.push_back(pollfd{peer.descriptor, POLLIN, 0});
            if (::poll(entries.data(), entries.size(), 20) <= 0)
                continue;
            // Back to front, so that removing a peer leaves the indexes still to visit alone.
            for (std::size_t i = entries.size() - 1; i >= 1; --i)
                if (entries[i].revents != 0 && !serve(peers_[i - 1])) {
                    ::close(peers_[i - 1].descriptor);
                    peers_.erase(peers_.begin() + std::ptrdiff_t(i - 1));
                    --open_;
                }
            if (entries[0].revents & POLLIN) {
                const int descriptor =
                    ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (descriptor >= 0) {
                    peers_.push_back({descriptor, {}});
                    ++accepted_;
                    ++open_;
                }
            }
        }
    }

    // Reads what arrived and answers every whole request; false when the client has gone.
    bool serve(Peer& peer) {
        char buffer[4096];
        const ssize_t count = ::recv(peer.descriptor, buffer, sizeof buffer, 0);
        if (count <= 0)
            return count < 0 && (errno == EAGAIN || errno == EINTR);
        peer.pending.append(buffer, std::size_t(count));
        for (;;) {
            const auto headerEnd = peer.pending.find("\r\n\r\n");
            if (headerEnd == std::string::npos)
                return true;
            std::size_t bodyLength = 0;
            if (const auto at = peer.pending.find("Content-Length: "); at < headerEnd)
                bodyLength = std::stoul(peer.pending.substr(at + 16));
            const std::size_t total = headerEnd + 4 + bodyLength;
            if (peer.pending.size() < total)
                return true;
            const bool get = peer.pending.rfind("GET ", 0) == 0;
            std::string reply;
            if (!get || peer.pending.rfind("GET /get ", 0) == 0)
                reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
            else if (peer.pending.rfind("GET /missing ", 0) == 0)
                reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope";
            peer.pending.erase(0, total);
            if (!reply.empty() &&
                ::send(peer.descriptor, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
                return false;
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> accepted_{0};
    std::atomic<std::size_t> open_{0};
    std::vector<Peer> peers_; // the server thread's only
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t refusedPort() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(descriptor);
    return ntohs(address.sin_port);
}

struct Sample {
    int descriptors;
    long residentKilobytes;
};

// Lets the server close what the client has closed before counting descriptors.
Sample sample(const SoakServer& server, std::size_t serverConnections) {
    const auto until = Clock::now() + 2s;
    while (server.open() > serverConnections && Clock::now() < until)
        std::this_thread::sleep_for(1ms);
    return {openDescriptors(), residentKilobytes()};
}

struct Phase {
    const char* name;
    int count;
    std::function<void()> operation; // throws what the request threw
    const char* expected;            // "ok" or the expected failure's message
    std::size_t serverConnections;   // open on the server between requests
};

constexpr int kFirstHundred = 100;

// Runs `count` operations of a phase; false (with a message) on any other outcome.
bool runOperations(const Phase& phase, int count) {
    int unexpected = 0;
    std::string firstUnexpected;
    for (int i = 0; i < count; ++i) {
        std::string outcome = "ok";
        try {
            phase.operation();
        } catch (const web::EIdException& failure) {
            outcome = failure.message();
        }
        if (outcome != phase.expected && unexpected++ == 0)
            firstUnexpected = outcome;
    }
    if (unexpected > 0)
        std::printf("  FAILED: %s: %d unexpected outcomes, the first: %s\n", phase.name, unexpected,
                    firstUnexpected.c_str());
    return unexpected == 0;
}

bool grew(const char* what, const Sample& first, const Sample& last) {
    bool grown = false;
    if (last.descriptors > first.descriptors) {
        std::printf("  FAILED: %s: open descriptors grew\n", what);
        grown = true;
    }
    if (kCheckResidentMemory &&
        last.residentKilobytes - first.residentKilobytes > kResidentToleranceKilobytes) {
        std::printf("  FAILED: %s: resident memory grew by more than %ld kB\n", what,
                    kResidentToleranceKilobytes);
        grown = true;
    }
    return grown;
}

void printSamples(const Sample& first, const Sample& last) {
    std::printf("descriptors %3d -> %3d  resident %6ld kB -> %6ld kB\n", first.descriptors,
                last.descriptors, first.residentKilobytes, last.residentKilobytes);
}

} // namespace

int main() {
    SoakServer server;
    web::TIdHTTP client;
    client.limits().idle = 20ms; // the time-outs' limit; the server answers everything else at once
    const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/";

    const Phase phases[] = {
        {"gets, one connection", 10000, [&] { client.Get(server.url("/get")); }, "ok", 1},
        {"posts", 1000,
         [&] {
             client.Post(server.url("/post"), {"text=abc", "b=Calculate"});
         },
         "ok", 0},
        {"refused connections", 1000, [&] { client.Get(refused); },
         "Socket Error # 10061\r\nConnection refused.", 0},
        {"404 replies", 1000, [&] { client.Get(server.url("/missing")); }, "HTTP/1.1 404 Not Found",
         1},
        {"read time-outs", 1000, [&] { client.Get(server.url("/silent")); }, "Read Timeout", 0},
    };

    // The first hundred of each kind, so that every path has run once before the figures count.
    bool good = true;
    for (const Phase& phase : phases)
        good = runOperations(phase, kFirstHundred) && good;
    const Sample start = sample(server, 0);

    // The rest, each kind measured after its first hundred here and at its end.
    for (const Phase& phase : phases) {
        const std::size_t acceptedBefore = server.accepted();
        const auto begin = Clock::now();
        good = runOperations(phase, kFirstHundred) && good;
        const Sample first = sample(server, phase.serverConnections);
        good = runOperations(phase, phase.count - 2 * kFirstHundred) && good;
        const Sample last = sample(server, phase.serverConnections);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        std::printf("%-22s %5d in %5.1f s, %4zu connections  ", phase.name,
                    phase.count - kFirstHundred, seconds, server.accepted() - acceptedBefore);
        printSamples(first, last);
        good = !grew(phase.name, first, last) && good;
    }

    const Sample end = sample(server, 0);
    std::printf("%-22s after the first hundred of each kind -> end: ", "whole run");
    printSamples(start, end);
    good = !grew("whole run", start, end) && good;
    std::printf(good ? "soak: passed\n" : "soak: FAILED\n");
    return good ? 0 : 1;
}
