// The local-address query of the login window's TCP client: the computer's host name, then its
// first IPv4 address, found with the platform's own calls.
#include "TcpClient.h"

#include "SocketApi.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace {
constexpr std::size_t kHostNameBufferSize = 256;

struct AddressInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
} // namespace

ResolverReply systemResolveIPv4(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One entry per address rather than one per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0)
        return std::nullopt;
    const std::unique_ptr<addrinfo, AddressInfoDeleter> list(raw);
    std::vector<IPv4Address> addresses;
    for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in socketAddress;
        std::memcpy(&socketAddress, entry->ai_addr, sizeof socketAddress);
        IPv4Address address;
        std::memcpy(address.data(), &socketAddress.sin_addr, address.size());
        addresses.push_back(address);
    }
    return addresses;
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

// The resolver runs on a thread of its own that the click stops waiting for after the limit.
// That thread owns everything it touches (its copy of the resolver and the name, and the result
// slot it shares with the future), so it can safely finish after this client is gone.
ResolverReply TTcpClient::resolveWithinLimit(const std::string& name) const {
    std::packaged_task<ResolverReply()> lookup(
        [resolve = resolver, name] { return resolve(name); });
    std::future<ResolverReply> reply = lookup.get_future();
    std::thread(std::move(lookup)).detach();
    if (reply.wait_for(lookupTimeLimit) != std::future_status::ready)
        return std::nullopt;
    return reply.get();
}
