// Cookie storage (RFC 6265 section 5.3) and the Cookie header (5.4).
#include "CookieStore.h"

#include "AsciiText.h"
#include "SocketApi.h"

#include <libpsl.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace web {
namespace {

using Clock = CookieStore::Clock;

// RFC 6265 section 6.1's limits. A peer could otherwise fill the store without end, and every
// later request to it would carry the lot (and storing each would cost more than the last).
constexpr std::size_t kMaxCookiesPerDomain = 50;
constexpr std::size_t kMaxCookies = 3000;

// How many read cookies storeAll keeps room for between replies.
constexpr std::size_t kKeptReplyCookies = 1024;

bool isIpAddress(std::string_view host) {
    in_addr v4;
    return host.find(':') != std::string_view::npos ||
           inet_pton(AF_INET, std::string(host).c_str(), &v4) == 1;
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

CookieStore::Request::Request(std::string_view requestHost, std::string_view requestTarget)
    : host(cookieHost(requestHost)), namedHost(asciiLowerCase(requestHost)),
      defaultPath(defaultCookiePath(pathOf(requestTarget))) {}

bool CookieStore::isPublicSuffix(const std::string& domain) {
    if (!lastSuffixAnswer_ || lastSuffixAnswer_->domain != domain)
        lastSuffixAnswer_ = {domain, psl_is_public_suffix(psl_builtin(), domain.c_str()) != 0};
    return lastSuffixAnswer_->isPublicSuffix;
}

namespace {

// Up to eight bytes as one word: the first and the last four (or, of fewer than four, the first,
// the middle and the last byte), which with their number give each such text its own word.
[[gnu::always_inline]] inline std::uint64_t shortWord(std::string_view text) {
    const char* const at = text.data();
    const std::size_t size = text.size();
    std::uint64_t word = std::uint64_t(size) << 56;
    if (size >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + size - 4, 4);
        word ^= first | std::uint64_t(last) << 24;
    } else if (size > 0) {
        word ^= std::uint64_t(static_cast<unsigned char>(at[0])) |
                std::uint64_t(static_cast<unsigned char>(at[size / 2])) << 8 |
                std::uint64_t(static_cast<unsigned char>(at[size - 1])) << 16;
    }
    return word;
}

// A name or a path as one word: up to eight bytes as above, a longer one by FNV-1a.
[[gnu::always_inline]] inline std::uint64_t textWord(std::string_view text) {
    if (text.size() <= 8)
        return shortWord(text);
    std::uint64_t value = 0xcbf29ce484222325ull;
    for (const char c : text)
        value = (value ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return value;
}

// The words of a name and a path multiplied together. A peer could choose names that collide,
// but a domain holds at most kMaxCookiesPerDomain of them, so a collision costs little.
[[gnu::always_inline]] inline std::size_t nameAndPathHash(std::uint64_t nameWord,
                                                          std::uint64_t pathWord) {
    std::uint64_t value = (nameWord ^ 0xcbf29ce484222325ull) * 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 29) ^ pathWord) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(value ^ (value >> 32));
}

std::size_t nameAndPathHash(std::string_view name, std::string_view path) {
    return nameAndPathHash(textWord(name), textWord(path));
}

} // namespace

void CookieStore::store(std::string_view setCookie, std::string_view requestHost,
                        std::string_view requestTarget, Clock::time_point now) {
    store(setCookie, Request(requestHost, requestTarget), now);
}

void CookieStore::store(std::string_view setCookie, const Request& request, Clock::time_point now) {
    Incoming cookie;
    fromAttributes_.valid = false;
    if (read(setCookie, request, now, cookie))
        keep(cookie, now);
}

