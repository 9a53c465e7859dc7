// Where the memo cuts long paragraphs into blocks: every cut must be a place where a wrapped line
// of the whole paragraph starts, before and after edits, whatever the text. Run on a fixed-width
// wrap with small block lengths, so that each row is a few hundred characters.
#include "Cp1251.h"
#include "FixedWidthWrap.h"
#include "LineCuts.h"
#include "VariedWords.h"

#include <QTest>

#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;
using Cuts = std::vector<qsizetype>;

namespace {

// Holds the cut functions to one standard: the whole paragraph wrapped in one go, whose line
// starts are the only places a cut may stand. The data functions supply paragraphs, cuts, edits
// and the kind of wrap; the tests pass them with these lengths to exactCuts(), provisionalCuts(),
// provenLineStart() or mendCuts(). Mending yields only a difference, so applied() turns it into a
// full list before verifyAllLineStarts() judges it.
const text::linecuts::CutLengths kSmall{.longParagraph = 64,
                                        .blockLength = 32,
                                        .layoutWindow = 16,
                                        .lineWindow = 8,
                                        .proofFirstLook = 8,
                                        .proofLookBack = 64,
                                        .checkBack = 30};
// Blocks of 32 are no multiple of this width, so cutting by count alone does not land on line
// starts by itself.
constexpr int kLineWidth = 20;

// Words of changing length that do not repeat as a whole, `size` characters in all: runs of up to
// `spaces` spaces between them, words up to `longestWord` letters long.
QString variedWords(qsizetype size, int spaces = 1, int longestWord = 9) {
    // Windows-1251 has one byte a character, so `size` bytes decode to exactly `size` characters,
    // Cyrillic included.
    return text::cp1251::decode(testtext::variedWords(std::size_t(size), spaces, longestWord));
}

QString repeated(const QString& piece, qsizetype size) {
    // The extra copy covers the remainder: 401 characters of a 3-character piece need 401 / 3 + 1
    // = 134 copies, 402 characters, cut back to 401. The piece must not be empty, or this divides
    // by zero.
    return piece.repeated(size / piece.size() + 1).first(size);
}

std::set<qsizetype> lineStartsOf(const QString& paragraph, const text::linecuts::LineWrap& wrap) {
    const Cuts starts = wrap.lineStarts(paragraph);
    // Leaves out the first entry, the paragraph's own start, where a cut would make an empty
    // block. A paragraph of one line gives an empty set. The wrap must return at least one start
    // for this step to be valid.
    return {starts.begin() + 1, starts.end()};
}

// The cuts after a mending, in order.
Cuts applied(const Cuts& cuts, const text::linecuts::Mending& mending) {
    Cuts result;
    // `removed` holds indexes into `cuts`, in ascending order for the binary search, while `added`
    // holds positions in the text. Cuts {32, 64, 96} with index 1 removed and 70 added become {32,
    // 70, 96}.
    for (size_t i = 0; i < cuts.size(); ++i)
        if (!std::binary_search(mending.removed.begin(), mending.removed.end(), i))
            result.push_back(cuts[i]);
    result.insert(result.end(), mending.added.begin(), mending.added.end());
    // The added cuts were put at the end, so the list must be sorted; equal cuts are kept, for
    // verifyAllLineStarts() to catch.
    std::sort(result.begin(), result.end());
    return result;
}

// Fails naming the first cut that is no line start of the whole paragraph.
void verifyAllLineStarts(const QString& paragraph, const Cuts& cuts,
                         const text::linecuts::LineWrap& wrap) {
    const std::set<qsizetype> starts = lineStartsOf(paragraph, wrap);
    // The order check is strict, so two equal cuts fail as well. A failure returns from this
    // helper only, and the calling test goes on with its own checks.
    for (size_t i = 0; i < cuts.size(); ++i) {
        QVERIFY2(starts.count(cuts[i]),
                 qPrintable(u"cut %1 at %2 is no line start"_s.arg(i).arg(cuts[i])));
        if (i > 0)
            QVERIFY2(cuts[i] > cuts[i - 1], qPrintable(u"cut %1 out of order"_s.arg(i)));
    }
}

} // namespace

// Qt Test runs the private slots and pairs each test with its _data() function. The row builders
// stand outside that section, so they can be shared without being run as tests.
class TestLineCuts : public QObject {
    Q_OBJECT

