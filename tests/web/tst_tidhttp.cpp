// The client instance against a scripted server on 127.0.0.1: the bytes it sends, how it reads
// every kind of reply (sent whole and in small pieces), its time limits and its socket errors.
#include "ScriptedServer.h"
#include "ShortLimits.h"
#include "SocketApi.h"
#include "TIdHTTP.h"
#include "WebTestSupport.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace scripted;
using namespace std::chrono_literals;
using webtest::bytes;

namespace {

struct Outcome {
    QString kind = "ok";
    QByteArray message;
    QByteArray body; // the returned body, or the body carried by a status error
    int statusCode = 0;
};

Outcome outcomeOf(const std::function<std::string()>& call) {
    Outcome outcome;
    try {
        outcome.body = bytes(call());
    } catch (const web::EIdHTTPProtocolException& failure) {
        outcome.kind = webtest::kindOf(failure);
        outcome.message = bytes(failure.message());
        outcome.body = bytes(failure.body());
        outcome.statusCode = failure.statusCode();
    } catch (const web::EIdException& failure) {
        outcome.kind = webtest::kindOf(failure);
        outcome.message = bytes(failure.message());
    }
    return outcome;
}

std::string get(std::string_view target) {
    return "GET " + std::string(target) +
           " HTTP/1.1\r\n"
           "Content-Type: text/html\r\n"
           "Host: www.example.com:PORT\r\n"
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
           "\r\n";
}

QByteArray withPort(std::string text, std::uint16_t port) {
    const auto at = text.find("PORT");
    if (at != std::string::npos)
        text.replace(at, 4, std::to_string(port));
    return bytes(text);
}

} // namespace

class TIdHTTPTest : public QObject {
    Q_OBJECT

private slots:
    void readsReply_data();
    void readsReply();
    void sendsGetExactly();
    void sendsPostExactly();
    void keepsFormContentTypeAfterPost();
    void sendsAddressUnencoded();
    void refusesControlCharactersBeforeConnecting();
    void timesOut_data();
    void timesOut();
    void reportsSocketErrors_data();
    void reportsSocketErrors();
    void survivesResetWhileSending();
    void reportsLookupFailures_data();
    void reportsLookupFailures();
    void abandonsSlowLookupSafely();
    void refusesJunkHostsBeforeLookup_data();
    void refusesJunkHostsBeforeLookup();
    void timesOutConnecting();
    void resolvesThroughSystemResolver();
};

