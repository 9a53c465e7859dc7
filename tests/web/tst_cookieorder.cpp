// The cookie store's order and limits as the store fills, empties and fills again: which cookie is
// the oldest of its domain and of the whole store, what a replacement or a deletion does to that
// order, and that a moved store keeps finding its cookies.
#include "CookieStore.h"
#include "WebTestSupport.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using webtest::bytes;
using Clock = web::CookieStore::Clock;
using namespace std::chrono_literals;

namespace {

// 2024-03-01 12:00:00 UTC.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1709294400));

// Each index is a domain of its own, such as "h3.test", with its own limit of 50 cookies.
std::string host(int index) {
    return "h" + std::to_string(index) + ".test";
}

// Everything is stored at the same kNow, so no cookie runs out between two calls. One goes by
// Max-Age=0, by a limit, or by a dropExpired with a later time.
void store(web::CookieStore& cookies, const std::string& fromHost, const std::string& setCookie) {
    cookies.store(setCookie, fromHost, "/", kNow);
}

// `count` cookies c<first>... for `fromHost`.
void fill(web::CookieStore& cookies, const std::string& fromHost, int first, int count) {
    // The names run from `first` up to `first + count - 1`: a first of 5 and a count of 51 give c5
    // to c55, stored in that order.
    for (int i = first; i < first + count; ++i)
        store(cookies, fromHost, "c" + std::to_string(i) + "=v");
}

// The store as "domain name=value", oldest first.
std::vector<std::string> listing(const web::CookieStore& cookies) {
    // The order is that of cookies() itself, unsorted, because the order is what the tests check.
    // Paths are left out, so two cookies that differ in path alone look alike here.
    std::vector<std::string> lines;
    for (const auto& cookie : cookies.cookies())
        lines.push_back(cookie.domain + " " + cookie.name + "=" + cookie.value);
    return lines;
}

// Stops at the end of `lines`, so a store with one cookie gives just that one where three were
// asked for.
std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < lines.size() && i < from + count; ++i)
        text += (text.empty() ? "" : ", ") + lines[i];
    return text;
}

// `run` gets an empty store and brings it to the state that the other members describe. A null
// `header` means that the header is not checked.
struct Case {
    const char* name;
    std::function<void(web::CookieStore&)> run;
    std::size_t size;
    const char* oldest; // the first three cookies of the store
    const char* newest; // the last one
    const char* header; // sent to h0.test, path "/"
};

// The store written the plain way: one list in the order of first storing, searched from end to
// end for every cookie, with the same limits. What the store's index finds has to agree with it.
class PlainStore {
public:
    // Takes the parts of a cookie ready made, with expiry as a plain flag, so neither parsing nor
    // a clock plays a part here. The cookie is looked up before the limits apply, so replacing or
    // deleting pushes nothing out.
    void store(const std::string& domain, const std::string& name, const std::string& path,
               const std::string& value, bool expired) {
        const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Entry& entry) {
            return entry.domain == domain && entry.name == name && entry.path == path;
        });
        // Only the value is overwritten, in place. The entry keeps its position and thereby its
        // age.
        if (same != cookies_.end()) {
            if (expired)
                cookies_.erase(same);
            else
                same->value = value;
            return;
        }
        // Deleting an unknown cookie must not reach the limits below, where it would cost a full
        // domain its oldest.
        if (expired)
            return;
        const auto ofDomain = [&](const Entry& entry) { return entry.domain == domain; };
        // The first entry of the domain is its oldest, since entries are added at the end alone.
        // It goes before the new one comes, so the domain stays at 50.
        if (std::count_if(cookies_.begin(), cookies_.end(), ofDomain) == 50)
            cookies_.erase(std::find_if(cookies_.begin(), cookies_.end(), ofDomain));
        cookies_.push_back({domain, name, path, value});
        // When the domain has just given one up, the size is back to what it was and this does not
        // apply. Otherwise the store's oldest goes, whatever its domain.
        if (cookies_.size() > 3000)
            cookies_.erase(cookies_.begin());
    }
    // Has to write its lines exactly as listingWithPaths does, as the two results are compared as
    // text.
    std::vector<std::string> listing() const {
        std::vector<std::string> lines;
        for (const Entry& entry : cookies_)
            lines.push_back(entry.domain + " " + entry.name + "=" + entry.value + " " + entry.path);
        return lines;
    }

