// Request writing and form encoding: the exact bytes of a request and of a posted form.
#include "RequestWriter.h"
#include "WebTestSupport.h"

#include <QTest>

using webtest::bytes;

namespace {

// Holds web::writeRequest, web::encodeFormValue and web::buildFormBody to exact bytes, so that a
// changed header order, line end or escape shows as a failure. The request tests start from the
// one head built here, change the fields they are about and compare the whole text. The form tests
// are driven by tables: each `_data` slot fills rows that the slot of the same name then reads one
// at a time. No state passes from one test to the next.
web::RequestHead getHead(std::string_view host, std::string_view target) {
    web::RequestHead head;
    head.method = "GET";
    head.target = target;
    head.version = "HTTP/1.1";
    head.contentType = "text/html";
    head.host = host;
    head.accept = "text/html, */*";
    head.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    return head;
}

} // namespace

class RequestWriterTest : public QObject {
    Q_OBJECT

private slots:
    void writesGetRequest();
    void writesPostRequest();
    void putsCookieHeaderLast();
    void encodesFormValue_data();
    void encodesFormValue();
    void buildsFormBody_data();
    void buildsFormBody();
};

// The head's contentLength, keepAliveHeader and cookies are left untouched here, and the expected
// text has no Content-Length, Connection or Cookie line for them.
void RequestWriterTest::writesGetRequest() {
    QCOMPARE(bytes(web::writeRequest(getHead("H", "/a/b.php?x=1&y=2"))),
             QByteArray("GET /a/b.php?x=1&y=2 HTTP/1.1\r\n"
                        "Content-Type: text/html\r\n"
                        "Host: H\r\n"
                        "Accept: text/html, */*\r\n"
                        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                        "\r\n"));
}

void RequestWriterTest::writesPostRequest() {
    const std::string body = web::buildFormBody(
        {"md5-calculate-hash-plaintext=abc", "md5-calculate-hash=Calculate md5 hash"});
    // 32 bytes for the first pair, 37 for the second and an "&" after each give 71, the number the
    // Content-Length line below must show.
    QCOMPARE(body.size(), std::size_t(71));
    web::RequestHead head = getHead("H", "/");
    head.method = "POST";
    head.version = "HTTP/1.0";
    head.keepAliveHeader = true;
    head.contentType = "application/x-www-form-urlencoded";
    head.contentLength = static_cast<long long>(body.size());
    QCOMPARE(bytes(web::writeRequest(head, body)),
             QByteArray("POST / HTTP/1.0\r\n"
                        "Connection: keep-alive\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 71\r\n"
                        "Host: H\r\n"
                        "Accept: text/html, */*\r\n"
                        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                        "\r\n"
                        "md5-calculate-hash-plaintext=abc&md5-calculate-hash=Calculate+md5+hash&"));
}

// The cookies are set after the other fields, but the expected place of their line is fixed: after
// User-Agent and just before the blank line. The port stays in Host as given.
void RequestWriterTest::putsCookieHeaderLast() {
    web::RequestHead head = getHead("h:8080", "/");
    head.cookies = "a=1; b=2";
    QCOMPARE(bytes(web::writeRequest(head)),
             QByteArray("GET / HTTP/1.1\r\n"
                        "Content-Type: text/html\r\n"
                        "Host: h:8080\r\n"
                        "Accept: text/html, */*\r\n"
                        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                        "Cookie: a=1; b=2\r\n"
                        "\r\n"));
}

void RequestWriterTest::encodesFormValue_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("letters") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("digits and capitals") << QByteArray("AZ09az") << QByteArray("AZ09az");
    QTest::newRow("spaces") << QByteArray(" Calculate md5 hash ")
                            << QByteArray("+Calculate+md5+hash+");
    // "Привет мир" in Windows-1251.
    QTest::newRow("Cyrillic") << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0")
                              << QByteArray("%CF%F0%E8%E2%E5%F2+%EC%E8%F0");
    // Only letters and digits pass unchanged, so even "-", "_", "." and "*" are expected as a
    // percent sign and two capital hex digits.
    QTest::newRow("punctuation") << QByteArray("a-b_c.d=e&f+g%h*")
                                 << QByteArray("a%2Db%5Fc%2Ed%3De%26f%2Bg%25h%2A");
    // The length 5 is passed because the value starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("control and high bytes")
        << QByteArray("\0\r\n\x7F\xFF", 5) << QByteArray("%00%0D%0A%7F%FF");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void RequestWriterTest::encodesFormValue() {
    QFETCH(QByteArray, value);
    QTEST(bytes(web::encodeFormValue(value.toStdString())), "encoded");
}

// Rows pair a list of lines with the body they join into. With two lines an "&" follows each, the
// last included; a single line gets none.
void RequestWriterTest::buildsFormBody_data() {
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("two lines end with &")
        << QByteArrayList{"md5-calculate-hash-plaintext=abc",
                          "md5-calculate-hash=Calculate md5 hash"}
        << QByteArray("md5-calculate-hash-plaintext=abc&md5-calculate-hash=Calculate+md5+hash&");
    QTest::newRow("empty value sent as it stands")
        << QByteArrayList{"md5-calculate-hash-plaintext=", "md5-calculate-hash=Calculate md5 hash"}
        << QByteArray("md5-calculate-hash-plaintext=&md5-calculate-hash=Calculate+md5+hash&");
    QTest::newRow("one line has no &") << QByteArrayList{"a=b c"} << QByteArray("a=b+c");
    QTest::newRow("empty list") << QByteArrayList{} << QByteArray();
    // Without "=" there is no value to encode, so the space in "plain text" stays a space.
    QTest::newRow("line without =")
        << QByteArrayList{"plain text", "x=1"} << QByteArray("plain text&x=1&");
    // The split is at the first "=": the name "a b%" goes out untouched, while the value "c=d"
    // becomes "c%3Dd".
    QTest::newRow("name never encoded, first = only")
        << QByteArrayList{"a b%=c=d"} << QByteArray("a b%=c%3Dd");
    QTest::newRow("Cyrillic value")
        << QByteArrayList{"t=\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", "u=a-b_c.d=e&f+g%h*"}
        << QByteArray("t=%CF%F0%E8%E2%E5%F2+%EC%E8%F0&u=a%2Db%5Fc%2Ed%3De%26f%2Bg%25h%2A&");
    QTest::newRow("leading spaces and controls trimmed")
        << QByteArrayList{" \t\r\na=1", "b=2"} << QByteArray("a=1&b=2&");
    QTest::newRow("trailing spaces trimmed from one line")
        << QByteArrayList{"abc \r\n"} << QByteArray("abc");
    // The value's last space is already a "+" when the ends are trimmed; trimming the line before
    // encoding would give "a=+x".
    QTest::newRow("value spaces survive as +") << QByteArrayList{"a= x "} << QByteArray("a=+x+");
    QTest::newRow("only spaces") << QByteArrayList{"   "} << QByteArray();
}

// QTest columns carry Qt types, so the lines are copied into the standard strings that
// buildFormBody takes.
void RequestWriterTest::buildsFormBody() {
    QFETCH(QByteArrayList, lines);
    std::vector<std::string> list;
    for (const QByteArray& line : lines)
        list.push_back(line.toStdString());
    QTEST(bytes(web::buildFormBody(list)), "body");
}

// Runs the slots under a QCoreApplication, without a GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RequestWriterTest)
#include "tst_requestwriter.moc"
