// Host-name lookups bounded in time, for the HTTP client and the login window's connection check.
// The system resolver cannot be interrupted, so a lookup runs on a helper thread that is left
// behind when the limit expires. That thread owns everything it touches (its copy of the lookup
// and of the name, and the slot it answers into), so it may finish after its caller is gone.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace web {

using IPv4Address = std::array<std::uint8_t, 4>; // network byte order

// What a resolver answers for a name: a getaddrinfo() result code (0 on success), errno as the
// call left it, and the IPv4 addresses in the order of the reply.
struct LookupReply {
    int result = 0;
    int savedErrno = 0;
    std::vector<IPv4Address> addresses;
};

// A resolver: the system's in the program, one that answers from a table in tests.
using NameLookup = std::function<LookupReply(const std::string& name)>;

// getaddrinfo() asked for IPv4 addresses only.
LookupReply systemLookup(const std::string& name);

// lookup(name) on a helper thread; empty when no answer comes within `limit`. An exception the
// lookup throws comes out here; one from starting the thread is a std::system_error.
template <class Reply>
std::optional<Reply> lookupWithinLimit(std::function<Reply(const std::string&)> lookup,
                                       std::string name, std::chrono::milliseconds limit) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<Reply> reply;
        std::exception_ptr failure;
    };
    auto slot = std::make_shared<Slot>();
    std::thread([slot, lookup = std::move(lookup), name = std::move(name)] {
        std::optional<Reply> reply;
        std::exception_ptr failure;
        try {
            reply.emplace(lookup(name));
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(slot->mutex);
        slot->reply = std::move(reply);
        slot->failure = failure;
        slot->done = true;
        slot->finished.notify_all();
    }).detach();

    std::unique_lock lock(slot->mutex);
    if (!slot->finished.wait_for(lock, limit, [&] { return slot->done; }))
        return std::nullopt;
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    return std::move(slot->reply);
}

} // namespace web
