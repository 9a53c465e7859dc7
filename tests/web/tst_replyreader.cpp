// Reply reading from a byte source, without sockets: every case runs with the reply handed over
// whole, byte by byte and in odd pieces, through the normal buffer and a tiny one.
#include "DiscardedBody.h"
#include "KeptBody.h"
#include "ReplyReader.h"
#include "WebTestSupport.h"

#include <QTest>

#include <functional>
#include <random>
#include <vector>

using webtest::bytes;

namespace {

// What one read produced, kept after the source and the reader that made it are gone.
struct Reply {
    web::ReplyHead head;
    std::string body;
    std::size_t leftover = 0; // bytes after the reply, read or not
    bool reachedEnd = false;
};

// Reads a reply as the client does: the head, then the body by its framing.
Reply readReply(const std::string& data, std::size_t pieceSize, std::size_t bufferSize,
                std::uint64_t bodyLimit = web::ReplyReader::kDefaultBodyLimit) {
    // A piece size of 0 hands the whole text over at once; any other value is the number of bytes
    // given per read.
    webtest::PieceSource source(data, pieceSize);
    web::ReplyReader reader(source, bufferSize);
    reader.setBodyLimit(bodyLimit);
    Reply reply;
    reply.head = reader.readHead();
    // A status that allows no body gets the default framing, which reads nothing. The 204 row
    // depends on it: its Content-Length of 3 would otherwise make the reader wait for bytes that
    // never come.
    const web::BodyFraming framing = web::statusHasNoBody(reply.head.statusCode)
                                         ? web::BodyFraming{}
                                         : web::bodyFramingOf(reply.head);
    reader.readBody(framing, reply.body);
    // Bytes past the reply may lie in the reader's buffer or still be in the source, depending on
    // the split. Only their sum is the same for every split, so that is what the tests compare.
    reply.leftover = reader.unreadByteCount() + source.remaining();
    // Asked last, because reading the body may be what runs into the end of the stream.
    reply.reachedEnd = reader.reachedEndOfStream();
    return reply;
}

// One way of cutting up the same input: how much the source gives per read and how much the reader
// can buffer.
struct Split {
    const char* name;
    std::size_t pieceSize;
    std::size_t bufferSize;
};

// readsReply finds its split by the end of the row's name, so no name here may be the ending of
// another. A buffer of 16 bytes is shorter than most header lines, which forces lines to be put
// together across several refills.
constexpr Split kSplits[] = {
    {"whole", 0, web::ReplyReader::kDefaultBufferSize},
    {"byte by byte", 1, web::ReplyReader::kDefaultBufferSize},
    {"pieces of 3", 3, web::ReplyReader::kDefaultBufferSize},
    {"pieces of 7, buffer of 16", 7, 16},
    {"whole, buffer of 16", 0, 16},
};

std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i)
        result += text;
    return result;
}

// The first term alone would repeat every 256 bytes; the second shifts the pattern, so a block
// that is lost, doubled or misplaced changes the comparison. Byte 0 is 0, while byte 256 is 1792 +
// 1, which is 1 after the cut to eight bits. A large body contains every byte value, CR, LF and
// NUL among them.
std::string bigBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    return body;
}

// The resident memory `work` adds at its peak, in kB; -1 where that cannot be measured: off Linux,
// and under AddressSanitizer, whose quarantine and shadow memory say nothing of what the reader
// holds.
long peakKilobytesAddedBy(const std::function<void()>& work) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    // The kernel keeps the peak for the life of the process, so without a reset an earlier,
    // hungrier test would be measured instead of `work`.
    webtest::resetPeakMemory();
    // What is resident already, the test's own input included, is subtracted below, so only the
    // growth during `work` counts.
    const long before = webtest::statusKilobytes("VmRSS");
    work();
    const long peak = webtest::statusKilobytes("VmHWM");
    // If either reading is unavailable the result is -1. The callers check upper bounds only, so
    // -1 passes them and just the memory check drops out.
    return before < 0 || peak < 0 ? -1 : peak - before;
#else
    // The work is still done, since callers compare the results it leaves in their variables.
    work();
    return -1;
#endif
}

// Writes down what the reader tells a sink: the bytes taken, and the other calls in their order.
class RecordingSink final : public web::BodySink {
public:
    std::string taken;
    std::string calls;
    // Set when a length is announced after bytes were already taken. Takes are not listed in
    // `calls`, so this flag is the only trace of that wrong order.
    bool tookBeforeLength = false;

    void expect(std::uint64_t length) override {
        // Once true it stays true, even if the length were announced again.
        tookBeforeLength = tookBeforeLength || !taken.empty();
        calls += "expect " + std::to_string(length) + ";";
    }
    // Only the bytes are joined up, not the calls counted, because the number of takes changes
    // with the split while the bytes do not.
    void take(const char* bytes, std::size_t count) override { taken.append(bytes, count); }
    // Leaves `taken` alone, so the comparison of taken bytes covers only what came within the
    // limit. The false answer is the one KeptBody gives too.
    bool takePastLimit(const char*, std::size_t) override {
        calls += "past;";
        return false;
    }
    void finish() override { calls += "finish;"; }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// that the slot of the same name with _data has added.
class ReplyReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsReply_data();
    void readsReply();
    void keepsEveryHeader_data();
    void keepsEveryHeader();
    void refusesReply_data();
    void refusesReply();
    void countsLineLimitBeforeLineFeed_data();
    void countsLineLimitBeforeLineFeed();
    void growsBodyOnlyWithReceivedBytes_data();
    void growsBodyOnlyWithReceivedBytes();
    void holdsLargeBodyOnce();
    void keepsBodyWithinLimit_data();
    void keepsBodyWithinLimit();
    void discardsFailingBody_data();
    void discardsFailingBody();
    void handsBodyToSink_data();
    void handsBodyToSink();
    void keepsStorageNearBodySize_data();
    void keepsStorageNearBodySize();
    void discardedBodyKeepsItsStart_data();
    void discardedBodyKeepsItsStart();
    void survivesMangledReplies();
};

