// The local-address query of the login window's TCP client: the computer's host name, then its
// first IPv4 address, found with the platform's own calls.
#include "TcpClient.h"

#include "SocketApi.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kHostNameBufferSize = 256;
} // namespace

ResolverReply systemResolveIPv4(const std::string& name) {
    web::LookupReply reply = web::systemLookup(name);
    if (reply.result != 0)
        return std::nullopt;
    return std::move(reply.addresses);
}

std::string dottedAddress(const IPv4Address& address) {
    return std::to_string(address[0]) + '.' + std::to_string(address[1]) + '.' +
           std::to_string(address[2]) + '.' + std::to_string(address[3]);
}

std::string TTcpClient::localAddress() {
    return lookupAddress(localHostName());
}

std::string TTcpClient::localHostName() {
    std::array<char, kHostNameBufferSize> buffer{};
    const int result = hostNameCall(buffer.data(), buffer.size());
    if (result == -1) {
        const int code = errno;
        if (OnError)
            OnError(*this, code);
        return {};
    }
    if (result != 0)
        return {};
    // A name that fills the whole buffer has no terminating zero.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string TTcpClient::lookupAddress(const std::string& name) const {
    if (name.empty())
        return "0.0.0.0";
    if (name.front() >= '0' && name.front() <= '9') {
        // inet_addr cannot tell 255.255.255.255 from an error, so that address is refused too.
        if (inet_addr(name.c_str()) == INADDR_NONE)
            return {};
        return name;
    }
    const ResolverReply reply = resolveWithinLimit(name);
    if (!reply || reply->empty())
        return {};
    return dottedAddress(reply->front());
}

// A resolver that never answers must not hold the click for ever (see NameLookup.h).
ResolverReply TTcpClient::resolveWithinLimit(const std::string& name) const {
    const std::optional<ResolverReply> reply =
        web::lookupWithinLimit(resolver, name, lookupTimeLimit);
    return reply ? *reply : std::nullopt;
}
