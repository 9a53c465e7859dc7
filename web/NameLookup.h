// Host-name lookups bounded in time, for the HTTP client and the login window's connection check.
// The system resolver cannot be interrupted, so a lookup is a bounded call (BoundedCall.h), given
// up when the limit expires. The call owns everything it touches (its copy of the lookup and of
// the name, and the slot it answers into), so it may finish after its caller is gone.
#pragma once

#include "BoundedCall.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// The long-lived threads the lookups run on: as many as lookups under way, so that a lookup never
// waits behind one that hangs.
core::CallLane& lookupThreads();

// lookup(name) on one of the lookups' threads; empty when no answer comes within `limit`. An
// exception the lookup throws comes out here; one from starting a thread is a std::system_error.
template <class Reply>
std::optional<Reply> lookupWithinLimit(std::function<Reply(const std::string&)> lookup,
                                       std::string name, std::chrono::milliseconds limit) {
    return core::callWithin(
        lookupThreads(), limit,
        [lookup = std::move(lookup), name = std::move(name)] { return lookup(name); });
}

} // namespace web