void ReplyReaderTest::readsReply_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("header"); // "Name: value" to look up, or empty
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("leftover");
    QTest::addColumn<bool>("reachedEnd");

    struct Case {
        const char* name;
        std::string data;
        int status;
        const char* statusLine;
        const char* header;
        bool cutShort;
        std::string body;
        int leftover;
        bool reachedEnd;
    };
    const std::string big = bigBody(200000);
    std::string bigChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 200000 bytes make chunks of 70000, 70000 and 60000, whose size lines are 11170, 11170 and
    // ea60 in hexadecimal.
    for (std::size_t at = 0; at < big.size(); at += 70000) {
        const std::string part = big.substr(at, 70000);
        // 32 characters hold the 16 hexadecimal digits of a 64-bit size, the line end and the
        // closing NUL with room to spare.
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        bigChunked += size + part + "\r\n";
    }
    // The chunk of size 0 and the empty line after it end the body without the connection having
    // to close, so the row expects the end of the stream not to be reached.
    bigChunked += "0\r\n\r\n";

    // The rows fix the order of the framing rules: a positive Content-Length wins over chunking, a
    // length of 0 gives way to it, and a negative or malformed length means reading until the
    // close. A body cut short is no failure here: the bytes that came are returned with
    // `reachedEnd` set, while `cutShort` speaks of the head alone. An empty `header` skips the
    // lookup.
    const Case cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200,
         "HTTP/1.1 200 OK", "Content-Length: 5", false, "hello", 0, false},
        {"LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", 200, "HTTP/1.1 200 OK",
         "Content-Length: 2", false, "hi", 0, false},
        {"CR kept inside a line", "HTTP/1.1 200 OK\r\nX: a\rb\r\nContent-Length: 0\r\n\r\n", 200,
         "HTTP/1.1 200 OK", "X: a\rb", false, "", 0, false},
        {"header names in any case", "HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:  3 \r\n\r\nabc", 200,
         "HTTP/1.1 200 OK", "Content-Length: 3", false, "abc", 0, false},
        {"continuation lines",
         "HTTP/1.1 200 OK\r\nX-Long: a\r\n b\r\n\t c \r\nContent-Length: 0\r\n\r\n", 200,
         "HTTP/1.1 200 OK", "X-Long: a b c", false, "", 0, false},
        {"chunked with extensions",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6 ; x\r\n "
         "world\r\nA\r\n0123456789\r\n0\r\n\r\n",
         200, "HTTP/1.1 200 OK", "Transfer-Encoding: chunked", false, "hello world0123456789", 0,
         false},
        {"chunked with trailer fields",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n3\r\nabc\r\n0\r\nX-Sum: "
         "1\r\nX-Other: 2\r\n\r\n",
         200, "HTTP/1.1 200 OK", "", false, "abc", 0, false},
        {"chunked ends at close without trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n", 200,
         "HTTP/1.1 200 OK", "", false, "abc", 0, true},
        {"chunked cut inside data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
         200, "HTTP/1.1 200 OK", "", false, "abc", 0, true},
        {"until close keeps every byte", std::string("HTTP/1.0 200 OK\r\n\r\nab\0\xFF\x80z", 25),
         200, "HTTP/1.0 200 OK", "", false, std::string("ab\0\xFF\x80z", 6), 0, true},
        {"content length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, "HTTP/1.1 200 OK",
         "", false, "", 0, false},
        {"content length longer than the reply", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         200, "HTTP/1.1 200 OK", "", false, "abc", 0, true},
        {"negative content length reads until close",
         "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcdefg", 200, "HTTP/1.1 200 OK", "", false,
         "abcdefg", 0, true},
        {"content length not a number reads until close",
         "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nabcdefg", 200, "HTTP/1.1 200 OK", "", false,
         "abcdefg", 0, true},
        {"content length before chunking",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabcdef", 200,
         "HTTP/1.1 200 OK", "", false, "abc", 3, false},
        {"content length 0 gives way to chunking",
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nTransfer-Encoding: "
         "chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         200, "HTTP/1.1 200 OK", "", false, "ab", 0, false},
        {"bytes after the body are left", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokjunk", 200,
         "HTTP/1.1 200 OK", "", false, "ok", 4, false},
        {"empty lines before the status line",
         repeated("\r\n", web::ReplyReader::kMaxEmptyLinesBeforeStatus - 1) +
             "\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         200, "HTTP/1.1 200 OK", "Content-Length: 2", false, "ok", 0, false},
        {"stray line end after 100",
         "HTTP/1.1 100 Continue\r\n\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno",
         404, "HTTP/1.1 404 Not Found", "Content-Length: 2", false, "no", 0, false},
        {"100 then 200",
         "HTTP/1.1 100 Continue\r\nX-A: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
         200, "HTTP/1.1 200 OK", "", false, "x", 0, false},
        {"repeated 100s",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 "
         "Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx",
         404, "HTTP/1.1 404 Not Found", "", false, "x", 0, false},
        {"204 has no body", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\n", 204,
         "HTTP/1.1 204 No Content", "", false, "", 0, false},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\n", 304, "HTTP/1.1 304 Not Modified",
         "", false, "", 0, false},
        {"status not a number", "HTTP/1.1 abc Whatever\r\nContent-Length: 1\r\n\r\nx", -1,
         "HTTP/1.1 abc Whatever", "", false, "x", 0, false},
        {"status with letters after digits", "HTTP/1.1 200x OK\r\nContent-Length: 0\r\n\r\n", -1,
         "HTTP/1.1 200x OK", "", false, "", 0, false},
        {"status line of one word", "HTTP/1.1\r\nContent-Length: 0\r\n\r\n", -1, "HTTP/1.1", "",
         false, "", 0, false},
        {"headers cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", 200, "HTTP/1.1 200 OK",
         "Content-Length: 5", true, "", 0, true},
        {"status line without line end", "HTTP/1.1 200 OK", 200, "HTTP/1.1 200 OK", "", true, "", 0,
         true},
        {"large body by length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big, 200,
         "HTTP/1.1 200 OK", "", false, big, 0, false},
        {"large body in chunks", bigChunked, 200, "HTTP/1.1 200 OK", "", false, big, 0, false},
        {"large body until close", "HTTP/1.1 200 OK\r\n\r\n" + big, 200, "HTTP/1.1 200 OK", "",
         false, big, 0, true},
    };
    for (const Case& c : cases) {
        for (const Split& split : kSplits) {
            // Byte by byte through 200 KB is slow and adds nothing over the small cases.
            if (c.data.size() > 10000 && split.pieceSize != 0 && split.pieceSize < 7)
                continue;
            // The split's name goes last in the row name, because the test reads it back from
            // there to find its piece and buffer size.
            QTest::addRow("%s, %s", c.name, split.name)
                << bytes(c.data) << c.status << QByteArray(c.statusLine) << QByteArray(c.header)
                << c.cutShort << bytes(c.body) << c.leftover << c.reachedEnd;
        }
    }
}