// RFC 6265 section 5.3 steps 1 to 10: the cookie a Set-Cookie value sets, read into `cookie` in
// place (its domain may view its own lowerDomain or that of a cookie read before it in the same
// call); false for one to ignore.
[[gnu::always_inline]] inline bool CookieStore::read(std::string_view setCookie,
                                                     const Request& request, Clock::time_point now,
                                                     Incoming& cookie) {
    SetCookieView& parsed = parsed_;
    if (!parseSetCookieView(setCookie, parsed))
        return false;
    cookie.name = parsed.name;
    cookie.value = parsed.value;
    FromAttributes& taken = fromAttributes_;
    if (!parsed.attributesKept || !taken.valid) {
        taken.valid = false;
        taken.secureOnly = parsed.secure;
        // Most cookies last for the session.
        if (!parsed.maxAge && !parsed.expires) {
            taken.persistent = false;
            taken.expiry = cookieTimeNever();
        } else {
            const std::optional<Clock::time_point> expiry = expiryOf(parsed, now);
            taken.persistent = expiry.has_value();
            taken.expiry = expiry.value_or(cookieTimeNever());
        }
        taken.hostOnly = true;
        taken.domain = request.host;
        taken.domainFits = parsed.domain.empty() || readDomain(parsed.domain, request, cookie);
        taken.path = parsed.path.empty() ? std::string_view(request.defaultPath) : parsed.path;
        taken.pathWord = textWord(taken.path);
        taken.valid = true;
    } else if (!parsed.path.empty()) {
        // The same bytes, in this value.
        taken.path = parsed.path;
    }
    if (!taken.domainFits)
        return false;
    cookie.secureOnly = taken.secureOnly;
    cookie.persistent = taken.persistent;
    cookie.expiry = taken.expiry;
    cookie.hostOnly = taken.hostOnly;
    cookie.domain = taken.domain;
    cookie.path = taken.path;
    cookie.hash = nameAndPathHash(textWord(cookie.name), taken.pathWord);
    return true;
}

// The cookie's Domain attribute, in lower case into its lowerDomain: false when it does not fit
// the request's host, or names a public suffix other than the host.
bool CookieStore::readDomain(std::string_view domain, const Request& request, Incoming& cookie) {
    // The attribute has to fit the host as the request named it, trailing dots included:
    // "example.org." does not fit "www.example.org". Only the public-suffix list is asked
    // without them, since "co.uk." is the suffix "co.uk" all the same.
    const std::string named = asciiLowerCase(domain);
    cookie.lowerDomain.assign(withoutTrailingDots(named));
    // A public suffix is taken only as the host itself, for a host-only cookie.
    if (isPublicSuffix(cookie.lowerDomain))
        return named == request.namedHost;
    if (cookie.lowerDomain.empty() || !domainMatches(request.namedHost, named))
        return false;
    fromAttributes_.hostOnly = false;
    fromAttributes_.domain = cookie.lowerDomain;
    return true;
}

void CookieStore::storeAll(std::span<const std::string_view> setCookies, const Request& request,
                           Clock::time_point now) {
    // Read in place and never moved, since a cookie's domain may view its own string or that of
    // one before it.
    if (replyCookies_.size() < setCookies.size())
        replyCookies_.resize(setCookies.size());
    fromAttributes_.valid = false;
    std::size_t count = 0;
    for (const std::string_view setCookie : setCookies)
        if (read(setCookie, request, now, replyCookies_[count]))
            ++count;
    keepReply(std::span<const Incoming>(replyCookies_.data(), count), now);
    // A peer's flood of cookies is not held on to for the rest of the run.
    if (replyCookies_.size() > kKeptReplyCookies) {
        replyCookies_ = {};
        runSlots_ = {};
    }
}

void CookieStore::keepReply(std::span<const Incoming> cookies, Clock::time_point now) {
    const std::size_t runStart = distinctRunStart(cookies, now);
    bool tried = false;
    for (std::size_t at = 0; at < cookies.size(); ++at) {
        if (!tried && at >= runStart && cookies.size() - at > kMaxCookiesPerDomain) {
            Domain* domain = findDomain(cookies[at].domain);
            if (domain != nullptr && domain->order.size() == kMaxCookiesPerDomain) {
                tried = true;
                if (eachComesNew(*domain, cookies.subspan(at))) {
                    keepLastOfRun(*domain, cookies.subspan(at));
                    return;
                }
            }
        }
        keep(cookies[at], now);
    }
}

