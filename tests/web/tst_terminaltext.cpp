// The one escaping rule for the terminal, on UTF-8 text and on single-byte text.
#include "TerminalText.h"

#include <QByteArray>
#include <QTest>

using web::terminal::Encoding;
using web::terminal::LineBreaks;

// Holds web::terminal::escaped to exact output for text that may carry terminal control sequences.
// Each row gives a text, its encoding, the treatment of line breaks and what must be shown, and
// escapes() runs the function once per row. The two enums are declared as metatypes so that they
// can be columns of the table.
Q_DECLARE_METATYPE(Encoding)
Q_DECLARE_METATYPE(LineBreaks)

class TerminalTextTest : public QObject {
    Q_OBJECT

private slots:
    void escapes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<LineBreaks>("lineBreaks");
        QTest::addColumn<QByteArray>("shown");
        struct Case {
            const char* name;
            // Text may contain a zero byte and so carries its own length. `shown` can be a C
            // string because a zero byte is expected there as the four characters "\x00".
            QByteArray text;
            Encoding encoding;
            LineBreaks lineBreaks;
            const char* shown;
        };
        // Some literals are split because a hex escape takes every hex digit after it: "\x9b"
        // directly followed by "1m" would be read as \x9b1. With LineBreaks::CrLf a CR LF pair is
        // shown as a bare line feed, while a CR or LF alone is escaped.
        const Case cases[] = {
            {"plain UTF-8 text", "login = иван", Encoding::Utf8, LineBreaks::Escaped,
             "login = иван"},
            {"C0 and DEL", "a\x1b[2J\x07\x7f", Encoding::Utf8, LineBreaks::Escaped,
             "a\\x1B[2J\\x07\\x7F"},
            {"C1 characters as \\u",
             "key\xc2\x9b"
             "1m\xc2\x80\xc2\x9f\xc2\xa0",
             Encoding::Utf8, LineBreaks::Escaped, "key\\u009B1m\\u0080\\u009F\xc2\xa0"},
            {"a lone C1 byte in UTF-8",
             "a\x9b"
             "b",
             Encoding::Utf8, LineBreaks::Escaped, "a\\x9Bb"},
            {"malformed UTF-8", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xd0", Encoding::Utf8,
             LineBreaks::Escaped, "\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80\\xD0"},
            {"four-byte character", "\xf0\x9f\x98\x80", Encoding::Utf8, LineBreaks::Escaped,
             "\xf0\x9f\x98\x80"},
            {"a backslash is doubled", "\\x1B", Encoding::Utf8, LineBreaks::Escaped, "\\\\x1B"},
            {"line feeds escaped for one line", "a\nb\r\n", Encoding::Utf8, LineBreaks::Escaped,
             "a\\x0Ab\\x0D\\x0A"},
            {"line feeds kept", "a\nb\rc\n", Encoding::Utf8, LineBreaks::Lf, "a\nb\\x0Dc\n"},
            {"CR LF kept, lone ones escaped", "a\r\nb\rc\nd", Encoding::SingleByte,
             LineBreaks::CrLf, "a\nb\\x0Dc\\x0Ad"},
            {"single-byte: 0x80 to 0x9F escaped, the rest kept", "\x80\x9b\x9f\xa0\xc0\xff",
             Encoding::SingleByte, LineBreaks::Escaped, "\\x80\\x9B\\x9F\xa0\xc0\xff"},
            {"zero byte", QByteArray("a\0b", 3), Encoding::SingleByte, LineBreaks::Escaped,
             "a\\x00b"},
        };
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.text << c.encoding << c.lineBreaks << QByteArray(c.shown);
    }
    void escapes() {
        QFETCH(QByteArray, text);
        QFETCH(Encoding, encoding);
        QFETCH(LineBreaks, lineBreaks);
        QTEST(QByteArray::fromStdString(
                  web::terminal::escaped(text.toStdString(), encoding, lineBreaks)),
              "shown");
    }
};

// Runs without any application object, as nothing here needs one.
QTEST_APPLESS_MAIN(TerminalTextTest)
#include "tst_terminaltext.moc"
