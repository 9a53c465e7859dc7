// Cookie storage (RFC 6265 section 5.3) and the Cookie header (5.4).
#include "CookieStore.h"

#include "AsciiText.h"
#include "SocketApi.h"

#include <libpsl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace web {
namespace {

using Clock = CookieStore::Clock;

// RFC 6265 section 6.1's limits. A peer could otherwise fill the store without end, and every
// later request to it would carry the lot (and storing each would cost more than the last).
constexpr std::size_t kMaxCookiesPerDomain = 50;
constexpr std::size_t kMaxCookies = 3000;

bool isIpAddress(std::string_view host) {
    in_addr v4;
    return host.find(':') != std::string_view::npos ||
           inet_pton(AF_INET, std::string(host).c_str(), &v4) == 1;
}

bool isPublicSuffix(const std::string& domain) {
    return psl_is_public_suffix(psl_builtin(), domain.c_str()) != 0;
}

std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

} // namespace

std::string cookieHost(std::string_view host) {
    return asciiLowerCase(withoutTrailingDots(host));
}

bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain)
        return true;
    return !isIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !domain.empty();
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (requestPath == cookiePath)
        return true;
    return requestPath.starts_with(cookiePath) &&
           (cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/');
}

std::string defaultCookiePath(std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/')
        return "/";
    const auto lastSlash = requestPath.rfind('/');
    if (lastSlash == 0)
        return "/";
    return std::string(requestPath.substr(0, lastSlash));
}

void CookieStore::store(std::string_view setCookie, std::string_view requestHost,
                        std::string_view requestTarget, Clock::time_point now) {
    const std::optional<SetCookieView> parsed = parseSetCookieView(setCookie);
    if (!parsed)
        return;
    Incoming cookie;
    cookie.name = parsed->name;
    cookie.value = parsed->value;
    cookie.secureOnly = parsed->secure;
    const std::optional<Clock::time_point> expiry = expiryOf(*parsed, now);
    cookie.persistent = expiry.has_value();
    cookie.expiry = expiry.value_or(cookieTimeNever());

    const std::string host = cookieHost(requestHost);
    std::string domain;
    if (!parsed->domain.empty()) {
        // The attribute has to fit the host as the request named it, trailing dots included:
        // "example.org." does not fit "www.example.org". Only the public-suffix list is asked
        // without them, since "co.uk." is the suffix "co.uk" all the same.
        const std::string namedHost = asciiLowerCase(requestHost);
        const std::string named = asciiLowerCase(parsed->domain);
        domain = std::string(withoutTrailingDots(named));
        if (isPublicSuffix(domain)) {
            if (named != namedHost)
                return;
            domain.clear();
        } else if (domain.empty() || !domainMatches(namedHost, named)) {
            return;
        }
    }
    cookie.hostOnly = domain.empty();
    cookie.domain = domain.empty() ? std::string_view(host) : std::string_view(domain);
    std::string defaultPath;
    if (parsed->path.empty()) {
        defaultPath = defaultCookiePath(pathOf(requestTarget));
        cookie.path = defaultPath;
    } else {
        cookie.path = parsed->path;
    }
    keep(cookie, now);
}