// A run of cookies each of which comes new to the full domain: each would take the domain's
// oldest place, and all but the last 50 would be pushed out again by those after them. Only the
// last 50 are stored, as they would have come; their numbers of first storing count the others.
void CookieStore::keepLastOfRun(Domain& domain, std::span<const Incoming> run) {
    nextCreation_ += run.size() - kMaxCookiesPerDomain;
    // The domain's own cookies may share a name and path with these (each pushed out before
    // that one would come), so they take the oldest places without asking the index.
    for (const Incoming& cookie : run.last(kMaxCookiesPerDomain))
        takeOldestPlace(domain, cookie);
}

const CookieStore::Members::iterator*
CookieStore::NameIndex::find(std::size_t hash, std::string_view name, std::string_view path) const {
    if (slots_.empty())
        return nullptr;
    for (std::size_t at = home(hash);; at = (at + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[at];
        if (!slot.used)
            return nullptr;
        if (slot.hash == hash && slot.member->cookie->name == name &&
            slot.member->cookie->path == path)
            return &slot.member;
    }
}

void CookieStore::NameIndex::insert(Members::iterator member) {
    if (2 * (used_ + 1) > slots_.size())
        grow();
    std::size_t at = home(member->hash);
    while (slots_[at].used)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {member, member->hash, true};
    ++used_;
}

// Empties the member's slot and moves later ones of the same run back into the gap, each as far
// as its home slot allows, so that every member stays reachable from its home without markers.
void CookieStore::NameIndex::erase(Members::iterator member) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t gap = home(member->hash);
    while (slots_[gap].member != member)
        gap = (gap + 1) & mask;
    for (std::size_t at = (gap + 1) & mask; slots_[at].used; at = (at + 1) & mask) {
        // Whether the gap lies between this member's home and where it is now.
        const std::size_t fromHome = (at - home(slots_[at].hash)) & mask;
        if (fromHome >= ((at - gap) & mask)) {
            slots_[gap] = slots_[at];
            gap = at;
        }
    }
    slots_[gap] = Slot{};
    --used_;
}

void CookieStore::NameIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 8 : 2 * slots_.size());
    old.swap(slots_);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.used)
            insert(slot.member);
}

CookieStore::Domain* CookieStore::findDomain(std::string_view name) {
    if (lastDomain_.entry == nullptr || lastDomain_.entry->first != name) {
        const auto found = domains_.find(name);
        if (found == domains_.end())
            return nullptr;
        lastDomain_.entry = &*found;
    }
    return &lastDomain_.entry->second;
}

// Removes one cookie from the store and from its domain's index, and the domain when it is left
// with none. `domain` is the entry of domains_ that holds `at`.
void CookieStore::erase(Domain& domain, Members::iterator at) {
    const Position cookie = at->cookie;
    domain.byName.erase(at);
    domain.order.erase(at);
    if (domain.order.empty()) {
        lastDomain_.entry = nullptr;
        domains_.erase(cookie->domain);
    }
    cookies_.erase(cookie);
}

// Where the cookies at the end of a reply begin that all go to one domain, none of them expired
// and no two of the same name and path: each of them is new to the domain when it comes, unless
// the domain held its name and path before.
std::size_t CookieStore::distinctRunStart(std::span<const Incoming> cookies,
                                          Clock::time_point now) {
    if (cookies.empty())
        return 0;
    // Open addressing over the run's positions, at most half full, each hash starting from its
    // top bits as in a domain's index. A slot holds the number of the reply it was filled for
    // in its high half and the position (from 1) in its low half: the slots of earlier replies
    // count as free, so the table is cleared only when it changes size.
    const std::size_t slotCount = std::bit_ceil(2 * cookies.size());
    const unsigned shift = 64 - static_cast<unsigned>(std::countr_zero(slotCount));
    if (runSlots_.size() != slotCount || ++runNumber_ == 0) {
        runSlots_.assign(slotCount, 0);
        runNumber_ = 1;
    }
    const std::uint64_t thisRun = std::uint64_t(runNumber_) << 32;
    const std::string_view domain = cookies.back().domain;
    std::size_t start = cookies.size();
    for (; start > 0; --start) {
        const Incoming& cookie = cookies[start - 1];
        // Host-only cookies all view the request's host: the same bytes need no comparing.
        const bool sameDomain = cookie.domain.size() == domain.size() &&
                                (cookie.domain.data() == domain.data() || cookie.domain == domain);
        if (!sameDomain || (cookie.persistent && cookie.expiry <= now))
            break;
        std::size_t at =
            static_cast<std::size_t>((std::uint64_t(cookie.hash) * 0x9E3779B97F4A7C15ull) >> shift);
        bool repeated = false;
        for (; (runSlots_[at] >> 32) == runNumber_; at = (at + 1) & (slotCount - 1)) {
            const Incoming& other = cookies[static_cast<std::uint32_t>(runSlots_[at]) - 1];
            if (other.hash == cookie.hash && other.name == cookie.name &&
                other.path == cookie.path) {
                repeated = true;
                break;
            }
        }
        if (repeated)
            break;
        runSlots_[at] = thisRun | start;
    }
    return start;
}

