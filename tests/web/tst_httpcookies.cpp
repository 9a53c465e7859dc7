// Cookies through the client: kept from every reply, sent on the instance's later requests to
// matching hosts, and never seen by another instance.
#include "ScriptedServer.h"
#include "ShortLimits.h"
#include "TIdHTTP.h"
#include "WebTestSupport.h"

#include <QTest>

using namespace scripted;
using namespace std::chrono_literals;
using webtest::bytes;

namespace {

// The Cookie header of a recorded request, or empty.
QByteArray cookieHeader(const std::string& request) {
    const auto at = request.find("\r\nCookie: ");
    // A request without the header and one whose header is empty both give an empty array, so a
    // row that expects no cookie accepts either.
    if (at == std::string::npos)
        return {};
    // The search starts past the match's own leading line end; started at `at` it would find that
    // same one again, and the length computed below would wrap around to a huge number.
    const auto end = request.find("\r\n", at + 2);
    // The matched text, line end, name, colon and space together, is 10 characters long, so the
    // value starts at `at + 10` and runs to the next line end.
    return bytes(request.substr(at + 10, end - at - 10));
}

// The script of one connection: it answers a single request, so every further request in these
// tests needs a script of its own.
Script oneReply(std::string reply) {
    return {readRequest(), send(std::move(reply))};
}

} // namespace

class HttpCookiesTest : public QObject {
    Q_OBJECT

private slots:
    void sendsCookiesBack_data();
    void sendsCookiesBack();
    void keepsCookiesPerInstance();
};

void HttpCookiesTest::sendsCookiesBack_data() {
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<QByteArray>("firstAddress"); // host and target, port added
    QTest::addColumn<QByteArray>("secondAddress");
    QTest::addColumn<QByteArray>("cookie"); // sent with the second request

    // Left without the empty line that ends a header block, so that each row can append its own
    // cookie lines and then close the block.
    const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n";
    // Path=/ is what this row turns on: without it the cookie would belong to /a, the directory of
    // the first target, and would not go to /x.
    QTest::newRow("path / to the same host")
        << headers + "Set-Cookie: sid=abc; Path=/\r\n\r\n"
        << QByteArray("www.example.com/a/b") << QByteArray("www.example.com/x")
        << QByteArray("sid=abc");
    QTest::newRow("several, joined with ;")
        << headers + "Set-Cookie: a=1\r\nset-cookie: b=2; path=/\r\n\r\n"
        << QByteArray("www.example.com/") << QByteArray("www.example.com/")
        << QByteArray("a=1; b=2");
    QTest::newRow("Set-Cookie2") << headers + "Set-Cookie2: c=3; Version=1\r\n\r\n"
                                 << QByteArray("www.example.com/") << QByteArray("www.example.com/")
                                 << QByteArray("c=3");
    // The client reports a 404 as a failure, yet the cookie that came with it must already be
    // stored.
    QTest::newRow("from a failing reply")
        << QByteArray("HTTP/1.1 404 Not Found\r\nSet-Cookie: e=5\r\nContent-Length: 0\r\n\r\n")
        << QByteArray("www.example.com/") << QByteArray("www.example.com/") << QByteArray("e=5");
    QTest::newRow("from a redirect")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /\r\nSet-Cookie: r=1\r\n\r\n")
        << QByteArray("www.example.com/") << QByteArray("www.example.com/") << QByteArray("r=1");
    QTest::newRow("not to another host")
        << headers + "Set-Cookie: a=1\r\n\r\n"
        << QByteArray("www.example.com/") << QByteArray("other.example.org/") << QByteArray();
    QTest::newRow("domain cookie to a sibling")
        << headers + "Set-Cookie: a=1; Domain=example.com\r\n\r\n"
        << QByteArray("www.example.com/") << QByteArray("mail.example.com/") << QByteArray("a=1");
    // The cookie is dropped altogether, not narrowed to the host that sent it: the second request
    // goes to that same host and still carries nothing.
    QTest::newRow("public suffix refused")
        << headers + "Set-Cookie: a=1; Domain=com\r\n\r\n"
        << QByteArray("www.example.com/") << QByteArray("www.example.com/") << QByteArray();
    // With no Path attribute the cookie gets the directory of the request, here /dir, which does
    // not cover /other.
    QTest::newRow("default path not above") << headers + "Set-Cookie: a=1\r\n\r\n"
                                            << QByteArray("www.example.com/dir/page")
                                            << QByteArray("www.example.com/other") << QByteArray();
    QTest::newRow("expired at once")
        << headers + "Set-Cookie: a=1; Max-Age=0\r\n\r\n"
        << QByteArray("www.example.com/") << QByteArray("www.example.com/") << QByteArray();
}

void HttpCookiesTest::sendsCookiesBack() {
    QFETCH(QByteArray, firstReply);
    QFETCH(QByteArray, firstAddress);
    QFETCH(QByteArray, secondAddress);
    ScriptedServer server({oneReply(firstReply.toStdString()), oneReply(okReply("x"))});
    const auto address = [&](const QByteArray& hostAndTarget) {
        const auto slash = hostAndTarget.indexOf('/');
        return "http://" + hostAndTarget.left(slash).toStdString() + ":" +
               std::to_string(server.port()) + hostAndTarget.mid(slash).toStdString();
    };
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kCookies);
    // All three names lead to the one local server, so only the name in the address decides which
    // cookies are sent.
    client.setResolver(
        webtest::loopbackNames({"www.example.com", "mail.example.com", "other.example.org"}));
    // The 404 and 302 rows make this call throw. The failure is swallowed because only the cookie
    // left behind matters.
    webtest::failureOf([&] { client.Get(address(firstAddress)); });
    client.Get(address(secondAddress));
    const auto requests = server.allRequests();
    // Exactly two requests also means that the 302 row's redirect was not followed.
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(cookieHeader(requests[0]), QByteArray());
    QTEST(cookieHeader(requests[1]), "cookie");
}

void HttpCookiesTest::keepsCookiesPerInstance() {
    const std::string setting = okReply("x", "Set-Cookie: sid=1; Path=/\r\n");
    ScriptedServer server({oneReply(setting), oneReply(okReply("x")), oneReply(okReply("x")),
                           oneReply(okReply("x"))});
    web::TIdHTTP first;
    web::TIdHTTP second;
    useShortLimits(first, shortlimits::kCookies);
    useShortLimits(second, shortlimits::kCookies);
    first.Get(server.url("/"));
    // The second instance asks after the first has received its cookie, so a store shared between
    // them would show up in this request.
    second.Get(server.url("/"));
    first.Post(server.url("/form"), {"a=1"});
    const auto requests = server.allRequests();
    QCOMPARE(requests.size(), std::size_t(3));
    QCOMPARE(cookieHeader(requests[1]), QByteArray());
    QCOMPARE(cookieHeader(requests[2]), QByteArray("sid=1"));
    // The Cookie header is the last one, right before the empty line.
    QVERIFY(requests[2].find("\r\nCookie: sid=1\r\n\r\na=1") != std::string::npos);
}

QTEST_GUILESS_MAIN(HttpCookiesTest)
#include "tst_httpcookies.moc"
