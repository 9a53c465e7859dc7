// Fuzz target: the cookie store fed with a peer's "Set-Cookie" values, and the "Cookie" header it
// writes into later requests. What a peer sets must never put a control character into our own
// request, nor reach a host it does not fit, nor be stored for a public suffix other than the host.
// Each value is also read on its own by parseSetCookie, whose cookie must be clean before any
// store rule applies.
//
// Input, in lines: the request's host, its target, then one "Set-Cookie" value per line.
#include "CookieStore.h"
#include "SetCookie.h"

#include <libpsl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = web::CookieStore::Clock;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "cookies: %s\n", what);
    std::abort();
}

bool hasControlCharacter(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return true;
    }
    return false;
}

bool isLowerCase(std::string_view text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z')
            return false;
    return true;
}

std::vector<std::string_view> splitLines(std::string_view input) {
    std::vector<std::string_view> lines;
    while (!input.empty()) {
        const auto end = input.find('\n');
        lines.push_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }
    return lines;
}

void checkStore(const web::CookieStore& store, std::string_view host) {
    for (const auto& cookie : store.cookies()) {
        if (cookie.name.empty())
            fail("a cookie without a name");
        if (hasControlCharacter(cookie.name) || hasControlCharacter(cookie.value) ||
            hasControlCharacter(cookie.domain) || hasControlCharacter(cookie.path))
            fail("a cookie holds a control character");
        if (!isLowerCase(cookie.domain))
            fail("a cookie domain is not in lower case");
        if (cookie.path.empty() || cookie.path.front() != '/')
            fail("a cookie path does not start with /");
        // The host as cookies see it: "example.com." is "example.com".
        std::string lowerHost(host);
        for (char& c : lowerHost)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        while (!lowerHost.empty() && lowerHost.back() == '.')
            lowerHost.pop_back();
        if (!web::domainMatches(lowerHost, cookie.domain))
            fail("a cookie was stored for a domain its host does not fit");
        // Asked with and without a trailing dot: either spelling names the same suffix.
        if (cookie.domain != lowerHost &&
            (psl_is_public_suffix(psl_builtin(), cookie.domain.c_str()) ||
             psl_is_public_suffix(psl_builtin(), (cookie.domain + ".").c_str())))
            fail("a cookie was stored for a public suffix other than its host");
    }
}

bool hasSpaceAtAnEnd(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    return !text.empty() && (isSpace(text.front()) || isSpace(text.back()));
}

void checkParsed(std::string_view setCookie, const std::optional<web::SetCookie>& cookie,
                 Clock::time_point now) {
    if (!cookie) {
        // What the reader ignores never reaches a store.
        web::CookieStore store;
        store.store(setCookie, "example.com", "/", now);
        if (!store.cookies().empty())
            fail("a store kept a value the reader ignores");
        return;
    }
    if (setCookie.size() > 4096 || hasControlCharacter(setCookie))
        fail("a value over 4096 bytes or with a control character was read");
    if (cookie->name.empty())
        fail("a read cookie has no name");
    if (hasSpaceAtAnEnd(cookie->name) || hasSpaceAtAnEnd(cookie->value))
        fail("a read name or value keeps spaces at an end");
    // Only one leading dot goes: "..x" stays a domain no host matches.
    if (!isLowerCase(cookie->domain))
        fail("a read domain is not in lower case");
    if (!cookie->path.empty() && cookie->path.front() != '/')
        fail("a read path does not start with /");
    if (cookie->maxAge && cookie->maxAge->count() < 0)
        fail("a read Max-Age is negative");
    const std::optional<Clock::time_point> expiry = web::expiryOf(*cookie, now);
    if (expiry.has_value() != (cookie->maxAge || cookie->expires))
        fail("a cookie with an expiry lasts for the session, or one without has an expiry");
}

// Two stores hold the same cookies in the same order, with the same attributes.
bool sameCookies(const web::CookieStore& a, const web::CookieStore& b) {
    return std::equal(a.cookies().begin(), a.cookies().end(), b.cookies().begin(),
                      b.cookies().end(), [](const auto& x, const auto& y) {
                          return x.name == y.name && x.value == y.value && x.domain == y.domain &&
                                 x.path == y.path && x.hostOnly == y.hostOnly &&
                                 x.secureOnly == y.secureOnly && x.persistent == y.persistent &&
                                 x.expiry == y.expiry && x.creation == y.creation;
                      });
}

void checkHeader(const std::string& header) {
    if (hasControlCharacter(header))
        fail("the Cookie header holds a control character");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<std::string_view> lines =
        splitLines(std::string_view(reinterpret_cast<const char*>(bytes), size));
    if (lines.size() < 3)
        return 0;
    const std::string_view host = lines[0];
    const std::string_view target = lines[1];
    // Addresses with control characters are refused before any request (splitAddress).
    if (hasControlCharacter(host) || hasControlCharacter(target))
        return 0;
    // A fixed moment, so that a failing input fails again.
    const Clock::time_point now = Clock::time_point(std::chrono::seconds(1'790'000'000));

    web::CookieStore store;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        store.store(lines[i], host, target, now);
        checkParsed(lines[i], web::parseSetCookie(lines[i]), now);
        Clock::time_point date;
        web::parseCookieDate(lines[i], date);
        web::pathMatches(target, lines[i]);
        web::domainMatches(host, lines[i]);
        web::defaultCookiePath(lines[i]);
    }
    checkStore(store, host);
    // The values stored together, as a reply's are, give exactly what storing each gives.
    const std::vector<std::string_view> values(lines.begin() + 2, lines.end());
    const web::CookieStore::Request request(host, target);
    web::CookieStore together;
    together.storeAll(values, request, now);
    if (!sameCookies(together, store))
        fail("a reply's values stored together differ from the same values stored one by one");
    if (store.cookies().size() > lines.size() - 2)
        fail("more cookies than Set-Cookie values");

    const std::string parent(host.substr(std::min(host.size(), host.find('.') + 1)));
    const std::string queries[][2] = {
        {std::string(host), std::string(target)},
        {std::string(host), "/"},
        {"sub." + std::string(host), std::string(target)},
        {parent, std::string(target)},
    };
    for (const auto& [queryHost, queryTarget] : queries)
        checkHeader(store.headerFor(queryHost, queryTarget, now));

    // Storing the same values again replaces, never adds. With more values than a domain may
    // keep, the oldest are dropped on the way and the count may change.
    const std::size_t count = store.cookies().size();
    for (std::size_t i = 2; i < lines.size(); ++i)
        store.store(lines[i], host, target, now);
    if (lines.size() - 2 <= 50 && store.cookies().size() != count)
        fail("storing the same values twice changed the number of cookies");
    together.storeAll(values, request, now);
    if (!sameCookies(together, store))
        fail("a second reply's values stored together differ from the same stored one by one");
    std::map<std::string, std::size_t> perDomain;
    for (const auto& cookie : store.cookies())
        if (++perDomain[cookie.domain] > 50)
            fail("more than 50 cookies for one domain");

    // At the end of time only the cookies that last for the session are left.
    store.dropExpired(Clock::time_point::max());
    for (const auto& cookie : store.cookies())
        if (cookie.persistent)
            fail("a persistent cookie outlived every expiry");
    checkHeader(store.headerFor(host, target, now));
    return 0;
}
