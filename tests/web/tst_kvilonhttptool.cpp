// The kvilon-http command-line tool: bodies on stdout, failures on stderr as the error box shows
// them with control bytes escaped, its body limit, its loops on one instance, and a clean end
// when memory runs out.
#include "ScriptedServer.h"

#include <QProcess>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace scripted;

namespace {

// The exit code stays -1 when the tool crashes, hangs or never starts, which no test accepts as a
// result.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool; with `addressSpace` (POSIX only), its address space is limited to that many
// bytes.
Run runTool(const QStringList& arguments, quint64 addressSpace = 0,
            const QString& outputFile = QString()) {
    // When an output file is given, the body goes there and `out` stays empty.
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
#ifdef Q_OS_UNIX
    // The modifier runs in the child process before the tool's program is loaded, so the limit
    // binds the tool and leaves the test program alone. The value is captured by copy.
    if (addressSpace > 0)
        process.setChildProcessModifier([addressSpace] {
            // Soft and hard limit are the same, so the tool cannot raise its own limit again.
            const rlimit limit{rlim_t(addressSpace), rlim_t(addressSpace)};
            ::setrlimit(RLIMIT_AS, &limit);
        });
#else
    Q_ASSERT(addressSpace == 0);
#endif
    process.start(QStringLiteral(KVILON_HTTP_PATH), arguments);
    Run run;
    // While waiting, QProcess collects both output channels, so a tool that prints a lot does not
    // block on a full pipe. After 20 seconds the run counts as failed.
    if (!process.waitForFinished(20000)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess object is destroyed.
        process.waitForFinished();
        return run;
    }
    // QProcess's exit code means something only after a normal exit. A crash is turned into -1,
    // which lets the out-of-memory test tell a clean end from an abort.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString url(const ScriptedServer& server, const char* target = "/") {
    return QString::fromStdString(server.url(target));
}

} // namespace

class KvilonHttpToolTest : public QObject {
    Q_OBJECT

private slots:
    void getsOnOneConnection();
    void posts();
#ifdef Q_OS_LINUX
    void failsWhenTheBodyCannotBeWritten_data();
    void failsWhenTheBodyCannotBeWritten();
#endif
    void postsInLoop();
    void printsFailures_data();
    void printsFailures();
    void printsSocketErrorOnTwoLines();
    void setsBodyLimit_data();
    void setsBodyLimit();
    void endsCleanlyOutOfAddressSpace_data();
    void endsCleanlyOutOfAddressSpace();
    void refusesBadUsage();
};

void KvilonHttpToolTest::getsOnOneConnection() {
    // The single inner list is one connection that serves three requests in turn. The last body
    // has a NUL in the middle, so its length of 5 is given explicitly; otherwise it would end
    // after "la".
    ScriptedServer server({{readRequest(), send(okReply("1")), readRequest(), send(okReply("2")),
                            readRequest(), send(okReply(std::string("la\0st", 5)))}});
    const Run run = runTool({"get", url(server), "3"});
    QCOMPARE(run.exitCode, 0);
    // Of the three bodies only the last is printed, and its NUL byte arrives unchanged.
    QCOMPARE(run.out, QByteArray("la\0st", 5));
    QCOMPARE(server.connectionCount(), std::size_t(1));
    QCOMPARE(server.requests(0).size(), std::size_t(3));
}

#ifdef Q_OS_LINUX
// A body that does not reach its reader (here a full disk) is a failure, large or small.
void KvilonHttpToolTest::failsWhenTheBodyCannotBeWritten_data() {
    // A small body may sit in an output buffer until it is flushed, while a large one has to be
    // written out earlier, so the two sizes can fail at different moments.
    QTest::addColumn<int>("size");
    QTest::newRow("100 KB") << 100 * 1024;
    QTest::newRow("3 bytes") << 3;
}