void ReplyReaderTest::readsReply() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, header);
    const QByteArray tag = QTest::currentDataTag();
    std::size_t pieceSize = 0, bufferSize = 0;
    // The row carries no split columns, so the sizes are recovered from the tag: "content length,
    // pieces of 3" ends with "pieces of 3" and gives 3 and the default buffer.
    for (const Split& split : kSplits)
        if (tag.endsWith(split.name)) {
            pieceSize = split.pieceSize;
            bufferSize = split.bufferSize;
        }
    // Catches a row name that matches no split. The piece size cannot serve for this check, since
    // 0 is a valid value there.
    QVERIFY(bufferSize > 0);

    const Reply reply = readReply(data.toStdString(), pieceSize, bufferSize);
    QTEST(reply.head.statusCode, "status");
    QTEST(bytes(reply.head.statusLine), "statusLine");
    if (!header.isEmpty()) {
        // For "Content-Length: 5" the colon is at 14, and the expected value starts two further
        // on, past the colon and the space. The name is looked up in this spelling even where the
        // reply wrote it as "cOnTeNt-LeNgTh".
        const auto colon = header.indexOf(':');
        const auto value = reply.head.find(header.left(colon).toStdString());
        QVERIFY(value);
        QCOMPARE(bytes(std::string(*value)), header.mid(colon + 2));
    }
    QTEST(reply.head.cutShort, "cutShort");
    QTEST(bytes(reply.body), "body");
    QTEST(int(reply.leftover), "leftover");
    QTEST(reply.reachedEnd, "reachedEnd");
}

void ReplyReaderTest::keepsEveryHeader_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("headers"); // every header as "name|value", one a line
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("bufferSize");
    std::string many = "HTTP/1.1 200 OK\r\n";
    std::string manyListed;
    // The lengths vary so that names, spaces and values fall across buffer borders at many places.
    // For i = 25 the line is "X-Header-25: vv25", with 25 % 3 = 1 space and 25 % 23 = 2 letters,
    // and the expected entry is "X-Header-25|vv25".
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "X-Header-" + std::to_string(i);
        const std::string value = std::string(std::size_t(i % 23), 'v') + std::to_string(i);
        many += name + ":" + std::string(std::size_t(i % 3), ' ') + value + "\r\n";
        manyListed += name + "|" + value + "\n";
    }
    many += "Content-Length: 0\r\n\r\n";
    manyListed += "Content-Length|0\n";
    struct Case {
        const char* name;
        std::string data;
        std::string headers;
    };
    // Blanks and tabs around names and values are dropped, and only the first colon divides a
    // line, so "D\t:x:y" gives D with the value x:y. A folded line joins the value before it with
    // a single space, and adds nothing when it is blank itself or when the value before it was
    // empty.
    const Case cases[] = {
        {"names and values trimmed",
         "HTTP/1.1 200 OK\r\nA:1\r\nB \t: \t two words \t\r\nC:\r\nD\t:x:y\r\n\r\n",
         "A|1\nB|two words\nC|\nD|x:y\n"},
        {"folded lines join the value before",
         "HTTP/1.1 200 OK\r\nA: one\r\n  two\r\n\tthree \r\nB: b\r\n\r\n",
         "A|one two three\nB|b\n"},
        {"a folded line after an empty value",
         "HTTP/1.1 200 OK\r\nA:\r\n more\r\n \r\nB: b\r\n\r\n", "A|more\nB|b\n"},
        {"a folded line with nothing before it is dropped",
         "HTTP/1.1 200 OK\r\n lost\r\nA: a\r\n\r\n", "A|a\n"},
        {"lines without a colon are skipped", "HTTP/1.1 200 OK\r\nnothing here\r\nA: a\r\n\r\n",
         "A|a\n"},
        {"repeated names kept in order",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX: x\r\nset-cookie: b=2\r\n\r\n",
         "Set-Cookie|a=1\nX|x\nset-cookie|b=2\n"},
        {"line ends of LF alone", "HTTP/1.1 200 OK\nA: a\nB: b\n\n", "A|a\nB|b\n"},
        {"headers of a 100 reply are not kept",
         "HTTP/1.1 100 Continue\r\nOld: o\r\n\r\nHTTP/1.1 200 OK\r\nNew: n\r\n\r\n", "New|n\n"},
        {"2,000 headers", many, manyListed},
    };
    for (const Case& c : cases)
        for (const Split& split : kSplits) {
            // Only the single-byte split is left out for the block of 2,000 headers; pieces of 3
            // still run, unlike in readsReply_data.
            if (c.data.size() > 10000 && split.pieceSize == 1)
                continue;
            QTest::addRow("%s, %s", c.name, split.name)
                << bytes(c.data) << bytes(c.headers) << int(split.pieceSize)
                << int(split.bufferSize);
        }
}

