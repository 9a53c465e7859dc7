// The cookie store against a model written the plain way: long runs of replies with many
// Set-Cookie values each, stored through one request read per reply, and the same values read
// by a plain split at every ";" and kept in one list searched from end to end. Values change,
// attributes come and go (Path, Domain, Max-Age, Expires, Secure, HttpOnly and unknown ones, in
// any letter case), cookies expire as the clock moves, an expired one deletes its older copy,
// and the store and its domains fill to their limits. After every reply both have to hold the
// same cookies, in the same order, with the same attributes, and send the same Cookie headers.
#include "CookieStore.h"
#include "SetCookie.h"

#include <libpsl.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Clock = web::CookieStore::Clock;
using namespace std::chrono_literals;

namespace {

// 2024-03-01 12:00:00 UTC.
const Clock::time_point kStart = Clock::time_point(std::chrono::seconds(1709294400));
// The expiry both sides give a cookie without a date. It comes from web and not from a second
// definition here, because firstDifference compares expiries exactly.
const Clock::time_point kNever = web::cookieTimeNever();
// Half of the smallest duration and not the smallest itself, which leaves room to subtract from it
// without overflow. It lies before every time these runs use, so a cookie with it counts as
// expired.
const Clock::time_point kLongAgo = Clock::time_point(Clock::duration::min() / 2);

// Only A to Z change, whatever the locale; other bytes pass through as they are.
std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return result;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return lower(a) == lower(b);
}

// Blanks here are space and tab, as in " Path = /a ", which yields the name "Path" and the value
// "/a". A text of nothing but blanks gives an empty string.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Empty parts are kept, so n separators give n + 1 parts: "a;;b" becomes "a", "" and "b". An empty
// text still gives one part, which is why store may read parts[0] without a check.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const auto at = text.find(separator, from);
        // After the last separator `at` is npos, and substr takes that as a length meaning the
        // rest of the text.
        parts.emplace_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

// The store's rules, each written out once and plainly.
class ModelStore {
public:
    // Domain, name and path together identify a cookie; the other members may change when it is
    // set again. The member names match those of the store's own cookie, which lets describe print
    // either kind.
    struct Cookie {
        std::string name, value, domain, path;
        bool hostOnly = true, secureOnly = false, persistent = false;
        Clock::time_point expiry;
        std::uint64_t creation = 0;
    };

