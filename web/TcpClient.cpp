// The local-address query of the login window's TCP client: the computer's host name, then its
// first IPv4 address, found with the platform's own calls.
#include "TcpClient.h"

#include "SocketApi.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace web {

namespace {

constexpr std::size_t kHostNameBufferSize = 256;

// "a.b.c.d", each part in decimal without leading zeros.
std::string dottedAddress(const web::IPv4Address& address) {
    return std::to_string(address[0]) + '.' + std::to_string(address[1]) + '.' +
           std::to_string(address[2]) + '.' + std::to_string(address[3]);
}

} // namespace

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
    // A resolver that never answers must not hold the click for ever (see NameLookup.h).
    const std::optional<web::LookupReply> reply =
        web::lookupWithinLimit(resolver, name, lookupTimeLimit);
    if (!reply || reply->result != 0 || reply->addresses.empty())
        return {};
    return dottedAddress(reply->addresses.front());
}

} // namespace web