void KvilonHttpToolTest::failsWhenTheBodyCannotBeWritten() {
    QFETCH(int, size);
    ScriptedServer server({{readRequest(), send(okReply(std::string(size_t(size), 'b')))}});
    // /dev/full opens normally and fails every write with "no space left on device". It is a Linux
    // device, hence the condition around this test.
    const Run run = runTool({"get", url(server)}, 0, QStringLiteral("/dev/full"));
    QCOMPARE(run.exitCode, 1);
    // The system's own error text in the middle is left open; only the beginning, the closing full
    // stop and the single line are fixed.
    QVERIFY2(run.err.startsWith("Cannot write the body to standard output: ") &&
                 run.err.endsWith(".\n") && run.err.count('\n') == 1,
             run.err.constData());
}
#endif

void KvilonHttpToolTest::posts() {
    ScriptedServer server({{readRequest(), send(okReply("digest"))}});
    const Run run = runTool({"post", url(server, "/md5"), "t=a b", "go=Calculate"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("digest"));
    // A space is sent as "+", and every field is followed by "&", the last one too. Including the
    // empty line in the comparison pins the whole body, not just its tail.
    QVERIFY(server.requests(0).at(0).ends_with("\r\n\r\nt=a+b&go=Calculate&"));
}

void KvilonHttpToolTest::postsInLoop() {
    // The reply offers to keep the connection, yet the loop is expected to open a new one for each
    // post, so the same script is handed out three times.
    const Script one = {readRequest(), send(okReply("ok", "Connection: keep-alive\r\n"))};
    ScriptedServer server({one, one, one});
    const Run run = runTool({"post-loop", "3", url(server), "a=1"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("ok"));
    QCOMPARE(server.connectionCount(), std::size_t(3));
}

void KvilonHttpToolTest::printsFailures_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("stderr");
    QTest::newRow("full stop after a letter")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
        << QByteArray("HTTP/1.1 404 Not Found.\n");
    QTest::newRow("full stop after a digit")
        << QByteArray("HTTP/1.1 500\r\n\r\n") << QByteArray("HTTP/1.1 500.\n");
    QTest::newRow("none after a full stop")
        << QByteArray() << QByteArray("Connection Closed Gracefully.\n");
    QTest::newRow("none after a parenthesis")
        << QByteArray("HTTP/1.0 501 Unsupported (POST)\r\n\r\n")
        << QByteArray("HTTP/1.0 501 Unsupported (POST)\n");
    QTest::newRow("empty lines and the close")
        << QByteArray("\r\n\r\n") << QByteArray("Connection Closed Gracefully.\n");
    // The ending is judged on the raw message: its last byte is the control byte 07, so no full
    // stop follows, although the escaped text ends in a digit.
    QTest::newRow("terminal escapes in the status line")
        << QByteArray("HTTP/1.1 500 \x1b[2J\x1b]0;title\x07\r\n\r\n")
        << QByteArray("HTTP/1.1 500 \\x1B[2J\\x1B]0;title\\x07\n");
    // A CR without an LF stays part of the line. 7F and 9B are escaped, while C0, above the C1
    // range of 80 to 9F, passes through unchanged.
    QTest::newRow("lone CR, DEL and C1 bytes")
        << QByteArray("HTTP/1.1 500 a\rb\x7f\x9b\xc0z\r\n\r\n")
        << QByteArray("HTTP/1.1 500 a\\x0Db\\x7F\\x9B\xc0z.\n");
    // The reply holds a literal backslash followed by x1B. Doubling the backslash keeps it
    // distinct from a real escape byte, which prints with a single one.
    QTest::newRow("backslash cannot forge an escape")
        << QByteArray("HTTP/1.1 500 \\x1B\r\n\r\n") << QByteArray("HTTP/1.1 500 \\\\x1B.\n");
    // 67108865 is 64 * 1024 * 1024 + 1, one byte over the default limit, so the declared length
    // alone is enough to fail.
    QTest::newRow("body over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\nabc")
        << QByteArray("Reply body too large (the limit is 64 MiB)\n");
}

void KvilonHttpToolTest::printsFailures() {
    QFETCH(QByteArray, reply);
    ScriptedServer server({{readRequest(), send(reply.toStdString())}});
    const Run run = runTool({"get", url(server)});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QTEST(run.err, "stderr");
}

void KvilonHttpToolTest::printsSocketErrorOnTwoLines() {
    const Run run =
        runTool({"get", QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedServer::refusedPort())});
    QCOMPARE(run.exitCode, 1);
    // 10061 is the Winsock number for a refused connection, and it is expected on every platform
    // the test runs on.
    QCOMPARE(run.err, QByteArray("Socket Error # 10061\nConnection refused.\n"));
}

