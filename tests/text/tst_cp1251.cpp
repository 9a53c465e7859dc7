// The Windows-1251 crossing between reply bytes and the windows' text.
#include "Cp1251.h"

#include <QTest>

// Checks decoding and encoding in two ways: all 256 byte values must come back unchanged from a
// round trip, and chosen texts must encode to the exact bytes of their row. A character that the
// code page lacks becomes one question mark.
class TestCp1251 : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesARoundTrip() {
        std::string all;
        // The counter is an int because a char could not reach 256 and end the loop.
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        const QString text = text::cp1251::decode(all);
        // A failed size check returns here, which keeps the indexing below in range.
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x98], QChar(0x0098)); // unassigned in the code page: kept as U+0098
        QCOMPARE(text[0], QChar(0));
        QCOMPARE(text::cp1251::encode(text), all);
    }

    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << "abc" << QByteArray("abc");
        QTest::newRow("Cyrillic") << "Привет мир"
                                  << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0");
        QTest::newRow("Ё and №") << "Ёё№" << QByteArray("\xA8\xB8\xB9");
        QTest::newRow("euro sign") << "€" << QByteArray("\x88");
        QTest::newRow("not in the code page") << "a中b" << QByteArray("a?b");
        // The emoji takes two UTF-16 units, a surrogate pair, yet must give a single question
        // mark.
        QTest::newRow("outside the BMP is one ?") << "a😀b" << QByteArray("a?b");
        // A real 0x1A must not be mistaken for the mark of an unencodable character, which is what
        // 中 beside it is.
        QTest::newRow("SUB itself stays SUB") << QString(QChar(0x1A)) + "中" << QByteArray("\x1A?");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(text::cp1251::encode(text)), bytes);
    }
};

QTEST_APPLESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
