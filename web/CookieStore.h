// An instance's cookies, kept in memory for the run, following RFC 6265: host-only cookies,
// domain and path matching, Max-Age and Expires, and no cookies for a public suffix (libpsl).
#pragma once

#include "SetCookie.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace web {

class CookieStore {
public:
    using Clock = CookieClock;

    CookieStore() = default;
    // The index holds positions in the store's own list: a move keeps them, a copy would not.
    CookieStore(CookieStore&&) = default;
    CookieStore& operator=(CookieStore&&) = default;
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    struct Cookie {
        std::string name;
        std::string value;
        std::string domain; // lower case, no leading dot
        std::string path;
        bool hostOnly = true;
        bool secureOnly = false;
        bool persistent = false;
        Clock::time_point expiry;
        std::uint64_t creation = 0; // order of first storing
    };

    // Stores the cookie of one "Set-Cookie" header value received from `requestHost` for the
    // request target `requestTarget`, replacing one of the same name, domain and path. A cookie
    // that does not fit the host, or whose domain is a public suffix other than the host, is
    // ignored (trailing dots of the host and of the domain count for nothing); an expired one
    // removes its older copy. A value over 4096 bytes is ignored, and the store keeps at most 50
    // cookies per domain and 3000 in all, dropping the oldest.
    void store(std::string_view setCookie, std::string_view requestHost,
               std::string_view requestTarget, Clock::time_point now);

    void dropExpired(Clock::time_point now);

    // The "Cookie" header value for a request: name=value pairs joined by "; ", longer paths first.
    // Empty when no cookie matches.
    std::string headerFor(std::string_view host, std::string_view target,
                          Clock::time_point now) const;

    // Every cookie, oldest first.
    const std::list<Cookie>& cookies() const { return cookies_; }

private:
    using Position = std::list<Cookie>::iterator;

    // A cookie's name and path, viewing the stored cookie's own strings: a stored cookie's name,
    // domain and path never change, only its value and attributes do.
    // The hash is computed once and kept: the table compares and places entries by it without
    // reading the strings again.
    struct NameAndPath {
        NameAndPath(std::string_view name, std::string_view path);
        std::string_view name;
        std::string_view path;
        std::size_t hash;
        bool operator==(const NameAndPath& other) const {
            return hash == other.hash && name == other.name && path == other.path;
        }
    };
    struct NameAndPathHash {
        std::size_t operator()(const NameAndPath& key) const noexcept { return key.hash; }
    };
    // The cookies of one domain: found by name and path, and in the order of first storing, so
    // that the oldest is the first.
    struct Domain {
        std::list<Position> order;
        std::unordered_map<NameAndPath, std::list<Position>::iterator, NameAndPathHash> byName;
    };

    // A cookie as it arrives, viewing the Set-Cookie value and the request.
    struct Incoming {
        std::string_view name;
        std::string_view value;
        std::string_view domain;
        std::string_view path;
        bool hostOnly = true;
        bool secureOnly = false;
        bool persistent = false;
        Clock::time_point expiry;
    };

    void keep(const Incoming& cookie, Clock::time_point now);
    void erase(Domain& domain, std::list<Position>::iterator at);

    std::list<Cookie> cookies_; // in the order of first storing
    struct DomainHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view domain) const noexcept {
            return std::hash<std::string_view>{}(domain);
        }
    };
    std::unordered_map<std::string, Domain, DomainHash, std::equal_to<>> domains_;
    std::uint64_t nextCreation_ = 0;
};

// The host as cookies know it: lower case, without trailing dots. Cookies are stored for it and
// matched against it.
std::string cookieHost(std::string_view host);
// RFC 6265 section 5.1.3, with no suffix match for IP addresses.
bool domainMatches(std::string_view host, std::string_view domain);
// RFC 6265 section 5.1.4.
bool pathMatches(std::string_view requestPath, std::string_view cookiePath);
std::string defaultCookiePath(std::string_view requestPath);

} // namespace web
