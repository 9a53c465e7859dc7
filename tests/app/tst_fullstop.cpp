// The error box's full-stop rule.
#include "FullStop.h"

#include <QTest>

class TestFullStop : public QObject {
    Q_OBJECT

private slots:
    void addsAFullStopAfterLettersDigitsAndHighCharacters_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // One case a line.
        // clang-format off
        QTest::newRow("letter") << "Read Timeout" << "Read Timeout.";
        QTest::newRow("digit") << "HTTP/1.1 404" << "HTTP/1.1 404.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("colon") << "Note:" << "Note:.";
        QTest::newRow("Cyrillic") << "Нет связи" << "Нет связи.";
        QTest::newRow("full stop") << "Connection refused." << "Connection refused.";
        QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
        QTest::newRow("closing parenthesis") << "(done)" << "(done)";
        QTest::newRow("hyphen") << "a-" << "a-";
        QTest::newRow("slash is above 2E") << "a/" << "a/.";
        QTest::newRow("CR LF") << "line\r\n" << "line\r\n";
        QTest::newRow("space") << "a " << "a ";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void addsAFullStopAfterLettersDigitsAndHighCharacters() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }
};

QTEST_APPLESS_MAIN(TestFullStop)
#include "tst_fullstop.moc"