    // Reads one Set-Cookie value into a cookie and hands it to keep. Whatever is refused on the
    // way returns before keep, so a refused value neither replaces nor pushes out anything.
    void store(const std::string& setCookie, const std::string& host, const std::string& target,
               Clock::time_point now) {
        // One control character refuses the whole value, attributes included: "x\x01y" is dropped,
        // while the tab in "a\tb" is allowed. The cast matters where char is signed, as bytes from
        // 0x80 up would otherwise be negative and pass for control characters.
        if (setCookie.size() > 4096 || std::any_of(setCookie.begin(), setCookie.end(), [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && byte != '\t') || byte == 0x7F;
            }))
            return;
        // Quotes protect nothing: a ";" between them ends the part like any other.
        const std::vector<std::string> parts = split(setCookie, ';');
        const auto equals = parts[0].find('=');
        // The "=" has to stand in the first part; one in a later attribute does not make a pair of
        // the first.
        if (equals == std::string::npos)
            return;
        Cookie cookie;
        cookie.name = trim(std::string_view(parts[0]).substr(0, equals));
        // The first "=" divides name from value and later ones stay in the value, so "c1=a=b=c"
        // has the value "a=b=c". Quotes stay in it as well.
        cookie.value = trim(std::string_view(parts[0]).substr(equals + 1));
        if (cookie.name.empty())
            return;
        // Of a repeated attribute the last usable one counts. "Path" is the exception: "Path=a"
        // after "Path=/a" empties the path again and brings back the default one, while an empty
        // "Domain=" leaves an earlier domain standing.
        std::string path, domainAttribute;
        std::optional<Clock::time_point> expires, maxAgeExpiry;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const auto attributeEquals = parts[i].find('=');
            // Without an "=" the position is npos and substr returns the whole part, so a bare
            // "Secure" still gets its name. The empty part after a closing ";" gets an empty name
            // and matches no attribute.
            const std::string name = trim(std::string_view(parts[i]).substr(0, attributeEquals));
            const std::string value =
                attributeEquals == std::string::npos
                    ? std::string()
                    : trim(std::string_view(parts[i]).substr(attributeEquals + 1));
            if (sameIgnoringCase(name, "path"))
                path = value.starts_with('/') ? value : std::string();
            else if (sameIgnoringCase(name, "domain") && !value.empty())
                domainAttribute = value.front() == '.' ? value.substr(1) : value;
            else if (sameIgnoringCase(name, "secure"))
                cookie.secureOnly = true;
            else if (sameIgnoringCase(name, "expires")) {
                Clock::time_point date;
                // An unreadable date changes nothing: "Expires=garbage" leaves the cookie as it
                // was, with an earlier date if there was one.
                if (web::parseCookieDate(value, date))
                    expires = date;
            } else if (sameIgnoringCase(name, "max-age")) {
                // A Max-Age that is no number is passed over in the same way, so "Max-Age=abc"
                // after "Max-Age=5" still means five seconds.
                if (const auto expiry = maxAge(value, now))
                    maxAgeExpiry = expiry;
            }
        }
        // Max-Age wins over Expires wherever the two stand. "Max-Age=0; Expires=Fri, 01 Jan 2100
        // 00:00:00 GMT" is therefore a deletion, not a cookie kept until 2100.
        const std::optional<Clock::time_point> expiry = maxAgeExpiry ? maxAgeExpiry : expires;
        cookie.persistent = expiry.has_value();
        cookie.expiry = expiry.value_or(kNever);

        // Without a usable Domain the cookie belongs to the request host alone; hostOnly is
        // already true from its default.
        cookie.domain = web::cookieHost(host);
        if (!domainAttribute.empty()) {
            // Two spellings are kept: `named` as it was sent, in small letters, for the
            // comparisons with the host, and `domain` without its closing dots for the public
            // suffix list and the stored cookie.
            const std::string named = lower(domainAttribute);
            std::string domain = named;
            while (!domain.empty() && domain.back() == '.')
                domain.pop_back();
            if (psl_is_public_suffix(psl_builtin(), domain.c_str()) != 0) {
                if (named != lower(host))
                    return;
            } else if (domain.empty() || !web::domainMatches(lower(host), named)) {
                return;
            } else {
                cookie.domain = domain;
                cookie.hostOnly = false;
            }
        }
        // The query is cut off first, so "/a/b/c?x=1" hands on "/a/b/c". Without a "?" find gives
        // npos and the whole target remains.
        cookie.path =
            path.empty() ? web::defaultCookiePath(target.substr(0, target.find('?'))) : path;
        keep(cookie, now);
    }

    // A cookie is gone at the very moment of its expiry, not just after it; store, headerFor and
    // keep draw the line at the same place. Session cookies are not persistent and stay, whatever
    // the time.
    void dropExpired(Clock::time_point now) {
        cookies_.remove_if([now](const Cookie& c) { return c.persistent && c.expiry <= now; });
    }

    // Builds the Cookie header from pointers into the list, which stay good because nothing here
    // changes it. Cookies marked Secure are left out, so the comparison is with a header for a
    // request that may not carry them.
    std::string headerFor(const std::string& host, const std::string& target,
                          Clock::time_point now) const {
        const std::string requestHost = web::cookieHost(host);
        const std::string path = target.substr(0, target.find('?'));
        std::vector<const Cookie*> matching;
        for (const Cookie& c : cookies_) {
            // A host-only cookie needs the same host; one set with a Domain also goes to the hosts
            // domainMatches accepts.
            const bool hostFits =
                c.hostOnly ? requestHost == c.domain : web::domainMatches(requestHost, c.domain);
            if (!(c.persistent && c.expiry <= now) && !c.secureOnly && hostFits &&
                web::pathMatches(path, c.path))
                matching.push_back(&c);
        }
        // Longer paths come first, so "/a/b" goes before "/a" and that before "/". Among equal
        // lengths the older creation number leads, and a replaced cookie has kept its number and
        // with it its place.
        std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
            return a->path.size() != b->path.size() ? a->path.size() > b->path.size()
                                                    : a->creation < b->creation;
        });
        std::string header;
        for (const Cookie* c : matching)
            header += (header.empty() ? "" : "; ") + c->name + "=" + c->value;
        return header;
    }

    const std::list<Cookie>& cookies() const { return cookies_; }

