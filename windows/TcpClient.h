// The login window's TCP client: only its local-address query is used, by the connection check.
// It never opens a socket.
#pragma once

#include "NameLookup.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using IPv4Address = web::IPv4Address; // network byte order

// What the resolver answers for a name: its IPv4 addresses in the order of the reply, or nothing
// when the name cannot be resolved.
using ResolverReply = std::optional<std::vector<IPv4Address>>;

// The platform calls the local-address query rests on, replaceable so that the query can be
// tried against any host name and any resolver answer.
using HostNameCall = std::function<int(char* buffer, std::size_t length)>;
using Resolver = std::function<ResolverReply(const std::string& name)>;

// gethostname(); on failure returns -1 and leaves the code in errno.
int systemHostName(char* buffer, std::size_t length);
// The system resolver, asked for IPv4 addresses only.
ResolverReply systemResolveIPv4(const std::string& name);

// "a.b.c.d", each part in decimal without leading zeros.
std::string dottedAddress(const IPv4Address& address);

enum class TBlockMode { bmBlocking, bmNonBlocking };

class TTcpClient {
public:
    // Settings of a client component. Nothing here connects, so they only keep their defaults.
    bool Active = false;
    TBlockMode BlockMode = TBlockMode::bmBlocking;
    std::string RemoteHost;
    std::string RemotePort;

    // Receives the platform's error code when a socket call fails.
    std::function<void(TTcpClient& sender, int socketError)> OnError;

    HostNameCall hostNameCall = systemHostName;
    Resolver resolver = systemResolveIPv4;
    // A resolver that gives no answer within this time counts as one that failed, so that a
    // broken name service cannot freeze the windows.
    std::chrono::milliseconds lookupTimeLimit = std::chrono::seconds(5);

    // The address of this computer's own host name: lookupAddress(localHostName()).
    std::string localAddress();

    // The computer's host name, at most 256 bytes; empty when the call fails.
    std::string localHostName();

    // "0.0.0.0" for an empty name; a name starting with a digit is taken as a numeric address
    // and returned unchanged when valid; any other name gives the first address the resolver
    // answers, dotted. Empty when there is none.
    std::string lookupAddress(const std::string& name) const;

private:
    ResolverReply resolveWithinLimit(const std::string& name) const;
};
