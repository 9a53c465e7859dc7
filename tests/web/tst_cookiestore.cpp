// The cookie store: which cookies are kept (RFC 6265 with the public-suffix list) and which are
// sent back to which host and path, and when they expire.
#include "CookieStore.h"
#include "WebTestSupport.h"

#include <QTest>

using webtest::bytes;
using Clock = web::CookieStore::Clock;
using namespace std::chrono_literals;

namespace {

// 2024-03-01 12:00:00 UTC.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1709294400));

} // namespace

// Each data function fills the table for the test of the same name without "_data", and Qt Test
// runs that test once per row. Time is passed to the store as an argument, so expiry is tested by
// handing over a later time and without waiting.
class CookieStoreTest : public QObject {
    Q_OBJECT

private slots:
    void matchesHostAndPath_data();
    void matchesHostAndPath();
    void replacesAndOrders();
    void boundsTheStore();
    void expires_data();
    void expires();
    void parsesCookieDates_data();
    void parsesCookieDates();
};

// A row is one Set-Cookie value, the host and target it came from, and the host and target of a
// later request. Only the resulting Cookie header is checked, so an empty "sent" does not tell a
// cookie that was refused from one that was kept but does not match.
void CookieStoreTest::matchesHostAndPath_data() {
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("fromHost");
    QTest::addColumn<QByteArray>("fromTarget");
    QTest::addColumn<QByteArray>("toHost");
    QTest::addColumn<QByteArray>("toTarget");
    QTest::addColumn<QByteArray>("sent"); // the Cookie header, empty when none

    struct Case {
        const char* name;
        const char* setCookie;
        const char* fromHost;
        const char* fromTarget;
        const char* toHost;
        const char* toTarget;
        const char* sent;
    };
    const Case cases[] = {
        {"host-only, same host", "a=1", "www.example.com", "/", "www.example.com", "/x", "a=1"},
        {"host-only, host in other case", "a=1", "WWW.Example.com", "/", "www.example.COM", "/",
         "a=1"},
        {"host-only, not to a subdomain", "a=1", "www.example.com", "/", "sub.www.example.com", "/",
         ""},
        {"host-only, not to the parent", "a=1", "www.example.com", "/", "example.com", "/", ""},
        {"domain, to the parent", "a=1; Domain=example.com", "www.example.com", "/", "example.com",
         "/", "a=1"},
        {"domain, to a sibling", "a=1; Domain=example.com", "www.example.com", "/",
         "mail.example.com", "/", "a=1"},
        {"domain with leading dot", "a=1; domain=.Example.com", "www.example.com", "/",
         "x.example.com", "/", "a=1"},
        {"domain, dot boundary", "a=1; Domain=example.com", "www.example.com", "/",
         "notexample.com", "/", ""},
        {"domain not of the host is refused", "a=1; Domain=other.com", "www.example.com", "/",
         "other.com", "/", ""},
        {"domain of a subdomain is refused", "a=1; Domain=sub.www.example.com", "www.example.com",
         "/", "sub.www.example.com", "/", ""},
        {"public suffix refused", "a=1; Domain=com", "www.example.com", "/", "www.example.com", "/",
         ""},
        {"public suffix of two labels refused", "a=1; Domain=co.uk", "www.example.co.uk", "/",
         "www.example.co.uk", "/", ""},
        {"public suffix with a trailing dot refused", "a=1; Domain=co.uk.", "attacker.co.uk.", "/",
         "victim.co.uk.", "/", ""},
        {"public suffix with a trailing dot refused from a host without one", "a=1; Domain=co.uk.",
         "attacker.co.uk", "/", "victim.co.uk", "/", ""},
        {"private public suffix with a trailing dot refused", "a=1; Domain=.github.io.",
         "attacker.github.io.", "/", "victim.github.io.", "/", ""},
        {"public suffix with trailing dots refused", "a=1; Domain=co.uk..", "attacker.co.uk..", "/",
         "victim.co.uk..", "/", ""},
        {"domain with a trailing dot", "a=1; Domain=example.co.uk.", "www.example.co.uk.", "/",
         "shop.example.co.uk", "/", "a=1"},
        {"domain with a trailing dot does not fit a host without one", "a=1; Domain=example.org.",
         "www.example.org", "/", "other.example.org", "/", ""},
        {"domain with a trailing dot is not the host without one", "a=1; domain=home.example.org.",
         "home.example.org", "/", "home.example.org", "/", ""},
        {"domain of dots only refused", "a=1; Domain=..", "h.test", "/", "h.test", "/", ""},
        {"host with a trailing dot is the same host", "a=1", "www.example.com.", "/",
         "www.example.com", "/", "a=1"},
        {"registrable domain under a public suffix", "a=1; Domain=example.co.uk",
         "www.example.co.uk", "/", "shop.example.co.uk", "/", "a=1"},
        {"public suffix equal to the host is host-only", "a=1; Domain=localhost", "localhost", "/",
         "localhost", "/", "a=1"},
        {"public suffix equal to the host not to subdomains", "a=1; Domain=localhost", "localhost",
         "/", "x.localhost", "/", ""},
        {"IP address, same address", "a=1", "127.0.0.1", "/", "127.0.0.1", "/", "a=1"},
        {"IP address, no suffix match", "a=1; Domain=0.0.1", "127.0.0.1", "/", "127.0.0.1", "/",
         ""},
        {"default path from the target", "a=1", "h.test", "/a/b/c?x=1/y", "h.test", "/a/b", "a=1"},
        {"default path, below it", "a=1", "h.test", "/a/b/c", "h.test", "/a/b/d/e", "a=1"},
        {"default path, slash boundary", "a=1", "h.test", "/a/b/c", "h.test", "/a/bc", ""},
        {"default path, not above", "a=1", "h.test", "/a/b/c", "h.test", "/a", ""},
        {"default path of a top document is /", "a=1", "h.test", "/index.php", "h.test", "/x/y",
         "a=1"},
        {"explicit path /", "a=1; Path=/", "h.test", "/a/b/c", "h.test", "/", "a=1"},
        {"explicit path ending in /", "a=1; Path=/a/", "h.test", "/", "h.test", "/a/x", "a=1"},
        {"path matching ignores the query", "a=1; Path=/a", "h.test", "/", "h.test", "/a?b=/c",
         "a=1"},
        {"path not starting with / gives the default", "a=1; Path=x", "h.test", "/d/e", "h.test",
         "/d", "a=1"},
        {"secure cookie never sent over HTTP", "a=1; Secure", "h.test", "/", "h.test", "/", ""},
        {"no = is ignored", "novalue", "h.test", "/", "h.test", "/", ""},
        {"empty name is ignored", "=1", "h.test", "/", "h.test", "/", ""},
        {"empty value kept", "a=", "h.test", "/", "h.test", "/", "a="},
        {"spaces around name and value", " a = b c ; Path=/", "h.test", "/", "h.test", "/",
         "a=b c"},
        {"control character drops the cookie", "a=1\rX: y", "h.test", "/", "h.test", "/", ""},
        {"empty domain attribute ignored", "a=1; Domain=", "h.test", "/", "h.test", "/", "a=1"},
        {"unknown attributes ignored", "a=1; HttpOnly; SameSite=Lax; Comment=x", "h.test", "/",
         "h.test", "/", "a=1"},
    };
    // The values must follow the order of the addColumn calls. All six columns are byte arrays, so
    // Qt cannot notice two that are swapped. A value ends at its first zero byte, because it is
    // read from a plain C string.
    for (const Case& c : cases)
        QTest::newRow(c.name) << QByteArray(c.setCookie) << QByteArray(c.fromHost)
                              << QByteArray(c.fromTarget) << QByteArray(c.toHost)
                              << QByteArray(c.toTarget) << QByteArray(c.sent);
}

