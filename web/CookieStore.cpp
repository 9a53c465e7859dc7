// Cookie parsing (RFC 6265 section 5.2), storage (5.3) and the Cookie header (5.4).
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
constexpr std::size_t maxCookieSize = 4096; // the whole Set-Cookie value
constexpr std::size_t maxCookiesPerDomain = 50;
constexpr std::size_t maxCookies = 3000;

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

// The clock counts in small units, so its range is about 290 years either side of 1970: later
// dates mean "never" and earlier ones "long ago", and both stay safe to compare and add to.
Clock::time_point farFuture() {
    return Clock::time_point(Clock::duration::max() / 2);
}
Clock::time_point earliest() {
    return Clock::time_point(Clock::duration::min() / 2);
}

Clock::time_point fromSeconds(std::chrono::sys_seconds date) {
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max() / 2);
    if (date.time_since_epoch() >= limit)
        return farFuture();
    if (date.time_since_epoch() <= -limit)
        return earliest();
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(date.time_since_epoch()));
}

bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading 1 to `maxDigits` digits of `token` (at least `minDigits`), optionally followed by
// anything when `restAllowed`.
bool leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits, int& value,
                   std::string_view& rest) {
    std::size_t count = 0;
    value = 0;
    while (count < token.size() && isDigit(token[count]) && count < maxDigits) {
        value = value * 10 + (token[count] - '0');
        ++count;
    }
    if (count < minDigits)
        return false;
    rest = token.substr(count);
    return rest.empty() || !isDigit(rest.front());
}

bool parseTime(std::string_view token, int& hour, int& minute, int& second) {
    std::string_view rest;
    if (!leadingNumber(token, 1, 2, hour, rest) || rest.empty() || rest.front() != ':')
        return false;
    if (!leadingNumber(rest.substr(1), 1, 2, minute, rest) || rest.empty() || rest.front() != ':')
        return false;
    return leadingNumber(rest.substr(1), 1, 2, second, rest);
}

} // namespace

bool parseCookieDate(std::string_view text, Clock::time_point& date) {
    static constexpr std::string_view months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    bool foundTime = false, foundDay = false, foundMonth = false, foundYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;

    std::size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && isDelimiter(static_cast<unsigned char>(text[position])))
            ++position;
        std::size_t end = position;
        while (end < text.size() && !isDelimiter(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view token = text.substr(position, end - position);
        position = end;
        if (token.empty())
            continue;

        std::string_view rest;
        int value = 0;
        if (!foundTime && parseTime(token, hour, minute, second)) {
            foundTime = true;
        } else if (!foundDay && leadingNumber(token, 1, 2, value, rest)) {
            foundDay = true;
            day = value;
        } else if (!foundMonth && token.size() >= 3 &&
                   std::find_if(std::begin(months), std::end(months), [&](std::string_view m) {
                       return equalsIgnoringCase(token.substr(0, 3), m);
                   }) != std::end(months)) {
            foundMonth = true;
            for (int i = 0; i < 12; ++i)
                if (equalsIgnoringCase(token.substr(0, 3), months[i]))
                    month = i + 1;
        } else if (!foundYear && leadingNumber(token, 2, 4, value, rest)) {
            foundYear = true;
            year = value;
        }
    }
    if (year >= 70 && year <= 99)
        year += 1900;
    if (year >= 0 && year <= 69)
        year += 2000;
    if (!foundTime || !foundDay || !foundMonth || !foundYear || day < 1 || day > 31 ||
        year < 1601 || hour > 23 || minute > 59 || second > 59)
        return false;
    const std::chrono::year_month_day ymd{std::chrono::year(year),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok())
        return false;
    date = fromSeconds(std::chrono::sys_days(ymd) + std::chrono::hours(hour) +
                       std::chrono::minutes(minute) + std::chrono::seconds(second));
    return true;
}

