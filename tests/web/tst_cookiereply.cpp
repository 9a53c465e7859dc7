// All the Set-Cookie values of one reply stored through the request read once: each value is
// decided on its own, as if stored alone, whatever the values before it were.
#include "CookieStore.h"
#include "WebTestSupport.h"

#include <QTest>

#include <string>
#include <vector>

using webtest::bytes;
using Clock = web::CookieStore::Clock;

namespace {

// 2024-03-01 12:00:00 UTC.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1709294400));

// The store as "domain name=value path host-only", oldest first.
QByteArray listing(const web::CookieStore& cookies) {
    // The order is the store's own, so a comparison with this text also checks which cookie came
    // first. An empty store gives an empty text.
    QByteArray text;
    for (const auto& cookie : cookies.cookies()) {
        if (!text.isEmpty())
            text += ", ";
        text += QByteArray::fromStdString(cookie.domain + " " + cookie.name + "=" + cookie.value +
                                          " " + cookie.path);
        // The mark is the only thing that tells a host-only cookie from a domain cookie of the
        // same domain, name and path.
        if (cookie.hostOnly)
            text += " host-only";
    }
    return text;
}

} // namespace

class CookieReplyTest : public QObject {
    Q_OBJECT

private slots:
    void storesEachValueOnItsOwn();
};

// Runs each case through both forms of store(): one store takes every value with a single Request,
// the other gets host and target anew for each value. Both must end with the same listing and send
// the same Cookie header.
void CookieReplyTest::storesEachValueOnItsOwn() {
    struct Case {
        const char* name;
        const char* host;
        const char* target;
        std::vector<std::string> setCookies;
        const char* stored;
    };
    // In the row with "/docs/page?x=/y" the query goes first and then everything from the last
    // slash on, which leaves /docs. Cutting at the last slash of the whole target would give
    // "/docs/page?x=".
    const Case cases[] = {
        {"a public suffix between two that are not",
         "www.example.co.uk",
         "/",
         {"a=1; Domain=example.co.uk", "b=1; Domain=co.uk", "c=1; Domain=example.co.uk",
          "d=1; Domain=co.uk"},
         "example.co.uk a=1 /, example.co.uk c=1 /"},
        {"the same suffix in other letter cases and with a trailing dot",
         "www.example.co.uk",
         "/",
         {"a=1; Domain=co.uk", "b=1; Domain=CO.UK", "c=1; Domain=co.uk.",
          "d=1; Domain=Example.Co.Uk"},
         "example.co.uk d=1 /"},
        {"the host is itself the suffix: kept for the host alone, each time",
         "co.uk",
         "/",
         {"a=1; Domain=co.uk", "b=1; Domain=example.co.uk", "c=1; Domain=co.uk"},
         "co.uk a=1 / host-only, co.uk c=1 / host-only"},
        {"a domain that does not fit between two that do",
         "shop.example.org",
         "/",
         {"a=1; Domain=example.org", "b=1; Domain=other.org", "c=1; Domain=.example.org"},
         "example.org a=1 /, example.org c=1 /"},
        {"without a path each takes the request's, with one its own",
         "example.org",
         "/docs/page?x=/y",
         {"a=1", "b=1; Path=/", "c=1; Path=elsewhere", "d=1"},
         "example.org a=1 /docs host-only, example.org b=1 / host-only, "
         "example.org c=1 /docs host-only, example.org d=1 /docs host-only"},
        {"an ignored value between two kept ones",
         "Example.ORG.",
         "/",
         {"a=1", "=no-name", "b\x01=1", "b=2"},
         "example.org a=1 / host-only, example.org b=2 / host-only"},
    };
    for (const Case& c : cases) {
        web::CookieStore oneRequest;
        // Built once per case, outside the loop, because the test is about what one Request may
        // carry over from value to value. Built inside the loop it would always be fresh and show
        // nothing.
        const web::CookieStore::Request request(c.host, c.target);
        for (const std::string& setCookie : c.setCookies)
            oneRequest.store(setCookie, request, kNow);
        web::CookieStore oneByOne;
        for (const std::string& setCookie : c.setCookies)
            oneByOne.store(setCookie, c.host, c.target, kNow);
        // Both stores are held against the written listing and not just against each other, since
        // a mistake common to both forms would otherwise pass.
        QVERIFY2(listing(oneRequest) == c.stored, c.name);
        QVERIFY2(listing(oneByOne) == c.stored, c.name);
        QVERIFY2(bytes(oneRequest.headerFor(c.host, c.target, kNow)) ==
                     bytes(oneByOne.headerFor(c.host, c.target, kNow)),
                 c.name);
    }
}

QTEST_GUILESS_MAIN(CookieReplyTest)
#include "tst_cookiereply.moc"
