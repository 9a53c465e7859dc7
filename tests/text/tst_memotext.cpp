// The memo's text rules: what one add-line operation makes of the memo's text, and how that text
// is held by the document that shows it.
#include "MemoText.h"
#include "MemoTextModel.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Runs the text::memotext functions over tables of memo texts and reply bytes, with no state
// passed from one test to another. Qt Test calls a test function once for each row of the _data
// function that shares its name. The hand-written results check addLine first; the one-pass
// document form is then held against the same results, and the piecewise form against the one-pass
// form. A last pair of functions checks the conversion between memo text and document text in both
// directions.
class TestMemoText : public QObject {
    Q_OBJECT

private slots:
    // The expected column holds the whole memo after the call, not just the added part. The memo's
    // end decides the shape: an empty last line takes the reply and then CR LF, while a last line
    // with text gets CR LF first and nothing after the reply.
    void addLine_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty memo: the reply and a line end") << u""_s << "abc"_ba << u"abc\r\n"_s;
        QTest::newRow("memo ending in CR LF: below the last line")
            << u"one\r\n"_s << "two"_ba << u"one\r\ntwo\r\n"_s;
        QTest::newRow("typed text without line end: on a new line, no line end after")
            << u"typed"_s << "abc"_ba << u"typed\r\nabc"_s;
        QTest::newRow("empty reply on an empty memo: an empty line") << u""_s << ""_ba << u"\r\n"_s;
        QTest::newRow("empty reply after typed text: only the line break")
            << u"typed"_s << ""_ba << u"typed\r\n"_s;
        // The closing CR LF does not depend on how the reply ends: "a\nb\n" already ends in LF and
        // still gets one.
        QTest::newRow("reply with LF-only lines: kept as they came")
            << u""_s << "a\nb\n"_ba << u"a\nb\n\r\n"_s;
        QTest::newRow("reply with CR LF lines") << u""_s << "a\r\nb\r\n"_ba << u"a\r\nb\r\n\r\n"_s;
        // A lone LF does not count as a line end, so "a\n" is treated like typed text: the break
        // goes before "b" and none follows it.
        QTest::newRow("memo ending in a lone LF has no empty last line")
            << u"a\n"_s << "b"_ba << u"a\n\r\nb"_s;
        QTest::newRow("memo ending in a lone CR has no empty last line")
            << u"a\r"_s << "b"_ba << u"a\r\r\nb"_s;
        // The explicit length 7 keeps the bytes after the zero in the QByteArray; without it the
        // literal would end at "ab" and the row would test nothing about the cut.
        QTest::newRow("zero byte: the rest and the line end are cut")
            << u""_s << QByteArray("ab\0cd\r\n", 7) << u"ab"_s;
        QTest::newRow("zero byte after typed text: the line break stays")
            << u"typed"_s << QByteArray("ab\0cd", 5) << u"typed\r\nab"_s;
        QTest::newRow("zero byte first: nothing is added to an empty memo")
            << u""_s << QByteArray("\0abc", 4) << u""_s;
        QTest::newRow("CR before CR LF, LF after it")
            << u"typed"_s << "a\r\r\n\nb\r"_ba << u"typed\r\na\r\r\n\nb\r"_s;
        QTest::newRow("reply ending in a lone CR") << u""_s << "a\r"_ba << u"a\r\r\n"_s;
        // Byte 0x98 has no letter in Windows-1251; it is expected as U+0098 rather than being
        // dropped or replaced.
        QTest::newRow("Windows-1251 bytes are Cyrillic")
            << u""_s << "\xcf\xf0\xe8\xe2\xe5\xf2 \x98\xff"_ba << u"Привет \u0098я\r\n"_s;
    }
    void addLine() {
        QFETCH(QString, memo);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // The size is passed along because a view built from the pointer alone would stop at the
        // first zero byte.
        const std::string_view bytes(reply.constData(), size_t(reply.size()));
        QCOMPARE(text::memotext::addLine(memo, bytes), expected);
        // The one-pass form for the document says the same.
        QCOMPARE(text::memotext::addedDocumentText(text::memotext::lastLineEmpty(memo), bytes),
                 text::memotext::memoToDocumentText(QStringView(expected).sliced(memo.size())));
        // And so does the same made in pieces of every length, none ending inside a CR LF.
        const bool lastLineEmpty = text::memotext::lastLineEmpty(memo);
        // Length 1 gives the most pieces and the full size gives a single one. An empty reply
        // skips the loop, so it is checked by the comparisons above alone.
        for (size_t length = 1; length <= bytes.size(); ++length) {
            bool cut = false;
            const std::string_view taken = text::memotext::takenBytes(bytes, cut);
            QString pieces = text::memotext::leadingText(lastLineEmpty);
            for (size_t at = 0; at < taken.size();) {
                size_t end = std::min(taken.size(), at + length);
                // Moves the end past the LF when a piece would split a pair. With "a\r\nb\r\n" and
                // length 2, the first piece would end at 2, between CR and LF, so it grows to 3.
                // Split, the two halves would become the symbols for a lone CR and a lone LF
                // instead of one paragraph separator. The size check comes first because
                // taken[end] must exist.
                if (end < taken.size() && taken[end - 1] == '\r' && taken[end] == '\n')
                    ++end;
                text::memotext::appendDocumentText(pieces, taken.substr(at, end - at));
                at = end;
            }
            // The line end depends on the cut as well as on the memo: a reply cut at a zero byte
            // gets none.
            pieces += text::memotext::trailingText(lastLineEmpty, cut);
            QVERIFY2(pieces == text::memotext::addedDocumentText(lastLineEmpty, bytes),
                     qPrintable(QString::number(length)));
        }
    }

    // In the second row the first reply leaves no line end, so the second call again finds text in
    // the last line and puts the break in front.
    void twoRepliesInARow_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty memo: one below the other") << u""_s << u"first\r\nsecond\r\n"_s;
        QTest::newRow("after typed text: the second on its own line")
            << u"typed"_s << u"typed\r\nfirst\r\nsecond"_s;
    }
    void twoRepliesInARow() {
        QFETCH(QString, memo);
        QFETCH(QString, expected);
        QCOMPARE(text::memotext::addLine(text::memotext::addLine(memo, "first"), "second"),
                 expected);
    }

    // Covers both shapes of the addition: "reply\r\n" for the first two memos and "\r\nreply" for
    // the typed one.
    void addedTextIsWhatAddLineAppends() {
        for (const QString& memo : {u""_s, u"x\r\n"_s, u"typed"_s}) {
            const QString added =
                text::memotext::addedText(text::memotext::lastLineEmpty(memo), "reply");
            QCOMPARE(memo + added, text::memotext::addLine(memo, "reply"));
        }
    }

    // Lone CR and LF turn into visible symbols, which leaves U+2029 to stand for CR LF alone and
    // makes the way back unambiguous.
    void documentText_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("document");
        QTest::newRow("CR LF ends a paragraph") << u"a\r\nb"_s << u"a\u2029b"_s;
        QTest::newRow("lone LF stays in the line") << u"a\nb"_s << u"a\u240Ab"_s;
        QTest::newRow("lone CR stays in the line") << u"a\rb"_s << u"a\u240Db"_s;
        // The first CR is followed by another CR, not by LF, so it stays a symbol; the second one
        // pairs with the LF.
        QTest::newRow("CR before CR LF") << u"\r\r\n"_s << u"\u240D\u2029"_s;
        QTest::newRow("LF CR is no line end") << u"\n\r"_s << u"\u240A\u240D"_s;
        QTest::newRow("two line ends") << u"\r\n\r\n"_s << u"\u2029\u2029"_s;
        QTest::newRow("CR at the very end") << u"a\r"_s << u"a\u240D"_s;
        QTest::newRow("other text unchanged") << u"Привет\tмир"_s << u"Привет\tмир"_s;
    }
    void documentText() {
        QFETCH(QString, memo);
        QFETCH(QString, document);
        QCOMPARE(text::memotext::memoToDocumentText(memo), document);
        // Back again, paragraph by paragraph.
        const QStringList paragraphs = document.split(QChar::ParagraphSeparator);
        QStringList lines;
        for (const QString& paragraph : paragraphs)
            lines << text::memotext::documentToMemoText(paragraph);
        // The split removed the separators, so joining with CR LF puts them back: two separators
        // give three empty paragraphs, and these join to "\r\n\r\n".
        QCOMPARE(lines.join(u"\r\n"_s), memo);
    }
};

QTEST_GUILESS_MAIN(TestMemoText)
#include "tst_memotext.moc"
