// When an instance keeps its connection, when it opens a new one, and when a request that met a
// closed connection is sent again: counted on a scripted server's accepted connections.
#include "ScriptedServer.h"
#include "ShortLimits.h"
#include "TIdHTTP.h"
#include "WebTestSupport.h"

#include <QTest>

using namespace scripted;
using namespace std::chrono_literals;
using webtest::bytes;

namespace {

// Requests that reached a connection, counted by their request lines.
int requestCount(const std::string& received) {
    int count = 0;
    // The leading space ties the match to the version at the end of a request line, as in "GET /
    // HTTP/1.1". Stepping one past each match keeps find from returning the same one for ever.
    for (std::size_t at = 0; (at = received.find(" HTTP/1.", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// Says nothing about the connection: after a get this keeps it open, after a post it does not.
const std::string kReply = okReply("body");
const std::string kKeepAliveReply = okReply("body", "Connection: keep-alive\r\n");

// One row: what the server plays, what the client does, and what must come of it. There is one
// script per connection, in the order in which connections are accepted, and a script may be left
// over to catch a connection that should not be opened.
struct Case {
    const char* name;
    std::vector<Script> scripts;
    // "get", "post", "wait" (until the first connection's script has ended) or "wait-sent" (until
    // it has played every step but its last, so that what it sent is waiting at the client).
    std::vector<std::string> operations;
    // "ok" or the failure kind, one per get or post.
    std::vector<QString> outcomes;
    // Counts requests as the server received them, so a get that is sent again counts twice. The
    // number of entries is also the expected number of connections.
    std::vector<int> requestsPerConnection;
};

// Built anew on each call. The table function and the test both call it and must see the same
// order, since a row is known by its index alone.
std::vector<Case> cases() {
    // A get may reuse a kept connection, while a post opens a new one, which is why "get then
    // post" expects {1, 1}. The repeat of a get is seen in the counts: when the server closes as
    // the second get arrives, the first connection has 2 requests and the new one 1, so {2, 1}.
    // Where the client should drop the connection, the script ends in awaitClose. In "sent once
    // more at most" a third script stands ready, so that a second repeat would show up as a third
    // connection.
    return {
        {"keep-alive by default",
         {{readRequest(), send(kReply), readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {2}},
        {"Connection: close",
         {{readRequest(), send(okReply("1", "Connection: close\r\n")), awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"Connection: close in other case and spaces",
         {{readRequest(), send(okReply("1", "connection:   CLOSE  \r\n")), awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"Proxy-Connection: close",
         {{readRequest(), send(okReply("1", "Proxy-Connection: close\r\n")), awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"HTTP/1.0 reply to a get keeps it",
         {{readRequest(), send("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\na"), readRequest(),
           send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {2}},
        {"post then post, both keep-alive",
         {{readRequest(), send(kKeepAliveReply), awaitClose()},
          {readRequest(), send(kKeepAliveReply), awaitClose()}},
         {"post", "post"},
         {"ok", "ok"},
         {1, 1}},
        {"post with keep-alive reply, then get reuses",
         {{readRequest(), send(kKeepAliveReply), readRequest(), send(kReply)}},
         {"post", "get"},
         {"ok", "ok"},
         {2}},
        {"post with Proxy-Connection keep-alive, then get reuses",
         {{readRequest(), send(okReply("1", "Proxy-Connection: Keep-Alive\r\n")), readRequest(),
           send(kReply)}},
         {"post", "get"},
         {"ok", "ok"},
         {2}},
        {"post without keep-alive, then get",
         {{readRequest(), send(kReply), awaitClose()}, {readRequest(), send(kReply)}},
         {"post", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"get then post",
         {{readRequest(), send(kReply), awaitClose()}, {readRequest(), send(kReply)}},
         {"get", "post"},
         {"ok", "ok"},
         {1, 1}},
        {"body until close",
         {{readRequest(), send("HTTP/1.1 200 OK\r\n\r\nbody"), close()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"chunked body keeps it",
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-T: "
                "1\r\n\r\n"),
           readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {2}},
        {"length and chunking together",
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\nab"),
           awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"failing reply read to its end keeps it",
         {{readRequest(), send("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"),
           readRequest(), send(kReply)}},
         {"get", "get"},
         {"EIdHTTPProtocolException", "ok"},
         {2}},
        {"failing reply that stalls",
         {{readRequest(), send("HTTP/1.1 404 Not Found\r\n\r\nno"), awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"EIdReadTimeout", "ok"},
         {1, 1}},
        {"101 is followed by another reply",
         {{readRequest(), send("HTTP/1.1 101 Switching Protocols\r\n\r\n"), awaitClose()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"EIdHTTPProtocolException", "ok"},
         {1, 1}},
        {"stray bytes after the reply",
         {{readRequest(), send(kReply + "HTTP/1.1 200 OK\r\n\r\nstray"), awaitClose()},
          {readRequest(), send(okReply("fresh"))}},
         {"get", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"stray bytes arriving after the reply",
         {{readRequest(), send(kReply), send("stray"), awaitClose()},
          {readRequest(), send(okReply("fresh"))}},
         {"get", "wait-sent", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"server closed the idle connection",
         {{readRequest(), send(kReply), close()}, {readRequest(), send(kReply)}},
         {"get", "wait", "get"},
         {"ok", "ok"},
         {1, 1}},
        {"server closes as the get arrives: sent once more",
         {{readRequest(), send(kReply), readRequest(), close()}, {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {2, 1}},
        {"server resets as the get arrives: sent once more",
         {{readRequest(), send(kReply), readRequest(), reset()}, {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "ok"},
         {2, 1}},
        {"sent once more at most",
         {{readRequest(), send(kReply), readRequest(), close()},
          {readRequest(), close()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "EIdConnClosedGracefully"},
         {2, 1}},
        {"a get on a fresh connection is not sent again",
         {{readRequest(), close()}, {readRequest(), send(kReply)}},
         {"get"},
         {"EIdConnClosedGracefully"},
         {1}},
        {"a post is never sent twice",
         {{readRequest(), close()}, {readRequest(), send(kReply)}},
         {"post"},
         {"EIdConnClosedGracefully"},
         {1}},
        {"a get after partial reply bytes is not sent again",
         {{readRequest(), send(kReply), readRequest(), send("HTTP/1.1 200"), close()},
          {readRequest(), send(kReply)}},
         {"get", "get"},
         {"ok", "EIdException"},
         {2}},
    };
}

} // namespace

// Drives a real client against scripted servers and judges it by what the servers saw. The
// table-driven test starts a new server and client for each row; the other keeps one client across
// several servers to watch it change hosts.
class ConnectionReuseTest : public QObject {
    Q_OBJECT

private slots:
    void reusesConnection_data();
    void reusesConnection();
    void closesWhenHostOrPortChanges();
};

// Just the index goes into the table, so Case need not be made known to Qt's meta-type system.
void ConnectionReuseTest::reusesConnection_data() {
    QTest::addColumn<int>("index");
    const auto all = cases();
    for (std::size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << int(i);
}

// Plays the row's operations in order on one client, checking each outcome at once, then closes
// the client and compares the connections and requests the server counted.
void ConnectionReuseTest::reusesConnection() {
    QFETCH(int, index);
    const Case c = cases()[std::size_t(index)];
    ScriptedServer server(c.scripts);
    // Held by pointer so that the client can be destroyed, and its connections closed, while the
    // server is still there to be asked.
    auto client = std::make_unique<web::TIdHTTP>();
    // The row with a stalled reply ends only when the client's read times out, so the limits
    // decide how long that row takes.
    useShortLimits(*client, shortlimits::kReuse);
    std::size_t outcome = 0;
    for (const std::string& operation : c.operations) {
        // Makes sure the server's close has happened before the next get; otherwise the two would
        // race and the row could turn into the case where the server closes as the get arrives.
        if (operation == "wait") {
            QVERIFY(server.waitForFinishedConnections(1));
            continue;
        }
        // The stray-bytes script has four steps, so this waits for three: request read, reply
        // sent, stray bytes sent. Waiting for the fourth, awaitClose, would get nowhere, because
        // the client drops the connection only at its next get.
        if (operation == "wait-sent") {
            QVERIFY(server.waitForPlayedSteps(0, c.scripts.front().size() - 1));
            continue;
        }
        // A failing request is an expected outcome in some rows, so the exception becomes a value
        // and the loop goes on with the same client.
        const auto result = webtest::failureOf([&] {
            if (operation == "get")
                client->Get(server.url("/"));
            else
                client->Post(server.url("/"), {"a=1"});
        });
        // Keeps the index below within the list. The waits have left the loop body by now, so
        // outcome advances for a get or a post alone.
        QVERIFY2(outcome < c.outcomes.size(), "more operations than outcomes");
        QCOMPARE(result.kind, c.outcomes[outcome++]);
    }
    // Once the client has closed its connections and every script has ended, each connection has
    // recorded all the client sent on it.
    client.reset();
    QVERIFY(server.waitForFinishedConnections(server.connectionCount()));
    // Has to come before the loop: with equal counts, each index used there belongs to a
    // connection that was accepted.
    QCOMPARE(server.connectionCount(), c.requestsPerConnection.size());
    for (std::size_t i = 0; i < c.requestsPerConnection.size(); ++i)
        QCOMPARE(requestCount(server.received(i)), c.requestsPerConnection[i]);
}

// The two servers share an address and differ in port. Going to the second gives up the connection
// to the first, so coming back opens another, which the fourth get then reuses: 1 request on the
// first connection and 2 on the next.
void ConnectionReuseTest::closesWhenHostOrPortChanges() {
    // Each connection could serve two requests, so a connection that received just one was given
    // up by the client, not by the server.
    const Script twoRequests = {readRequest(), send(kReply), readRequest(), send(kReply)};
    ScriptedServer first({twoRequests, twoRequests});
    ScriptedServer second({twoRequests});
    web::TIdHTTP client;
    useShortLimits(client, shortlimits::kReuse);
    client.Get(first.url("/"));
    client.Get(second.url("/"));
    client.Get(first.url("/"));
    client.Get(first.url("/"));
    QCOMPARE(first.connectionCount(), std::size_t(2));
    QCOMPARE(requestCount(first.received(0)), 1);
    QCOMPARE(requestCount(first.received(1)), 2);
    QCOMPARE(second.connectionCount(), std::size_t(1));

    // Two names of the same address and port are two hosts.
    ScriptedServer named({twoRequests, twoRequests});
    client.setResolver(webtest::loopbackNames({"a.test", "b.test"}));
    // One port for all three requests leaves the host name as the single difference.
    const std::string port = std::to_string(named.port());
    client.Get("http://a.test:" + port + "/");
    client.Get("http://b.test:" + port + "/");
    // Differs from the request before it in letter case alone and counts as the same host. It goes
    // over the connection opened for b.test, which makes two connections in total and two requests
    // on the second.
    client.Get("http://B.TEST:" + port + "/");
    QCOMPARE(named.connectionCount(), std::size_t(2));
    QCOMPARE(requestCount(named.received(1)), 2);
}

QTEST_GUILESS_MAIN(ConnectionReuseTest)
#include "tst_connectionreuse.moc"
