// The digest cut out of the digest page's reply, over the shapes of page that matter.
#include "DigestText.h"

#include <QByteArray>
#include <QTest>
#include <string>

using namespace std::string_literals;

namespace {
// Feeds whole replies to digestText() and compares the digest byte for byte. Replies and digests
// are written as std::string, stored in the rows as QByteArray, and handed over as a
// std::string_view. Each step carries the length along, so zero bytes inside a reply reach the
// function and do not end the row early.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}
} // namespace

class TestDigestText : public QObject {
    Q_OBJECT

private slots:
    // The rows also fix the line ends of a digest: a lone LF, a lone CR and a CR LF pair each come
    // out as one CR LF. A pair is taken as a unit, so CR CR LF is a lone CR and then a pair, two
    // line ends, and so is LF CR.
    void cutsTheFirstTextArea_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("digest");
        struct Case {
            const char* name;
            // A std::string, so that rows with the s suffix keep what follows a zero byte; a plain
            // literal would be read only up to it.
            std::string reply;
            std::string digest;
        };
        // Together the rows describe one rule. The text ends at its first zero byte. The search
        // begins at the first lower-case "<textarea", or at the start if there is none. The digest
        // runs from after the next ">" (from where the search began if there is none) up to "</",
        // and is empty when "</" is absent or comes before ">". So "<p>x</p><TEXTAREA>" gives "x",
        // and "ab</cd" gives "ab".
        const Case cases[] = {
            {"normal page",
             "<html><body><form method=\"post\">\r\n"
             "<input name=\"md5-calculate-hash-plaintext\" value=\"abc\">\r\n"
             "<textarea name=\"md5\" rows=\"1\" cols=\"40\">900150983cd24fb0d6963f7d28e17f72"
             "</textarea>\r\n</form></body></html>\r\n",
             "900150983cd24fb0d6963f7d28e17f72"},
            {"no text area: the whole text is searched", "<p>no digest</p>", "no digest"},
            {"upper-case TEXTAREA counts as none", "<p>x</p><TEXTAREA>abc</TEXTAREA>", "x"},
            {"no \"</\" after the text area", "<p>a</p><textarea>abc", ""},
            {"empty reply", "", ""},
            {"reply of one line end", "\r\n", ""},
            {"only the first of two text areas",
             "<textarea>first</textarea><p>and</p><textarea>second</textarea>", "first"},
            {"empty text area", "<textarea></textarea>", ""},
            {"character references stay undecoded", "<textarea>a&amp;b&lt;</textarea>",
             "a&amp;b&lt;"},
            {"bytes from 128 up pass unchanged", "<textarea>\xCF\xF0\x98\xFF</textarea>",
             "\xCF\xF0\x98\xFF"},
            {"LF line ends",
             "<html>\n<body>\n<textarea rows=2>abc123</textarea>\n</body>\n</html>\n", "abc123"},
            {"CR LF line ends",
             "<html>\r\n<body>\r\n<textarea rows=2>abc123</textarea>\r\n</body>\r\n</html>\r\n",
             "abc123"},
            {"LF inside the digest becomes CR LF", "<textarea>\nab\ncd\n</textarea>",
             "\r\nab\r\ncd\r\n"},
            {"CR LF inside the digest stays", "<textarea>ab\r\ncd</textarea>", "ab\r\ncd"},
            {"lone CR inside the digest becomes CR LF", "<textarea>ab\rcd</textarea>", "ab\r\ncd"},
            {"LF CR is two line ends", "<textarea>ab\n\rcd</textarea>", "ab\r\n\r\ncd"},
            {"CR CR LF is two line ends", "<textarea>ab\r\r\ncd</textarea>", "ab\r\n\r\ncd"},
            {"zero byte before the text area cuts it off", "<p>cut</p>\0<textarea>abc</textarea>"s,
             "cut"},
            {"zero byte inside the digest leaves no \"</\"", "<textarea>ab\0cd</textarea>"s, ""},
            {"zero byte first", "\0<textarea>abc</textarea>"s, ""},
            {"no \">\" at all: from the start up to \"</\"", "<textarea name=x abc</textarea",
             "<textarea name=x abc"},
            {"\"</\" before \">\"", "<textarea</x>abc", ""},
            {"\"</\" right after \">\"", "<textarea></>", ""},
            {"\"</\" and \">\" before the text area are ignored",
             "<p>a</p><textarea>abc</textarea>", "abc"},
            {"no text area, \"</\" before the first \">\"", "ab</cd>ef", ""},
            {"no text area, no \">\"", "ab</cd", "ab"},
            {"no text area, no \"</\"", "<p>abc", ""},
            {"digest ending the reply without a closing tag", "<textarea>abc\r\n", ""},
        };
        // The row name is copied by Qt Test, and bytes() copies the texts, so the local table may
        // go once the rows are added.
        for (const Case& row : cases)
            QTest::newRow(row.name) << bytes(row.reply) << bytes(row.digest);
    }
    void cutsTheFirstTextArea() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, digest);
        const std::string result =
            text::digestText(std::string_view(reply.constData(), size_t(reply.size())));
        // Compared as QByteArray, so a mismatch is printed by Qt Test with both values.
        QCOMPARE(bytes(result), digest);
    }
};

QTEST_GUILESS_MAIN(TestDigestText)
#include "tst_digesttext.moc"