    // Paragraphs of every kind of text the wrap treats differently, each wrapped both ways.
    static void addParagraphRows() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<bool>("longWordsFillLines");
        // Both wraps get the same paragraphs; the suffix keeps the row names apart.
        for (const bool fill : {false, true})
            addParagraphRows(fill ? " (long words fill lines)" : "", fill);
    }

    static void addParagraphRows(const char* wrapName, bool fill) {
        // The return type is spelled out because a plain lambda would return QTestData by value,
        // and it cannot be copied.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s%s", name, wrapName);
        };
        // Exactly 64 characters: a paragraph must be longer than longParagraph to be cut, so this
        // row sits on the edge.
        row("short: stays one block") << variedWords(64) << fill;
        row("words") << variedWords(400) << fill;
        row("words and runs of spaces") << variedWords(400, 12) << fill;
        row("words, some longer than a line") << variedWords(400, 1, 30) << fill;
        // The long word has 21 letters, one more than a line holds, so it cannot fit on one line.
        row("one short and one long word over and over")
            << repeated(u"ab abcdefghijklmnopqrstu "_s, 400) << fill;
        row("one word over and over") << repeated(u"word "_s, 400) << fill;
        row("one letter over and over") << repeated(u"x"_s, 400) << fill;
        // 401 is no multiple of 3, so the text ends in "ab" without the trailing space.
        row("two letters and a space over and over") << repeated(u"ab "_s, 401) << fill;
        row("one word longer than a line")
            << repeated(u"abcdefghijklmnopqrstuvwxyz"_s, 300) << fill;
        row("tabs between the words") << variedWords(400).replace(u' ', u'\t') << fill;
        row("spaces only") << repeated(u" "_s, 300) << fill;
    }

