// Set-Cookie values and cookie dates (RFC 6265 sections 5.1.1 and 5.2).
#include "SetCookie.h"

#include "AsciiText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace web {
namespace {

using Clock = CookieClock;

// RFC 6265 section 6.1's limit for the whole value. A peer could otherwise fill the store with
// huge cookies, and every later request to it would carry them.
constexpr std::size_t kMaxSetCookieSize = 4096;

// Beyond about 100 years a Max-Age is as good as for ever.
constexpr std::chrono::seconds kCentury{3'200'000'000};

Clock::time_point longAgo() {
    return Clock::time_point(Clock::duration::min() / 2);
}

Clock::time_point fromSeconds(std::chrono::sys_seconds date) {
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max() / 2);
    if (date.time_since_epoch() >= limit)
        return cookieTimeNever();
    if (date.time_since_epoch() <= -limit)
        return longAgo();
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(date.time_since_epoch()));
}

bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Leading `minDigits` to `maxDigits` digits of `token`, not followed by another digit.
bool leadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits, int& value,
                   std::string_view& rest) {
    const std::size_t count =
        std::min(maxDigits, std::size_t(std::find_if_not(token.begin(), token.end(), isDigit) -
                                        token.begin()));
    if (count < minDigits)
        return false;
    value = 0;
    std::from_chars(token.data(), token.data() + count, value);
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

// Sixteen bytes side by side, in the compiler's vector type (SSE2 on x86).
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// One bit for each of the sixteen lanes that is 0xFF, the first lane in the lowest bit.
std::uint32_t laneBits(SixteenBytes lanes) {
#if defined(__SSE2__)
    return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(lanes)));
#else
    std::uint32_t bits = 0;
    for (int lane = 0; lane < 16; ++lane)
        bits |= std::uint32_t(lanes[lane] & 1) << lane;
    return bits;
#endif
}

// The bytes of a value that its reading stops at, one after another: each ";" and "=", and each
// byte below the space or 0x7F (the tab among them, which the reading passes over: it is rare,
// and leaving it out here would cost every value a few steps). Found sixteen bytes at a time
// (the last sixteen overlapping those before, or a value shorter than that in a copy padded
// with letters).
class MarkedBytes {
public:
    explicit MarkedBytes(std::string_view text) : text_(text) {
        if (text.size() < 16) {
            char padded[16];
            std::memset(padded, 'x', sizeof padded);
            if (!text.empty())
                std::memcpy(padded, text.data(), text.size());
            lookAt(padded);
            looked_ = text.size();
        }
    }

    // The next marked byte, or the end of the value when there is none.
    const char* next() {
        while (bits_ == 0)
            if (!lookFurther())
                return text_.data() + text_.size();
        const char* const found = text_.data() + base_ + std::countr_zero(bits_);
        bits_ &= bits_ - 1;
        return found;
    }

private:
    void lookAt(const char* at) {
        SixteenBytes bytes;
        std::memcpy(&bytes, at, 16);
        const auto marked = (bytes <= 0x1F) | (bytes == 0x7F) | (bytes == ';') | (bytes == '=');
        bits_ = laneBits(reinterpret_cast<SixteenBytes>(marked));
    }

    bool lookFurther() {
        if (looked_ == text_.size())
            return false;
        base_ = looked_;
        if (looked_ + 16 <= text_.size()) {
            lookAt(text_.data() + looked_);
            looked_ += 16;
        } else {
            // The lanes before `looked_` were looked at already.
            lookAt(text_.data() + text_.size() - 16);
            bits_ >>= 16 - (text_.size() - looked_);
            looked_ = text_.size();
        }
        return true;
    }

    std::string_view text_;
    std::size_t looked_ = 0; // bytes looked at so far
    std::size_t base_ = 0;   // where the sixteen bits of bits_ start
    std::uint32_t bits_ = 0; // the marked bytes found and not yet handed out
};

// A space or a tab: what is trimmed holds no control character (the reading stops at the first),
// so a byte up to the space is one of the two. One compare a byte.
bool isSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The text between two places without the spaces and tabs at either end.
std::string_view trimmed(const char* from, const char* end) {
    while (from != end && isSpace(*from))
        ++from;
    while (end != from && isSpace(end[-1]))
        --end;
    return std::string_view(from, static_cast<std::size_t>(end - from));
}