private:
    // Gives no value for anything but digits with at most one leading "-", which makes store
    // ignore the attribute. "-1", "0" and "000" give a time long past, so the cookie deletes its
    // older copy.
    static std::optional<Clock::time_point> maxAge(const std::string& value,
                                                   Clock::time_point now) {
        const bool negative = value.starts_with('-');
        const std::string digits = negative ? value.substr(1) : value;
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // Leading zeros go before the length is judged; otherwise "00000000000005" would count as
        // a huge number and not as five seconds.
        const auto firstNonZero = digits.find_first_not_of('0');
        if (negative || firstNonZero == std::string::npos)
            return kLongAgo;
        // Beyond about 100 years a Max-Age is for ever.
        const std::string significant = digits.substr(firstNonZero);
        // The length is tested first, because std::stoll throws on a number it cannot hold, such
        // as the twenty digits of "99999999999999999999". Ten digits fit. The cookie still counts
        // as persistent, unlike a session cookie with the same expiry.
        if (significant.size() > 10 || std::stoll(significant) > 3'200'000'000)
            return kNever;
        return now + std::chrono::seconds(std::stoll(significant));
    }

    // Applies a parsed cookie to the list. The search for a cookie of the same identity comes
    // before the limits, so a replacement in a full domain pushes nothing out.
    void keep(Cookie cookie, Clock::time_point now) {
        const bool expired = cookie.persistent && cookie.expiry <= now;
        const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
            return c.domain == cookie.domain && c.name == cookie.name && c.path == cookie.path;
        });
        if (same != cookies_.end()) {
            if (expired) {
                cookies_.erase(same);
            } else {
                // The new cookie takes over the old number and is written into the old place in
                // the list. Its age therefore stays that of the first storing, while value, expiry
                // and flags are the new ones.
                cookie.creation = same->creation;
                *same = cookie;
            }
            return;
        }
        // A deletion that finds nothing to delete ends here, before the limits, and so costs a
        // full domain no cookie.
        if (expired)
            return;
        const auto ofDomain = [&](const Cookie& c) { return c.domain == cookie.domain; };
        // The list runs from oldest to newest, so the first cookie found for the domain is its
        // oldest. Testing for exactly 50 is enough, because each addition passes here and the
        // count cannot get beyond it.
        if (std::count_if(cookies_.begin(), cookies_.end(), ofDomain) == 50)
            cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), ofDomain));
        // A number is used up only by a cookie that really joins the list, not by a refused,
        // replacing or deleting one. The store has to count the same way, as firstDifference
        // compares the numbers too.
        cookie.creation = nextCreation_++;
        cookies_.push_back(cookie);
        // A full domain has already lost one by now, so in a store of 3,000 it goes to 2,999 and
        // back, and the store's oldest stays. It goes only when the domain had room.
        if (cookies_.size() > 3000)
            cookies_.pop_front();
    }

    // Age is the position in this list: both limits remove from the front, and nothing is ever
    // moved within it.
    std::list<Cookie> cookies_; // in the order of first storing
    std::uint64_t nextCreation_ = 0;
};