private slots:
    void exactCutsAreLineStarts_data() { addParagraphRows(); }

    void exactCutsAreLineStarts() {
        QFETCH(QString, paragraph);
        QFETCH(bool, longWordsFillLines);
        const FixedWidthWrap wrap(kLineWidth, longWordsFillLines);
        const Cuts cuts = text::linecuts::exactCuts(paragraph, wrap, kSmall);
        verifyAllLineStarts(paragraph, cuts, wrap);
        // Each block that ends in a cut must hold at least 32 characters, the first one counted
        // from 0. The rest after the last cut may be shorter and is not checked.
        for (size_t i = 0; i < cuts.size(); ++i)
            QVERIFY(cuts[i] - (i ? cuts[i - 1] : 0) >= kSmall.blockLength);
        // Length alone does not call for cuts: a long paragraph that wraps to a single line has no
        // place for one. The comparison works both ways, so missing cuts and needless cuts both
        // fail.
        const bool severalLines = !lineStartsOf(paragraph, wrap).empty();
        QCOMPARE(!cuts.empty(), paragraph.size() > kSmall.longParagraph && severalLines);
    }

    void provenLineStartIsALineStart_data() { addParagraphRows(); }
    void provenLineStartIsALineStart() {
        QFETCH(QString, paragraph);
        QFETCH(bool, longWordsFillLines);
        const FixedWidthWrap wrap(kLineWidth, longWordsFillLines);
        std::set<qsizetype> starts = lineStartsOf(paragraph, wrap);
        // lineStartsOf() leaves out 0, but 0 is a right answer when the search begins there.
        starts.insert(0);
        for (qsizetype from = 0; from < paragraph.size(); ++from) {
            const qsizetype start = text::linecuts::provenLineStart(paragraph, from, wrap, kSmall);
            // A negative result means that no line start could be proven, which is allowed. The
            // test asks that an answer given is right and not before `from`, not that there is
            // one.
            if (start >= 0)
                QVERIFY2(start >= from && starts.count(start),
                         qPrintable(u"from %1: %2"_s.arg(from).arg(start)));
        }
    }

    void mendedCutsAreLineStarts_data() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<Cuts>("cuts");
        QTest::addColumn<bool>("longWordsFillLines");
        const QString words = variedWords(400);
        const QString longWords = variedWords(400, 1, 30);
        const QString abs = repeated(u"ab "_s, 401);
        for (const bool fill : {false, true}) {
            const FixedWidthWrap wrap(kLineWidth, fill);
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s%s", name, fill ? " (long words fill lines)" : "");
            };
            // Provisional cuts are placed by count, without a wrap, so mending has to find the
            // line starts near them.
            row("cuts every 32 characters")
                << words << text::linecuts::provisionalCuts(words, kSmall) << fill;
            row("long words cut every 32 characters")
                << longWords << text::linecuts::provisionalCuts(longWords, kSmall) << fill;
            row("repeated text cut every 32 characters")
                << abs << text::linecuts::provisionalCuts(abs, kSmall) << fill;
            // Leaves a first block of 350 characters, so mending has to add cuts and not just move
            // one.
            row("one block far too long") << words << Cuts{350} << fill;
            // Equal cuts enclose an empty block, and a cut at 400, the paragraph's length, leaves
            // an empty one at the end.
            row("two cuts at one place and one at the end") << words << Cuts{100, 100, 400} << fill;
            const std::set<qsizetype> starts = lineStartsOf(words, wrap);
            // lower_bound() finds the first line start at or after the given place; one cut then
            // misses by a character to the right, the other by one to the left.
            row("cuts one character off a line start")
                << words << Cuts{*starts.lower_bound(100) + 1, *starts.lower_bound(200) - 1}
                << fill;
            // These cuts are line starts themselves, two and three lines further on, so the test
            // below demands that neither is removed, although the first block is over 100
            // characters long.
            row("cuts two lines after a line start") << words
                                                     << Cuts{*std::next(starts.lower_bound(100), 2),
                                                             *std::next(starts.lower_bound(200), 3)}
                                                     << fill;
        }
    }

    void mendedCutsAreLineStarts() {
        QFETCH(QString, paragraph);
        QFETCH(Cuts, cuts);
        QFETCH(bool, longWordsFillLines);
        const FixedWidthWrap wrap(kLineWidth, longWordsFillLines);
        // LLONG_MAX puts the end of the edited stretch beyond every cut, so none of them is taken
        // as settled.
        const text::linecuts::Mending mending =
            text::linecuts::mendCuts(paragraph, cuts, LLONG_MAX, wrap, kSmall);
        const Cuts mended = applied(cuts, mending);
        verifyAllLineStarts(paragraph, mended, wrap);
        // The paragraphs here have 400 or 401 characters, far above 64, so a result without cuts
        // is wrong even though the check before it would pass.
        QVERIFY(!mended.empty());
        // A block far too long is cut again (a proven cut may lie a few lines past the length).
        for (size_t i = 0; i <= mended.size(); ++i) {
            // Block i runs from the cut before it, or 0, to cut i, or the paragraph's end; that is
            // why the loop goes one past the last cut.
            const qsizetype from = i ? mended[i - 1] : 0;
            const qsizetype to = i < mended.size() ? mended[i] : paragraph.size();
            // The bound is 2 * 64 = 128 characters, which leaves room for a proven cut that lies
            // beyond the wanted length.
            QVERIFY2(to - from <= 2 * kSmall.longParagraph,
                     qPrintable(u"block %1 is %2 long"_s.arg(i).arg(to - from)));
        }
        // A cut that is a line start stays where it is.
        const std::set<qsizetype> starts = lineStartsOf(paragraph, wrap);
        // Of equal cuts only the last has to stay. With {100, 100, 400}, index 0 may be removed
        // because index 1 stands at the same place.
        for (size_t i = 0; i < cuts.size(); ++i)
            if (starts.count(cuts[i]) && (i + 1 == cuts.size() || cuts[i + 1] != cuts[i]))
                QVERIFY2(!std::binary_search(mending.removed.begin(), mending.removed.end(), i),
                         qPrintable(u"cut %1 at line start %2 removed"_s.arg(i).arg(cuts[i])));
    }

    // An edit inside the first block: the cuts after it move with the text and are checked again
    // until one still holds; they all end up line starts of the edited paragraph.
    void cutsAfterAnEdit_data() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("longWordsFillLines");
        const QString words = variedWords(500);
        for (const bool fill : {false, true}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s%s", name, fill ? " (long words fill lines)" : "");
            };
            // The places typed at are 20 or less, while exactCuts() puts its first cut at 32 or
            // later, so each edit falls inside the first block.
            row("a letter typed") << words << qsizetype(10) << u"q"_s << fill;
            row("a long word typed") << words << qsizetype(3) << u"abcdefghijklmnop"_s << fill;
            row("a space typed") << words << qsizetype(20) << u" "_s << fill;
            row("in long words") << variedWords(500, 1, 30) << qsizetype(2) << u"zz"_s << fill;
            row("in repeated text") << repeated(u"ab "_s, 500) << qsizetype(7) << u"c"_s << fill;
            row("in one long word") << repeated(u"x"_s, 500) << qsizetype(5) << u"yy"_s << fill;
        }
    }

    void cutsAfterAnEdit() {
        QFETCH(QString, paragraph);
        QFETCH(qsizetype, at);
        QFETCH(QString, typed);
        QFETCH(bool, longWordsFillLines);
        const FixedWidthWrap wrap(kLineWidth, longWordsFillLines);
        Cuts cuts = text::linecuts::exactCuts(paragraph, wrap, kSmall);
        // Checks that assumption: moving every cut by the typed length is right only if all of
        // them lie after the edit.
        QVERIFY(!cuts.empty() && cuts.front() > at);
        // insert() changes the string it is called on, so it works on a copy.
        const QString edited = QString(paragraph).insert(at, typed);
        // The text after the edit has moved right, and each cut moves with it: with "zz" typed, a
        // cut at 40 goes to 42.
        for (qsizetype& cut : cuts)
            cut += typed.size();
        // The moved first cut marks the end of the edited block; the text after it is unchanged,
        // but its lines may now break elsewhere.
        const Cuts mended =
            applied(cuts, text::linecuts::mendCuts(edited, cuts, cuts.front(), wrap, kSmall));
        verifyAllLineStarts(edited, mended, wrap);
    }

    void untouchedCutsStay() {
        const QString words = variedWords(400);
        const FixedWidthWrap wrap(kLineWidth);
        const Cuts cuts = text::linecuts::exactCuts(words, wrap, kSmall);
        // 0 says that nothing was edited, LLONG_MAX that everything may have been. Cuts that are
        // already right must survive both without a change.
        for (const qsizetype editedEnd : {qsizetype(0), qsizetype(LLONG_MAX)}) {
            const text::linecuts::Mending mending =
                text::linecuts::mendCuts(words, cuts, editedEnd, wrap, kSmall);
            QVERIFY(mending.removed.empty());
            QVERIFY(mending.added.empty());
        }
    }

    void aParagraphGrownShortLosesItsCuts() {
        const QString words = variedWords(60);
        const text::linecuts::Mending mending = text::linecuts::mendCuts(
            words, {20, 40}, LLONG_MAX, FixedWidthWrap(kLineWidth), kSmall);
        // 60 characters are within the limit of 64, so both cuts go, whether or not they are line
        // starts; the expected values are their indexes, not places.
        QCOMPARE(mending.removed, (std::vector<size_t>{0, 1}));
        QVERIFY(mending.added.empty());
    }

    void provisionalCuts_data() {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<Cuts>("expected");
        QTest::newRow("no longer than a long paragraph") << repeated(u"x"_s, 64) << Cuts{};
        // The second cut leaves a last block of one character: the rest may be short, just not
        // empty.
        QTest::newRow("one character longer") << repeated(u"x"_s, 65) << Cuts{32, 64};
        // The next step would be 96, the paragraph's length, where a cut would leave an empty
        // block.
        QTest::newRow("a cut at the end is left out") << repeated(u"x"_s, 96) << Cuts{32, 64};
        // The pair fills places 31 and 32, so a cut at 32 would split it. It moves to 33, and the
        // next is counted from there: 33 + 32 = 65.
        QTest::newRow("never inside a surrogate pair")
            << repeated(u"x"_s, 31) + u"\U0001F600"_s + repeated(u"x"_s, 60) << Cuts{33, 65};
    }

    // provisionalCuts() takes no wrap, so the expected places follow from the lengths alone.
    void provisionalCuts() {
        QFETCH(QString, paragraph);
        QFETCH(Cuts, expected);
        QCOMPARE(text::linecuts::provisionalCuts(paragraph, kSmall), expected);
    }
};

QTEST_GUILESS_MAIN(TestLineCuts)
#include "tst_linecuts.moc"