void ReplyReaderTest::keepsEveryHeader() {
    // Every header, in order, whatever the reads the block arrived in; a copy of the head, and
    // the head after the block it was read from is gone, hold the same.
    QFETCH(QByteArray, data);
    QFETCH(int, pieceSize);
    QFETCH(int, bufferSize);
    // Declared outside the block below, so that it outlives the text, the source, the reader and
    // the first head. A copy that still pointed into any of them would be read after their end,
    // which the second listing is there to bring out.
    web::ReplyHead copied;
    std::string listed;
    {
        const std::string text = data.toStdString();
        webtest::PieceSource source(text, std::size_t(pieceSize));
        web::ReplyReader reader(source, std::size_t(bufferSize));
        const web::ReplyHead head = reader.readHead();
        for (const auto& [name, value] : head.headers)
            listed.append(name).append("|").append(value).append("\n");
        // The copy has to be made while the original and its reader still exist.
        copied = head;
    }
    QTEST(bytes(listed), "headers");
    std::string listedCopy;
    for (const auto& [name, value] : copied.headers)
        listedCopy.append(name).append("|").append(value).append("\n");
    QCOMPARE(bytes(listedCopy), bytes(listed));
    // find gives the first header of a name in any letter case.
    for (const auto& [name, value] : copied.headers) {
        // Every name is looked up in capitals, so the lookup cannot succeed by an exact match
        // unless the name was in capitals already.
        const std::string upper =
            QByteArray::fromStdString(std::string(name)).toUpper().toStdString();
        const auto found = copied.find(upper);
        QVERIFY(found);
        // Looks for the first header of the same name and compares with that one. For the later
        // "set-cookie: b=2" the expected result is therefore still a=1, the value of the earlier
        // "Set-Cookie".
        for (const auto& [otherName, otherValue] : copied.headers)
            if (web::equalsIgnoringCase(otherName, name)) {
                QCOMPARE(bytes(std::string(*found)), bytes(std::string(otherValue)));
                break;
            }
    }
    // A name that is not there gives an empty result, not an empty value, which a header such as
    // "C:" would give.
    QVERIFY(!copied.find("Not-There"));
}

void ReplyReaderTest::refusesReply_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");

    // One more than the 16384 bytes a line may have, so each line built from it is too long
    // whatever stands in front.
    const std::string longLine(16385, 'x');
    struct Case {
        const char* name;
        std::string data;
        const char* kind;
        const char* message;
    };
    // Which exception comes matters as much as that one comes. A close before any status line,
    // even after empty lines or a 100 reply, is a graceful close, while too many empty lines are a
    // plain EIdException. Chunk size 4000001 is hexadecimal for 64 MiB + 1. The 17-digit size is 2
    // to the power 64, the first value that no longer fits. The status line that never ends shows
    // that the length is checked as bytes arrive, not when the LF is found.
    const Case cases[] = {
        {"nothing at all", "", "EIdConnClosedGracefully", "Connection Closed Gracefully."},
        {"only empty lines", "\r\n\n\r\n", "EIdConnClosedGracefully",
         "Connection Closed Gracefully."},
        {"more empty lines than are skipped",
         repeated("\r\n", web::ReplyReader::kMaxEmptyLinesBeforeStatus + 1) +
             "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
         "EIdException", "Reply has no status line"},
        {"declared length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nabc",
         "EIdException", "Reply body too large (the limit is 64 MiB)"},
        {"chunk over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\nabc", "EIdException",
         "Reply body too large (the limit is 64 MiB)"},
        {"closed after 100", "HTTP/1.1 100 Continue\r\n\r\n", "EIdConnClosedGracefully",
         "Connection Closed Gracefully."},
        {"status line too long", "HTTP/1.1 200 " + longLine + "\r\n\r\n",
         "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."},
        {"status line too long, never ended", "HTTP/1.1 200 " + longLine,
         "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."},
        {"header line too long", "HTTP/1.1 200 OK\r\nX: " + longLine + "\r\n\r\n",
         "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."},
        {"chunk-size line too long",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;" + longLine +
             "\r\nx\r\n0\r\n\r\n",
         "EIdReadLnMaxLineLengthExceeded", "Max line length exceeded."},
        {"chunk size not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nx\r\n0\r\n\r\n",
         "EIdException", "Invalid chunked body in reply"},
        {"chunk size empty",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\nx\r\n0\r\n\r\n", "EIdException",
         "Invalid chunked body in reply"},
        {"chunk size negative", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n\r\n",
         "EIdException", "Invalid chunked body in reply"},
        {"chunk size over 64 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000000\r\nx\r\n",
         "EIdException", "Invalid chunked body in reply"},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         "EIdException", "Invalid chunked body in reply"},
    };
    for (const Case& c : cases)
        for (int pieceSize : {0, 1, 5})
            QTest::addRow("%s, pieces of %d", c.name, pieceSize)
                << bytes(c.data) << pieceSize << QString(c.kind) << QByteArray(c.message);
}

void ReplyReaderTest::refusesReply() {
    QFETCH(QByteArray, data);
    QFETCH(int, pieceSize);
    const auto result = webtest::failureOf([&] {
        // The reply itself is dropped. Head and body are both read inside the call, because some
        // rows fail in one and some in the other.
        readReply(data.toStdString(), std::size_t(pieceSize), web::ReplyReader::kDefaultBufferSize);
    });
    QTEST(result.kind, "kind");
    QTEST(result.message, "message");
}

void ReplyReaderTest::countsLineLimitBeforeLineFeed_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("accepted");
    // The limit counts every byte before the LF, a CR included.
    QTest::newRow("16384 + LF") << 16384 << QByteArray("\n") << true;
    // 16383 letters and the CR make exactly 16384 bytes before the LF, the most that is accepted.
    QTest::newRow("16383 + CR LF") << 16383 << QByteArray("\r\n") << true;
    QTest::newRow("16385 + LF") << 16385 << QByteArray("\n") << false;
    // The letters alone would fit, but the CR is byte 16385 and tips the line over.
    QTest::newRow("16384 + CR LF") << 16384 << QByteArray("\r\n") << false;
}

