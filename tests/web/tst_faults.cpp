// Broken and hostile peers, one row each: connections closed or reset at every turn, replies cut
// short, silent or trickling servers, endless and oversized replies and bodies, stray empty lines.
// Every row must end with the client's own failure or a body, within its limits and a bound on peak
// memory, leaving no descriptor open; and a good request on the same instance must then work and go
// out unchanged, so that nothing of the broken reply reaches the next one.
#include "ScriptedServer.h"
#include "ShortLimits.h"
#include "TIdHTTP.h"
#include "WebTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <string>

using namespace scripted;
using namespace std::chrono_literals;
using namespace std::string_literals;
using webtest::bytes;

// AddressSanitizer keeps freed memory in quarantine and adds shadow memory, so peak memory says
// nothing about what the client holds there; the plain build checks the bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryIsMeaningful = false;
#else
constexpr bool kPeakMemoryIsMeaningful = true;
#endif

namespace {

// The descriptors this process holds open, so that a row can show it leaves none behind.
int openDescriptors() {
    // Listing the directory opens a descriptor too. It is in the count each time and cancels out,
    // so only the difference between two calls has a meaning.
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Get and Post meet the fault on the first connection of a new client. The other two need a
// connection that is already in use, which survivesBrokenPeer() sets up with a get of /first.
enum class Operation {
    Get,
    Post,
    // A good get first; the fault happens on its kept-alive connection once the server's script
    // for that connection has ended (closed or reset while the connection lay idle).
    GetAfterIdleEnd,
    // A good get first; the next get meets the fault on the kept-alive connection at once.
    GetOnKeptConnection,
};

// One row. The members with defaults stand last, so that a row can end after the expected text
// when the usual memory limit and no cookie will do.
struct Case {
    const char* name;
    Operation operation;
    std::vector<Script> scripts;
    // Compared together with the text below, so a failure of the right kind with another message
    // still fails the row.
    const char* kind;     // "ok" or the failure's kind
    std::string expected; // the body for "ok", else the message
    // Compared with the growth of the whole process during the faulty request, in the kB of /proc.
    long heldLimitKilobytes = 16 * 1024;
    std::string goodCookie = {}; // the Cookie header the good request then carries
};

const std::string kFirstReply = okReply("first");
// One reply is 25 bytes, so a piece is 2500 bytes with a hundred complete replies in it. That lets
// the server flood the client without a write for every reply.
const std::string kHundredContinues = [] {
    std::string replies;
    for (int i = 0; i < 100; ++i)
        replies += "HTTP/1.1 100 Continue\r\n\r\n";
    return replies;
}();

// 16384 lines of four bytes are 64 KiB. Storing a line can cost far more than its four bytes, so
// this puts the load on the number of lines rather than on their length.
const std::string kShortHeaderLines = [] {
    std::string lines;
    for (int i = 0; i < 16384; ++i)
        lines += "a:\r\n";
    return lines;
}();

// Builds a complete reply whose headers are `count` lines of the same name. Content-Length and the
// body "ok" are there so that a client which accepts the headers ends with a body to compare.
std::string manyHeaderLines(const char* name, int count, bool distinctValues) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    for (int i = 0; i < count; ++i) {
        head.append(name).append(": ");
        // With distinct values each line is a cookie of its own, c0=v, c1=v and so on. With equal
        // names they would replace one another and the limit on cookies would not be reached.
        head.append(distinctValues ? "c" + std::to_string(i) + "=v" : std::string("v"));
        head.append("\r\n");
    }
    return head + "\r\nok";
}

// The 50 cookies a domain keeps of `count`: the newest.
std::string newestCookies(int count) {
    // For 40000 this gives c39950=v to c39999=v, oldest first, as the store sends cookies of equal
    // path. `count` must be at least 50, since the loop starts 50 below it.
    std::string header;
    for (int i = count - 50; i < count; ++i)
        header += (header.empty() ? "c" : "; c") + std::to_string(i) + "=v";
    return header;
}

// The size is tied to the chunk below: 64 * 1024 is 10000 in hexadecimal, the length written in
// front of the piece. Changing one without the other makes the chunked rows fail as malformed
// instead of too large.
const std::string kBodyPiece(64 * 1024, 'a');
const std::string kBodyChunk = "10000\r\n" + kBodyPiece + "\r\n";
const std::string kTooLarge = "Reply body too large (the limit is 64 MiB)";
// A body stopped at the 64 MiB limit: held in memory once, with little beside it.
constexpr long kBodyLimitHeld = 64 * 1024 * 11 / 10 + 4 * 1024;

// Builds the whole table anew on each call. The data function and the test both call it and meet
// through the index alone, so the order must be the same every time. Rows on a kept connection
// have a second script because the client repeats the get on a new connection; on a first
// connection the same close or reset is reported as a failure.
std::vector<Case> cases() {
    // Ends in the middle of a header name, after a complete status line, so the client has a code
    // but no end of the headers.
    const std::string headerCut = "HTTP/1.1 200 OK\r\nContent-Le";
    // Several numbers sit just past an edge. A chunk size of 2^64 + 1 would wrap to 1 in 64 bits
    // and pass off "a" as the body. 67108865 is 64 MiB plus one byte, and its low memory limit
    // shows that the reply is refused by the header, before the body is gathered. The slow body
    // takes 1000 * 20 ms = 20 s although no pause is long, so only a limit on the whole can end
    // it. Texts with a zero byte need the s suffix, or they would end there.
    return {
        {"kept-alive connection closed while idle",
         Operation::GetAfterIdleEnd,
         {{readRequest(), send(kFirstReply), close()}, {readRequest(), send(okReply("second"))}},
         "ok",
         "second"},
        {"kept-alive connection reset while idle",
         Operation::GetAfterIdleEnd,
         {{readRequest(), send(kFirstReply), reset()}, {readRequest(), send(okReply("second"))}},
         "ok",
         "second"},
        {"kept-alive connection closed as the request arrives",
         Operation::GetOnKeptConnection,
         {{readRequest(), send(kFirstReply), readRequest(), close()},
          {readRequest(), send(okReply("second"))}},
         "ok",
         "second"},
        {"kept-alive connection reset as the request arrives",
         Operation::GetOnKeptConnection,
         {{readRequest(), send(kFirstReply), readRequest(), reset()},
          {readRequest(), send(okReply("second"))}},
         "ok",
         "second"},
        {"closes after reading the request",
         Operation::Get,
         {{readRequest(), close()}},
         "EIdConnClosedGracefully",
         "Connection Closed Gracefully."},
        {"resets after reading the request",
         Operation::Get,
         {{readRequest(), reset()}},
         "EIdSocketError",
         "Socket Error # 10054\r\nConnection reset by peer."},
        {"closes after reading a post",
         Operation::Post,
         {{readRequest(), close()}},
         "EIdConnClosedGracefully",
         "Connection Closed Gracefully."},
        {"cut inside the status line before the code ends",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 20"), close()}},
         "EIdHTTPProtocolException",
         "HTTP/1.1 20"},
        {"cut inside the status line after the code",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 O"), close()}},
         "EIdException",
         "Undefined situation"},
        {"cut inside the headers",
         Operation::Get,
         {{readRequest(), send(headerCut), close()}},
         "EIdException",
         "Undefined situation"},
        {"cut inside the headers of a post's reply",
         Operation::Post,
         {{readRequest(), send(headerCut), reset()}},
         "EIdSocketError",
         "Socket Error # 10054\r\nConnection reset by peer."},
        {"cut inside a chunk",
         Operation::Get,
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n10\r\nde"),
           close()}},
         "ok",
         "abcde"},
        {"cut inside a Content-Length body",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), close()}},
         "ok",
         "abc"},
        {"accepts and never answers",
         Operation::Get,
         {{readRequest(), stall(5000ms)}},
         "EIdReadTimeout",
         "Read Timeout"},
        {"accepts and never reads",
         Operation::Get,
         {{stall(5000ms)}},
         "EIdReadTimeout",
         "Read Timeout"},
        {"header block one byte at a time, each within the idle limit",
         Operation::Get,
         {{readRequest(),
           sendInPieces("HTTP/1.1 200 OK\r\nX-Slow: " + std::string(300, 'a') + "\r\n\r\n", 1,
                        20ms)}},
         "EIdReadTimeout",
         "Read Timeout"},
        {"endless 100 Continue replies",
         Operation::Get,
         {{readRequest(), sendRepeated(kHundredContinues, 1000000, 1ms)}},
         "EIdReadTimeout",
         "Read Timeout"},
        {"50 MB line without a line feed",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nX-Long: "),
           sendRepeated(std::string(64 * 1024, 'a'), 800)}},
         "EIdReadLnMaxLineLengthExceeded",
         "Max line length exceeded."},
        {"50 MB status line without a line feed",
         Operation::Get,
         {{readRequest(), sendRepeated(std::string(64 * 1024, 'H'), 800)}},
         "EIdReadLnMaxLineLengthExceeded",
         "Max line length exceeded."},
        {"chunk size of 2^64 + 1",
         Operation::Get,
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000001\r\nabc"),
           stall(5000ms)}},
         "EIdException",
         "Invalid chunked body in reply"},
        {"Content-Length of 2^63",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775808\r\n\r\nabc"),
           close()}},
         "EIdException",
         "Reply body too large (the limit is 64 MiB)"},
        {"Content-Length of -1",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc"), close()}},
         "ok",
         "abc"},
        {"Content-Length beyond 64 bits",
         Operation::Get,
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551617\r\n\r\nabc"), close()}},
         "ok",
         "abc"},
        {"two conflicting Content-Length headers",
         Operation::Get,
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"),
           close()}},
         "ok",
         "abcde"},
        {"two equal Content-Length headers",
         Operation::Get,
         {{readRequest(),
           send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length:  5 \r\n\r\nabcde")}},
         "ok",
         "abcde"},
        {"zero bytes in headers and a cookie",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nX-Zero: a\0b\r\nSet-Cookie: z=a\0b\r\n"
                               "Content-Length: 2\r\n\r\nok"s)}},
         "ok",
         "ok"},
        {"zero byte in the status line",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200\0 OK\r\nContent-Length: 2\r\n\r\nok"s)}},
         "EIdHTTPProtocolException",
         "HTTP/1.1 200\0 OK"s},
        {"10,000 header lines",
         Operation::Get,
         {{readRequest(), send(manyHeaderLines("X-Line", 10000, false))}},
         "ok",
         "ok"},
        {"100,000 header lines",
         Operation::Get,
         {{readRequest(), send(manyHeaderLines("X-Line", 100000, false))}},
         "EIdException",
         "Reply header block too large",
         64 * 1024},
        {"endless header block of short lines at full speed",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\n"), sendRepeated(kShortHeaderLines, 100000)}},
         "EIdException",
         "Reply header block too large",
         64 * 1024},
        {"endless 100 Continue replies at full speed",
         Operation::Get,
         {{readRequest(), sendRepeated(kHundredContinues, 1000000)}},
         "EIdReadTimeout",
         "Read Timeout"},
        {"40,000 cookies",
         Operation::Get,
         {{readRequest(), send(manyHeaderLines("Set-Cookie", 40000, true))}},
         "ok",
         "ok",
         64 * 1024,
         newestCookies(40000)},
        {"endless body read to the close at full speed",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\n\r\n"), sendRepeated(kBodyPiece, 100000)}},
         "EIdException",
         kTooLarge,
         kBodyLimitHeld},
        {"endless chunked body at full speed",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"),
           sendRepeated(kBodyChunk, 100000)}},
         "EIdException",
         kTooLarge,
         kBodyLimitHeld},
        {"Content-Length over the body limit",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n"),
           sendRepeated(kBodyPiece, 1025)}},
         "EIdException",
         kTooLarge,
         4 * 1024},
        {"endless 404 body read to the close at full speed",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 404 Not Found\r\n\r\n"),
           sendRepeated(kBodyPiece, 100000)}},
         "EIdHTTPProtocolException",
         "HTTP/1.1 404 Not Found",
         4 * 1024},
        {"endless chunked 500 body of a post at full speed",
         Operation::Post,
         {{readRequest(),
           send(
               "HTTP/1.0 500 Oops\r\nTransfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n"),
           sendRepeated(kBodyChunk, 100000)}},
         "EIdHTTPProtocolException",
         "HTTP/1.0 500 Oops",
         4 * 1024},
        {"404 with a Content-Length over the body limit",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 404 Not Found\r\nContent-Length: 67108865\r\n\r\n"),
           sendRepeated(kBodyPiece, 1025)}},
         "EIdHTTPProtocolException",
         "HTTP/1.1 404 Not Found",
         4 * 1024},
        {"empty line before the status line",
         Operation::Get,
         {{readRequest(), send("\r\n" + okReply("ok"))}},
         "ok",
         "ok"},
        {"stray line end after 100 Continue",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 100 Continue\r\n\r\n\r\n" + okReply("ok"))}},
         "ok",
         "ok"},
        {"only empty lines, then the close",
         Operation::Get,
         {{readRequest(), send("\r\n\r\n\n"), close()}},
         "EIdConnClosedGracefully",
         "Connection Closed Gracefully."},
        {"endless empty lines at full speed",
         Operation::Get,
         {{readRequest(), sendRepeated(std::string(64 * 1024, '\n'), 100000)}},
         "EIdException",
         "Reply has no status line"},
        {"2xx body one byte at a time, each within the idle limit",
         Operation::Get,
         {{readRequest(), send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"),
           sendInPieces(std::string(1000, 'a'), 1, 20ms)}},
         "EIdReadTimeout",
         "Read Timeout"},
    };
}

