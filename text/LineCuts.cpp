// The memo's block cuts. Finding where the wrapped lines of a paragraph start means laying it out
// from its start, which costs what laying it out as one block does. Instead each cut is proven
// from the text near it (provenLineStart); where that fails, as it can for text that repeats
// itself, the lines are followed from the last cut, and a piece of text that comes back is laid
// out only once.
#include "LineCuts.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <climits>
#include <set>

namespace text::linecuts {

namespace {

// Calls visit(start) for the start of every wrapped line of the paragraph but the first, in order;
// stops early when visit returns false. The paragraph is laid out a window at a time from a known
// line start. Only lines that end before the window does are certain: a word cut short by the
// window's end might have fitted. Text that repeats itself (one character over and over, a record
// again and again) brings the same windows back; each is laid out once.
template <typename Visit>
void forEachLineStart(QStringView paragraph, const LineWrap& wrap, const CutLengths& lengths,
                      Visit&& visit) {
    constexpr qsizetype kWindowsKept = 64;
    QHash<QString, std::vector<qsizetype>> laidOut;
    qsizetype from = 0;
    qsizetype window = lengths.layoutWindow;
    while (from < paragraph.size()) {
        const qsizetype length = std::min(window, paragraph.size() - from);
        const bool toTheEnd = from + length == paragraph.size();
        const QString text = paragraph.sliced(from, length).toString();
        auto known = laidOut.constFind(text);
        if (known == laidOut.cend()) {
            if (laidOut.size() == kWindowsKept)
                laidOut.clear();
            known = laidOut.insert(text, wrap.lineStarts(text));
        }
        const std::vector<qsizetype>& starts = *known; // from `from`

        const size_t certain = toTheEnd ? starts.size() : starts.size() - 1;
        if (certain < 2) {
            if (toTheEnd)
                return;
            window *= 2; // not one whole line in the window
            continue;
        }
        for (size_t i = 1; i < certain; ++i)
            if (!visit(from + starts[i]))
                return;
        if (toTheEnd)
            return;
        from += starts[certain - 1];
        window = lengths.layoutWindow;
    }
}

// Mending cuts from the text near each one; false when that text cannot settle some cut.
bool mendNearCuts(QStringView text, const std::vector<qsizetype>& cuts, qsizetype editedEnd,
                  const LineWrap& wrap, const CutLengths& lengths, std::vector<bool>& keep,
                  size_t& stop, std::vector<qsizetype>& added) {
    qsizetype lastCut = 0; // a line start: the paragraph's start, or a cut kept or made
    auto cutUpTo = [&](qsizetype end) {
        while (end - lastCut > lengths.longParagraph) {
            const qsizetype cut =
                provenLineStart(text, lastCut + lengths.blockLength, wrap, lengths);
            if (cut < 0)
                return false;
            if (cut >= end)
                break;
            added.push_back(cut);
            lastCut = cut;
        }
        return true;
    };
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype offset = cuts[i];
        // Of several cuts at one place all but the last hold empty blocks, as does one at the end.
        if ((i + 1 < cuts.size() && cuts[i + 1] == offset) || offset >= text.size() ||
            offset <= lastCut)
            continue;
        if (!cutUpTo(offset))
            return false;
        qsizetype start = offset - lastCut <= lengths.checkBack
                              ? lastCut
                              : provenLineStart(text, offset - lengths.checkBack, wrap, lengths);
        if (start < 0)
            return false;
        while (start < offset)
            start = nextLineStart(text, start, wrap, lengths);
        if (start == offset) {
            if (offset >= editedEnd) {
                stop = i;
                return true;
            }
            keep[i] = true;
            lastCut = offset;
        } else if (start < text.size() && (i + 1 == cuts.size() || start < cuts[i + 1])) {
            added.push_back(start);
            lastCut = start;
        }
    }
    return cutUpTo(text.size());
}

// The last place in the text from which the rest of it is wider than a line, looking back from
// `c` no further than the lengths allow; -1 when the paragraph's start is that close; -2 when
// even the farthest look finds no such place.
qsizetype lowerBoundOfLine(QStringView paragraph, qsizetype c, const LineWrap& wrap,
                           const CutLengths& lengths) {
    for (qsizetype back = lengths.proofFirstLook; c > 0; back *= 2) {
        if (back > lengths.proofLookBack)
            return -2;
        const qsizetype piece = std::min(back, c);
        const qsizetype place = wrap.widerThanALineFrom(paragraph.sliced(c - piece, piece));
        if (place >= 0)
            return c - piece + place;
        if (piece == c)
            break;
    }
    return -1;
}

} // namespace