void ReplyReaderTest::countsLineLimitBeforeLineFeed() {
    QFETCH(int, length);
    QFETCH(QByteArray, lineEnd);
    for (const Split& split : kSplits) {
        // A second short line follows, so that the place where reading resumes after a line of the
        // greatest length can be checked.
        const std::string data =
            std::string(std::size_t(length), 'a') + lineEnd.toStdString() + "b\n";
        webtest::PieceSource source(data, split.pieceSize);
        web::ReplyReader reader(source, split.bufferSize);
        std::string line;
        const auto result = webtest::failureOf([&] { reader.readLine(line); });
        // failureOf gives the kind "ok" when nothing was thrown, so this compares acceptance
        // itself with the row.
        QTEST(result.kind == "ok", "accepted");
        if (result.kind == "ok") {
            // The CR counts toward the limit but is not part of the line returned: for 16383
            // letters and CR LF the line is 16383 long.
            QCOMPARE(line.size(), std::size_t(length));
            // Reading "b" next proves that the first line's end was consumed completely and
            // nothing beyond it.
            QVERIFY(reader.readLine(line));
            QCOMPARE(bytes(line), QByteArray("b"));
        } else {
            QCOMPARE(result.kind, QString("EIdReadLnMaxLineLengthExceeded"));
        }
    }
}

void ReplyReaderTest::growsBodyOnlyWithReceivedBytes_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("huge content length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999\r\n\r\nabc")
        << QByteArray("abc");
    // The largest number a 64-bit chunk size can hold. It equals the limit the test sets, so it is
    // not refused, and adding anything to it would overflow.
    QTest::newRow("largest chunk size")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\nabc")
        << QByteArray("abc");
    QTest::newRow("many large chunk sizes")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7FFFFFFF;x\r\nab")
        << QByteArray("ab");
}

void ReplyReaderTest::growsBodyOnlyWithReceivedBytes() {
    // A peer that declares far more than it sends costs the client no memory for the bytes it
    // never sends, and never more than a capped amount of address space.
    QFETCH(QByteArray, data);
    Reply reply;
    const long added = peakKilobytesAddedBy([&] {
        // The limit is raised to its greatest value, since the default of 64 MiB would refuse
        // these sizes before any storage was asked for.
        reply = readReply(data.toStdString(), 0, web::ReplyReader::kDefaultBufferSize, UINT64_MAX);
    });
    QTEST(bytes(reply.body), "body");
    // Address space that is reserved but never written does not count as resident, so a
    // reservation passes while memory really filled for the declared size would not. Where nothing
    // can be measured, `added` is -1 and passes.
    QVERIFY2(added < 4 * 1024, qPrintable(QStringLiteral("peak +%1 kB").arg(added)));
}

void ReplyReaderTest::holdsLargeBodyOnce() {
    // A large body is held in memory once at its peak, however it is framed and however its bytes
    // come: received into storage reserved for its declared length, or into storage that grows
    // as the bytes arrive and gives back what it outgrows, never with a second copy beside it.
    // A framed body leaves the first bytes of the next reply unread.
    static constexpr char kNext[] = "HTTP/1.1 200 OK";
    struct Case {
        const char* name;
        const std::string* body;
        // A plain function pointer, which the lambdas below can become only because they capture
        // nothing. They can still use kNext since it is a static constant.
        std::string (*reply)(const std::string& body);
        std::size_t pieceSize;
        std::size_t bufferSize;
        std::size_t unread;
    };
    const auto byLength = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body + kNext;
    };
    const auto inChunks = [](const std::string& body) {
        std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        for (std::size_t at = 0; at < body.size(); at += 32768) {
            const std::string chunk = body.substr(at, 32768);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            reply += size + chunk + "\r\n";
        }
        return reply + "0\r\n\r\n" + kNext;
    };
    // No next reply is appended here: with nothing but the close to end the body, its bytes would
    // count as body too. That is why this row expects 0 unread bytes.
    const auto untilClose = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\n\r\n" + body;
    };
    // The length of the text without its closing NUL, which is 15 bytes.
    constexpr std::size_t kUnread = sizeof kNext - 1;
    constexpr std::size_t kBuffer = web::ReplyReader::kDefaultBufferSize;
    const std::string some = bigBody(3000000);
    const std::string large = bigBody(40 * 1024 * 1024 + 123);
    std::vector<Case> cases;
    // The body of 3 MB goes through every split, the single-byte one included. The 40 MiB body is
    // used only whole or in pieces of 4096.
    for (const Split& split : kSplits)
        cases.push_back({split.name, &some, byLength, split.pieceSize, split.bufferSize, kUnread});
    cases.push_back({"large, by length", &large, byLength, 0, kBuffer, kUnread});
    cases.push_back(
        {"large, by length in pieces of 4096", &large, byLength, 4096, kBuffer, kUnread});
    cases.push_back({"large, in chunks", &large, inChunks, 0, kBuffer, kUnread});
    cases.push_back({"large, until close", &large, untilClose, 0, kBuffer, 0});

    for (const Case& c : cases) {
        // The reply is built and handed to the source before the measurement starts, so its memory
        // belongs to the starting value and only what the reader adds is counted.
        webtest::PieceSource source(c.reply(*c.body), c.pieceSize);
        web::ReplyReader reader(source, c.bufferSize);
        reader.setBodyLimit(UINT64_MAX);
        std::string body;
        const long added = peakKilobytesAddedBy([&] {
            const web::ReplyHead head = reader.readHead();
            // No check for a status without a body is needed as in readReply, since every reply
            // here is a 200.
            reader.readBody(web::bodyFramingOf(head), body);
        });
        QVERIFY2(body == *c.body, c.name);
        // Holds for every split: the framed rows leave the 15 bytes of the next status line,
        // wherever they are waiting, and the row read until the close leaves none.
        QVERIFY2(reader.unreadByteCount() + source.remaining() == c.unread, c.name);
        const long size = long(c.body->size() / 1024);
        // A tenth of the size and 2 MiB are allowed on top. For the large body that is 40960 +
        // 4096 + 2048 = 47104 kB, where a second copy would need about 81920. Even for 3 MB, the
        // bound of 5269 kB lies below the 5858 of two copies.
        const long bound = size + size / 10 + 2048;
        QVERIFY2(added < bound, qPrintable(QStringLiteral("%1: peak +%2 kB, bound %3 kB")
                                               .arg(QLatin1String(c.name))
                                               .arg(added)
                                               .arg(bound)));
    }
}

