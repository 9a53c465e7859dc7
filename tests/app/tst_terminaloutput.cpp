// What the two programs print on a terminal: texts made safe for it, line breaks kept or
// escaped, and standard output that did not reach its reader reported as a failure.
#include "TerminalOutput.h"

#include <QTest>

#include <cstdio>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// Collects what `recordError` is handed. It is a global because a plain function has nowhere else
// to keep state, and it outlives a data row, so the test clears it before printing.
QStringList reported;

void recordError(const QString& text) {
    reported << text;
}

} // namespace
#endif

class TerminalOutputTest : public QObject {
    Q_OBJECT

private slots:
    void escapesForTheTerminal_data();
    void escapesForTheTerminal();
    void reportsOutputThatDidNotArrive_data();
    void reportsOutputThatDidNotArrive();
};

void TerminalOutputTest::escapesForTheTerminal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("Cyrillic as UTF-8")
        << QStringLiteral("Пароль") << true << QStringLiteral("Пароль").toUtf8();
    QTest::newRow("line feed kept") << QStringLiteral("a\nb") << false << QByteArray("a\nb");
    // The expected bytes are `a`, the four characters `\x0A`, then the text's own `b`, which is
    // not a third hex digit.
    QTest::newRow("line feed in one line")
        << QStringLiteral("a\nb") << true << QByteArray("a\\x0Ab");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << false << QByteArray("a\\x0Db");
    // Only the ESC byte is replaced. Without it, `[2J` is ordinary text and no longer clears the
    // screen.
    QTest::newRow("escape sequence")
        << QStringLiteral("\x1b[2J") << false << QByteArray("\\x1B[2J");
    QTest::newRow("C1 control") << QString(QChar(0x9B)) << true << QByteArray("\\u009B");
    // Doubling keeps a backslash already in the text distinct from one that starts an escape.
    QTest::newRow("backslash doubled")
        << QStringLiteral("a\\x41") << true << QByteArray("a\\\\x41");
}

void TerminalOutputTest::escapesForTheTerminal() {
    QFETCH(QString, text);
    QFETCH(bool, oneLine);
    QTEST(forTerminal(text, oneLine), "shown");
}

void TerminalOutputTest::reportsOutputThatDidNotArrive_data() {
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("code");
    QTest::newRow("arrived: the options' own code") << false << 2;
    QTest::newRow("full disk: a failure") << true << 1;
}

void TerminalOutputTest::reportsOutputThatDidNotArrive() {
#ifdef _WIN32
    QSKIP("needs /dev/full");
#else
    QFETCH(bool, full);
    // `/dev/full` opens normally but fails each write with ENOSPC, so the error shows up only when
    // the buffer is written out.
    const int target = ::open(full ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC);
    if (target < 0)
        QSKIP("/dev/full or /dev/null cannot be opened");
    // Sends earlier buffered output to the real stdout before the descriptor is switched.
    std::fflush(stdout);
    // Keeps the real stdout for restoring. The result checks wait until then, since their messages
    // would otherwise go to the target.
    const int saved = ::dup(STDOUT_FILENO);
    QVERIFY(saved >= 0);
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
    // More than any stdio buffer holds, so that the output is written before the check too.
    reported.clear();
    printText(stdout, QString(64 * 1024, QLatin1Char('x')));
    const int code = withStandardOutputChecked(2, recordError);
    // Anything still buffered must go to the target, not to the restored stdout.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The stream's error flag is sticky and survives restoring the descriptor.
    std::clearerr(stdout);

    QTEST(code, "code");
    if (full) {
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.front().startsWith(QStringLiteral("не удалось записать стандартный "
                                                            "вывод: ")),
                 qPrintable(reported.front()));
    } else {
        QCOMPARE(reported, QStringList());
    }
#endif
}

QTEST_GUILESS_MAIN(TerminalOutputTest)
#include "tst_terminaloutput.moc"