// A template because the two cookie types are unrelated and merely share their member names. The
// expiry is printed as the clock's raw count, so that a difference below one second shows as well.
template <typename Cookie> std::string describe(const Cookie& c) {
    return c.domain + " " + c.name + "=" + c.value + " path " + c.path +
           (c.hostOnly ? " host-only" : "") + (c.secureOnly ? " secure" : "") +
           (c.persistent ? " expires " + std::to_string(c.expiry.time_since_epoch().count()) : "") +
           " #" + std::to_string(c.creation);
}

// Where the store's cookies first differ from the model's, as a message; empty when they agree.
std::string firstDifference(const std::list<web::CookieStore::Cookie>& stored,
                            const std::list<ModelStore::Cookie>& expected) {
    // Both lists are walked in step, so a cookie missing from one shows at its own position, with
    // what follows it on the other side. "-" stands for the list that has ended.
    auto a = stored.begin();
    auto b = expected.begin();
    for (std::size_t at = 0;; ++a, ++b, ++at) {
        if (a == stored.end() || b == expected.end()) {
            if (a == stored.end() && b == expected.end())
                return {};
            return "cookie " + std::to_string(at) + ": " +
                   (a == stored.end() ? std::string("-") : describe(*a)) + " / " +
                   (b == expected.end() ? std::string("-") : describe(*b));
        }
        // Both iterators are known to be valid here, as the ends were tested above. HttpOnly is
        // not among the fields compared.
        if (a->name != b->name || a->value != b->value || a->domain != b->domain ||
            a->path != b->path || a->hostOnly != b->hostOnly || a->secureOnly != b->secureOnly ||
            a->persistent != b->persistent || a->expiry != b->expiry || a->creation != b->creation)
            return "cookie " + std::to_string(at) + ": " + describe(*a) + " / " + describe(*b);
    }
}

// A fixed sequence of choices, the same on every machine.
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    std::size_t below(std::size_t count) {
        // Unsigned arithmetic wraps round modulo 2^64 by the rules of the language, so the
        // sequence does not hang on the platform.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 31 bits are used because the low bits of such a generator repeat after short
        // periods. `count` must not be 0.
        return static_cast<std::size_t>((state_ >> 33) % count);
    }
    // The array is taken by reference so that its length comes from its type. The result refers to
    // the item in the array, not to a copy.
    template <typename T, std::size_t N> const T& oneOf(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::uint64_t state_;
};

// One row of the test: a sequence of replies against a store and a model that both start empty.
struct Run {
    const char* name;
    std::uint64_t seed;
    int replies;
    int cookiesPerReply; // at most; each reply has 1 to this many
    int hosts;           // h0.example.org ... as request hosts, beside a few fixed ones
    int names;
    int attributeChance; // in 100: how often a cookie carries each further attribute
    bool fillsADomain;   // whether some domain has to reach its 50 cookies on the way
    bool fillsTheStore;  // whether the store has to reach its 3,000
    // Whether a reply's names count up from a chosen one, as a peer setting more cookies than a
    // domain keeps does, with one in this many chosen on its own; 0 for each chosen on its own.
    int countingNames = 0;
    // In 100: how often a cookie carries the attributes its reply chose for all its cookies, as
    // the cookies of a flood mostly do, in place of attributes of its own.
    int sharedAttributes = 0;
};

// Beside plain values there are ones to trim, to ignore and to refuse, and a closing ";" that
// leaves an empty part. "max-age=5" runs out within a run, the 2015 date deletes at once, and 2
// March 2024 lies a day after kStart, farther than the clock moves.
const char* const kAttributes[] = {"Path=/",
                                   "path=/a",
                                   "Path=/a/b",
                                   "PATH=/a/",
                                   "Path=a",
                                   "Path=",
                                   "Domain=example.org",
                                   "domain=.EXAMPLE.org",
                                   "Domain=org",
                                   "Domain=other.net",
                                   "Domain=",
                                   "Domain=example.org.",
                                   "Max-Age=0",
                                   "Max-Age=-1",
                                   "max-age=5",
                                   "Max-Age=100000",
                                   "Max-Age=abc",
                                   "Max-Age=99999999999999999999",
                                   "Expires=Wed, 21 Oct 2015 07:28:00 GMT",
                                   "expires=Fri, 01 Jan 2100 00:00:00 GMT",
                                   "Expires=Sat, 02 Mar 2024 12:00:00 GMT",
                                   "Expires=garbage",
                                   "Secure",
                                   "secure",
                                   "HttpOnly",
                                   "SameSite=Lax",
                                   " Path = /a ",
                                   "Path=/a/b;"};

