// The kvilon-http command-line tool: bodies on stdout, failures on stderr as the error box shows
// them, and its loops on one instance.
#include "web/ScriptedServer.h"

#include <QProcess>
#include <QTest>

using namespace scripted;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(KVILON_HTTP_PATH), arguments);
    Run run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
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
    void postsInLoop();
    void printsFailures_data();
    void printsFailures();
    void refusesBadUsage();
};

void KvilonHttpToolTest::getsOnOneConnection() {
    ScriptedServer server({{readRequest(), send(okReply("1")), readRequest(), send(okReply("2")),
                            readRequest(), send(okReply(std::string("la\0st", 5)))}});
    const Run run = runTool({"get", url(server), "3"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("la\0st", 5));
    QCOMPARE(server.connectionCount(), std::size_t(1));
    QCOMPARE(server.requests(0).size(), std::size_t(3));
}

void KvilonHttpToolTest::posts() {
    ScriptedServer server({{readRequest(), send(okReply("digest"))}});
    const Run run = runTool({"post", url(server, "/md5"), "t=a b", "go=Calculate"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("digest"));
    QVERIFY(server.requests(0).at(0).ends_with("\r\n\r\nt=a+b&go=Calculate&"));
}

void KvilonHttpToolTest::postsInLoop() {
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
    QTest::newRow("empty message stays empty") << QByteArray("\r\n\r\n") << QByteArray("\n");
}

void KvilonHttpToolTest::printsFailures() {
    QFETCH(QByteArray, reply);
    ScriptedServer server({{readRequest(), send(reply.toStdString())}});
    const Run run = runTool({"get", url(server)});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QTEST(run.err, "stderr");
}

void KvilonHttpToolTest::refusesBadUsage() {
    QCOMPARE(runTool({"get"}).exitCode, 2);
    QCOMPARE(runTool({"get", "http://127.0.0.1:1/", "0"}).exitCode, 2);
    QCOMPARE(runTool({"post-loop", "x", "http://127.0.0.1:1/"}).exitCode, 2);
    const Run https = runTool({"get", "https://127.0.0.1/"});
    QCOMPARE(https.exitCode, 1);
    QCOMPARE(https.err, QByteArray("IOHandler value is not valid.\n"));
}

QTEST_GUILESS_MAIN(KvilonHttpToolTest)
#include "tst_kvilonhttptool.moc"
