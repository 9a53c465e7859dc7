// Reading one "Set-Cookie" header value (RFC 6265 section 5.2): the cookie and its attributes as
// sent, before any store, host or request decides what becomes of it. Pure functions.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace web {

using CookieClock = std::chrono::system_clock;

struct SetCookie {
    std::string name;
    std::string value;
    std::string domain; // lower case, without a leading dot; trailing dots kept; empty for none
    std::string path;   // empty for none, or for one that does not start with "/"
    bool secure = false;
    // The last valid Max-Age: zero for zero or a negative number, seconds::max() for one too large
    // to read.
    std::optional<std::chrono::seconds> maxAge;
    std::optional<CookieClock::time_point> expires; // the last valid Expires
};

// The same cookie as stretches of the value it was read from, for a store that copies only what
// it keeps. The domain is as sent (letter case kept), without its leading dot.
struct SetCookieView {
    std::string_view name;
    std::string_view value;
    std::string_view domain;
    std::string_view path;
    bool secure = false;
    std::optional<std::chrono::seconds> maxAge;
    std::optional<CookieClock::time_point> expires;

    // Set by each reading: whether this value's attributes (all after its first ";") were the
    // same bytes as those of the value read into this view before, so that what was read of
    // them was kept and not read again. A flood of cookies mostly repeats its attributes.
    bool attributesKept = false;
    // What the view holds of the attributes read last: a copy, so the value they came from may
    // be gone by the next reading.
    struct LastAttributes {
        std::string text;
        std::size_t domainAt = 0; // where the domain and the path start in them
        std::size_t pathAt = 0;
        bool valid = false;
    } lastAttributes;
};
std::optional<SetCookieView> parseSetCookieView(std::string_view setCookie);
// The same, read into `cookie`, all of which it sets; false for a value to ignore (what is left
// in `cookie` then means nothing, but a later reading into it holds all the same).
bool parseSetCookieView(std::string_view setCookie, SetCookieView& cookie);

// The cookie of a "Set-Cookie" value; empty for one to ignore: over 4096 bytes, with a control
// character other than a tab, without "=" before its first ";", or with an empty name. The last
// of an attribute counts; an Expires or Max-Age that cannot be read, and an empty Domain, count
// as not there.
std::optional<SetCookie> parseSetCookie(std::string_view setCookie);

// When a cookie received at `now` expires: after its Max-Age if it has one, else at its Expires;
// empty for a cookie that lasts for the session.
std::optional<CookieClock::time_point> expiryOf(const SetCookie& cookie,
                                                CookieClock::time_point now);
std::optional<CookieClock::time_point> expiryOf(const SetCookieView& cookie,
                                                CookieClock::time_point now);

// Cookie times stay within half the clock's range (about 290 years either side of 1970), so
// they are safe to compare and add to: this one means "never".
constexpr CookieClock::time_point cookieTimeNever() {
    return CookieClock::time_point(CookieClock::duration::max() / 2);
}

// RFC 6265 section 5.1.1: the date of an "Expires" attribute; false when it is not one.
bool parseCookieDate(std::string_view text, CookieClock::time_point& date);

// A host name or domain without the trailing dots of a fully qualified name: "example.com." is
// "example.com".
std::string_view withoutTrailingDots(std::string_view name);

} // namespace web
