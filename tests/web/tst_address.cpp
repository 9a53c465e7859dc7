// Address splitting: host, port, request target and Host header, and the addresses refused
// before anything is sent.
#include "Address.h"
#include "WebTestSupport.h"

#include <QTest>

using webtest::bytes;

// Feeds addresses to web::splitAddress, one table for those it splits and one for those it
// refuses. An accepted address is compared part by part, a refused one by the kind and the message
// of the exception, which failureOf turns into plain values. Addresses and parts are byte arrays,
// so bytes that are not valid UTF-8 are compared exactly as they are. No connection is opened, and
// the rows do not depend on each other.
class AddressTest : public QObject {
    Q_OBJECT

private slots:
    void splitsAddress_data();
    void splitsAddress();
    void refusesAddress_data();
    void refusesAddress();
};

// The target starts at the slash after the host and is "/" when there is nothing. The Host header
// repeats the host and adds the port unless it is 80.
void AddressTest::splitsAddress_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("hostHeader");

    QTest::newRow("path and query") << QByteArray("http://H/a/b.php?x=1&y=2") << QByteArray("H")
                                    << 80 << QByteArray("/a/b.php?x=1&y=2") << QByteArray("H");
    QTest::newRow("nothing after host")
        << QByteArray("http://example.com") << QByteArray("example.com") << 80 << QByteArray("/")
        << QByteArray("example.com");
    // The scheme is recognised in any letter case, while the host keeps the case it was written
    // in, also in the Host header.
    QTest::newRow("scheme in capitals, port")
        << QByteArray("HTTP://Example.COM:8080/x") << QByteArray("Example.COM") << 8080
        << QByteArray("/x") << QByteArray("Example.COM:8080");
    QTest::newRow("port 80 not in Host") << QByteArray("http://h:80/x") << QByteArray("h") << 80
                                         << QByteArray("/x") << QByteArray("h");
    // The port is judged as a number, not as text: "080" is 80 and is therefore left out of the
    // Host header.
    QTest::newRow("port with leading zero") << QByteArray("http://h:080/") << QByteArray("h") << 80
                                            << QByteArray("/") << QByteArray("h");
    QTest::newRow("empty port") << QByteArray("http://h:/x") << QByteArray("h") << 80
                                << QByteArray("/x") << QByteArray("h");
    // The upper bound of the port range; 65536 is among the refused addresses, as is 0.
    QTest::newRow("highest port") << QByteArray("http://h:65535") << QByteArray("h") << 65535
                                  << QByteArray("/") << QByteArray("h:65535");
    // The first '#' ends the target, so the second one goes with the fragment.
    QTest::newRow("fragment cut") << QByteArray("http://h/a?q=1#f#g") << QByteArray("h") << 80
                                  << QByteArray("/a?q=1") << QByteArray("h");
    QTest::newRow("only fragment after slash") << QByteArray("http://h/#top") << QByteArray("h")
                                               << 80 << QByteArray("/") << QByteArray("h");
    // Spaces and high bytes are not escaped, and the existing "%41" is not decoded to "A".
    QTest::newRow("never encoded")
        << QByteArray("http://h/a b&c=\xCF\xF0?x=%41 y") << QByteArray("h") << 80
        << QByteArray("/a b&c=\xCF\xF0?x=%41 y") << QByteArray("h");
    QTest::newRow("colon in path is no port") << QByteArray("http://h/p:8080") << QByteArray("h")
                                              << 80 << QByteArray("/p:8080") << QByteArray("h");
    // An explicit port is what gets a foreign scheme accepted; the same scheme without a port is
    // refused with EIdUnknownProtocol.
    QTest::newRow("other scheme with port is plain HTTP")
        << QByteArray("ftp://x:21/f") << QByteArray("x") << 21 << QByteArray("/f")
        << QByteArray("x:21");
    QTest::newRow("no scheme with port") << QByteArray("h:8080/x") << QByteArray("h") << 8080
                                         << QByteArray("/x") << QByteArray("h:8080");
}

// QTEST compares with the named column of the current row and needs the same type on both sides,
// hence the conversions to QByteArray and int.
void AddressTest::splitsAddress() {
    QFETCH(QByteArray, address);
    const web::Address split = web::splitAddress(address.toStdString());
    QTEST(bytes(split.host), "host");
    QTEST(int(split.port), "port");
    QTEST(bytes(split.target), "target");
    QTEST(bytes(split.hostHeader), "hostHeader");
}

// The kind is the name kindOf gives to the exception. An empty message column means that the
// exception must carry no text, not that the text goes unchecked.
void AddressTest::refusesAddress_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");

    const QByteArray controlMessage("The address contains a control character");
    QTest::newRow("https") << QByteArray("https://h/") << "EIdIOHandlerPropInvalid"
                           << QByteArray("IOHandler value is not valid");
    QTest::newRow("https with port") << QByteArray("HTTPS://h:443/") << "EIdIOHandlerPropInvalid"
                                     << QByteArray("IOHandler value is not valid");
    QTest::newRow("other scheme, no port")
        << QByteArray("ftp://x/") << "EIdUnknownProtocol" << QByteArray();
    QTest::newRow("no scheme, no port")
        << QByteArray("example.com/x") << "EIdUnknownProtocol" << QByteArray();
    QTest::newRow("port too high") << QByteArray("http://h:65536/") << "EIdException"
                                   << QByteArray("Invalid port number in address: 65536");
    QTest::newRow("port zero") << QByteArray("http://h:0/") << "EIdException"
                               << QByteArray("Invalid port number in address: 0");
    // A CR LF let through here would end the request line and turn the rest of the address into a
    // header line of its own.
    QTest::newRow("CR LF in target")
        << QByteArray("http://h/a\r\nX-Injected: 1") << "EIdException" << controlMessage;
    QTest::newRow("LF in host") << QByteArray("http://h\nX: y/") << "EIdException"
                                << controlMessage;
    QTest::newRow("NUL") << QByteArray("http://h/a\0b", 12) << "EIdException" << controlMessage;
    QTest::newRow("tab") << QByteArray("http://h/a\tb") << "EIdException" << controlMessage;
    // The last control character below the space; DEL, in the next row, is the one above the
    // printable ASCII range.
    QTest::newRow("0x1F") << QByteArray("http://h/a\x1F") << "EIdException" << controlMessage;
    QTest::newRow("DEL") << QByteArray("http://h/a\x7F") << "EIdException" << controlMessage;
    // This address breaks two rules at once; the expected message shows that the control character
    // is reported before the scheme is judged.
    QTest::newRow("control before https check")
        << QByteArray("https://h/\r") << "EIdException" << controlMessage;
}

// The result of failureOf starts as "ok", so an address that is wrongly accepted fails on the
// kind.
void AddressTest::refusesAddress() {
    QFETCH(QByteArray, address);
    const auto result = webtest::failureOf([&] { web::splitAddress(address.toStdString()); });
    QTEST(result.kind, "kind");
    QTEST(result.message, "message");
}

QTEST_GUILESS_MAIN(AddressTest)
#include "tst_address.moc"