void CookieStoreTest::matchesHostAndPath() {
    QFETCH(QByteArray, setCookie);
    QFETCH(QByteArray, fromHost);
    QFETCH(QByteArray, fromTarget);
    QFETCH(QByteArray, toHost);
    QFETCH(QByteArray, toTarget);
    // A fresh store for each row, so no cookie of an earlier row can be sent in this one.
    web::CookieStore store;
    store.store(setCookie.toStdString(), fromHost.toStdString(), fromTarget.toStdString(), kNow);
    QTEST(bytes(store.headerFor(toHost.toStdString(), toTarget.toStdString(), kNow)), "sent");
}

// One store is built up by six calls, of which two replace a cookie that is already there. The
// checks after them therefore depend on the order of the calls.
void CookieStoreTest::replacesAndOrders() {
    web::CookieStore store;
    store.store("a=1", "h.test", "/", kNow);
    store.store("b=2; Path=/x/y", "h.test", "/", kNow);
    store.store("c=3; Path=/x", "h.test", "/", kNow);
    store.store("a=4", "h.test", "/", kNow);          // replaces a=1, keeps its place
    store.store("a=5; Path=/x", "h.test", "/", kNow); // same name, other path: a second cookie
    // Name, domain and path make a cookie's identity; host-only or not does not.
    store.store("c=6; Domain=h.test; Path=/x", "h.test", "/", kNow);
    // The four are a for /, b for /x/y, c for /x and a for /x.
    QCOMPARE(store.cookies().size(), std::size_t(4));
    // Longer paths go first, and among equal paths the older cookie. b has /x/y; c and the second
    // a share /x, where c=6 took over the older place of c=3; a=4 with the path / comes last.
    QCOMPARE(bytes(store.headerFor("h.test", "/x/y/z", kNow)), QByteArray("b=2; c=6; a=5; a=4"));
    // Replacing c=3 by a value with a Domain attribute also turned it from a host-only cookie into
    // a domain cookie, so it now reaches the subdomain. Both cookies named a are still host-only
    // and stay behind.
    QCOMPARE(bytes(store.headerFor("sub.h.test", "/x", kNow)), QByteArray("c=6"));
    QCOMPARE(bytes(store.headerFor("h.test", "/", kNow)), QByteArray("a=4"));
}