private:
    struct Entry {
        std::string domain, name, path, value;
    };
    // There are no creation numbers: position is the one record of age, so an entry must never be
    // moved.
    std::vector<Entry> cookies_;
};

// The path belongs in the line because the long runs keep cookies of one name under several paths.
// Without it, a replacement that hit the wrong one could go unnoticed.
std::vector<std::string> listingWithPaths(const web::CookieStore& cookies) {
    std::vector<std::string> lines;
    for (const auto& cookie : cookies.cookies())
        lines.push_back(cookie.domain + " " + cookie.name + "=" + cookie.value + " " + cookie.path);
    return lines;
}

} // namespace

class CookieOrderTest : public QObject {
    Q_OBJECT

private slots:
    void keepsOrderAndLimits();
    void perDomainCountsStayWithinLimit();
    void movedStoreKeepsFindingCookies();
    void agreesWithAPlainList();
};

// Each case starts with a store of its own, so the cases do not depend on their order. The size,
// the first three cookies and the last together pin down which cookie was dropped and where the
// new one went.
void CookieOrderTest::keepsOrderAndLimits() {
    const Case cases[] = {
        {"domains interleaved: the store's oldest goes, whatever its domain",
         [](web::CookieStore& cookies) {
             // 60 domains of 50, taken in turns, then one cookie of a new domain, and one for the
             // domain that lost its oldest: it loses no other, the store's oldest goes.
             for (int i = 0; i < 50; ++i)
                 for (int h = 0; h < 60; ++h)
                     store(cookies, host(h), "c" + std::to_string(i) + "=v");
             // The store is full at 60 times 50. "late" pushes out c0 of h0, the store's oldest.
             // h0 then has 49, so "later" needs no place from its own domain and pushes out c0 of
             // h1, which leaves c0 of h2 in front.
             store(cookies, host(60), "late=v");
             store(cookies, host(0), "later=v");
         },
         3000, "h2.test c0=v, h3.test c0=v, h4.test c0=v", "h0.test later=v",
         "c1=v; c2=v; c3=v; c4=v; c5=v; c6=v; c7=v; c8=v; c9=v; c10=v; c11=v; c12=v; c13=v; "
         "c14=v; c15=v; c16=v; c17=v; c18=v; c19=v; c20=v; c21=v; c22=v; c23=v; c24=v; c25=v; "
         "c26=v; c27=v; c28=v; c29=v; c30=v; c31=v; c32=v; c33=v; c34=v; c35=v; c36=v; c37=v; "
         "c38=v; c39=v; c40=v; c41=v; c42=v; c43=v; c44=v; c45=v; c46=v; c47=v; c48=v; c49=v; "
         "later=v"},
        {"a full domain drops its own oldest, not the store's",
         [](web::CookieStore& cookies) {
             // This cookie is older than all those of h0, yet it stays: the 51st of h0 pushes out
             // c0 of h0. One and 50 make 51.
             store(cookies, host(1), "first=v");
             fill(cookies, host(0), 0, 51);
         },
         51, "h1.test first=v, h0.test c1=v, h0.test c2=v", "h0.test c50=v", nullptr},
        {"a replaced cookie keeps its place in its domain",
         [](web::CookieStore& cookies) {
             // The new value does not make c0 young again. It is still the oldest of the 50, so
             // c50 pushes it out and c1 leads.
             fill(cookies, host(0), 0, 50);
             store(cookies, host(0), "c0=new");
             store(cookies, host(0), "c50=v");
         },
         50, "h0.test c1=v, h0.test c2=v, h0.test c3=v", "h0.test c50=v", nullptr},
        {"a full domain's newest answers to its own name, the dropped one to none",
         [](web::CookieStore& cookies) {
             // c50 pushes out c0, and c0 comes back as a new cookie that pushes out c1. Deleting
             // c50 leaves 49. Deleting c1 finds nothing, and must not hit another cookie that took
             // over its place.
             fill(cookies, host(0), 0, 50);
             store(cookies, host(0), "c50=v");
             store(cookies, host(0), "c0=back");
             store(cookies, host(0), "c50=x; Max-Age=0");
             store(cookies, host(0), "c1=x; Max-Age=0");
         },
         49, "h0.test c2=v, h0.test c3=v, h0.test c4=v", "h0.test c0=back", nullptr},
        {"a replaced cookie keeps its place in the store",
         [](web::CookieStore& cookies) {
             // The same at the store's limit: with 3,000 cookies the replaced c0 is still the
             // oldest of all, and the first cookie of h60 pushes it out.
             for (int h = 0; h < 60; ++h)
                 fill(cookies, host(h), 0, 50);
             store(cookies, host(0), "c0=new");
             store(cookies, host(60), "x=v");
         },
         3000, "h0.test c1=v, h0.test c2=v, h0.test c3=v", "h60.test x=v", nullptr},
        {"a replacement keeps its place among cookies sent",
         [](web::CookieStore& cookies) {
             // The header follows the age as well: c0 is sent first with its new value, not last.
             fill(cookies, host(0), 0, 3);
             store(cookies, host(0), "c0=new");
         },
         3, "h0.test c0=new, h0.test c1=v, h0.test c2=v", "h0.test c2=v", "c0=new; c1=v; c2=v"},
        {"a deleted cookie set again is the newest",
         [](web::CookieStore& cookies) {
             // Unlike a replacement, a deletion forgets the age, so c0 comes back behind c2 both
             // in the list and in the header.
             fill(cookies, host(0), 0, 3);
             store(cookies, host(0), "c0=x; Max-Age=0");
             store(cookies, host(0), "c0=again");
         },
         3, "h0.test c1=v, h0.test c2=v, h0.test c0=again", "h0.test c0=again",
         "c1=v; c2=v; c0=again"},
        {"a deletion frees a place in its domain",
         [](web::CookieStore& cookies) {
             // With c10 gone the domain counts 49, so c50 fits and c0 stays in front. A count left
             // at 50 would cost it c0.
             fill(cookies, host(0), 0, 50);
             store(cookies, host(0), "c10=x; Max-Age=0");
             store(cookies, host(0), "c50=v");
         },
         50, "h0.test c0=v, h0.test c1=v, h0.test c2=v", "h0.test c50=v", nullptr},
        {"expired cookies dropped free their places and names",
         [](web::CookieStore& cookies) {
             // 48 and two short ones fill the domain. Twenty seconds on, the two with ten seconds
             // to live are dropped, and two new cookies bring it back to 50 without costing c0.
             // "short1" has to count as new again.
             fill(cookies, host(0), 0, 48);
             store(cookies, host(0), "short1=v; Max-Age=10");
             store(cookies, host(0), "short2=v; Max-Age=10");
             cookies.dropExpired(kNow + 20s);
             store(cookies, host(0), "short1=again");
             store(cookies, host(0), "late=v");
         },
         50, "h0.test c0=v, h0.test c1=v, h0.test c2=v", "h0.test late=v", nullptr},
        {"a domain emptied and filled again starts afresh",
         [](web::CookieStore& cookies) {
             // Once c0 and c1 are deleted, h0 holds nothing and its count has to start again at
             // zero. Of the 51 that follow only c5 is pushed out, which leaves 50 and the one of
             // h1, now the oldest.
             fill(cookies, host(0), 0, 2);
             store(cookies, host(1), "other=v");
             store(cookies, host(0), "c0=x; Max-Age=0");
             store(cookies, host(0), "c1=x; Max-Age=0");
             fill(cookies, host(0), 5, 51);
         },
         51, "h1.test other=v, h0.test c6=v, h0.test c7=v", "h0.test c55=v", nullptr},
        {"same name, other path: two cookies, replaced one by one",
         [](web::CookieStore& cookies) {
             // The third value replaces the one under "/" and leaves "/x" alone; the deletion then
             // takes "/x" alone. What is left is a=3.
             store(cookies, host(0), "a=1; Path=/");
             store(cookies, host(0), "a=2; Path=/x");
             store(cookies, host(0), "a=3; Path=/");
             store(cookies, host(0), "a=x; Path=/x; Max-Age=0");
         },
         1, "h0.test a=3", "h0.test a=3", "a=3"},
        {"host-only and domain cookies of one name share a place",
         [](web::CookieStore& cookies) {
             // Whether a cookie is host-only is not part of its identity. The one with a Domain
             // therefore replaces a=1 in its place before b, and no third cookie appears.
             store(cookies, host(0), "a=1");
             store(cookies, host(0), "b=1");
             store(cookies, host(0), "a=2; Domain=h0.test");
         },
         2, "h0.test a=2, h0.test b=1", "h0.test b=1", "a=2; b=1"},
    };
    for (const Case& c : cases) {
        web::CookieStore cookies;
        c.run(cookies);
        const std::vector<std::string> lines = listing(cookies);
        // The size comes first for a reason: no case expects an empty store, so `lines.back()`
        // further down has a line to read.
        QVERIFY2(lines.size() == c.size,
                 qPrintable(QStringLiteral("%1: %2 cookies").arg(c.name).arg(lines.size())));
        // One side is a std::string, so this compares the text and not two pointers.
        QVERIFY2(joined(lines, 0, 3) == c.oldest,
                 qPrintable(QString::fromStdString(c.name + (": " + joined(lines, 0, 3)))));
        QVERIFY2(lines.back() == c.newest,
                 qPrintable(QString::fromStdString(c.name + (": " + lines.back()))));
        if (c.header)
            QVERIFY2(cookies.headerFor("h0.test", "/", kNow) == c.header,
                     qPrintable(QString::fromStdString(
                         c.name + (": " + cookies.headerFor("h0.test", "/", kNow)))));
    }
}