void ReplyReaderTest::keepsBodyWithinLimit_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("body"); // the body, or the failure's message
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("bufferSize");

    struct Case {
        const char* name;
        std::string data;
        int limit;
        std::string body;
    };
    const std::string big = bigBody(300000);
    const std::string tooLarge = "Reply body too large (the limit is 100000 bytes)";
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 7530 is hexadecimal for 30000, so ten chunks carry the 300000 bytes. The closing chunk is
    // left off, because one row ends the body here and another first adds a chunk of one byte to
    // go over the limit.
    for (std::size_t at = 0; at < big.size(); at += 30000)
        chunked += "7530\r\n" + big.substr(at, 30000) + "\r\n";
    // Each way of framing is tried exactly at the limit and one byte beyond it. In the first row
    // 200000 more bytes follow the declared 100000, and they must not count. The last row has no
    // body at all: the declared length is refused by itself, and a limit of whole mebibytes is
    // named as "2 MiB" instead of in bytes.
    const Case cases[] = {
        {"length at the limit", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big, 100000,
         big.substr(0, 100000)},
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 100001\r\n\r\n" + big, 100000,
         tooLarge},
        {"until close at the limit", "HTTP/1.1 200 OK\r\n\r\n" + big.substr(0, 100000), 100000,
         big.substr(0, 100000)},
        {"until close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + big.substr(0, 100001), 100000,
         tooLarge},
        {"chunks at the limit", chunked + "0\r\n\r\n", 300000, big},
        {"chunks over the limit", chunked + "1\r\nx\r\n0\r\n\r\n", 300000,
         "Reply body too large (the limit is 300000 bytes)"},
        {"limit named in MiB", "HTTP/1.1 200 OK\r\nContent-Length: 2097153\r\n\r\n", 2097152,
         "Reply body too large (the limit is 2 MiB)"},
    };
    for (const Case& c : cases)
        for (const Split& split : kSplits)
            QTest::addRow("%s, %s", c.name, split.name)
                << bytes(c.data) << c.limit << bytes(c.body) << int(split.pieceSize)
                << int(split.bufferSize);
}

void ReplyReaderTest::keepsBodyWithinLimit() {
    QFETCH(QByteArray, data);
    QFETCH(int, limit);
    QFETCH(int, pieceSize);
    QFETCH(int, bufferSize);
    Reply reply;
    const auto result = webtest::failureOf([&] {
        reply = readReply(data.toStdString(), std::size_t(pieceSize), std::size_t(bufferSize),
                          std::uint64_t(limit));
    });
    // One column serves both outcomes: the body if reading succeeded, otherwise the message. A
    // wrong outcome therefore fails as a plain mismatch.
    QTEST(result.kind == "ok" ? bytes(reply.body) : result.message, "body");
}

void ReplyReaderTest::discardsFailingBody_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("whole"); // read to its end, not stopped at the limit
    QTest::addColumn<int>("leftover");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("bufferSize");

    struct Case {
        const char* name;
        std::string data;
        std::string kept;
        bool whole;
        int leftover; // -1: whatever the split left
    };
    const std::string big = bigBody(5000);
    // The test's limit is 4000. A declared length of 4001 stops before the first body byte, so
    // nothing is kept and all 5000 bytes are left. Without a length the limit is noticed only
    // after bytes have been read, so the first 8 are kept, and how much was read beyond the limit
    // depends on the split, hence the -1.
    const Case cases[] = {
        {"short body by length", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabcNEXT",
         "abc", true, 4},
        {"long body by length",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 3000\r\n\r\nabcdefghij" + big.substr(0, 2990) +
             "NEXT",
         "abcdefgh", true, 4},
        {"length over the limit", "HTTP/1.1 404 Not Found\r\nContent-Length: 4001\r\n\r\n" + big,
         "", false, 5000},
        {"chunks",
         "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n"
         "5\r\nfghij\r\n0\r\n\r\nNEXT",
         "abcdefgh", true, 4},
        {"until close within the limit", "HTTP/1.1 404 Not Found\r\n\r\n" + big.substr(0, 4000),
         big.substr(0, 8), true, 0},
        {"until close over the limit", "HTTP/1.1 404 Not Found\r\n\r\n" + big, big.substr(0, 8),
         false, -1},
    };
    for (const Case& c : cases)
        for (const Split& split : kSplits)
            QTest::addRow("%s, %s", c.name, split.name)
                << bytes(c.data) << bytes(c.kept) << c.whole << c.leftover << int(split.pieceSize)
                << int(split.bufferSize);
}

void ReplyReaderTest::discardsFailingBody() {
    // A failing reply's body is read to keep the connection in step and thrown away: only its
    // first 8 bytes are kept here, and reading stops at a limit of 4000 bytes.
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, kept);
    QFETCH(int, pieceSize);
    QFETCH(int, bufferSize);
    QFETCH(int, leftover);
    const std::string text = data.toStdString();
    webtest::PieceSource source(text, std::size_t(pieceSize));
    web::ReplyReader reader(source, std::size_t(bufferSize));
    reader.setBodyLimit(4000);
    const web::ReplyHead head = reader.readHead();
    std::string body;
    // Going over the limit is reported here as false rather than thrown, unlike readBody, and the
    // bytes kept up to then stay in `body`.
    const bool whole = reader.discardBody(web::bodyFramingOf(head), body, 8);
    QTEST(whole, "whole");
    QCOMPARE(bytes(body), kept);
    // Never more than the limit and one buffer is read.
    QVERIFY(reader.bytesReceived() <= text.find("\r\n\r\n") + 4 + 4000 + std::size_t(bufferSize));
    // Where the row gives a number, the reader must have stopped exactly at the end of the body,
    // so the next reply would start at "NEXT".
    if (leftover >= 0)
        QCOMPARE(int(reader.unreadByteCount() + source.remaining()), leftover);
}

