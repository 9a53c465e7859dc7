// An instance's cookies, kept in memory for the run, following RFC 6265: host-only cookies,
// domain and path matching, Max-Age and Expires, and no cookies for a public suffix (libpsl).
#pragma once

#include "SetCookie.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

    // What the store needs of a request, worked out once for every Set-Cookie value of its reply.
    class Request {
    public:
        Request(std::string_view requestHost, std::string_view requestTarget);

    private:
        friend class CookieStore;
        std::string host;      // as cookies know it: what host-only cookies are stored for
        std::string namedHost; // lower case with its trailing dots: what a Domain attribute fits
        std::string defaultPath;
    };
    // The same as above, for a request already read.
    void store(std::string_view setCookie, const Request& request, Clock::time_point now);
    // Every Set-Cookie value of one reply, in order: the same as storing each in turn. Of a
    // reply that ends with more new cookies for one domain than it keeps, only those that stay
    // are stored, so a peer's flood of cookies costs a reading each and little more.
    void storeAll(std::span<const std::string_view> setCookies, const Request& request,
                  Clock::time_point now);

    void dropExpired(Clock::time_point now);

    // The "Cookie" header value for a request: name=value pairs joined by "; ", longer paths first.
    // Empty when no cookie matches.
    std::string headerFor(std::string_view host, std::string_view target,
                          Clock::time_point now) const;

    // Every cookie, oldest first.
    const std::list<Cookie>& cookies() const { return cookies_; }

private:
    using Position = std::list<Cookie>::iterator;

    // A cookie in its domain's order, with the hash of its name and path. A stored cookie's name,
    // domain and path never change while it is stored, only its value and attributes do.
    struct Member {
        Position cookie;
        std::size_t hash;
    };
    using Members = std::list<Member>;

    // A domain's cookies by name and path: linear probing in a table of a power of two slots,
    // at most half of them used, so that a lookup nearly always looks at one slot or two. Each
    // slot keeps the hash, and the strings are compared only when it is equal.
    class NameIndex {
    public:
        // The member of this name and path; null when there is none.
        const Members::iterator* find(std::size_t hash, std::string_view name,
                                      std::string_view path) const;
        // A member whose name and path the index does not hold yet, or holds only for members
        // about to be erased (a find in between may answer either).
        void insert(Members::iterator member);
        void erase(Members::iterator member);

    private:
        struct Slot {
            Members::iterator member;
            std::size_t hash = 0;
            bool used = false;
        };
        // The slot a hash starts from: the top bits of its product with 2^64 divided by the
        // golden ratio, which spreads even hashes that differ only in a few bits.
        std::size_t home(std::size_t hash) const {
            return static_cast<std::size_t>((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >>
                                            shift_);
        }
        void grow();
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
        unsigned shift_ = 64; // 64 less the bits of a slot number; unused while there are none
    };
    // The cookies of one domain: found by name and path, and in the order of first storing, so
    // that the oldest is the first.
    struct Domain {
        Members order;
        NameIndex byName;
    };
    struct DomainHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view domain) const noexcept {
            return std::hash<std::string_view>{}(domain);
        }
    };
    using Domains = std::unordered_map<std::string, Domain, DomainHash, std::equal_to<>>;

    // A cookie as it arrives, viewing the Set-Cookie value and the request, or for a Domain
    // attribute its own lower-case copy.
    struct Incoming {
        std::string_view name;
        std::string_view value;
        std::string_view domain;
        std::string_view path;
        bool hostOnly = true;
        bool secureOnly = false;
        bool persistent = false;
        Clock::time_point expiry;
        std::size_t hash = 0; // of the name and path
        std::string lowerDomain;
    };

    bool read(std::string_view setCookie, const Request& request, Clock::time_point now,
              Incoming& cookie);
    bool readDomain(std::string_view domain, const Request& request, Incoming& cookie);
    std::size_t distinctRunStart(std::span<const Incoming> cookies, Clock::time_point now);
    bool eachComesNew(const Domain& domain, std::span<const Incoming> cookies) const;
    void keepReply(std::span<const Incoming> cookies, Clock::time_point now);
    void keepLastOfRun(Domain& domain, std::span<const Incoming> run);
    void keep(const Incoming& cookie, Clock::time_point now);
    void takeOldestPlace(Domain& domain, const Incoming& cookie);
    void erase(Domain& domain, Members::iterator at);
    Domain* findDomain(std::string_view name);

    std::list<Cookie> cookies_; // in the order of first storing
    Domains domains_;
    std::uint64_t nextCreation_ = 0;

    // The domain found last, since a reply's cookies mostly go to one. The table's entries stay
    // where they are as it grows and as the store moves; a move leaves the old store none.
    class LastDomain {
    public:
        LastDomain() = default;
        LastDomain(LastDomain&& other) noexcept : entry(std::exchange(other.entry, nullptr)) {}
        LastDomain& operator=(LastDomain&& other) noexcept {
            entry = std::exchange(other.entry, nullptr);
            return *this;
        }
        Domains::value_type* entry = nullptr;
    };
    LastDomain lastDomain_;

    // The last Domain attribute asked about and the answer: a reply's cookies mostly name the
    // same domain, and the public-suffix list is not asked again for each.
    bool isPublicSuffix(const std::string& domain);
    struct SuffixAnswer {
        std::string domain;
        bool isPublicSuffix;
    };
    std::optional<SuffixAnswer> lastSuffixAnswer_;

    // What storeAll works in, kept from reply to reply (up to a size) so that a reply allocates
    // nothing anew.
    std::vector<Incoming> replyCookies_;
    std::vector<std::uint64_t> runSlots_;
    std::uint32_t runNumber_ = 0;
    // What read() reads a value into: a new one for each value would be cleared whole each time.
    SetCookieView parsed_;
    // What read() took from the attributes of the value it read last, for the next value of the
    // same call whose attributes are the same bytes: the same time (Max-Age counts from it) and
    // the same request. The domain views the request's host or a cookie of replyCookies_.
    struct FromAttributes {
        bool valid = false;
        bool domainFits = false;
        bool hostOnly = true;
        bool secureOnly = false;
        bool persistent = false;
        Clock::time_point expiry;
        std::string_view domain;
        std::string_view path;
        std::uint64_t pathWord = 0;
    };
    FromAttributes fromAttributes_;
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
