// The address the HTTP client connects to for a host name, found within the lookup limit.
#pragma once

#include "NameLookup.h"
#include "SocketApi.h"

#include <chrono>
#include <string>
#include <string_view>

namespace web {

// A host that may be looked up: not empty, and only letters, digits, "-", "." and "_". A dotted
// IPv4 address is one too.
bool isPlainHostName(std::string_view host);

// The IPv4 address to connect to: a dotted address as written, else the first address `lookup`
// answers. Throws EIdSocketError: "Host not found." (11001) for a host that is not a plain name,
// before any lookup, and for a name the resolver does not know; the other resolver failures; and
// a lookup time-out after `limit`.
in_addr resolveHost(const std::string& host, std::chrono::milliseconds limit,
                    const NameLookup& lookup);

// The message of a lookup that ran out of time.
std::string lookupTimeoutMessage();

} // namespace web
