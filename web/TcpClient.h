// The login window's TCP client: only its local-address query is used, by the connection check.
// It never opens a socket.
#pragma once

#include "HostName.h"
#include "NameLookup.h"

#include <chrono>
#include <functional>
#include <string>

namespace web {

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

    // The platform calls the local-address query rests on, replaceable so that the query can be
    // tried against any host name and any resolver answer.
    web::HostNameCall hostNameCall = web::systemHostName;
    web::NameLookup resolver = web::systemLookup;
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
};

} // namespace web
