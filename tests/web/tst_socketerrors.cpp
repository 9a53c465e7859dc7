// Error numbers: platform errno and resolver codes to Windows Sockets numbers, and the messages.
#include "SocketApi.h"
#include "SocketErrors.h"
#include "WebTestSupport.h"

#include <QTest>

#include <cerrno>

using webtest::bytes;

Q_DECLARE_METATYPE(web::WsaError)

class SocketErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void mapsErrno_data();
    void mapsErrno();
    void mapsLookupFailures_data();
    void mapsLookupFailures();
    void reportsLookupThreadFailure();
    void namesTheErrorsTheLoopsTurnOn_data();
    void namesTheErrorsTheLoopsTurnOn();
};

void SocketErrorsTest::mapsErrno_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("refused") << ECONNREFUSED << 10061
                             << QByteArray("Socket Error # 10061\r\nConnection refused.");
    QTest::newRow("reset") << ECONNRESET << 10054
                           << QByteArray("Socket Error # 10054\r\nConnection reset by peer.");
    QTest::newRow("broken pipe") << EPIPE << 10054
                                 << QByteArray("Socket Error # 10054\r\nConnection reset by peer.");
    QTest::newRow("network unreachable")
        << ENETUNREACH << 10051 << QByteArray("Socket Error # 10051\r\nNetwork is unreachable.");
    QTest::newRow("host unreachable")
        << EHOSTUNREACH << 10065 << QByteArray("Socket Error # 10065\r\nNo route to host.");
    QTest::newRow("timed out") << ETIMEDOUT << 10060
                               << QByteArray("Socket Error # 10060\r\nConnection timed out.");
    QTest::newRow("network down") << ENETDOWN << 10050
                                  << QByteArray("Socket Error # 10050\r\nNetwork is down.");
    QTest::newRow("aborted") << ECONNABORTED << 10053
                             << QByteArray(
                                    "Socket Error # 10053\r\nSoftware caused connection abort.");
    QTest::newRow("no buffers") << ENOBUFS << 10055
                                << QByteArray("Socket Error # 10055\r\nNo buffer space available.");
#ifdef EHOSTDOWN // not among the C runtime's names on Windows
    QTest::newRow("host down") << EHOSTDOWN << 10064
                               << QByteArray("Socket Error # 10064\r\nHost is down.");
#endif
    QTest::newRow("no description")
        << EADDRNOTAVAIL << 10049 << QByteArray("Socket Error # 10049\r\n");
    QTest::newRow("too many files") << EMFILE << 10024 << QByteArray("Socket Error # 10024\r\n");
}

void SocketErrorsTest::mapsErrno() {
    QFETCH(int, error);
    QFETCH(int, number);
    QCOMPARE(web::windowsSocketsNumber(error), number);
    QTEST(bytes(web::socketErrorMessage(number)), "message");
}

// The connection retries an interrupted call, waits on one that would block and fails on a reset
// or an abort only after a stale connection's one retry: the errno values must arrive as those
// names, or a send that merely has to wait would fail the request.
void SocketErrorsTest::namesTheErrorsTheLoopsTurnOn_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<web::WsaError>("named");
    QTest::addColumn<int>("number");
    QTest::newRow("interrupted") << EINTR << web::WsaError::Interrupted << 10004;
    QTest::newRow("would block") << EWOULDBLOCK << web::WsaError::WouldBlock << 10035;
#if EAGAIN == EWOULDBLOCK // one value where the socket calls report it (not the C runtime's)
    QTest::newRow("try again") << EAGAIN << web::WsaError::WouldBlock << 10035;
#endif
    QTest::newRow("in progress") << EINPROGRESS << web::WsaError::InProgress << 10036;
    QTest::newRow("aborted") << ECONNABORTED << web::WsaError::ConnectionAborted << 10053;
    QTest::newRow("reset") << ECONNRESET << web::WsaError::ConnectionReset << 10054;
    QTest::newRow("timed out") << ETIMEDOUT << web::WsaError::ConnectionTimedOut << 10060;
}

void SocketErrorsTest::namesTheErrorsTheLoopsTurnOn() {
    QFETCH(int, error);
    QFETCH(web::WsaError, named);
    QFETCH(int, number);
    QCOMPARE(web::number(named), number);
    QCOMPARE(web::windowsSocketsNumber(error), number);
    QVERIFY(web::isSocketError(web::socketError(named), named));
}

void SocketErrorsTest::mapsLookupFailures_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("savedErrno");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no such name") << EAI_NONAME << 0
                                  << QByteArray("Socket Error # 11001\r\nHost not found.");
    QTest::newRow("no address") << EAI_NODATA << 0
                                << QByteArray("Socket Error # 11001\r\nHost not found.");
    QTest::newRow("try again") << EAI_AGAIN << 0 << QByteArray("Socket Error # 11002\r\n");
    QTest::newRow("failure") << EAI_FAIL << 0 << QByteArray("Socket Error # 11003\r\n");
#ifdef EAI_SYSTEM // Windows reports lookup failures by their own numbers instead
    QTest::newRow("system error") << EAI_SYSTEM << ENETUNREACH
                                  << QByteArray("Socket Error # 10051\r\nNetwork is unreachable.");
#endif
#ifdef _WIN32 // an error without a meaning of its own here keeps Windows' number
    QTest::newRow("bad flags") << EAI_BADFLAGS << 0 << QByteArray("Socket Error # 10022\r\n");
#else // one the Windows Sockets numbers have no match for is an unrecoverable failure
    QTest::newRow("bad flags") << EAI_BADFLAGS << 0 << QByteArray("Socket Error # 11003\r\n");
#endif
}

void SocketErrorsTest::mapsLookupFailures() {
    QFETCH(int, code);
    QFETCH(int, savedErrno);
    QTEST(bytes(web::socketErrorMessage(web::windowsSocketsNumberForLookup(code, savedErrno))),
          "message");
}

void SocketErrorsTest::reportsLookupThreadFailure() {
    const auto failure = web::lookupThreadFailure(EAGAIN);
    if constexpr (web::kLookupReportsWindowsNumbers) {
        // Not the socket error of the C runtime's number: a message of its own.
        QCOMPARE(bytes(failure.message()),
                 QByteArray("Could not start the host lookup: no thread could be started (error " +
                            QByteArray::number(EAGAIN) + ")."));
    } else {
        QCOMPARE(bytes(failure.message()), QByteArray("Socket Error # 10035\r\n"));
    }
}

QTEST_GUILESS_MAIN(SocketErrorsTest)
#include "tst_socketerrors.moc"