// The exact request of the good get that ends every row.
// After a post the instance sends the form content type for good.
std::string goodRequest(std::uint16_t port, bool afterPost, const std::string& cookie) {
    // Compared byte for byte, so the order of the headers matters as much as their values. The
    // port is put in because it belongs to the server of the row.
    return "GET /good HTTP/1.1\r\nContent-Type: " +
           std::string(afterPost ? "application/x-www-form-urlencoded" : "text/html") +
           "\r\n"
           "Host: 127.0.0.1:" +
           std::to_string(port) +
           "\r\n"
           "Accept: text/html, */*\r\n"
           "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" +
           (cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

} // namespace

// One test with one table: a row is a scripted server and what the client must make of it. The
// data function hands over only the row's number.
class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void survivesBrokenPeer_data();
    void survivesBrokenPeer();
};

// A number is a type Qt Test can carry in a column as it is, whereas Case would first have to be
// declared to Qt's type system.
void FaultsTest::survivesBrokenPeer_data() {
    QTest::addColumn<int>("index");
    const auto all = cases();
    for (std::size_t i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << int(i);
}

// Plays one row: set up server and client, bring the connection into the state the row wants,
// measure the faulty request, then send a good one through the same client. A failing check
// returns at once, and the destructors still run.
void FaultsTest::survivesBrokenPeer() {
    QFETCH(int, index);
    // A copy of its own, as the scripts are extended below.
    Case c = cases()[std::size_t(index)];
    const Script good = {readRequest(), send(okReply("good"))};
    // A connection the row leaves usable carries the good request too; otherwise it gets one of
    // its own.
    for (Script& script : c.scripts)
        script.insert(script.end(), good.begin(), good.end());
    // Has to come last, so that the row's own scripts keep their places and this one is left for a
    // connection opened after them.
    c.scripts.push_back(good);

    // Taken before server and client exist, so that everything they open falls between the two
    // counts.
    const int descriptorsBefore = openDescriptors();
    {
        // The block around this ends before the second count, because the sockets of both objects
        // must be closed by then. The client is declared later and therefore destroyed first,
        // while the server still exists.
        ScriptedServer server(c.scripts);
        web::TIdHTTP client;
        // Told by the expected message. Rows that must fail on size run under a different set of
        // limits from the rest, so a new message about size has to be added here.
        const bool endsOnSize =
            c.expected == "Reply header block too large" || c.expected == kTooLarge;
        useShortLimits(client, endsOnSize ? shortlimits::kFaultsAtFullSpeed : shortlimits::kFaults);

        if (c.operation == Operation::GetAfterIdleEnd ||
            c.operation == Operation::GetOnKeptConnection) {
            // Leaves a kept-alive connection behind, on which the next get goes out. The row's
            // first script has to answer this request with kFirstReply.
            QCOMPARE(bytes(client.Get(server.url("/first"))), QByteArray("first"));
            if (c.operation == Operation::GetAfterIdleEnd) {
                // Without the wait the next get could go out before the connection has ended, and
                // the row would test the same as GetOnKeptConnection.
                QVERIFY(server.waitForFinishedConnections(1));
                // The server being done does not mean that the close or reset has reached the
                // client's socket yet; this gives it time to arrive.
                QTest::qWait(50);
            }
        }

        // Done after the first get and with the scripts already built, so that neither counts
        // towards the peak. The resident size is read right after it as the base.
        webtest::resetPeakMemory();
        const long residentBefore = webtest::statusKilobytes("VmRSS");
        QElapsedTimer timer;
        timer.start();
        webtest::Result result;
        // Declared outside the lambda because it is needed after the call. When the request
        // throws, it stays empty.
        std::string body;
        result = webtest::failureOf([&] {
            // Only the faulty request stands inside failureOf(). The other gets of this test must
            // succeed, and an exception from them is not taken for the row's result.
            body = c.operation == Operation::Post ? client.Post(server.url("/"), {"a=1"})
                                                  : client.Get(server.url("/"));
        });
        const qint64 elapsed = timer.elapsed();
        // VmHWM is the highest resident size of the process, so memory that was taken and given
        // back during the request is seen as well.
        const long held = webtest::statusKilobytes("VmHWM") - residentBefore;
        // Stands before the checks so that the figures are in the log even when one of them ends
        // the row.
        qInfo("-> %s, %lld ms, peak +%ld kB", qPrintable(result.kind),
              static_cast<long long>(elapsed), held);

        // The kind comes first, since it decides whether the next line compares the body or the
        // message.
        QCOMPARE(result.kind, QString(c.kind));
        QCOMPARE(result.kind == "ok" ? bytes(body) : result.message, bytes(c.expected));
        // Every row is bounded by its short limits; this only catches a hang.
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        // For a body stopped at the limit the bound is 72089 + 4096 = 76185 kB. The body alone is
        // 65536 kB, so a second full copy of it, 131072 kB in all, would be noticed.
        if (kPeakMemoryIsMeaningful)
            QVERIFY2(held < c.heldLimitKilobytes, qPrintable(QString::number(held)));

        // Uses the same client on purpose. Bytes left over from the broken reply would be read as
        // the start of this one, and the body would not be "good".
        QCOMPARE(bytes(client.Get(server.url("/good"))), QByteArray("good"));
        const std::vector<std::string> requests = server.allRequests();
        // back() on an empty vector is undefined, so this has to be checked first.
        QVERIFY(!requests.empty());
        // The last request is the good one. Comparing all of it also shows which cookies the
        // broken reply left: the newest 50 in the row with 40,000, and none in the row with a zero
        // byte in the cookie, where goodCookie is empty.
        QCOMPARE(bytes(requests.back()),
                 bytes(goodRequest(server.port(), c.operation == Operation::Post, c.goodCookie)));
    }
    // Reached only when the checks in the block have passed, with server and client already
    // destroyed. A higher number means that one of them left a descriptor open.
    QCOMPARE(openDescriptors(), descriptorsBefore);
}

QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