void TIdHTTPTest::readsReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("statusCode");

    struct Case {
        const char* name;
        std::string reply;
        const char* kind;
        const char* message;
        std::string body;
        int statusCode;
    };
    const Case cases[] = {
        {"200 with length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "ok", "", "hello",
         0},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", "ok", "", "", 0},
        {"200 with length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "ok", "", "", 0},
        {"chunked with extensions",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;a=b\r\nhello\r\n1 "
         "\r\n!\r\n0\r\n\r\n",
         "ok", "", "hello!", 0},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nto the end", "ok", "", "to the end", 0},
        {"zero and high bytes unchanged",
         std::string("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\na\0\xCF\xF0\xFF\n", 45), "ok", "",
         std::string("a\0\xCF\xF0\xFF\n", 6), 0},
        {"length beyond the reply", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nabc", "ok", "",
         "abc", 0},
        {"100 then 200",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok", "",
         "ok", 0},
        {"repeated 100s",
         "HTTP/1.1 100 Continue\r\nX: 1\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 "
         "Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         "ok", "", "ok", 0},
        {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", "EIdHTTPProtocolException",
         "HTTP/1.1 304 Not Modified", "", 304},
        {"302 not followed",
         "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: "
         "3\r\n\r\nabc",
         "EIdHTTPProtocolException", "HTTP/1.1 302 Found", "abc", 302},
        {"301 without Location", "HTTP/1.1 301 Moved Permanently\r\nContent-Length: 0\r\n\r\n",
         "EIdHTTPProtocolException", "HTTP/1.1 301 Moved Permanently", "", 301},
        {"200 with Location", "HTTP/1.1 200 OK\r\nlocation: /x\r\nContent-Length: 2\r\n\r\nok",
         "EIdHTTPProtocolException", "HTTP/1.1 200 OK", "ok", 200},
        {"404 with body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
         "EIdHTTPProtocolException", "HTTP/1.1 404 Not Found", "nope", 404},
        {"401 fails at once", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n",
         "EIdHTTPProtocolException", "HTTP/1.1 401 Unauthorized", "", 401},
        {"500 until close", "HTTP/1.0 500 Internal Server Error\r\n\r\nerr",
         "EIdHTTPProtocolException", "HTTP/1.0 500 Internal Server Error", "err", 500},
        {"101", "HTTP/1.1 101 Switching Protocols\r\n\r\n", "EIdHTTPProtocolException",
         "HTTP/1.1 101 Switching Protocols", "", 101},
        {"status not a number", "ICY 2OO OK\r\nContent-Length: 1\r\n\r\nx",
         "EIdHTTPProtocolException", "ICY 2OO OK", "x", -1},
        {"status line with LF only", "HTTP/1.1 403 Forbidden\n\n", "EIdHTTPProtocolException",
         "HTTP/1.1 403 Forbidden", "", 403},
        {"headers cut short on 200", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "EIdException",
         "Undefined situation", "", 0},
        {"headers cut short on 404", "HTTP/1.1 404 Not Found\r\nX: y\r\n",
         "EIdHTTPProtocolException", "HTTP/1.1 404 Not Found", "", 404},
        {"headers cut short on 302 with Location", "HTTP/1.1 302 Found\r\nLocation: /x\r\n",
         "EIdHTTPProtocolException", "HTTP/1.1 302 Found", "", 302},
        {"closed before the status line", "", "EIdConnClosedGracefully",
         "Connection Closed Gracefully.", "", 0},
        {"status line of 16385 bytes", "HTTP/1.1 200 " + std::string(16372, 'x') + "\n\n",
         "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded.", "", 0},
        {"chunk size not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\nabc\r\n0\r\n\r\n",
         "EIdException", "Invalid chunked body in reply", "", 0},
        {"chunk size over 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFF\r\nabc\r\n",
         "EIdException", "Invalid chunked body in reply", "", 0},
    };
    for (const Case& c : cases)
        for (int pieceSize : {0, c.reply.size() > 1000 ? 997 : 3})
            QTest::addRow("%s, %s", c.name, pieceSize ? "in pieces" : "whole")
                << bytes(c.reply) << pieceSize << QString(c.kind) << QByteArray(c.message)
                << bytes(c.body) << c.statusCode;
}

void TIdHTTPTest::readsReply() {
    QFETCH(QByteArray, reply);
    QFETCH(int, pieceSize);
    ScriptedServer server(
        {{readRequest(),
          pieceSize == 0 ? send(reply.toStdString())
                         : sendInPieces(reply.toStdString(), std::size_t(pieceSize), 1ms),
          close()}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    const Outcome outcome = outcomeOf([&] { return client.Get(server.url("/")); });
    QTEST(outcome.kind, "kind");
    QTEST(outcome.message, "message");
    QTEST(outcome.body, "body");
    QTEST(outcome.statusCode, "statusCode");
    // No redirect is followed and no request is sent twice.
    QCOMPARE(server.connectionCount(), std::size_t(1));
    QCOMPARE(server.allRequests().size(), std::size_t(1));
}

void TIdHTTPTest::sendsGetExactly() {
    ScriptedServer server({{readRequest(), send(okReply("x"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.setResolver(webtest::loopbackNames({"www.example.com"}));
    const std::string port = std::to_string(server.port());
    QCOMPARE(bytes(client.Get("http://www.example.com:" + port + "/a/b.php?x=1&y=2#top")),
             QByteArray("x"));
    QCOMPARE(server.requests(0).size(), std::size_t(1));
    QCOMPARE(bytes(server.requests(0).at(0)), withPort(get("/a/b.php?x=1&y=2"), server.port()));
}

void TIdHTTPTest::sendsPostExactly() {
    ScriptedServer server({{readRequest(), send(okReply("x"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.setResolver(webtest::loopbackNames({"WWW.example.com"}));
    client.Post("http://www.example.com:" + std::to_string(server.port()) + "/",
                {"md5-calculate-hash-plaintext=abc", "md5-calculate-hash=Calculate md5 hash"});
    QCOMPARE(bytes(server.received(0)),
             withPort("POST / HTTP/1.0\r\n"
                      "Connection: keep-alive\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 71\r\n"
                      "Host: www.example.com:PORT\r\n"
                      "Accept: text/html, */*\r\n"
                      "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                      "\r\n"
                      "md5-calculate-hash-plaintext=abc&md5-calculate-hash=Calculate+md5+hash&",
                      server.port()));
}

void TIdHTTPTest::keepsFormContentTypeAfterPost() {
    const std::string keepAlive = okReply("x", "Connection: keep-alive\r\n");
    ScriptedServer server({{readRequest(), send(keepAlive), readRequest(), send(okReply("y"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.Post(server.url("/p"),
                {"md5-calculate-hash-plaintext=", "md5-calculate-hash=Calculate md5 hash"});
    QCOMPARE(bytes(client.Get(server.url("/g"))), QByteArray("y"));
    const auto requests = server.requests(0);
    QCOMPARE(requests.size(), std::size_t(2));
    QVERIFY(requests[0].ends_with(
        "\r\n\r\nmd5-calculate-hash-plaintext=&md5-calculate-hash=Calculate+md5+hash&"));
    QVERIFY(requests[0].find("Content-Length: 68\r\n") != std::string::npos);
    QVERIFY(requests[1].find("\r\nContent-Type: application/x-www-form-urlencoded\r\n") !=
            std::string::npos);
    QVERIFY(requests[1].find("Content-Length") == std::string::npos);
    QCOMPARE(bytes(client.settings().Request.ContentType),
             QByteArray("application/x-www-form-urlencoded"));
}

void TIdHTTPTest::sendsAddressUnencoded() {
    ScriptedServer server({{readRequest(), send(okReply("x"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.Get(server.url("/a b.php?q=x&y=\xCF\xF0%20+"));
    QVERIFY(server.received(0).starts_with("GET /a b.php?q=x&y=\xCF\xF0%20+ HTTP/1.1\r\n"));
}

void TIdHTTPTest::refusesControlCharactersBeforeConnecting() {
    ScriptedServer server({{readRequest(), send(okReply("x"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    using namespace std::string_literals;
    for (const std::string& rest : {"/a\r\nX-Injected: 1"s, "/a\nb"s, "/a\0b"s, "/\x7F"s}) {
        const std::string address = server.url(rest);
        const Outcome outcome = outcomeOf([&] { return client.Get(address); });
        QCOMPARE(outcome.kind, QString("EIdException"));
        QCOMPARE(outcome.message, QByteArray("The address contains a control character"));
        const Outcome posted = outcomeOf([&] { return client.Post(address, {"a=b"}); });
        QCOMPARE(posted.message, QByteArray("The address contains a control character"));
    }
    std::this_thread::sleep_for(50ms);
    QCOMPARE(server.connectionCount(), std::size_t(0));
}

void TIdHTTPTest::timesOut_data() {
    QTest::addColumn<int>("scriptIndex");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("silent peer") << 0 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("header block trickling byte by byte")
        << 1 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("endless 100 replies") << 2 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("failing body stalls") << 3 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("failing body until close stalls")
        << 4 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("successful body stalls") << 5 << "EIdReadTimeout" << QByteArray("Read Timeout");
    QTest::newRow("failing body trickles within the stall limit")
        << 6 << "EIdHTTPProtocolException" << QByteArray("HTTP/1.1 404 Not Found");
}

void TIdHTTPTest::timesOut() {
    QFETCH(int, scriptIndex);
    std::string hundreds;
    for (int i = 0; i < 400; ++i)
        hundreds += "HTTP/1.1 100 Continue\r\n\r\n";
    const Script scripts[] = {
        {readRequest(), stall(5000ms)},
        {readRequest(),
         sendInPieces("HTTP/1.1 200 OK\r\nX-Slow: " + std::string(400, 'a'), 1, 10ms)},
        {readRequest(), sendInPieces(hundreds, 25, 10ms)},
        {readRequest(), send("HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nabc"),
         stall(5000ms)},
        {readRequest(), send("HTTP/1.1 404 Not Found\r\n\r\nabc"), stall(5000ms)},
        {readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), stall(5000ms)},
        {readRequest(), send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\n"),
         sendInPieces("nope", 1, 100ms)},
    };
    ScriptedServer server({scripts[scriptIndex]});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.limits().idle = 800ms;
    client.limits().headerBlock = 1500ms;
    const Outcome outcome = outcomeOf([&] { return client.Get(server.url("/")); });
    QTEST(outcome.kind, "kind");
    QTEST(outcome.message, "message");
}

// A refused connection and a reset, each a row of its own: a platform that reads a reset as a
// graceful close fails the reset row only.
void TIdHTTPTest::reportsSocketErrors_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("message");
    const QByteArray refused("Socket Error # 10061\r\nConnection refused.");
    QTest::newRow("refused get") << "get refused" << refused;
    QTest::newRow("refused post") << "post refused" << refused;
    QTest::newRow("reset in the middle of the headers")
        << "reset" << QByteArray("Socket Error # 10054\r\nConnection reset by peer.");
}

void TIdHTTPTest::reportsSocketErrors() {
    QFETCH(QString, request);
    QFETCH(QByteArray, message);
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    if (request != "reset") {
        const std::string refused =
            "http://127.0.0.1:" + std::to_string(ScriptedServer::refusedPort()) + "/";
        const Outcome outcome = outcomeOf([&] {
            return request == "get refused" ? client.Get(refused) : client.Post(refused, {"a=1"});
        });
        QCOMPARE(outcome.kind, QString("EIdSocketError"));
        QCOMPARE(outcome.message, message);
        return;
    }
    // A reset in the middle of a reply on a fresh connection is no reason to send again.
    ScriptedServer server({{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Le"), reset()},
                           {readRequest(), send(okReply("again"))}});
    const Outcome outcome = outcomeOf([&] { return client.Get(server.url("/")); });
    QCOMPARE(outcome.kind, QString("EIdSocketError"));
    QCOMPARE(outcome.message, message);
    QCOMPARE(server.connectionCount(), std::size_t(1));
    // The instance stays usable.
    QCOMPARE(bytes(client.Get(server.url("/"))), QByteArray("again"));
}

void TIdHTTPTest::survivesResetWhileSending() {
    // The peer resets while a large post is still going out: a reset like any other, and the
    // program goes on (sends never raise SIGPIPE).
    ScriptedServer server({{stall(100ms), reset()}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    const std::vector<std::string> lines = {"big=" + std::string(16 * 1024 * 1024, 'a')};
    const Outcome outcome = outcomeOf([&] { return client.Post(server.url("/"), lines); });
    QCOMPARE(outcome.kind, QString("EIdSocketError"));
    QCOMPARE(outcome.message, QByteArray("Socket Error # 10054\r\nConnection reset by peer."));
}

void TIdHTTPTest::reportsLookupFailures_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no such host") << EAI_NONAME
                                  << QByteArray("Socket Error # 11001\r\nHost not found.");
    QTest::newRow("temporary failure") << EAI_AGAIN << QByteArray("Socket Error # 11002\r\n");
}

void TIdHTTPTest::reportsLookupFailures() {
    QFETCH(int, code);
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.setResolver([code](const std::string&) { return web::LookupReply{code, 0, {}}; });
    const Outcome outcome = outcomeOf([&] { return client.Get("http://no-such-host.invalid/"); });
    QCOMPARE(outcome.kind, QString("EIdSocketError"));
    QTEST(outcome.message, "message");
}

void TIdHTTPTest::refusesJunkHostsBeforeLookup_data() {
    // PORT stands for a scripted server's port; "asked" is the name the resolver gets, if any.
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("asked");
    QTest::newRow("user information")
        << QByteArray("http://user:s3cret@127.0.0.1:PORT/") << QByteArray();
    QTest::newRow("user information without a port")
        << QByteArray("http://user:s3cret@example.test/") << QByteArray();
    QTest::newRow("bracketed IPv6 address") << QByteArray("http://[::1]/") << QByteArray();
    QTest::newRow("bracketed address with a port")
        << QByteArray("http://[::1]:PORT/") << QByteArray();
    QTest::newRow("query after the port")
        << QByteArray("http://127.0.0.1:PORT?token=s3cret/") << QByteArray();
    QTest::newRow("query after the host")
        << QByteArray("http://example.test?token=s3cret") << QByteArray();
    QTest::newRow("fragment after the host")
        << QByteArray("http://example.test#x/") << QByteArray();
    QTest::newRow("space") << QByteArray("http://exa mple.test/") << QByteArray();
    QTest::newRow("byte over 127") << QByteArray("http://\xcf\xf0.test/") << QByteArray();
    QTest::newRow("empty host") << QByteArray("http:///x") << QByteArray();
    QTest::newRow("plain name is looked up")
        << QByteArray("http://My_Host-1.example.test/") << QByteArray("My_Host-1.example.test");
}

void TIdHTTPTest::refusesJunkHostsBeforeLookup() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, asked);
    auto names = std::make_shared<std::vector<std::string>>();
    auto namesMutex = std::make_shared<std::mutex>();
    ScriptedServer server({{readRequest(), send(okReply("leaked"))}});
    const std::string text =
        address.replace("PORT", QByteArray::number(server.port())).toStdString();
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.setResolver([names, namesMutex](const std::string& host) {
        std::lock_guard lock(*namesMutex);
        names->push_back(host);
        return web::LookupReply{EAI_NONAME, 0, {}};
    });
    const Outcome outcome = outcomeOf([&] { return client.Get(text); });
    QCOMPARE(outcome.kind, QString("EIdSocketError"));
    QCOMPARE(outcome.message, QByteArray("Socket Error # 11001\r\nHost not found."));
    QCOMPARE(server.connectionCount(), std::size_t(0));
    std::lock_guard lock(*namesMutex);
    QCOMPARE(names->size(), std::size_t(asked.isEmpty() ? 0 : 1));
    if (!asked.isEmpty())
        QCOMPARE(bytes(names->front()), asked);
}

void TIdHTTPTest::abandonsSlowLookupSafely() {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        web::TIdHTTP client;
        useShortLimits(client, shortlimits::kReplies);
        client.setResolver([finished](const std::string&) {
            std::this_thread::sleep_for(600ms);
            finished->store(true);
            return web::LookupReply{0, 0, {{127, 0, 0, 1}}};
        });
        client.limits().lookup = 100ms;
        const Outcome outcome = outcomeOf([&] { return client.Get("http://slow.test/"); });
        QCOMPARE(outcome.kind, QString("EIdSocketError"));
        QCOMPARE(outcome.message, QByteArray("Socket Error # 11002\r\nHost lookup timed out."));
    }
    // The instance is gone; the late answer must land in memory the lookup owns.
    QTRY_VERIFY_WITH_TIMEOUT(finished->load(), 5000);
    std::this_thread::sleep_for(50ms);
}

void TIdHTTPTest::timesOutConnecting() {
    UnansweredPort unanswered;
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    client.limits().connect = 300ms;
    const Outcome outcome = outcomeOf(
        [&] { return client.Get("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/"); });
    QCOMPARE(outcome.kind, QString("EIdSocketError"));
    QCOMPARE(outcome.message, QByteArray("Socket Error # 10060\r\nConnection timed out."));
}

void TIdHTTPTest::resolvesThroughSystemResolver() {
    // "localhost" comes from the hosts file, so no query leaves the machine.
    ScriptedServer server({{readRequest(), send(okReply("local"))}});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReplies);
    QCOMPARE(bytes(client.Get("http://localhost:" + std::to_string(server.port()) + "/")),
             QByteArray("local"));
    QVERIFY(server.received(0).find("\r\nHost: localhost:" + std::to_string(server.port()) +
                                    "\r\n") != std::string::npos);
}

QTEST_GUILESS_MAIN(TIdHTTPTest)
#include "tst_tidhttp.moc"