void CookieOrderTest::perDomainCountsStayWithinLimit() {
    // Cookies for a host and its parent domain, stored and deleted in a mixed order: the limits
    // hold at every step, and deleting what is left empties the store.
    web::CookieStore cookies;
    // The size at the last full count, taken in round 3,950; the check after the loop uses it.
    std::size_t stored = 0;
    for (int round = 0; round < 4000; ++round) {
        const int h = round % 70;
        // 13 and 61 have no common factor, so 61 rounds in a row use each of the 61 names once, in
        // a scattered order.
        const std::string name = "n" + std::to_string((round * 13) % 61);
        // Every fifth round sets its cookie for the parent domain, which hosts share. Its limit is
        // thus filled from several hosts, while the others fill their own.
        const bool parent = round % 5 == 0;
        const std::string domain = parent ? "; Domain=test.example" : "";
        const std::string from = "h" + std::to_string(h) + ".test.example";
        // Every eleventh round deletes. The cookie it names may not be there, and then nothing has
        // to happen.
        if (round % 11 == 0)
            cookies.store(name + "=x; Max-Age=0" + domain, from, "/", kNow);
        else
            cookies.store(name + "=v" + domain, from, "/", kNow);
        QVERIFY(cookies.cookies().size() <= 3000);
        // The size is checked in every round, but the count by domain goes through the whole store
        // and is made in every fiftieth.
        if (round % 50 != 0)
            continue;
        std::map<std::string, std::size_t> perDomain;
        for (const auto& cookie : cookies.cookies())
            ++perDomain[cookie.domain];
        for (const auto& [domainName, count] : perDomain)
            QVERIFY2(count <= 50, qPrintable(QString::fromStdString(domainName)));
        stored = cookies.cookies().size();
    }
    // Guards the test itself: limits that hold in a nearly empty store would show little.
    QVERIFY(stored > 1000);
    // Names and domains are copied out first, because each deletion changes the list that would
    // otherwise be walked.
    std::vector<std::pair<std::string, std::string>> left;
    for (const auto& cookie : cookies.cookies())
        left.emplace_back(cookie.name, cookie.domain);
    // Each deletion is sent from the cookie's own domain and names it as Domain. That reaches
    // host-only cookies as well as those of the parent, since both kinds share one identity.
    for (const auto& [name, domain] : left)
        cookies.store(name + "=x; Max-Age=0; Domain=" + domain, domain, "/", kNow);
    QCOMPARE(cookies.cookies().size(), std::size_t(0));
}