// Attributes as they follow a cookie's pair: each starts with ";".
std::string someAttributes(Choices& choose, int chance) {
    std::string attributes;
    // Each attribute drawn gives the chance of another: 45 in 100 makes about 0.8 a cookie, 70
    // about 2.3, and 0 none. The chance has to stay below 100, or the loop would not end.
    while (choose.below(100) < std::size_t(chance))
        attributes += std::string(choose.below(8) == 0 ? ";" : "; ") + choose.oneOf(kAttributes);
    return attributes;
}

std::string setCookieValue(Choices& choose, const Run& run, std::size_t nameIndex,
                           const std::string& replyAttributes) {
    // " spaced out " is trimmed before it is stored, the tab in "a\tb" is kept, and the control
    // character in "x\x01y" has the whole cookie refused.
    static const char* const kValues[] = {
        "v",     "",          "0123456789abcdef0123456789abcdef", " spaced out ", "a\tb", "x\x01y",
        "a=b=c", "\"quoted\""};
    std::string value = "c" + std::to_string(nameIndex);
    if (choose.below(50) == 0)
        value.insert(0, " ");
    // One cookie in thirty lacks its "=" and is mostly refused. With the value "a=b=c" it is not:
    // "c5a=b=c" is a cookie named "c5a".
    value += choose.below(30) == 0 ? "" : "=";
    value += choose.oneOf(kValues);
    // Runs without shared attributes draw no number here, as the first test already fails for
    // them.
    if (run.sharedAttributes > 0 && choose.below(100) < std::size_t(run.sharedAttributes))
        value += replyAttributes;
    else
        value += someAttributes(choose, run.attributeChance);
    // With its name in front the value is now longer than 4,096 bytes, so it must be refused
    // whatever else it holds.
    if (choose.below(400) == 0)
        value.append(4096, 'x');
    return value;
}

} // namespace

class CookieModelTest : public QObject {
    Q_OBJECT

private slots:
    void agreesWithThePlainRules();
};