// Whether each of these cookies, stored in turn into the full domain, would be new to it when it
// comes. Each new one pushes the domain's oldest out, so the one at place j may share its name
// and path with one of the j oldest, which are gone by then, but with no other; from place 50 on
// the domain holds only cookies of the run.
bool CookieStore::eachComesNew(const Domain& domain, std::span<const Incoming> cookies) const {
    std::array<std::uint64_t, kMaxCookiesPerDomain> creations; // oldest first
    std::size_t held = 0;
    for (const Member& member : domain.order)
        creations[held++] = member.cookie->creation;
    for (std::size_t place = 0; place < cookies.size() && place < held; ++place) {
        const Incoming& cookie = cookies[place];
        const Members::iterator* same = domain.byName.find(cookie.hash, cookie.name, cookie.path);
        if (same != nullptr && (place == 0 || (*same)->cookie->creation > creations[place - 1]))
            return false;
    }
    return true;
}

// A full domain gives up its oldest for a new cookie: its place in the store and in its domain
// moves to the end, and its strings and slots are reused as they are, so a peer that keeps
// setting new cookies costs no allocation.
void CookieStore::takeOldestPlace(Domain& domain, const Incoming& cookie) {
    const Members::iterator reused = domain.order.begin();
    domain.byName.erase(reused);
    Cookie& stored = *reused->cookie;
    stored.name.assign(cookie.name);
    stored.value.assign(cookie.value);
    stored.path.assign(cookie.path);
    stored.hostOnly = cookie.hostOnly;
    stored.secureOnly = cookie.secureOnly;
    stored.persistent = cookie.persistent;
    stored.expiry = cookie.expiry;
    stored.creation = nextCreation_++;
    reused->hash = cookie.hash;
    cookies_.splice(cookies_.end(), cookies_, reused->cookie);
    domain.order.splice(domain.order.end(), domain.order, reused);
    domain.byName.insert(reused);
}

// RFC 6265 section 5.3 steps 11 and 12, with the limits above. Every step finds what it needs
// through the index, so storing a cookie costs the same however full the store is.
void CookieStore::keep(const Incoming& cookie, Clock::time_point now) {
    const bool expired = cookie.persistent && cookie.expiry <= now;
    const std::size_t hash = cookie.hash;
    Domain* domain = findDomain(cookie.domain);
    if (domain != nullptr) {
        if (const Members::iterator* old = domain->byName.find(hash, cookie.name, cookie.path)) {
            if (expired) {
                erase(*domain, *old);
                return;
            }
            Cookie& stored = *(*old)->cookie;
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
    if (domain != nullptr && domain->order.size() == kMaxCookiesPerDomain) {
        takeOldestPlace(*domain, cookie);
        return;
    }
    if (domain == nullptr) {
        auto& entry = *domains_.try_emplace(std::string(cookie.domain)).first;
        lastDomain_.entry = &entry;
        domain = &entry.second;
    }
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
    domain->order.push_back({std::prev(cookies_.end()), hash});
    domain->byName.insert(std::prev(domain->order.end()));
    // The domain just got a cookie, so erasing its oldest never removes the domain's entry.
    if (domain->order.size() > kMaxCookiesPerDomain)
        erase(*domain, domain->order.begin());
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
            erase(domain, *domain.byName.find(nameAndPathHash(cookie->name, cookie->path),
                                              cookie->name, cookie->path));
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
