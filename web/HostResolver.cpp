// Host-name lookup for a request: a hanging resolver costs the request its lookup limit and
// nothing more.
#include "HostResolver.h"

#include "IdExceptions.h"
#include "SocketErrors.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace web {

std::string lookupTimeoutMessage() {
    return socketErrorMessage(number(WsaError::TryAgain), "Host lookup timed out.");
}

bool isPlainHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

in_addr resolveHost(const std::string& host, std::chrono::milliseconds limit,
                    const NameLookup& lookup) {
    // Anything else (user information before an "@", a bracketed address, a query glued to the
    // port) is no name of a host here, and would carry whatever it holds to the name servers.
    if (!isPlainHostName(host))
        throw socketError(WsaError::HostNotFound);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;

    std::optional<LookupReply> reply;
    try {
        reply = lookupWithinLimit(lookup, host, limit);
    } catch (const std::system_error& error) {
        throw lookupThreadFailure(error.code().value());
    }
    if (!reply)
        throw EIdSocketError(number(WsaError::TryAgain), lookupTimeoutMessage());
    if (reply->result != 0)
        throw socketError(windowsSocketsNumberForLookup(reply->result, reply->savedErrno));
    if (reply->addresses.empty())
        throw socketError(WsaError::HostNotFound);
    std::memcpy(&address, reply->addresses.front().data(), sizeof address);
    return address;
}

} // namespace web