// Checks three limits in turn: the size of one cookie, the number per domain and the number in the
// whole store. The store is emptied between the parts, so that cookies of one part do not count in
// the next.
void CookieStoreTest::boundsTheStore() {
    // A peer cannot grow the store (and every later request to it) without end.
    web::CookieStore store;
    // Name and value make 3 + 4092 = 4095 bytes here and 4 + 4092 = 4096 for the next one. The
    // first is kept and the second is not, which pins the limit to the byte.
    store.store("big=" + std::string(4092, 'v'), "h.test", "/", kNow);
    store.store("huge=" + std::string(4092, 'v'), "h.test", "/", kNow);
    QCOMPARE(store.cookies().size(), std::size_t(1));
    QCOMPARE(store.cookies().front().name, std::string("big"));

    // Per domain the oldest go first; replacing one adds nothing.
    store = {};
    // Sixty cookies against a limit of 50 push out c0 to c9, so c10 becomes the oldest.
    for (int i = 0; i < 60; ++i)
        store.store("c" + std::to_string(i) + "=v", "a.example.com", "/", kNow);
    // The domain is full at this point. Were the new value counted before the old one is taken
    // out, c10 would be dropped as well and the front would be c11.
    store.store("c59=new", "a.example.com", "/", kNow);
    QCOMPARE(store.cookies().size(), std::size_t(50));
    QCOMPARE(store.cookies().front().name, std::string("c10"));
    QCOMPARE(store.cookies().back().value, std::string("new"));
    // Other domains, the parent domain among them, count on their own.
    store.store("p=1; Domain=example.com", "a.example.com", "/", kNow);
    // This host lies below a.example.com but is a domain of its own for the count, so the total is
    // 50 + 1 + 1 = 52 and nothing is dropped.
    store.store("b=1", "b.a.example.com", "/", kNow);
    QCOMPARE(store.cookies().size(), std::size_t(52));

    // In all, the oldest go first.
    store = {};
    // 61 hosts with 50 cookies each make 3050, which is 50 over the limit of 3000, so exactly the
    // cookies of h0.test go. No host exceeds 50, so the limit per domain plays no part here.
    for (int host = 0; host < 61; ++host)
        for (int i = 0; i < 50; ++i)
            store.store("c" + std::to_string(i) + "=v", "h" + std::to_string(host) + ".test", "/",
                        kNow);
    QCOMPARE(store.cookies().size(), std::size_t(3000));
    QCOMPARE(bytes(store.headerFor("h0.test", "/", kNow)), QByteArray());
    QCOMPARE(store.cookies().front().domain, std::string("h1.test"));
}

// The values of a row are stored in order, all at kNow, and the Cookie header is asked for
// laterSeconds after that.
void CookieStoreTest::expires_data() {
    QTest::addColumn<QByteArrayList>("setCookies");
    QTest::addColumn<int>("laterSeconds");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("session cookie stays")
        << QByteArrayList{"a=1"} << 100000000 << QByteArray("a=1");
    QTest::newRow("max-age kept before it runs out")
        << QByteArrayList{"a=1; Max-Age=100"} << 99 << QByteArray("a=1");
    // The end is exclusive: with Max-Age=100 the cookie is still sent after 99 seconds and no
    // longer after 100.
    QTest::newRow("max-age dropped when it runs out")
        << QByteArrayList{"a=1; Max-Age=100"} << 100 << QByteArray();
    QTest::newRow("max-age over expires in the past")
        << QByteArrayList{"a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=100"} << 10
        << QByteArray("a=1");
    // Max-Age stands before Expires here and after it in the row above, so the two rows together
    // show that the order of the attributes does not decide.
    QTest::newRow("max-age over expires in the future")
        << QByteArrayList{"a=1; Max-Age=10; Expires=Fri, 01 Jan 2100 00:00:00 GMT"} << 11
        << QByteArray();
    // kNow is 12:00:00, so this date lies 60 seconds ahead: the cookie is there after 59 seconds
    // and gone after 60.
    QTest::newRow("expires in the future")
        << QByteArrayList{"a=1; Expires=Fri, 01 Mar 2024 12:01:00 GMT"} << 59 << QByteArray("a=1");
    QTest::newRow("expires reached")
        << QByteArrayList{"a=1; Expires=Fri, 01 Mar 2024 12:01:00 GMT"} << 60 << QByteArray();
    // The last value has the name, domain and path of the first and has already run out when it
    // arrives. It takes the stored cookie with it and is not kept itself, while b stays.
    QTest::newRow("max-age 0 deletes")
        << QByteArrayList{"a=1", "b=2", "a=x; Max-Age=0"} << 0 << QByteArray("b=2");
    QTest::newRow("negative max-age deletes")
        << QByteArrayList{"a=1", "a=x; Max-Age=-5"} << 0 << QByteArray();
    QTest::newRow("expires in the past deletes")
        << QByteArrayList{"a=1", "a=x; expires=Sun, 06 Nov 1994 08:49:37 GMT"} << 0 << QByteArray();
    // An attribute that cannot be read counts as absent, which leaves a session cookie. The
    // 100000000 seconds are a little over three years.
    QTest::newRow("invalid max-age ignored")
        << QByteArrayList{"a=1; Max-Age=soon"} << 100000000 << QByteArray("a=1");
    QTest::newRow("invalid expires ignored")
        << QByteArrayList{"a=1; Expires=tomorrow"} << 100000000 << QByteArray("a=1");
    // The number has 23 digits and does not fit into 64 bits. Wrapped round or taken for invalid
    // in the wrong way, it could end the cookie early.
    QTest::newRow("huge max-age is for ever")
        << QByteArrayList{"a=1; Max-Age=99999999999999999999999"} << 100000000 << QByteArray("a=1");
    // A clock that counts nanoseconds in 64 bits ends in the year 2262, so a plain conversion of
    // this date would overflow and might land in the past.
    QTest::newRow("expires after the clock's range is for ever")
        << QByteArrayList{"a=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT"} << 100000000
        << QByteArray("a=1");
}

