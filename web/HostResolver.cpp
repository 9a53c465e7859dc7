// Host-name lookup on a helper thread, so that a hanging resolver costs the request its lookup
// limit and nothing more.
#include "HostResolver.h"

#include "IdExceptions.h"
#include "SocketApi.h"
#include "SocketErrors.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace web {
namespace {

std::mutex testHooksMutex;
HostMap globalHostMap;
ResolverForTesting testResolver;

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

bool fromMap(const HostMap& map, const std::string& lowerHost, in_addr& address) {
    const auto entry = map.find(lowerHost);
    return entry != map.end() && inet_pton(AF_INET, entry->second.c_str(), &address) == 1;
}

int systemResolve(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0)
        return result;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
}

// Shared by the waiting request and the helper thread; whichever finishes last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int result = 0;
    int savedErrno = 0;
    in_addr address{};
};

} // namespace

std::string lookupTimeoutMessage() {
    return "Socket Error # " + std::to_string(wsaTryAgain) + "\r\nHost lookup timed out.";
}

HostMap withLowerCaseNames(HostMap map) {
    HostMap lowered;
    for (auto& [name, address] : map)
        lowered.emplace(lowerCase(name), std::move(address));
    return lowered;
}

void setGlobalHostMapForTesting(HostMap map) {
    HostMap lowered = withLowerCaseNames(std::move(map));
    std::lock_guard lock(testHooksMutex);
    globalHostMap = std::move(lowered);
}

void setResolverForTesting(ResolverForTesting resolver) {
    std::lock_guard lock(testHooksMutex);
    testResolver = std::move(resolver);
}

bool isPlainHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_';
    });
}

in_addr resolveHost(const std::string& host, std::chrono::milliseconds limit,
                    const HostMap& instanceMap) {
    // Anything else (user information before an "@", a bracketed address, a query glued to the
    // port) is no name of a host here, and would carry whatever it holds to the name servers.
    if (!isPlainHostName(host))
        throw socketError(wsaHostNotFound);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address;

    ResolverForTesting resolver;
    {
        const std::string lowerHost = lowerCase(host);
        std::lock_guard lock(testHooksMutex);
        if (fromMap(instanceMap, lowerHost, address) || fromMap(globalHostMap, lowerHost, address))
            return address;
        resolver = testResolver;
    }
    if (!resolver)
        resolver = systemResolve;

    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, resolver = std::move(resolver)] {
            in_addr found{};
            errno = 0;
            const int result = resolver(host, found);
            const int savedErrno = errno;
            std::lock_guard lock(lookup->mutex);
            lookup->result = result;
            lookup->savedErrno = savedErrno;
            lookup->address = found;
            lookup->done = true;
            lookup->finished.notify_all();
        }).detach();
    } catch (const std::system_error& error) {
        throw socketError(windowsSocketsNumber(error.code().value()));
    }

    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_for(lock, limit, [&] { return lookup->done; }))
        throw EIdSocketError(wsaTryAgain, lookupTimeoutMessage());
    if (lookup->result != 0)
        throw socketError(windowsSocketsNumberForLookup(lookup->result, lookup->savedErrno));
    return lookup->address;
}

} // namespace web
