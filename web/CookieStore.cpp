// Cookie storage (RFC 6265 section 5.3) and the Cookie header (5.4).
#include "CookieStore.h"

#include "AsciiText.h"
#include "SocketApi.h"

#include <libpsl.h>

#include <algorithm>
#include <cstdint>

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
    std::optional<SetCookie> parsed = parseSetCookie(setCookie);
    if (!parsed)
        return;
    Cookie cookie;
    cookie.name = std::move(parsed->name);
    cookie.value = std::move(parsed->value);
    cookie.secureOnly = parsed->secure;
    const std::optional<Clock::time_point> expiry = expiryOf(*parsed, now);
    cookie.persistent = expiry.has_value();
    cookie.expiry = expiry.value_or(cookieTimeNever());

    const std::string host = cookieHost(requestHost);
    // The attribute has to fit the host as the request named it, trailing dots included:
    // "example.org." does not fit "www.example.org". Only the public-suffix list is asked without
    // them, since "co.uk." is the suffix "co.uk" all the same.
    const std::string namedHost = asciiLowerCase(requestHost);
    std::string domain = std::string(withoutTrailingDots(parsed->domain));
    if (!parsed->domain.empty()) {
        if (isPublicSuffix(domain)) {
            if (parsed->domain != namedHost)
                return;
            domain.clear();
        } else if (domain.empty() || !domainMatches(namedHost, parsed->domain)) {
            return;
        }
    }
    cookie.hostOnly = domain.empty();
    cookie.domain = domain.empty() ? host : domain;
    cookie.path = parsed->path.empty() ? defaultCookiePath(pathOf(requestTarget)) : parsed->path;
    keep(std::move(cookie), now);
}

// RFC 6265 section 5.3 steps 11 and 12, with the limits above.
void CookieStore::keep(Cookie cookie, Clock::time_point now) {
    const auto old = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& stored) {
        return stored.name == cookie.name && stored.domain == cookie.domain &&
               stored.path == cookie.path;
    });
    if (cookie.persistent && cookie.expiry <= now) {
        if (old != cookies_.end())
            cookies_.erase(old);
        return;
    }
    if (old != cookies_.end()) {
        cookie.creation = old->creation;
        *old = std::move(cookie);
        return;
    }
    cookie.creation = nextCreation_++;
    const std::string domain = cookie.domain;
    cookies_.push_back(std::move(cookie));
    // The store is in the order of first storing, so the first of a domain is its oldest.
    const auto ofDomain = [&](const Cookie& stored) { return stored.domain == domain; };
    if (std::size_t(std::count_if(cookies_.begin(), cookies_.end(), ofDomain)) >
        kMaxCookiesPerDomain)
        cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), ofDomain));
    if (cookies_.size() > kMaxCookies)
        cookies_.erase(cookies_.begin());
}

void CookieStore::dropExpired(Clock::time_point now) {
    std::erase_if(cookies_, [now](const Cookie& cookie) {
        return cookie.persistent && cookie.expiry <= now;
    });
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