// The steps after each move need both a cookie found by name and a right count for its domain, so
// an index left behind by the move would show.
void CookieOrderTest::movedStoreKeepsFindingCookies() {
    web::CookieStore first;
    fill(first, host(0), 0, 50);
    web::CookieStore moved(std::move(first));
    // Has to find the c0 that came with the move. Taken for a new cookie it would push out the old
    // c0, then c50 would push out c1, and c2 would be in front instead of c1.
    store(moved, host(0), "c0=new");
    store(moved, host(0), "c50=v");
    QCOMPARE(moved.cookies().size(), std::size_t(50));
    QCOMPARE(moved.cookies().front().name, std::string("c1"));
    web::CookieStore assigned;
    // Put there to be lost: the assignment has to replace what the target held, and the empty
    // header for h1 at the end shows that it did.
    store(assigned, host(1), "gone=v");
    assigned = std::move(moved);
    // After the second move a deletion has to find its cookie too: c1 goes, 49 remain and c2
    // leads.
    store(assigned, host(0), "c1=x; Max-Age=0");
    QCOMPARE(assigned.cookies().size(), std::size_t(49));
    QCOMPARE(assigned.cookies().front().name, std::string("c2"));
    QCOMPARE(bytes(assigned.headerFor(host(1), "/", kNow)), QByteArray());
}