// Checks expiry twice over: headerFor() must leave out what has run out, and dropExpired() must
// remove just that from the store.
void CookieStoreTest::expires() {
    QFETCH(QByteArrayList, setCookies);
    QFETCH(int, laterSeconds);
    web::CookieStore store;
    for (const QByteArray& setCookie : setCookies)
        store.store(setCookie.toStdString(), "h.test", "/", kNow);
    const auto later = kNow + std::chrono::seconds(laterSeconds);
    // Must come before dropExpired(), otherwise the header would not show that headerFor() skips
    // expired cookies by itself.
    const std::string header = store.headerFor("h.test", "/", later);
    store.dropExpired(later);
    QTEST(bytes(header), "sent");
    // Dropping the expired cookies may not change what is sent, or a live one would have gone with
    // them.
    QCOMPARE(bytes(store.headerFor("h.test", "/", later)), bytes(header));
    // Every cookie in these rows belongs to h.test and the path /, so each live one is in the
    // header, with one "=" apiece. The number of "=" is thus the number the store may still hold;
    // a higher size means that an expired cookie was left in it.
    QCOMPARE(store.cookies().size(),
             std::size_t(header.empty() ? 0 : std::count(header.begin(), header.end(), '=')));
}

// The seconds count only in valid rows; the 0 in the others merely fills the column.
void CookieStoreTest::parsesCookieDates_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("secondsSinceEpoch");
    QTest::newRow("RFC 1123") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << true
                              << qint64(1445412480);
    // The year 94 is read as 1994, which gives the same second as the asctime row with its
    // four-digit year.
    QTest::newRow("RFC 850, two-digit year")
        << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << true << qint64(784111777);
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << true << qint64(784111777);
    // The year 30 becomes 2030. The text has neither a weekday nor a zone, so neither is needed
    // for a valid date.
    QTest::newRow("year below 70 is 20xx")
        << QByteArray("01 Jan 30 00:00:00") << true << qint64(1893456000);
    QTest::newRow("no time") << QByteArray("Wed, 21 Oct 2015") << false << qint64(0);
    // A calculation that lets days run over would turn this into 3 March, so the day has to be
    // checked against its month.
    QTest::newRow("31 February") << QByteArray("31 Feb 2015 00:00:00") << false << qint64(0);
    QTest::newRow("hour 24") << QByteArray("01 Jan 2015 24:00:00") << false << qint64(0);
    QTest::newRow("before 1601") << QByteArray("01 Jan 1600 00:00:00") << false << qint64(0);
    QTest::newRow("words") << QByteArray("tomorrow at noon") << false << qint64(0);
}

void CookieStoreTest::parsesCookieDates() {
    QFETCH(QByteArray, text);
    Clock::time_point date;
    const bool valid = web::parseCookieDate(text.toStdString(), date);
    QTEST(valid, "valid");
    // For a refused text the test makes no demand on what is left in date.
    if (valid)
        QTEST(
            qint64(
                std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count()),
            "secondsSinceEpoch");
}

QTEST_GUILESS_MAIN(CookieStoreTest)
#include "tst_cookiestore.moc"