qsizetype nextLineStart(QStringView paragraph, qsizetype start, const LineWrap& wrap,
                        const CutLengths& lengths) {
    // A line is certain once the line after it has ended inside the piece laid out.
    for (qsizetype window = lengths.lineWindow;; window *= 2) {
        const qsizetype length = std::min(window, paragraph.size() - start);
        const bool toTheEnd = start + length == paragraph.size();
        const std::vector<qsizetype> starts = wrap.lineStarts(paragraph.sliced(start, length));
        if (toTheEnd)
            return starts.size() > 1 ? start + starts[1] : paragraph.size();
        if (starts.size() > 2)
            return start + starts[1];
    }
}

// The line that holds the first visible character c at or after `from` starts after `low`, where
// the text from low up to c is wider than a line: all of it would have to share c's line. So the
// paragraph's line starts pass through one of the places from low + 1 to c. Following the lines
// from every one of those places until they all meet gives a place they pass through too.
qsizetype provenLineStart(QStringView paragraph, qsizetype from, const LineWrap& wrap,
                          const CutLengths& lengths) {
    qsizetype c = from;
    while (c < paragraph.size() && paragraph[c].isSpace())
        ++c;
    if (c >= paragraph.size())
        return -1;
    const qsizetype low = lowerBoundOfLine(paragraph, c, wrap, lengths);
    if (low == -2)
        return -1;
    const qsizetype measured = std::max<qsizetype>(low, 0);
    if (!wrap.widthsAreFixed(paragraph.sliced(measured, c + 1 - measured)))
        return -1;

    std::set<qsizetype> heads; // how far the lines from each place have got
    for (qsizetype place = low + 1; place <= c; ++place)
        heads.insert(place);
    const size_t steps = heads.size() * 4 + 64;
    for (size_t step = 0; heads.size() > 1; ++step) {
        if (step == steps)
            return -1;
        const qsizetype behind = *heads.begin();
        heads.erase(heads.begin());
        const qsizetype next = nextLineStart(paragraph, behind, wrap, lengths);
        if (next >= paragraph.size())
            return -1;
        heads.insert(next);
    }
    return *heads.begin();
}

std::vector<qsizetype> exactCuts(QStringView paragraph, const LineWrap& wrap,
                                 const CutLengths& lengths) {
    std::vector<qsizetype> cuts;
    qsizetype last = 0;
    while (paragraph.size() - last > lengths.longParagraph) {
        const qsizetype cut = provenLineStart(paragraph, last + lengths.blockLength, wrap, lengths);
        if (cut < 0) {
            // Line by line from the last cut instead.
            const qsizetype base = last;
            forEachLineStart(paragraph.sliced(base), wrap, lengths, [&](qsizetype start) {
                if (base + start - last >= lengths.blockLength) {
                    cuts.push_back(base + start);
                    last = base + start;
                }
                return true;
            });
            break;
        }
        cuts.push_back(cut);
        last = cut;
    }
    return cuts;
}

std::vector<qsizetype> provisionalCuts(QStringView paragraph, const CutLengths& lengths) {
    std::vector<qsizetype> cuts;
    if (paragraph.size() <= lengths.longParagraph)
        return cuts;
    for (qsizetype cut = lengths.blockLength; cut < paragraph.size(); cut += lengths.blockLength) {
        if (paragraph[cut].isLowSurrogate())
            ++cut;
        if (cut < paragraph.size())
            cuts.push_back(cut);
    }
    return cuts;
}

Mending mendCuts(QStringView paragraph, const std::vector<qsizetype>& cuts, qsizetype editedEnd,
                 const LineWrap& wrap, const CutLengths& lengths) {
    Mending mending;
    if (cuts.empty() && paragraph.size() <= lengths.longParagraph)
        return mending;

    std::vector<bool> keep(cuts.size(), false);
    size_t stop = cuts.size(); // cuts from here on stay as they are
    if (paragraph.size() > lengths.longParagraph &&
        !mendNearCuts(paragraph, cuts, editedEnd, wrap, lengths, keep, stop, mending.added)) {
        // Line by line from the paragraph's start instead.
        std::fill(keep.begin(), keep.end(), false);
        mending.added.clear();
        stop = cuts.size();
        size_t next = 0;
        qsizetype lastCut = 0;
        forEachLineStart(paragraph, wrap, lengths, [&](qsizetype start) {
            while (next < cuts.size() && cuts[next] < start)
                ++next;
            // Of several cuts at one place, all but the last hold empty blocks.
            while (next + 1 < cuts.size() && cuts[next + 1] == cuts[next])
                ++next;
            if (next < cuts.size() && cuts[next] == start) {
                if (start >= editedEnd) {
                    stop = next;
                    return false;
                }
                keep[next++] = true;
                lastCut = start;
                return true;
            }
            if (start - lastCut >= lengths.longParagraph) {
                mending.added.push_back(start);
                lastCut = start;
            }
            return true;
        });
    }
    for (size_t i = 0; i < stop; ++i)
        if (!keep[i])
            mending.removed.push_back(i);
    return mending;
}

} // namespace text::linecuts