void ReplyReaderTest::handsBodyToSink_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("calls"); // every call but take, in order
    QTest::addColumn<QByteArray>("taken"); // the bytes taken; at the limit, at most these
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<int>("bufferSize");

    struct Case {
        const char* name;
        std::string data;
        int limit;
        const char* calls;
        std::string taken;
        bool whole;
    };
    const std::string big = bigBody(150);
    // 3c is hexadecimal for 60. Two such chunks make 120 bytes against a limit of 100, so the
    // second is refused at its size line and none of it is taken, although 40 bytes would still
    // have fitted.
    const std::string chunk60 = "3c\r\n" + big.substr(0, 60) + "\r\n";
    // expect comes only for a declared length above 0; chunked bodies, bodies read until the close
    // and empty ones go without it. A body cut short by the close still gets finish and counts as
    // whole, since whole here means only that the limit did not stop it.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloNEXT", 100, "expect 5;finish;",
         "hello", true},
        {"length 0, no body to read", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nNEXT", 100,
         "finish;", "", true},
        {"length cut short by the close", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 100,
         "expect 10;finish;", "abc", true},
        {"length at the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + big.substr(0, 100) + "NEXT", 100,
         "expect 100;finish;", big.substr(0, 100), true},
        {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 3\r\n\r\nNEXT", 100, "finish;", "",
         true},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         100, "finish;", "abcde", true},
        {"until close", "HTTP/1.1 200 OK\r\n\r\nxyz", 100, "finish;", "xyz", true},
        {"until close at the limit", "HTTP/1.1 200 OK\r\n\r\n" + big.substr(0, 100), 100, "finish;",
         big.substr(0, 100), true},
        // A declared length or chunk size over the limit stops before any of its bytes.
        {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n" + big, 100, "",
         "", false},
        {"second chunk over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk60 + chunk60 + "0\r\n\r\n",
         100, "", big.substr(0, 60), false},
        // Bytes of unknown length are offered past the limit once, whatever their pieces.
        {"until close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + big, 100, "past;",
         big.substr(0, 100), false},
    };
    for (const Case& c : cases)
        for (const Split& split : kSplits)
            QTest::addRow("%s, %s", c.name, split.name)
                << bytes(c.data) << c.limit << QByteArray(c.calls) << bytes(c.taken) << c.whole
                << int(split.pieceSize) << int(split.bufferSize);
}

void ReplyReaderTest::handsBodyToSink() {
    // The reader's side of a sink: a declared length before its bytes, never a byte past the
    // limit, the end told only to a body that ended within it.
    QFETCH(QByteArray, data);
    QFETCH(int, limit);
    QFETCH(QByteArray, taken);
    QFETCH(bool, whole);
    QFETCH(int, pieceSize);
    QFETCH(int, bufferSize);
    webtest::PieceSource source(data.toStdString(), std::size_t(pieceSize));
    web::ReplyReader reader(source, std::size_t(bufferSize));
    reader.setBodyLimit(std::uint64_t(limit));
    const web::ReplyHead head = reader.readHead();
    // The same choice of framing as in readReply: a 204 reply is read without a body whatever
    // length it declares.
    const web::BodyFraming framing =
        web::statusHasNoBody(head.statusCode) ? web::BodyFraming{} : web::bodyFramingOf(head);
    RecordingSink sink;
    QCOMPARE(reader.readBodyTo(framing, sink), whole);
    QTEST(QByteArray::fromStdString(sink.calls), "calls");
    QVERIFY(!sink.tookBeforeLength);
    // For a body that ended, every byte must have been taken, and for one with its own end the
    // reader must have stopped right there, with the 4 bytes of "NEXT" left if the row has them.
    if (whole) {
        QCOMPARE(bytes(sink.taken), taken);
        if (framing.kind != web::BodyFramingKind::UntilClose)
            QCOMPARE(int(reader.unreadByteCount() + source.remaining()),
                     data.endsWith("NEXT") ? 4 : 0);
    } else {
        // How much was handed over before the stop may differ with the split, so only two things
        // are required: the bytes are the beginning of the expected ones, and there are no more of
        // them than the limit.
        QVERIFY(taken.startsWith(bytes(sink.taken)));
        QVERIFY(sink.taken.size() <= std::size_t(limit));
    }
}

void ReplyReaderTest::keepsStorageNearBodySize_data() {
    QTest::addColumn<qint64>("declared"); // -1: no declared length
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<qint64>("reservedAtMost"); // capacity after the length is declared
    QTest::addColumn<qint64>("finalAtMost");    // capacity after the end
    QTest::addColumn<bool>("inPlace");          // every byte received into the first storage

    constexpr qint64 kMebibyte = 1024 * 1024;
    // The 64 bytes on top leave room for the string's own rounding of its capacity.
    QTest::newRow("declared, filled in pieces")
        << qint64(300000) << 300000 << 4096 << qint64(300000 + 64) << qint64(300000 + 64) << true;
    QTest::newRow("declared, filled at once")
        << qint64(300000) << 300000 << 300000 << qint64(300000 + 64) << qint64(300000 + 64) << true;
    // Room for 10 MiB is reserved, but only 1000 bytes come, so most of it must be given back at
    // the end. The column for storing in place is still true, because it is checked before that
    // happens.
    QTest::newRow("declared far beyond the bytes")
        << qint64(10 * kMebibyte) << 1000 << 100 << qint64(10 * kMebibyte + 64) << qint64(1000 + 64)
        << true;
    // A declared 1 GiB must not reserve more than 128 MiB.
    QTest::newRow("declared past the reservation cap")
        << qint64(1024 * kMebibyte) << 1000 << 1000 << qint64(128 * kMebibyte) << qint64(1000 + 64)
        << true;
    // 200000 of the 300000 bytes arrived. The whole reservation may stay, since the bound after
    // the end is the same as the one before the bytes.
    QTest::newRow("declared half again beyond the bytes")
        << qint64(300000) << 200000 << 4096 << qint64(300000 + 64) << qint64(300000 + 64) << true;
    // The first storage holds at most 64 bytes, so the bytes have to move as it grows. The final
    // bound is twice the body plus one piece.
    QTest::newRow("no length, doubling as it fills")
        << qint64(-1) << 300000 << 1000 << qint64(64) << qint64(2 * 300000 + 1000) << false;
    // A piece larger than all the storage so far must get room for its own size, not for double
    // that, so hardly any spare capacity is allowed.
    QTest::newRow("no length, one large piece")
        << qint64(-1) << 3000000 << 3000000 << qint64(64) << qint64(3000000 + 64) << false;
}

