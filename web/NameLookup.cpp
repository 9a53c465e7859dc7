// The system resolver, asked for IPv4 addresses, and the threads lookups run on.
#include "NameLookup.h"

#include "SocketApi.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

namespace web {
namespace {

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

} // namespace

core::CallLane& lookupThreads() {
    // Never destroyed: a lookup given up may still run on one of its threads at the end.
    static core::CallLane* const lane = new core::CallLane(std::numeric_limits<std::size_t>::max());
    return *lane;
}

LookupReply systemLookup(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One entry per address rather than one per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    errno = 0;
    LookupReply reply;
    reply.result = getaddrinfo(name.c_str(), nullptr, &hints, &raw);
    reply.savedErrno = errno;
    if (reply.result != 0)
        return reply;
    const std::unique_ptr<addrinfo, AddressListDeleter> list(raw);
    for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in socketAddress;
        std::memcpy(&socketAddress, entry->ai_addr, sizeof socketAddress);
        IPv4Address address;
        std::memcpy(address.data(), &socketAddress.sin_addr, address.size());
        reply.addresses.push_back(address);
    }
    return reply;
}

} // namespace web