// RFC 6265 section 5.2.2: an optional "-" and digits.
std::optional<std::chrono::seconds> parseMaxAge(std::string_view value) {
    const bool negative = !value.empty() && value.front() == '-';
    const std::string_view digits = negative ? value.substr(1) : value;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    if (negative)
        return std::chrono::seconds(0);
    std::int64_t seconds = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), seconds).ec != std::errc())
        return std::chrono::seconds::max();
    return std::chrono::seconds(seconds);
}

// Whether `name`, of as many bytes as `attribute`, is that attribute's name (lower-case letters
// and "-") in any letter case: bit 0x20 set in each letter turns an upper-case ASCII letter into
// its lower-case one and no other byte into a letter. Both are read as one word.
template <std::size_t Size> bool isAttribute(std::string_view name, const char (&attribute)[Size]) {
    static_assert(Size - 1 <= sizeof(std::uint64_t));
    std::uint64_t bytes = 0, wanted = 0;
    std::memcpy(&bytes, name.data(), Size - 1);
    std::memcpy(&wanted, attribute, Size - 1);
    const std::uint64_t letters = (wanted >> 1) & 0x2020202020202020ull; // bit 0x40: a letter
    return (bytes | letters) == wanted;
}

// One attribute of a Set-Cookie value, from after its ";" to before the next, its first "=" at
// `equals` (or `end` for none). The last of an attribute counts; the name's length picks the one
// or two attributes it can be.
[[gnu::always_inline]] inline void readAttribute(const char* from, const char* equals,
                                                 const char* end, SetCookieView& cookie) {
    const std::string_view name = trimmed(from, equals);
    const auto value = [&] {
        return equals == end ? std::string_view() : trimmed(equals + 1, end);
    };
    switch (name.size()) {
    case 4:
        if (isAttribute(name, "path")) {
            const std::string_view path = value();
            cookie.path = path.starts_with('/') ? path : std::string_view();
        }
        break;
    case 6:
        if (isAttribute(name, "domain")) {
            const std::string_view domain = value();
            if (!domain.empty())
                cookie.domain = domain.front() == '.' ? domain.substr(1) : domain;
        } else if (isAttribute(name, "secure")) {
            cookie.secure = true;
        }
        break;
    case 7:
        if (isAttribute(name, "expires")) {
            Clock::time_point date;
            if (parseCookieDate(value(), date))
                cookie.expires = date;
        } else if (isAttribute(name, "max-age")) {
            if (const auto maxAge = parseMaxAge(value()))
                cookie.maxAge = maxAge;
        }
        break;
    }
}

// The marks of a value of up to 64 bytes, one bit a byte, the first byte in the lowest bit: its
// ";" and its "=", and whether it holds a control character (the tab among them). Found sixteen
// bytes at a time, the last sixteen overlapping those before; a value shorter than that is
// looked at in a copy padded with letters.
struct ShortMarks {
    std::uint64_t semicolons = 0;
    std::uint64_t equals = 0;
    bool controls = false;
};

constexpr std::size_t kShortValue = 64;

class ShortMarker {
public:
    explicit ShortMarker(std::string_view text) {
        const char* const at = text.data();
        const std::size_t size = text.size();
        if (size < 16) {
            char padded[16];
            std::memset(padded, 'x', sizeof padded);
            if (size != 0)
                std::memcpy(padded, at, size);
            look(padded, 0);
        } else {
            look(at, 0);
            if (size > 16)
                look(at + std::min<std::size_t>(16, size - 16), std::min<unsigned>(16, size - 16));
            if (size > 32)
                look(at + std::min<std::size_t>(32, size - 16), std::min<unsigned>(32, size - 16));
            if (size > 48)
                look(at + size - 16, static_cast<unsigned>(size - 16));
        }
    }

    ShortMarks marks() const { return {semicolons_, equals_, laneBits(controls_) != 0}; }

private:
    [[gnu::always_inline]] void look(const char* at, unsigned shift) {
        SixteenBytes bytes;
        std::memcpy(&bytes, at, 16);
        semicolons_ |= std::uint64_t(laneBits(reinterpret_cast<SixteenBytes>(bytes == ';')))
                       << shift;
        equals_ |= std::uint64_t(laneBits(reinterpret_cast<SixteenBytes>(bytes == '='))) << shift;
        controls_ |= reinterpret_cast<SixteenBytes>((bytes <= 0x1F) | (bytes == 0x7F));
    }

