// The error box's full-stop rule, and the start-up failure box's own.
#include "FullStop.h"

#include <QTest>

class TestFullStop : public QObject {
    Q_OBJECT

private slots:
    // Each message as the error box shows it, and as the start-up failure box does, which adds
    // one after anything but a full stop.
    void addsAFullStopAfterLettersDigitsAndHighCharacters_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownAtStartup");
        // One case a line.
        // clang-format off
        QTest::newRow("letter") << "Read Timeout" << "Read Timeout." << "Read Timeout.";
        QTest::newRow("digit") << "HTTP/1.1 404" << "HTTP/1.1 404." << "HTTP/1.1 404.";
        QTest::newRow("question mark") << "Why?" << "Why?." << "Why?.";
        QTest::newRow("colon") << "Note:" << "Note:." << "Note:.";
        QTest::newRow("Cyrillic") << "Нет связи" << "Нет связи." << "Нет связи.";
        QTest::newRow("full stop") << "Connection refused." << "Connection refused." << "Connection refused.";
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!" << "Stop!.";
        QTest::newRow("closing parenthesis") << "(done)" << "(done)" << "(done).";
        QTest::newRow("hyphen") << "a-" << "a-" << "a-.";
        QTest::newRow("slash is above 2E") << "a/" << "a/." << "a/.";
        QTest::newRow("CR LF") << "line\r\n" << "line\r\n" << "line\r\n.";
        QTest::newRow("space") << "a " << "a " << "a .";
        QTest::newRow("empty") << "" << "" << "";
        // clang-format on
    }
    void addsAFullStopAfterLettersDigitsAndHighCharacters() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, shownAtStartup);
        QCOMPARE(withFullStop(message), shown);
        QCOMPARE(withStartupFullStop(message), shownAtStartup);
    }
};

QTEST_APPLESS_MAIN(TestFullStop)
#include "tst_fullstop.moc"