void KvilonHttpToolTest::setsBodyLimit_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("at the limit") << "10" << 0 << QByteArray("0123456789") << QByteArray();
    // Nothing reaches standard output, not even the nine bytes that would have fitted.
    QTest::newRow("over the limit")
        << "9" << 1 << QByteArray() << QByteArray("Reply body too large (the limit is 9 bytes)\n");
}

void KvilonHttpToolTest::setsBodyLimit() {
    QFETCH(QString, limit);
    // Without a Content-Length the body ends at the close, so the limit has to be noticed while
    // bytes arrive rather than from a declared size.
    ScriptedServer server({{readRequest(), send("HTTP/1.1 200 OK\r\n\r\n0123456789"), close()}});
    const Run run = runTool({"--body-limit", limit, "get", url(server)});
    QTEST(run.exitCode, "exitCode");
    QTEST(run.out, "out");
    QTEST(run.err, "err");
}

void KvilonHttpToolTest::endsCleanlyOutOfAddressSpace_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("err");
    // The body limit stops the endless body first.
    QTest::newRow("default body limit")
        << QString() << QByteArray("Reply body too large (the limit is 64 MiB)\n");
    // The body limit lets it grow until memory runs out.
    QTest::newRow("body limit beyond the address space")
        << "100000000000" << QByteArray("Out of memory.\n");
}

void KvilonHttpToolTest::endsCleanlyOutOfAddressSpace() {
    // An endless body read to the close, with the tool's address space limited to 256 MiB.
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than the limit allows");
#endif
#ifndef Q_OS_UNIX
    QSKIP("a child's address space is limited through POSIX setrlimit only");
#endif
    QFETCH(QString, limit);
    // 100000 pieces of 64 KiB come to about 6.5 GB: far more than the 256 MiB address space, yet
    // below the second row's limit of 100 GB, so there memory gives out first.
    ScriptedServer server({{readRequest(), send("HTTP/1.1 200 OK\r\n\r\n"),
                            sendRepeated(std::string(64 * 1024, 'a'), 100000)}});
    QStringList arguments = {"get", url(server)};
    // The option has to stand before the command, so it is put in front of the list.
    if (!limit.isEmpty())
        arguments = QStringList{"--body-limit", limit} + arguments;
    const Run run = runTool(arguments, 256 * 1024 * 1024);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QTEST(run.err, "err");
}

// Exit code 2 is for a command line the tool does not accept and 1 for work that failed. Nothing
// needs to listen on these addresses: had the tool tried to connect, the result would be 1.
void KvilonHttpToolTest::refusesBadUsage() {
    QCOMPARE(runTool({"get"}).exitCode, 2);
    QCOMPARE(runTool({"get", "http://127.0.0.1:1/", "0"}).exitCode, 2);
    QCOMPARE(runTool({"post-loop", "x", "http://127.0.0.1:1/"}).exitCode, 2);
    QCOMPARE(runTool({"--body-limit", "0", "get", "http://127.0.0.1:1/"}).exitCode, 2);
    QCOMPARE(runTool({"--body-limit", "-5", "get", "http://127.0.0.1:1/"}).exitCode, 2);
    QCOMPARE(runTool({"--body-limit", "1k", "get", "http://127.0.0.1:1/"}).exitCode, 2);
    QCOMPARE(runTool({"--body-limit", "10"}).exitCode, 2);
    // This command line is well formed, so the https address fails as work, with code 1 and a
    // message, not as bad usage.
    const Run https = runTool({"get", "https://127.0.0.1/"});
    QCOMPARE(https.exitCode, 1);
    QCOMPARE(https.err, QByteArray("IOHandler value is not valid.\n"));
}

QTEST_GUILESS_MAIN(KvilonHttpToolTest)
#include "tst_kvilonhttptool.moc"