    std::uint64_t semicolons_ = 0;
    std::uint64_t equals_ = 0;
    SixteenBytes controls_ = {};
};

// Whether two texts of up to 64 bytes are the same bytes, in a few loads of eight or four
// (overlapping), where a call to memcmp would cost more than the comparing.
bool sameShortText(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, 8);
        return value;
    };
    if (size >= 8) {
        std::uint64_t differ = word(a.data() + size - 8) ^ word(b.data() + size - 8);
        for (std::size_t at = 0; at + 8 < size; at += 8)
            differ |= word(a.data() + at) ^ word(b.data() + at);
        return differ == 0;
    }
    if (size >= 4) {
        std::uint32_t a1, a2, b1, b2;
        std::memcpy(&a1, a.data(), 4);
        std::memcpy(&a2, a.data() + size - 4, 4);
        std::memcpy(&b1, b.data(), 4);
        std::memcpy(&b2, b.data() + size - 4, 4);
        return ((a1 ^ b1) | (a2 ^ b2)) == 0;
    }
    for (std::size_t at = 0; at < size; ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

void clearAttributes(SetCookieView& cookie) {
    cookie.domain = {};
    cookie.path = {};
    cookie.secure = false;
    cookie.maxAge.reset();
    cookie.expires.reset();
}

// The attributes of a value read below, read anew and remembered.
[[gnu::noinline]] void readMarkedAttributes(std::string_view setCookie, ShortMarks marks,
                                            std::size_t pairEnd, std::string_view attributes,
                                            SetCookieView& cookie) {
    const char* const text = setCookie.data();
    const std::size_t size = setCookie.size();
    std::uint64_t semicolons = marks.semicolons & (marks.semicolons - 1);
    SetCookieView::LastAttributes& last = cookie.lastAttributes;
    clearAttributes(cookie);
    for (std::size_t from = pairEnd + 1; from <= size;) {
        const std::size_t to =
            semicolons != 0 ? static_cast<std::size_t>(std::countr_zero(semicolons)) : size;
        semicolons &= semicolons - 1;
        const std::uint64_t equalsAfter =
            from < kShortValue ? marks.equals & (~std::uint64_t(0) << from) : 0;
        const std::size_t attributeEquals =
            equalsAfter != 0 ? std::min(static_cast<std::size_t>(std::countr_zero(equalsAfter)), to)
                             : to;
        readAttribute(text + from, text + attributeEquals, text + to, cookie);
        from = to + 1;
    }
    last.text.assign(attributes);
    if (!cookie.domain.empty())
        last.domainAt = static_cast<std::size_t>(cookie.domain.data() - attributes.data());
    if (!cookie.path.empty())
        last.pathAt = static_cast<std::size_t>(cookie.path.data() - attributes.data());
    last.valid = true;
}

// The reading below for a value of up to 64 bytes without a control character, its marks
// found all at once: each ";" ends the pair or an attribute, the first "=" after its start
// divides it. Attributes the same as the last value's are not read again.
bool readMarked(std::string_view setCookie, ShortMarks marks, SetCookieView& cookie) {
    const char* const text = setCookie.data();
    const std::size_t size = setCookie.size();
    std::uint64_t semicolons = marks.semicolons;
    const std::size_t pairEnd =
        semicolons != 0 ? static_cast<std::size_t>(std::countr_zero(semicolons)) : size;
    const std::size_t equals =
        marks.equals != 0 ? static_cast<std::size_t>(std::countr_zero(marks.equals)) : size;
    // The attributes are left as they were read last, and what is remembered of them holds.
    cookie.attributesKept = false;
    if (equals >= pairEnd)
        return false;
    cookie.name = trimmed(text, text + equals);
    if (cookie.name.empty())
        return false;
    cookie.value = trimmed(text + equals + 1, text + pairEnd);

    const std::string_view attributes =
        pairEnd < size ? setCookie.substr(pairEnd + 1) : std::string_view();
    SetCookieView::LastAttributes& last = cookie.lastAttributes;
    if (last.valid && sameShortText(attributes, last.text)) {
        if (!cookie.domain.empty())
            cookie.domain = attributes.substr(last.domainAt, cookie.domain.size());
        if (!cookie.path.empty())
            cookie.path = attributes.substr(last.pathAt, cookie.path.size());
        cookie.attributesKept = true;
        return true;
    }
    readMarkedAttributes(setCookie, marks, pairEnd, attributes, cookie);
    return true;
}

// The reading of any value: looked at sixteen bytes at a time, each mark handed out in turn.
[[gnu::noinline]] bool readLooking(std::string_view setCookie, SetCookieView& cookie) {
    // The name and the value are set below whenever the answer is true.
    clearAttributes(cookie);
    cookie.attributesKept = false;
    cookie.lastAttributes.valid = false;
    // The value is looked at once: each ";" ends the cookie's pair or an attribute, and the first
    // "=" of each divides it. A control character could end up inside our own request's Cookie
    // header (RFC 6265bis section 5.6 drops such cookies as a whole).
    const char* const end = setCookie.data() + setCookie.size();
    MarkedBytes marked(setCookie);
    const char* from = setCookie.data();
    const char* equals = nullptr;
    bool inPair = true;
    bool pairFits = false;
    for (;;) {
        const char* const at = marked.next();
        if (at != end && *at != ';') {
            if (*at == '=') {
                if (equals == nullptr)
                    equals = at;
            } else if (*at != '\t') {
                return false;
            }
            continue;
        }
        if (inPair) {
            if (equals != nullptr) {
                cookie.name = trimmed(from, equals);
                cookie.value = trimmed(equals + 1, at);
                pairFits = !cookie.name.empty();
            }
            inPair = false;
        } else {
            readAttribute(from, equals != nullptr ? equals : at, at, cookie);
        }
        if (at == end)
            return pairFits;
        from = at + 1;
        equals = nullptr;
    }
}

} // namespace