// Store and model get the same values at the same times. Headers are compared before each reply
// and the full lists after it, and the first difference ends the test with the run and reply that
// showed it.
void CookieModelTest::agreesWithThePlainRules() {
    static const Run runs[] = {
        {"mixed attributes, few names: values and attributes change", 1, 400, 12, 2, 6, 45, false,
         false},
        {"mixed attributes, another seed", 7, 400, 12, 3, 8, 60, false, false},
        {"a domain fuller than its limit, few attributes", 2, 300, 120, 1, 90, 15, true, false},
        {"the same cookies again and again, as servers send them", 3, 300, 40, 1, 40, 10, false,
         false},
        {"more hosts than the store keeps in all", 4, 500, 80, 75, 60, 20, true, true},
        {"replies of more new cookies than a domain keeps", 5, 300, 160, 1, 170, 3, true, false,
         40},
        {"the same, with attributes, other hosts and repeats in the replies", 6, 300, 160, 2, 130,
         25, true, false, 40},
        {"the same, names overlapping the last reply's", 8, 300, 120, 1, 60, 2, true, false, 40},
        {"replies of thousands of cookies", 9, 12, 3000, 1, 2500, 0, true, false, 5000},
        {"floods whose cookies share their attributes", 10, 200, 160, 2, 170, 0, true, false, 40,
         90},
        {"shared attributes, few names, now and then a value of its own", 11, 300, 30, 3, 10, 30,
         false, false, 0, 70},
    };
    // Capitals and a closing dot test how hosts are normalised, and "org" is a public suffix that
    // sets cookies for itself.
    static const char* const kFixedHosts[] = {"www.example.org",  "a.example.org", "example.org",
                                              "WWW.Example.ORG.", "other.net",     "org"};
    // "x" does not start with "/", and "/a" and "/a/" differ only in the closing slash, which
    // matters for default paths and path matching.
    static const char* const kTargets[] = {"/", "/a/b", "/a/b/c?x=1", "/a", "x", "/a/"};
    for (const Run& run : runs) {
        Choices choose(run.seed);
        web::CookieStore store;
        ModelStore model;
        Clock::time_point now = kStart;
        std::size_t fullestDomain = 0, fullestStore = 0;
        for (int reply = 0; reply < run.replies; ++reply) {
            const std::string host =
                choose.below(4) == 0
                    ? std::string(choose.oneOf(kFixedHosts))
                    : "h" + std::to_string(choose.below(std::size_t(run.hosts))) + ".example.org";
            const std::string target = choose.oneOf(kTargets);
            // As before every request: expired cookies go, and the header is written.
            store.dropExpired(now);
            model.dropExpired(now);
            if (store.headerFor(host, target, now) != model.headerFor(host, target, now))
                QFAIL(qPrintable(
                    QString("%1: the header differs before reply %2").arg(run.name).arg(reply)));
            const std::size_t count = 1 + choose.below(std::size_t(run.cookiesPerReply));
            // Counting names start here and wrap round: with 130 names and a start of 100, the
            // thirty-first cookie is c0 again. A reply longer than the number of names thus
            // repeats some of them.
            const std::size_t firstName = choose.below(std::size_t(run.names));
            const std::string replyAttributes =
                run.sharedAttributes > 0 ? someAttributes(choose, 70) : std::string();
            std::vector<std::string> values;
            for (std::size_t i = 0; i < count; ++i) {
                const bool counting =
                    run.countingNames != 0 && choose.below(std::size_t(run.countingNames)) != 0;
                values.push_back(setCookieValue(choose, run,
                                                counting ? (firstName + i) % std::size_t(run.names)
                                                         : choose.below(std::size_t(run.names)),
                                                replyAttributes));
                // The model takes each value at once and the store takes them after the loop. That
                // is the same order at the same time, as `now` stands still within a reply.
                model.store(values.back(), host, target, now);
            }
            // A reply's values go into the store together, or now and then one by one.
            const web::CookieStore::Request request(host, target);
            if (choose.below(5) == 0) {
                for (const std::string& value : values)
                    store.store(value, request, now);
            } else {
                // The views point into `values`, so they are made only after the last push_back,
                // which could have moved the strings.
                const std::vector<std::string_view> views(values.begin(), values.end());
                store.storeAll(views, request, now);
            }
            const std::string difference = firstDifference(store.cookies(), model.cookies());
            if (!difference.empty())
                QFAIL(qPrintable(QString("%1: differs after reply %2 at %3")
                                     .arg(run.name)
                                     .arg(reply)
                                     .arg(QString::fromStdString(difference))));
            // Zero to three seconds pass between replies, so a cookie with five seconds to live
            // survives some replies and is gone a few later.
            now += std::chrono::seconds(choose.below(4));
            // Measured on the model, which has just been shown to hold the same cookies as the
            // store.
            fullestStore = std::max(fullestStore, model.cookies().size());
            std::map<std::string, std::size_t> perDomain;
            for (const auto& cookie : model.cookies())
                fullestDomain = std::max(fullestDomain, ++perDomain[cookie.domain]);
        }
        // A run that never reached a limit would not have shown what happens there.
        if (run.fillsADomain)
            QCOMPARE(fullestDomain, std::size_t(50));
        // The largest size is seen after a reply, when any cookie too many is already gone, so
        // exactly 3,000 is the most it can be.
        if (run.fillsTheStore)
            QCOMPARE(fullestStore, std::size_t(3000));
    }
}

// Runs on a core application without a GUI. The moc file is included below because the class with
// Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(CookieModelTest)
#include "tst_cookiemodel.moc"
