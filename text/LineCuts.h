// Where the memo cuts a long paragraph into blocks: at places where a wrapped line of the whole
// paragraph starts, so that the blocks wrap exactly as one block would and only the blocks in view
// need laying out. Pure functions of the text, the way lines wrap, and the block lengths.
#pragma once

#include <QStringView>
#include <cstddef>
#include <vector>

namespace text::linecuts {

// How one block of text wraps into lines. Wrapping must depend only on the text from a line start
// on, as word wrapping at a fixed width does.
class LineWrap {
public:
    virtual ~LineWrap() = default;
    // The start of every line of `text` laid out as one block (the first is 0).
    virtual std::vector<qsizetype> lineStarts(QStringView text) const = 0;
    // The last place from which the rest of `text`, laid out on one line, is surely wider than a
    // line, allowing for the width shaping can change with the context; -1 when there is none.
    virtual qsizetype widerThanALineFrom(QStringView text) const = 0;
    // False when the width of the characters can depend on where in the line they stand (a tab).
    virtual bool widthsAreFixed(QStringView text) const = 0;
};

// The lengths, in UTF-16 units, that the cutting works with.
struct CutLengths {
    // A paragraph longer than this is cut into blocks of about blockLength.
    qsizetype longParagraph = 64 * 1024;
    qsizetype blockLength = 32 * 1024;
    // Laid out at a time while following lines one after another.
    qsizetype layoutWindow = 8 * 1024;
    // Laid out to find where one line ends.
    qsizetype lineWindow = 128;
    // How far back the proof of a line start first looks, and how far at most (doubling).
    qsizetype proofFirstLook = 128;
    qsizetype proofLookBack = 1024;
    // How far before a cut its check after an edit starts.
    qsizetype checkBack = 256;
};

// The start of the line after the one that starts at `start`; the paragraph's size when that
// line runs to its end.
qsizetype nextLineStart(QStringView paragraph, qsizetype start, const LineWrap& wrap,
                        const CutLengths& lengths = {});

// A line start of the paragraph at or after `from`, proven from the text near it alone; -1 when
// that text does not settle it (text that repeats itself can keep two wrappings apart for ever).
qsizetype provenLineStart(QStringView paragraph, qsizetype from, const LineWrap& wrap,
                          const CutLengths& lengths = {});

// Where a whole paragraph is cut into blocks: line starts about blockLength apart, in order.
// Empty for a paragraph no longer than longParagraph.
std::vector<qsizetype> exactCuts(QStringView paragraph, const LineWrap& wrap,
                                 const CutLengths& lengths = {});

// Cuts every blockLength (never inside a surrogate pair) that keep the blocks of a long paragraph
// short until the exact ones can be found.
std::vector<qsizetype> provisionalCuts(QStringView paragraph, const CutLengths& lengths = {});

// What mending the cuts of an edited paragraph changes.
struct Mending {
    std::vector<std::size_t> removed; // indexes into the cuts given, in order
    std::vector<qsizetype> added;     // offsets in the paragraph's text, in order
};

// Checks the cuts of a paragraph (offsets into its text, in order, possibly repeated or at its
// end) after an edit that ended at `editedEnd`, the paragraph's start being a line start the edit
// did not move. A cut that is no longer a line start goes, and a block grown too long is cut
// again. It stops at the first cut at or after editedEnd that still holds: nothing after it has
// changed.
Mending mendCuts(QStringView paragraph, const std::vector<qsizetype>& cuts, qsizetype editedEnd,
                 const LineWrap& wrap, const CutLengths& lengths = {});

} // namespace text::linecuts