std::string_view withoutTrailingDots(std::string_view name) {
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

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
    if (setCookie.size() > maxCookieSize)
        return;
    // A control character could end up inside our own request's Cookie header (RFC 6265bis
    // section 5.6 drops such cookies as a whole).
    if (std::any_of(setCookie.begin(), setCookie.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && byte != '\t') || byte == 0x7F;
        }))
        return;

    const auto firstSemicolon = setCookie.find(';');
    const std::string_view pair = setCookie.substr(0, firstSemicolon);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return;
    Cookie cookie;
    cookie.name = std::string(trimSpaces(pair.substr(0, equals)));
    cookie.value = std::string(trimSpaces(pair.substr(equals + 1)));
    if (cookie.name.empty())
        return;

    std::string domainAttribute;
    std::string pathAttribute;
    bool haveMaxAge = false, haveExpires = false;
    Clock::time_point maxAgeExpiry, expiresExpiry;
    std::string_view attributes = firstSemicolon == std::string_view::npos
                                      ? std::string_view{}
                                      : setCookie.substr(firstSemicolon + 1);
    while (!attributes.empty()) {
        const auto semicolon = attributes.find(';');
        const std::string_view attribute = attributes.substr(0, semicolon);
        attributes = semicolon == std::string_view::npos ? std::string_view{}
                                                         : attributes.substr(semicolon + 1);
        const auto attributeEquals = attribute.find('=');
        const std::string_view name = trimSpaces(attribute.substr(0, attributeEquals));
        const std::string_view value = attributeEquals == std::string_view::npos
                                           ? std::string_view{}
                                           : trimSpaces(attribute.substr(attributeEquals + 1));
        if (equalsIgnoringCase(name, "Expires")) {
            Clock::time_point date;
            if (parseCookieDate(value, date)) {
                haveExpires = true;
                expiresExpiry = date;
            }
        } else if (equalsIgnoringCase(name, "Max-Age")) {
            const bool negative = !value.empty() && value.front() == '-';
            const std::string_view digits = negative ? value.substr(1) : value;
            if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
                continue;
            haveMaxAge = true;
            if (negative || digits.find_first_not_of('0') == std::string_view::npos) {
                maxAgeExpiry = earliest();
            } else {
                // Beyond about 100 years is as good as for ever.
                constexpr std::int64_t century = 3'200'000'000;
                std::int64_t seconds = 0;
                for (char digit : digits) {
                    seconds = seconds * 10 + (digit - '0');
                    if (seconds > century)
                        break;
                }
                maxAgeExpiry =
                    seconds > century ? farFuture() : now + std::chrono::seconds(seconds);
            }
        } else if (equalsIgnoringCase(name, "Domain")) {
            if (value.empty())
                continue;
            domainAttribute = asciiLowerCase(value.front() == '.' ? value.substr(1) : value);
        } else if (equalsIgnoringCase(name, "Path")) {
            pathAttribute = std::string(value);
        } else if (equalsIgnoringCase(name, "Secure")) {
            cookie.secureOnly = true;
        }
    }

    if (haveMaxAge) {
        cookie.persistent = true;
        cookie.expiry = maxAgeExpiry;
    } else if (haveExpires) {
        cookie.persistent = true;
        cookie.expiry = expiresExpiry;
    } else {
        cookie.expiry = farFuture();
    }

    const std::string host = cookieHost(requestHost);
    // "co.uk." names the same domain as "co.uk": without its trailing dots a suffix is known for
    // what it is.
    domainAttribute = std::string(withoutTrailingDots(domainAttribute));
    if (!domainAttribute.empty() && isPublicSuffix(domainAttribute)) {
        if (domainAttribute != host)
            return;
        domainAttribute.clear();
    }
    if (!domainAttribute.empty()) {
        if (!domainMatches(host, domainAttribute))
            return;
        cookie.hostOnly = false;
        cookie.domain = domainAttribute;
    } else {
        cookie.hostOnly = true;
        cookie.domain = host;
    }

    cookie.path = pathAttribute.empty() || pathAttribute.front() != '/'
                      ? defaultCookiePath(pathOf(requestTarget))
                      : pathAttribute;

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
    } else {
        cookie.creation = nextCreation_++;
        const std::string domain = cookie.domain;
        cookies_.push_back(std::move(cookie));
        // The store is in the order of first storing, so the first of a domain is its oldest.
        const auto ofDomain = [&](const Cookie& stored) { return stored.domain == domain; };
        if (std::size_t(std::count_if(cookies_.begin(), cookies_.end(), ofDomain)) >
            maxCookiesPerDomain)
            cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), ofDomain));
        if (cookies_.size() > maxCookies)
            cookies_.erase(cookies_.begin());
    }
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