void CookieOrderTest::agreesWithAPlainList() {
    // Long runs of storing, replacing and deleting through one store and through the plain list,
    // compared step by step: a cookie the index loses or finds twice, or a domain it keeps
    // after its last cookie went, shows as a difference. The names of a run share most of their
    // letters, so their hashes crowd the same slots.
    struct Run {
        // Printed with the step when the two stores differ.
        const char* name;
        int hosts;
        int names;
        // Paths are "/p0", "/p1" and so on. A name can exist once under each, so names times paths
        // is the most a host can ask for.
        int paths;
        int deleteEvery; // every n-th step deletes with Max-Age=0; 0 for never
        int steps;
        int compareEvery; // steps between two comparisons, and after the last
    };
    // 80 names on one host go past its 50 places, whereas 6 names under 2 paths make 12 cookies at
    // most, few enough to be deleted down to none. 70 hosts could hold 3,500 together, more than
    // the store's 3,000; that run compares in every 97th step, as its lists are long.
    const Run runs[] = {
        {"one host, more names than a domain keeps", 1, 80, 1, 0, 3000, 1},
        {"one host, names and paths, deleted now and then", 1, 40, 3, 4, 3000, 1},
        {"one host, deleted often: the domain empties and comes back", 1, 6, 2, 2, 2000, 1},
        {"a few hosts, their cookies in turns", 3, 60, 2, 7, 4000, 1},
        {"more hosts than the store keeps in all", 70, 55, 1, 13, 8000, 97},
    };
    for (const Run& run : runs) {
        web::CookieStore cookies;
        PlainStore plain;
        std::uint32_t random = 12345;
        const auto next = [&random](int below) {
            // The unsigned product wraps round by the rules of the language, and the lowest eight
            // bits, which repeat soonest, are shifted out. The start value is fixed, so a failing
            // step comes again in the next run. `below` must be above 0.
            random = random * 1103515245u + 12345u;
            return int((random >> 8) % std::uint32_t(below));
        };
        for (int step = 0; step < run.steps; ++step) {
            // Host, name and path are drawn in statements of their own, which fixes the order of
            // the draws. A run with one host still uses up a number here.
            const std::string domain = "h" + std::to_string(next(run.hosts)) + ".test";
            const std::string name = "session-" + std::to_string(next(run.names));
            const std::string path = "/p" + std::to_string(next(run.paths));
            // The step number makes every value a new one, so a replacement that was missed or hit
            // the wrong cookie shows as an old value.
            const std::string value = std::to_string(step);
            // The test for 0 also keeps the remainder from dividing by zero. Step 0 is a deletion
            // in the runs that delete at all, and so meets an empty store.
            const bool expired = run.deleteEvery != 0 && step % run.deleteEvery == 0;
            cookies.store(name + "=" + value + "; Path=" + path + (expired ? "; Max-Age=0" : ""),
                          domain, "/", kNow);
            // The host name can be passed as the domain because the cookie is set without a Domain
            // attribute, and the name is already in small letters with no closing dot.
            plain.store(domain, name, path, value, expired);
            const bool compare = step % run.compareEvery == 0 || step == run.steps - 1;
            // Both listings are built only in the steps that compare. They hold every cookie in
            // order, so one lost, doubled or out of place is enough to fail.
            if (compare && listingWithPaths(cookies) != plain.listing())
                QFAIL(qPrintable(QString("%1: differs after step %2").arg(run.name).arg(step)));
        }
    }
}

// These tests need no GUI, so a core application is enough to run them.
QTEST_GUILESS_MAIN(CookieOrderTest)
#include "tst_cookieorder.moc"