// FNV-1a over the name, a separator and the path. A peer could choose names that collide, but a
// domain holds at most kMaxCookiesPerDomain of them, so a collision costs little.
CookieStore::NameAndPath::NameAndPath(std::string_view cookieName, std::string_view cookiePath)
    : name(cookieName), path(cookiePath) {
    std::uint64_t value = 0xcbf29ce484222325ull;
    const auto add = [&value](std::string_view text) {
        for (const char c : text)
            value = (value ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    };
    add(name);
    value = (value ^ 0x100) * 0x100000001b3ull;
    add(path);
    hash = static_cast<std::size_t>(value);
}

// Removes one cookie from the store and from its domain's index, and the domain when it is left
// with none. `domain` is the entry of domains_ that holds `at`.
void CookieStore::erase(Domain& domain, std::list<Position>::iterator at) {
    const Position cookie = *at;
    domain.byName.erase(NameAndPath{cookie->name, cookie->path});
    domain.order.erase(at);
    if (domain.order.empty())
        domains_.erase(cookie->domain);
    cookies_.erase(cookie);
}

// RFC 6265 section 5.3 steps 11 and 12, with the limits above. Every step finds what it needs
// through the index, so storing a cookie costs the same however full the store is.
void CookieStore::keep(const Incoming& cookie, Clock::time_point now) {
    const bool expired = cookie.persistent && cookie.expiry <= now;
    const NameAndPath key(cookie.name, cookie.path);
    auto domainAt = domains_.find(cookie.domain);
    if (domainAt != domains_.end()) {
        Domain& domain = domainAt->second;
        const auto old = domain.byName.find(key);
        if (old != domain.byName.end()) {
            if (expired) {
                erase(domain, old->second);
                return;
            }
            // The stored name, domain and path are equal and stay, since the index views them.
            Cookie& stored = **old->second;
            stored.value.assign(cookie.value);
            stored.hostOnly = cookie.hostOnly;
            stored.secureOnly = cookie.secureOnly;
            stored.persistent = cookie.persistent;
            stored.expiry = cookie.expiry;
            return;
        }
    }
    if (expired)
        return;
    if (domainAt != domains_.end() && domainAt->second.order.size() == kMaxCookiesPerDomain) {
        // A full domain gives up its oldest for the new cookie: its place in the store and in
        // its domain moves to the end, and its strings and index entry are reused as they are,
        // so a peer that keeps setting new cookies costs no allocation.
        Domain& domain = domainAt->second;
        const auto orderAt = domain.order.begin();
        const Position reused = *orderAt;
        auto indexEntry = domain.byName.extract(NameAndPath(reused->name, reused->path));
        reused->name.assign(cookie.name);
        reused->value.assign(cookie.value);
        reused->path.assign(cookie.path);
        reused->hostOnly = cookie.hostOnly;
        reused->secureOnly = cookie.secureOnly;
        reused->persistent = cookie.persistent;
        reused->expiry = cookie.expiry;
        reused->creation = nextCreation_++;
        cookies_.splice(cookies_.end(), cookies_, reused);
        domain.order.splice(domain.order.end(), domain.order, orderAt);
        indexEntry.key() = NameAndPath(reused->name, reused->path);
        domain.byName.insert(std::move(indexEntry));
        return;
    }
    if (domainAt == domains_.end())
        domainAt = domains_.try_emplace(std::string(cookie.domain)).first;
    Domain& domain = domainAt->second;
    Cookie& stored = cookies_.emplace_back();
    stored.name = cookie.name;
    stored.value = cookie.value;
    stored.domain = cookie.domain;
    stored.path = cookie.path;
    stored.hostOnly = cookie.hostOnly;
    stored.secureOnly = cookie.secureOnly;
    stored.persistent = cookie.persistent;
    stored.expiry = cookie.expiry;
    stored.creation = nextCreation_++;
    const Position position = std::prev(cookies_.end());
    domain.order.push_back(position);
    domain.byName.emplace(NameAndPath(stored.name, stored.path), std::prev(domain.order.end()));
    // The domain just got a cookie, so erasing its oldest never removes the domain's entry.
    if (domain.order.size() > kMaxCookiesPerDomain)
        erase(domain, domain.order.begin());
    if (cookies_.size() > kMaxCookies) {
        Domain& oldest = domains_.find(cookies_.front().domain)->second;
        erase(oldest, oldest.order.begin());
    }
}

void CookieStore::dropExpired(Clock::time_point now) {
    for (auto cookie = cookies_.begin(); cookie != cookies_.end();) {
        const auto next = std::next(cookie);
        if (cookie->persistent && cookie->expiry <= now) {
            Domain& domain = domains_.find(cookie->domain)->second;
            erase(domain, domain.byName.find(NameAndPath{cookie->name, cookie->path})->second);
        }
        cookie = next;
    }
}

std::string CookieStore::headerFor(std::string_view host, std::string_view target,
                                   Clock::time_point now) const {
    const std::string lowerHost = cookieHost(host);
    const std::string_view path = pathOf(target);
    std::vector<const Cookie*> matching;
    for (const Cookie& cookie : cookies_) {
        if (cookie.persistent && cookie.expiry <= now)
            continue;
        // Every request here goes over plain HTTP, so secure-only cookies never leave.
        if (cookie.secureOnly)
            continue;
        const bool hostFits =
            cookie.hostOnly ? lowerHost == cookie.domain : domainMatches(lowerHost, cookie.domain);
        if (hostFits && pathMatches(path, cookie.path))
            matching.push_back(&cookie);
    }
    std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
        if (a->path.size() != b->path.size())
            return a->path.size() > b->path.size();
        return a->creation < b->creation;
    });
    std::string header;
    for (const Cookie* cookie : matching) {
        if (!header.empty())
            header += "; ";
        header.append(cookie->name).append("=").append(cookie->value);
    }
    return header;
}

} // namespace web
