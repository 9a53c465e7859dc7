// The account window's memo as a user sees it: lines, wrapping and editing. Very long lines are
// held as several blocks; they must wrap exactly as one block would, before and after edits.
#include "CommandError.h"
#include "HeldInput.h"
#include "Memo.h"
#include "MemoTextModel.h"
#include "OffThreadWait.h"
#include "VariedWords.h"
#include "WindowLook.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize kMemoSize(185, 89);

void setUpLikeMemo1(QPlainTextEdit& edit) {
    edit.resize(kMemoSize);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setTabChangesFocus(true);
}

// The lines the field shows, top to bottom, each as the text it holds.
QStringList shownLines(const QPlainTextEdit& edit) {
    QStringList lines;
    QAbstractTextDocumentLayout* layout = edit.document()->documentLayout();
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out
        const QString text = block.text();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

// What a plain field holding the memo's text with one block per memo line shows.
QStringList shownByPlainField(const QString& memoText, int width = kMemoSize.width()) {
    QPlainTextEdit reference;
    setUpLikeMemo1(reference);
    reference.resize(width, kMemoSize.height());
    reference.show();
    reference.setPlainText(text::memotext::memoToDocumentText(memoText));
    return shownLines(reference);
}

// Words from a cp1251 word list, separated by single spaces, `size` bytes in all.
std::string words(std::initializer_list<std::string_view> list, size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) {
        text += *(list.begin() + i % list.size());
        text += ' ';
    }
    text.resize(size);
    return text;
}

using testtext::variedWords;

// The long line the editing tests start from: one that repeats itself, or one that does not.
std::string longLine(bool varied, size_t size) {
    return varied ? variedWords(size) : words({"alpha", "beta", "gamma", "delta", "epsilon"}, size);
}

// A memo shown at Memo1's size, the way the account window shows it.
struct ShownMemo {
    ShownMemo() {
        setUpLikeMemo1(memo);
        memo.show();
        memo.activateWindow();
        QApplication::setActiveWindow(&memo);
        memo.setFocus();
    }
    Memo memo;
};

} // namespace

class TestMemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(applyWindowLook(*qApp)); }

    // Only CR LF starts a new line; a lone CR or LF is shown inside its line.
    void linesOfAReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF lines") << "one\r\ntwo"_ba << QStringList{u"one"_s, u"two"_s, u""_s};
        QTest::newRow("LF lines") << "one\ntwo\n"_ba << QStringList{u"one\u240Atwo\u240A"_s, u""_s};
        QTest::newRow("CR lines") << "one\rtwo"_ba << QStringList{u"one\u240Dtwo"_s, u""_s};
        QTest::newRow("empty reply") << ""_ba << QStringList{u""_s, u""_s};
    }
    void linesOfAReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, lines);
        ShownMemo shown;
        shown.memo.addLine(reply.toStdString());
        QCOMPARE(shownLines(shown.memo), lines);
        QCOMPARE(shown.memo.memoText(), text::memotext::addLine(QString(), reply.toStdString()));
    }

    // Long lines, with and without places to break, wrap as a plain field wraps one block.
    void longLineWrapsAsOneBlock_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("Latin words")
            << QByteArray::fromStdString(words({"alpha", "beta", "gamma", "delta"}, 100'000));
        QTest::newRow("Cyrillic words") << QByteArray::fromStdString(words(
            {"\xef\xf0\xe8\xe2\xe5\xf2", "\xec\xe8\xf0", "\xea\xe2\xe8\xeb\xee\xed"}, 100'000));
        QTest::newRow("markup") << QByteArray::fromStdString(
            words({"<item id=\"12\">", "\xf2\xe5\xea\xf1\xf2", "</item>", "a-b/c"}, 100'000));
        QTest::newRow("LF-only lines")
            << QByteArray::fromStdString(words({"<row>1</row>\n", "<row>22</row>\n"}, 100'000));
        QTest::newRow("no place to break") << QByteArray(100'000, 'x');
        QTest::newRow("varied words") << QByteArray::fromStdString(variedWords(100'000));
        QTest::newRow("varied words, runs of spaces")
            << QByteArray::fromStdString(variedWords(100'000, 40));
        QTest::newRow("varied words, some longer than a line")
            << QByteArray::fromStdString(variedWords(100'000, 1, 80));
        QTest::newRow("varied words and tabs")
            << QByteArray::fromStdString(variedWords(50'000) + "\t" + variedWords(50'000));
        QTest::newRow("long words and runs of spaces") << QByteArray::fromStdString(
            words({"abcdefghijklmnopqrstuvwxyzabcdefghij", "     ", "\t", "x"}, 100'000));
        std::string every;
        for (int i = 0; every.size() < 100'000; ++i) {
            const char c = char(1 + (i * 7919) % 255);
            if (c != '\r' && c != '\n')
                every += c;
        }
        QTest::newRow("every byte but CR, LF and zero") << QByteArray::fromStdString(every);
    }
    void longLineWrapsAsOneBlock() {
        QFETCH(QByteArray, reply);
        ShownMemo shown;
        shown.memo.addLine(reply.toStdString());
        QVERIFY2(shown.memo.document()->blockCount() > 3, "the long line is held as one block");
        const QString text = shown.memo.memoText();
        QCOMPARE(text, text::memotext::addLine(QString(), reply.toStdString()));
        QCOMPARE(shownLines(shown.memo), shownByPlainField(text));
    }

    // Editing a long line keeps it wrapped as one block and its text as typed, also where one
    // block of it ends and the next begins.
    void editingALongLine_data() {
        QTest::addColumn<bool>("varied");    // the line does not repeat itself
        QTest::addColumn<bool>("nearJoint"); // near the start of the second block, or the memo's
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<int>("deletes");
        for (const bool varied : {false, true}) {
            const auto row = [varied](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) +
                                                (varied ? u", varied"_s : u", repeated"_s)))
                       << varied;
            };
            row("typing at the start") << false << 0 << u"x"_s << 0 << 0;
            row("typing inside a block") << true << 1000 << u"more words "_s << 0 << 0;
            row("typing right after a joint") << true << 0 << u"x"_s << 0 << 0;
            row("typing right before a joint") << true << -1 << u"xx"_s << 0 << 0;
            row("long word before a joint")
                << true << -3 << u"abcdefghijklmnopqrstuvwxyzabcdefghij"_s << 0 << 0;
            row("backspace over a joint") << true << 5 << u""_s << 20 << 0;
            row("delete over a joint") << true << -5 << u""_s << 0 << 20;
            row("backspace at a joint") << true << 0 << u""_s << 1 << 0;
            row("delete at a joint") << true << 0 << u""_s << 0 << 1;
        }
    }
    void editingALongLine() {
        QFETCH(bool, varied);
        QFETCH(bool, nearJoint);
        QFETCH(int, offset);
        QFETCH(QString, keys);
        QFETCH(int, backspaces);
        QFETCH(int, deletes);
        ShownMemo shown;
        shown.memo.addLine(longLine(varied, 100'000));
        QVERIFY(shown.memo.document()->blockCount() > 3);
        QString expected = shown.memo.memoText();

        // The second block starts one document position after its memo-text offset (the
        // separator before it stands for nothing).
        const QTextBlock second = shown.memo.document()->begin().next();
        const int at = (nearJoint ? second.position() - 1 : 0) + offset;
        QTextCursor cursor(shown.memo.document());
        cursor.setPosition(at < second.position() - 1 ? at : at + 1);
        shown.memo.setTextCursor(cursor);

        QTest::keyClicks(&shown.memo, keys);
        expected.insert(at, keys);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(&shown.memo, Qt::Key_Backspace);
        expected.remove(at - backspaces, backspaces);
        for (int i = 0; i < deletes; ++i)
            QTest::keyClick(&shown.memo, Qt::Key_Delete);
        expected.remove(at + keys.size(), deletes);

        QCOMPARE(shown.memo.memoText(), expected);
        QCOMPARE(shownLines(shown.memo), shownByPlainField(expected));
    }

    // The end of a block and the start of the block that continues its line are one place: the
    // caret passes it in one step, and Enter there starts a new line.
    void caretCrossesABlockJointInOneStep_data() {
        QTest::addColumn<int>("startFromJoint"); // memo-text offset from the joint
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("removedFromJoint"); // Backspace removes this character
        QTest::newRow("left over the joint") << 0 << QList<int>{Qt::Key_Left} << -2;
        QTest::newRow("right over the joint")
            << -1 << QList<int>{Qt::Key_Right, Qt::Key_Right} << 0;
    }
    void caretCrossesABlockJointInOneStep() {
        QFETCH(int, startFromJoint);
        QFETCH(QList<int>, keys);
        QFETCH(int, removedFromJoint);
        ShownMemo shown;
        shown.memo.addLine(longLine(false, 100'000));
        QVERIFY(shown.memo.document()->blockCount() > 3); // held as several blocks
        const QString text = shown.memo.memoText();
        const int joint = shown.memo.document()->begin().next().position() - 1;
        QTextCursor cursor(shown.memo.document());
        cursor.setPosition(joint + startFromJoint + (startFromJoint >= 0 ? 1 : 0));
        shown.memo.setTextCursor(cursor);
        for (const int key : keys)
            QTest::keyClick(&shown.memo, Qt::Key(key));
        QTest::keyClick(&shown.memo, Qt::Key_Backspace);
        QCOMPARE(shown.memo.memoText(), QString(text).remove(joint + removedFromJoint, 1));
    }

    void enterAtABlockJoint() {
        ShownMemo shown;
        shown.memo.addLine(longLine(false, 100'000));
        QVERIFY(shown.memo.document()->blockCount() > 3); // held as several blocks
        const QString text = shown.memo.memoText();
        const QTextBlock second = shown.memo.document()->begin().next();
        shown.memo.setTextCursor(QTextCursor(second));
        QTest::keyClick(&shown.memo, Qt::Key_Return);
        const QString expected = QString(text).insert(second.position() - 1, u"\r\n"_s);
        QCOMPARE(shown.memo.memoText(), expected);
        QCOMPARE(shownLines(shown.memo), shownByPlainField(expected));
    }

    void undoAfterEditingALongLine() {
        ShownMemo shown;
        shown.memo.addLine(longLine(false, 100'000));
        QVERIFY(shown.memo.document()->blockCount() > 3); // held as several blocks
        const QString added = shown.memo.memoText();
        QTextCursor cursor(shown.memo.document()->begin().next());
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 3);
        shown.memo.setTextCursor(cursor);
        QTest::keyClicks(&shown.memo, u"typed words that move the wrap"_s);
        QVERIFY(shown.memo.memoText() != added);

        for (int i = 0; i < 100 && shown.memo.document()->isUndoAvailable(); ++i)
            shown.memo.undo();
        // Back to the reply, which itself cannot be undone.
        QCOMPARE(shown.memo.memoText(), added);
        QCOMPARE(shownLines(shown.memo), shownByPlainField(added));
    }

    // Pasted text comes with the desktop's line ends (LF, CR LF or CR): each starts a line.
    void pastedTextTakesTheDesktopsLineEnds_data() {
        QTest::addColumn<bool>("intoALongLine"); // into its second block, or after typed text
        QTest::addColumn<QString>("pasted");
        const QString longText = QString::fromStdString(words({"one", "two", "three"}, 100'000));
        QTest::newRow("long text after typed text")
            << false << longText + u"\nsecond\r\nthird\rfourth"_s;
        QTest::newRow("lines into a long line") << true << u"first\nsecond\nthird"_s;
        QTest::newRow("long text into a long line") << true << u"a\n"_s + longText + u"\nb"_s;
    }
    void pastedTextTakesTheDesktopsLineEnds() {
        QFETCH(bool, intoALongLine);
        QFETCH(QString, pasted);
        ShownMemo shown;
        int at = 0;
        if (intoALongLine) {
            shown.memo.addLine(longLine(false, 100'000));
            QVERIFY(shown.memo.document()->blockCount() > 3);
            QVERIFY(shown.memo.document()->blockCount() > 3); // held as several blocks
            const QTextBlock second = shown.memo.document()->begin().next();
            QTextCursor cursor(second);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 10);
            shown.memo.setTextCursor(cursor);
            at = cursor.position() - 1;
        } else {
            QTest::keyClicks(&shown.memo, u"typed "_s);
            at = 6;
        }
        const QString before = shown.memo.memoText();
        QApplication::clipboard()->setText(pasted);
        shown.memo.paste();
        const QString expected = QString(before).insert(at, QString(pasted)
                                                                .replace(u"\r\n"_s, u"\n"_s)
                                                                .replace(u'\r', u'\n')
                                                                .replace(u"\n"_s, u"\r\n"_s));
        QCOMPARE(shown.memo.memoText(), expected);
        QCOMPARE(shownLines(shown.memo), shownByPlainField(expected));
    }

    void copyingALongLineAddsNoLineBreaks() {
        ShownMemo shown;
        const std::string reply = words({"alpha", "beta"}, 100'000) + "\nend";
        shown.memo.addLine(reply);
        QVERIFY(shown.memo.document()->blockCount() > 3);
        shown.memo.selectAll();
        shown.memo.copy();
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromStdString(reply) + u"\n"_s); // the memo's CR LF as the desktop's LF
    }

    void aNewWidthCutsTheBlocksAgain() {
        ShownMemo shown;
        shown.memo.addLine(longLine(false, 100'000));
        QVERIFY(shown.memo.document()->blockCount() > 3); // held as several blocks
        const QString text = shown.memo.memoText();
        shown.memo.resize(300, kMemoSize.height());
        QCOMPARE(shown.memo.memoText(), text);
        QCOMPARE(shownLines(shown.memo), shownByPlainField(text, 300));
    }

    // Before it is first shown the field has no width to wrap at; the cuts come when it has.
    void replyAddedBeforeTheMemoIsShown() {
        Memo memo;
        setUpLikeMemo1(memo);
        const std::string reply = variedWords(100'000);
        memo.addLine(reply);
        memo.show();
        const QString text = memo.memoText();
        QCOMPARE(text, text::memotext::addLine(QString(), reply));
        QVERIFY(memo.document()->blockCount() > 3);
        QCOMPARE(shownLines(memo), shownByPlainField(text));
    }

    void caretEndsAfterTheReplyInView() {
        ShownMemo shown;
        QTest::keyClicks(&shown.memo, u"typed"_s);
        shown.memo.moveCursor(QTextCursor::Start);
        shown.memo.addLine("first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\nsixth\r\nseventh");
        QCOMPARE(shown.memo.textCursor().position(), shown.memo.document()->characterCount() - 1);
        QVERIFY(!shown.memo.textCursor().hasSelection());
        QVERIFY(shown.memo.viewport()->rect().contains(shown.memo.cursorRect()));
        QVERIFY(!shown.memo.verticalScrollBar()->isVisible());
    }

    // A large reply goes in piece by piece with the windows repainted between the pieces; the
    // memo ends as one add-line leaves it: the same text, shown the same, the caret after the
    // reply, nothing to undo but what the user types afterwards.
    void largeReplyGoesInPieceByPiece_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("typedBefore"); // typed into the memo first; "reply:" adds one
        QTest::addColumn<int>("pieceLength");
        QTest::addColumn<bool>("shown"); // the field has its width
        QTest::addColumn<int>("pauses"); // at least this many
        const QByteArray lines = QByteArray::fromStdString(words(
            {"<item>", "alpha\r\n", "\xea\xf0\xe5\xe4\xe8\xf2", "</item>\r\n", "12345"}, 20'000));
        const QByteArray line = QByteArray::fromStdString(longLine(false, 20'000));
        const QByteArray varied = QByteArray::fromStdString(variedWords(20'000));
        QTest::newRow("CR LF lines") << lines << QString() << 1000 << true << 15;
        QTest::newRow("CR LF lines after typed text") << lines << u"typed"_s << 1000 << true << 15;
        QTest::newRow("CR LF lines after a reply")
            << lines << u"reply:earlier"_s << 1000 << true << 15;
        QTest::newRow("one repeating line") << line << QString() << 1000 << true << 15;
        QTest::newRow("one varied line") << varied << QString() << 1000 << true << 15;
        QTest::newRow("one varied line after typed text")
            << varied << u"typed"_s << 1000 << true << 15;
        QTest::newRow("one line, field not yet shown")
            << varied << QString() << 1000 << false << 15;
        QTest::newRow("no place to break")
            << QByteArray(20'000, 'x') << QString() << 1000 << true << 15;
        QTest::newRow("lone CRs and LFs")
            << QByteArray::fromStdString(words({"a\r", "b\n", "\r\r", "\n\n", "word"}, 20'000))
            << QString() << 1000 << true << 15;
        // Pieces of 1000 characters: the pair at bytes 999 and 1000 is decoded as one.
        QTest::newRow("a CR LF across a piece's end")
            << QByteArray(999, 'a') + "\r\n" + QByteArray(5000, 'b') << QString() << 1000 << true
            << 4;
        QTest::newRow("a lone CR, then a CR LF across a piece's end")
            << QByteArray(999, 'a') + "\r\r\n" + QByteArray(5000, 'b') << QString() << 1000 << true
            << 4;
        QTest::newRow("a line ending where a piece does")
            << QByteArray(1000, 'a') + "\r\n" + QByteArray(5000, 'b') << QString() << 1000 << true
            << 4;
        QTest::newRow("a zero byte in the last piece")
            << lines + QByteArray(1, '\0') + "never shown" << QString() << 1000 << true << 15;
        QTest::newRow("a zero byte in the first piece")
            << "before" + QByteArray(1, '\0') + lines << QString() << 1000 << false << 0;
        QTest::newRow("long repeating line cut inside its pieces")
            << QByteArray::fromStdString(longLine(false, 300'000)) << QString() << 100'000 << true
            << 2;
        QTest::newRow("long line cut inside its pieces")
            << QByteArray::fromStdString(variedWords(300'000)) << QString() << 100'000 << true << 2;
    }
    void largeReplyGoesInPieceByPiece() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, typedBefore);
        QFETCH(int, pieceLength);
        QFETCH(bool, shown);
        QFETCH(int, pauses);
        Memo memo;
        setUpLikeMemo1(memo);
        if (shown)
            memo.show();
        if (typedBefore.startsWith(u"reply:"_s))
            memo.addLine(typedBefore.sliced(6).toStdString());
        else
            QTest::keyClicks(&memo, typedBefore);
        const QString before = memo.memoText();
        memo.setPieceLength(pieceLength);
        int paused = 0;
        qsizetype shownSoFar = before.size();
        bool growing = true;
        const QString expected = text::memotext::addLine(before, reply.toStdString());
        memo.setBetweenPieces([&] {
            ++paused;
            // What is in so far is the start of the whole; it grows with every piece.
            const QString now = memo.memoText();
            growing = growing && now.size() > shownSoFar && expected.startsWith(now);
            shownSoFar = now.size();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        std::string bytes = reply.toStdString();
        memo.addLineReleasing(bytes);
        QVERIFY(bytes.empty());
        // The reply cannot be undone.
        QVERIFY(!memo.document()->isUndoAvailable());
        QVERIFY2(paused >= pauses, qPrintable(QString::number(paused)));
        QVERIFY(growing);
        if (!shown)
            memo.show();
        const QString text = memo.memoText();
        QCOMPARE(text, expected);
        QCOMPARE(shownLines(memo), shownByPlainField(text));
        QCOMPARE(memo.textCursor().position(), memo.document()->characterCount() - 1);
        QVERIFY(!memo.textCursor().hasSelection());
        QVERIFY(memo.lastLineEmpty() == text.endsWith(u"\r\n"_s) || text.isEmpty());
        // What is typed after it can be undone, back to the whole reply.
        memo.activateWindow();
        QApplication::setActiveWindow(&memo);
        memo.setFocus();
        QTest::keyClicks(&memo, u"after"_s);
        QCOMPARE(memo.memoText(), text + u"after"_s);
        for (int i = 0; i < 10 && memo.document()->isUndoAvailable(); ++i)
            memo.undo();
        QCOMPARE(memo.memoText(), text);
    }

    // Left to itself, the memo lets the event loop go round between the pieces of a large reply,
    // as a wait does: timers run and the windows repaint, with the user's input held and any
    // command put off; asked to end meanwhile, the insertion is given up like a wait.
    void eventLoopTurnsBetweenPieces_data() {
        QTest::addColumn<bool>("endRequested");
        QTest::newRow("to the end") << false;
        QTest::newRow("program asked to end") << true;
    }
    void eventLoopTurnsBetweenPieces() {
        QFETCH(bool, endRequested);
        ShownMemo shown;
        Memo& memo = shown.memo;
        memo.setPieceLength(1000);
        memo.setTurnInterval(std::chrono::milliseconds(0));
        const std::string reply = variedWords(20'000);
        int ticks = 0;
        bool heldEveryTime = true;
        bool paintedBetween = false;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            heldEveryTime = heldEveryTime && heldinput::isHolding() && isWaitingOffThread();
            if (endRequested && ticks == 2)
                giveUpWaiting();
        });
        class PaintWatch : public QObject {
        public:
            explicit PaintWatch(bool& painted) : painted_(painted) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    painted_ = true;
                return false;
            }

        private:
            bool& painted_;
        } paintWatch(paintedBetween);
        QTRY_VERIFY(memo.isVisible());
        QCoreApplication::processEvents();
        memo.viewport()->installEventFilter(&paintWatch);
        ticker.start(0);
        bool abandoned = false;
        try {
            memo.addLine(reply);
        } catch (const EAbort&) {
            abandoned = true;
        }
        ticker.stop();
        memo.viewport()->removeEventFilter(&paintWatch);
        QCOMPARE(abandoned, endRequested);
        QVERIFY(!isWaitingOffThread());
        QVERIFY(!heldinput::isHolding());
        if (endRequested) {
            QCOMPARE(ticks, 2);
            return;
        }
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY(heldEveryTime);
        QVERIFY(paintedBetween);
        QCOMPARE(memo.memoText(), text::memotext::addLine(QString(), reply));
    }

    // The same reply put in whole and in pieces gives the same memo, in text and in lines.
    void piecesAddUpToTheWhole() {
        const std::string reply = variedWords(30'000) + "\r\n" + variedWords(3'000) + "\r\n";
        ShownMemo whole;
        whole.memo.addLine(reply);
        ShownMemo pieces;
        pieces.memo.setPieceLength(700);
        pieces.memo.setBetweenPieces([] {});
        pieces.memo.addLine(reply);
        pieces.memo.addLine(reply);
        whole.memo.addLine(reply);
        QCOMPARE(pieces.memo.memoText(), whole.memo.memoText());
        QCOMPARE(shownLines(pieces.memo), shownLines(whole.memo));
    }

    void enterStartsANewLineAndTabLeaves() {
        QWidget window;
        auto* memo = new Memo(&window);
        setUpLikeMemo1(*memo);
        auto* next = new QPlainTextEdit(&window);
        next->move(0, 100);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        memo->setFocus();
        QTest::keyClicks(memo, u"one"_s);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(memo, u"two"_s);
        QCOMPARE(memo->memoText(), u"one\r\n\r\ntwo"_s);
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(memo->memoText(), u"one\r\n\r\ntwo"_s);
    }
};

QTEST_MAIN(TestMemo)
#include "tst_memo.moc"