void ReplyReaderTest::keepsStorageNearBodySize() {
    // The kept body's storage follows its bytes: a declared length is received in place, up to a
    // cap, and its reservation given back when the body ends well short of it; a body of unknown
    // length at most doubles. Past the limit nothing is stored.
    QFETCH(qint64, declared);
    QFETCH(int, size);
    QFETCH(int, pieceSize);
    QFETCH(qint64, reservedAtMost);
    QFETCH(qint64, finalAtMost);
    QFETCH(bool, inPlace);
    const std::string expected = bigBody(std::size_t(size));
    std::string body;
    web::KeptBody sink(body);
    // With -1 expect is never called, which is how a body of unknown length looks to the sink.
    if (declared >= 0)
        sink.expect(std::uint64_t(declared));
    QVERIFY(qint64(body.capacity()) <= reservedAtMost);
    // Remembered after the reservation and before the first byte; if the string moves its storage
    // later, this address no longer matches.
    const char* storage = body.data();
    // The last piece may be shorter: 300000 bytes in pieces of 4096 are 73 full pieces and one of
    // 992.
    for (std::size_t at = 0; at < expected.size(); at += std::size_t(pieceSize))
        sink.take(expected.data() + at, std::min(std::size_t(pieceSize), expected.size() - at));
    // Has to come before finish, which may move the bytes into smaller storage when it gives a
    // reservation back.
    QCOMPARE(body.data() == storage, inPlace);
    // The sink must refuse these four bytes and store none of them; the comparison with `expected`
    // below would show them.
    QVERIFY(!sink.takePastLimit("more", 4));
    sink.finish();
    QVERIFY(body == expected);
    QVERIFY2(qint64(body.capacity()) <= finalAtMost,
             qPrintable(QStringLiteral("capacity %1").arg(body.capacity())));
}

void ReplyReaderTest::discardedBodyKeepsItsStart_data() {
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("pieces"); // a piece starting with "!" comes past the limit
    QTest::addColumn<QByteArray>("kept");

    // Kept are all of "abc" and "defgh", exactly 8 bytes, and then nothing of "ijk".
    QTest::newRow("across pieces")
        << 8 << QStringList{"abc", "defgh", "ijk"} << QByteArray("abcdefgh");
    QTest::newRow("shorter than kept") << 8 << QStringList{"ab", "c"} << QByteArray("abc");
    QTest::newRow("nothing kept") << 0 << QStringList{"abc"} << QByteArray();
    QTest::newRow("past the limit at once")
        << 8 << QStringList{"!abcdefghijk"} << QByteArray("abcdefgh");
    // The piece past the limit still fills up what is missing: 3 bytes are there, so 5 of its 8
    // are added.
    QTest::newRow("past the limit after some")
        << 8 << QStringList{"abc", "!defghijk"} << QByteArray("abcdefgh");
    // Empty pieces change nothing, and the last piece is cut in the middle: "ab" and two bytes of
    // "cdef" make 4.
    QTest::newRow("empty pieces") << 4 << QStringList{"", "ab", "", "cdef"} << QByteArray("abcd");
}

void ReplyReaderTest::discardedBodyKeepsItsStart() {
    QFETCH(int, keep);
    QFETCH(QStringList, pieces);
    // Not empty on purpose of the check: the sink must clear what the string held before, which
    // the row that keeps nothing shows most plainly.
    std::string kept = "left from before";
    web::DiscardedBody sink(kept, std::size_t(keep));
    // A declared length far above what follows must not influence what is kept.
    sink.expect(1000);
    for (const QString& piece : pieces) {
        const std::string text = piece.toStdString();
        // The mark itself is skipped by the offset of 1. Unlike KeptBody, this sink answers true
        // to bytes past the limit.
        if (text.starts_with('!'))
            QVERIFY(sink.takePastLimit(text.data() + 1, text.size() - 1));
        else
            sink.take(text.data(), text.size());
    }
    sink.finish();
    QTEST(bytes(kept), "kept");
}

void ReplyReaderTest::survivesMangledReplies() {
    // Cut, flipped and repeated bytes of valid replies: reading ends, by a body or a failure of
    // the client's own kinds, and nothing grows beyond what was handed over.
    const std::string seeds[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nSet-Cookie: a=b\r\n\r\nhello",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x\r\nhello\r\n0\r\nT: 1\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 302 Found\r\nLocation: /x\r\n folded\r\n\r\nbody",
    };
    // A fixed seed makes a failing round come up again when the same program is run once more.
    std::mt19937 random(12345);
    // Bytes that mean something to the parser, such as line ends, separators, digits of a chunk
    // size and a sign, reach its branches far more often than random ones would.
    const char interesting[] = {'\r', '\n', ' ', ':', ';', '0', 'F', '\0', '\x80', '-'};
    for (int round = 0; round < 20000; ++round) {
        std::string data = seeds[round % 3];
        const int edits = 1 + int(random() % 6);
        // The check for empty data is needed because earlier edits may have removed everything,
        // and the position below is taken modulo the size.
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const std::size_t at = random() % data.size();
            switch (random() % 4) {
            case 0:
                data[at] = interesting[random() % sizeof interesting];
                break;
            case 1:
                data.erase(at, 1 + random() % 4);
                break;
            case 2:
                // Repeats up to 39 bytes from this position. substr returns a separate copy, so
                // inserting it into the same string is well defined.
                data.insert(at, data.substr(at, random() % 40));
                break;
            default:
                // Cuts the reply off here, as a connection that closes early would. Position 0
                // leaves nothing and ends the edits.
                data.resize(at);
                break;
            }
        }
        // Only the client's own exception type is caught. Anything else, for example an allocation
        // failure from a misread size, leaves the test function and counts as a failure.
        try {
            // Pieces of 1 to 9 bytes and buffers of 16 to 79 bytes vary where the damaged bytes
            // fall between reads.
            const Reply reply = readReply(data, 1 + random() % 9, 16 + random() % 64);
            // A body is made of received bytes only, so it can never be longer than the mangled
            // reply, whatever length that reply declares.
            QVERIFY(reply.body.size() <= data.size());
        } catch (const web::EIdException&) {
        }
    }
}

QTEST_GUILESS_MAIN(ReplyReaderTest)
#include "tst_replyreader.moc"