bool parseSetCookieView(std::string_view setCookie, SetCookieView& cookie) {
    if (setCookie.size() > kMaxSetCookieSize)
        return false;
    // Most values are short and hold no control character, not even a tab.
    if (setCookie.size() <= kShortValue) {
        const ShortMarks marks = ShortMarker(setCookie).marks();
        if (!marks.controls)
            return readMarked(setCookie, marks, cookie);
    }
    return readLooking(setCookie, cookie);
}

std::optional<SetCookieView> parseSetCookieView(std::string_view setCookie) {
    // Every way out returns this one object, so that the cookie is read straight into the
    // caller's place for it and not copied there at the end.
    std::optional<SetCookieView> parsed;
    if (!parseSetCookieView(setCookie, parsed.emplace()))
        parsed.reset();
    return parsed;
}

std::optional<SetCookie> parseSetCookie(std::string_view setCookie) {
    const std::optional<SetCookieView> view = parseSetCookieView(setCookie);
    if (!view)
        return std::nullopt;
    SetCookie cookie;
    cookie.name = std::string(view->name);
    cookie.value = std::string(view->value);
    cookie.domain = asciiLowerCase(view->domain);
    cookie.path = std::string(view->path);
    cookie.secure = view->secure;
    cookie.maxAge = view->maxAge;
    cookie.expires = view->expires;
    return cookie;
}

namespace {

template <typename Cookie>
std::optional<Clock::time_point> expiryOfCookie(const Cookie& cookie, Clock::time_point now) {

    if (cookie.maxAge) {
        if (*cookie.maxAge <= std::chrono::seconds(0))
            return longAgo();
        if (*cookie.maxAge > kCentury)
            return cookieTimeNever();
        return now + *cookie.maxAge;
    }
    return cookie.expires;
}

} // namespace

std::optional<Clock::time_point> expiryOf(const SetCookie& cookie, Clock::time_point now) {
    return expiryOfCookie(cookie, now);
}

std::optional<Clock::time_point> expiryOf(const SetCookieView& cookie, Clock::time_point now) {
    return expiryOfCookie(cookie, now);
}

namespace {

// The month a date token names by its first three letters, 1 to 12; 0 for none.
int monthOf(std::string_view token) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (equalsIgnoringCase(token.substr(0, 3), kMonths[i]))
            return i + 1;
    return 0;
}

} // namespace

bool parseCookieDate(std::string_view text, Clock::time_point& date) {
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
        } else if (!foundMonth && (value = monthOf(token)) != 0) {
            foundMonth = true;
            month = value;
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

} // namespace web
