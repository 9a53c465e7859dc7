// Host-name lookup with a time limit. The system resolver cannot be interrupted, so it runs on a
// helper thread that is left behind when the limit expires; the thread owns everything it touches.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "SocketApi.h"

namespace web {

// Test only (like curl --resolve): host name in lower case -> dotted IPv4 address.
using HostMap = std::map<std::string, std::string>;

// A host that may be looked up: not empty, and only letters, digits, "-", "." and "_". A dotted
// IPv4 address is one too.
bool isPlainHostName(std::string_view host);

// The IPv4 address to connect to: a dotted address as written, else an entry of `instanceMap`
// or of the global test map, else the first address the system resolver returns. Throws
// EIdSocketError: "Host not found." (11001) for a host that is not a plain name, before any
// lookup, and for a name the resolver does not know; the other resolver failures; and a lookup
// time-out after `limit`.
in_addr resolveHost(const std::string& host, std::chrono::milliseconds limit,
                    const HostMap& instanceMap);

// The same map with its names in lower case, as resolveHost expects.
HostMap withLowerCaseNames(HostMap map);

// Test only: names that every instance resolves through the map.
void setGlobalHostMapForTesting(HostMap map);

// Test only: replaces the system resolver. Called on the helper thread with the host name;
// returns a getaddrinfo() result code and sets the address on success. Empty restores the system
// resolver.
using ResolverForTesting = std::function<int(const std::string& host, in_addr& address)>;
void setResolverForTesting(ResolverForTesting resolver);

// The message of a lookup that ran out of time.
std::string lookupTimeoutMessage();

} // namespace web
