// The memo: Windows line ends on top of QPlainTextEdit, and long lines cut into blocks.
//
// Every memo line (up to a CR LF) is a paragraph of the document. QPlainTextEdit lays out only the
// blocks in view, but it lays out a block whole, and one wrapped line of a megabyte takes about a
// second. So a paragraph longer than kLongParagraph is held as several blocks, each cut exactly
// where a wrapped line of the whole paragraph starts: it wraps the same as one block would, and
// only the blocks in view are laid out. The later blocks of such a paragraph carry the
// kContinuesLine property: no line break lies before them in the memo's text.
//
// Finding where the wrapped lines of a paragraph start means laying it out from its start, which
// costs what laying it out as one block does. Instead each cut is proven from the text near it
// (provenLineStart); where that fails, as it can for text that repeats itself, the lines are
// followed from the last cut, and a piece of text that comes back is laid out only once.
//
// The cuts depend on the field's width and font; they are made again when either changes, and
// after every edit of the user's they are checked from the edited block on until one still holds.
#include "Memo.h"

#include "MemoText.h"

#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;
// A paragraph longer than this is cut into blocks of about kBlockLength characters.
constexpr qsizetype kLongParagraph = 64 * 1024;
constexpr qsizetype kBlockLength = 32 * 1024;
// Characters laid out at a time while following lines one after another.
constexpr qsizetype kLayoutWindow = 8 * 1024;
// Characters laid out to find where one line ends.
constexpr qsizetype kLineWindow = 128;
// How far back from a place provenLineStart may look for the start of the line holding it.
constexpr qsizetype kProofLookBack = 1024;
// How far before a cut its check starts (mendNearCuts).
constexpr qsizetype kCheckBack = 256;
// More than the width that shaping the same characters in another context can add or take.
constexpr qreal kWidthMargin = 12;

bool continuesLine(const QTextBlock& block) {
    return block.isValid() && block.previous().isValid() &&
           block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat continuationFormat() {
    QTextBlockFormat format;
    format.setProperty(kContinuesLine, true);
    return format;
}

// How QPlainTextDocumentLayout wraps a block of the document.
struct WrapGeometry {
    QFont font;
    QTextOption option;
    qreal margin = 0;
    qreal lineWidth = 0;
};

// The document layout wraps at the viewport's width (QPlainTextEdit sets it on every resize).
WrapGeometry wrapGeometryOf(const QTextDocument& document, int viewportWidth) {
    WrapGeometry geometry;
    geometry.font = document.defaultFont();
    geometry.option = document.defaultTextOption();
    geometry.margin = document.documentMargin();
    qreal extra = 0;
    if (geometry.option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extra = QFontMetrics(geometry.font).horizontalAdvance(QChar(0x21B5));
    geometry.lineWidth = viewportWidth - 2 * geometry.margin - extra;
    return geometry;
}

// The start of every line of the text, as the document layout wraps one block.
std::vector<qsizetype> lineStartsOf(const QString& text, const WrapGeometry& geometry) {
    QTextLayout layout(text, geometry.font);
    layout.setTextOption(geometry.option);
    layout.beginLayout();
    std::vector<qsizetype> starts;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(geometry.lineWidth);
        line.setPosition(QPointF(geometry.margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// Calls visit(start) for the start of every wrapped line of the paragraph but the first, in order,
// wrapping it as the document layout wraps one block; stops early when visit returns false.
// The paragraph is laid out a window at a time from a known line start. Only lines that end
// before the window does are certain: a word cut short by the window's end might have fitted.
// Text that repeats itself (one character over and over, a record again and again) brings the
// same windows back; each is laid out once.
template <typename Visit>
void forEachLineStart(QStringView paragraph, const WrapGeometry& geometry, Visit&& visit) {
    constexpr qsizetype kWindowsKept = 64;
    QHash<QString, std::vector<qsizetype>> laidOut;
    qsizetype from = 0;
    qsizetype window = kLayoutWindow;
    while (from < paragraph.size()) {
        const qsizetype length = std::min(window, paragraph.size() - from);
        const bool toTheEnd = from + length == paragraph.size();
        const QString text = paragraph.sliced(from, length).toString();
        auto known = laidOut.constFind(text);
        if (known == laidOut.cend()) {
            if (laidOut.size() == kWindowsKept)
                laidOut.clear();
            known = laidOut.insert(text, lineStartsOf(text, geometry));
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
        window = kLayoutWindow;
    }
}

// The start of the line after the one that starts at `start`, the paragraph's size when that
// line runs to its end. A line is certain once the line after it has ended inside the piece laid
// out.
qsizetype nextLineStart(QStringView paragraph, qsizetype start, const WrapGeometry& geometry) {
    for (qsizetype window = kLineWindow;; window *= 2) {
        const qsizetype length = std::min(window, paragraph.size() - start);
        const bool toTheEnd = start + length == paragraph.size();
        const std::vector<qsizetype> starts =
            lineStartsOf(paragraph.sliced(start, length).toString(), geometry);
        if (toTheEnd)
            return starts.size() > 1 ? start + starts[1] : paragraph.size();
        if (starts.size() > 2)
            return start + starts[1];
    }
}

// The last place in the text from which the rest of it, laid out on one line, is wider than
// `width`; -1 when all of it is not that wide.
qsizetype widerFrom(QStringView text, const QFont& font, qreal width) {
    QTextLayout layout(text.toString(), font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal end = line.cursorToX(int(text.size()));
    for (qsizetype place = text.size() - 1; place >= 0; --place)
        if (end - line.cursorToX(int(place)) > width)
            return place;
    return -1;
}

// A line start of the paragraph at or after `from`, proven from the text near it alone; -1 when
// that text does not settle it (text that repeats itself can keep two wrappings apart for ever).
//
// The line that holds the first visible character c at or after `from` starts after `low`, where
// the text from low up to c is wider than a line: all of it would have to share c's line. So the
// paragraph's line starts pass through one of the places from low + 1 to c. Following the lines
// from every one of those places until they all meet gives a place they pass through too.
qsizetype provenLineStart(QStringView paragraph, qsizetype from, const WrapGeometry& geometry) {
    qsizetype c = from;
    while (c < paragraph.size() && paragraph[c].isSpace())
        ++c;
    if (c >= paragraph.size())
        return -1;
    qsizetype low = -1; // unless found: the paragraph's start is among the places
    for (qsizetype back = 128; low < 0 && c > 0; back *= 2) {
        if (back > kProofLookBack)
            return -1;
        const qsizetype piece = std::min(back, c);
        const qsizetype place = widerFrom(paragraph.sliced(c - piece, piece), geometry.font,
                                          geometry.lineWidth + kWidthMargin);
        if (place >= 0)
            low = c - piece + place;
        else if (piece == c)
            break;
    }
    // A tab's width depends on where in its line it stands, so the width above says nothing.
    const qsizetype measured = std::max<qsizetype>(low, 0);
    if (paragraph.sliced(measured, c + 1 - measured).contains(u'\t'))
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
        const qsizetype next = nextLineStart(paragraph, behind, geometry);
        if (next >= paragraph.size())
            return -1;
        heads.insert(next);
    }
    return *heads.begin();
}

// Where a whole paragraph is cut into blocks: at line starts about kBlockLength apart, each
// proven from the text near it where that works, otherwise found line by line from the last cut.
std::vector<qsizetype> exactCuts(QStringView paragraph, const WrapGeometry& geometry) {
    std::vector<qsizetype> cuts;
    qsizetype last = 0;
    while (paragraph.size() - last > kLongParagraph) {
        const qsizetype cut = provenLineStart(paragraph, last + kBlockLength, geometry);
        if (cut < 0) {
            const qsizetype base = last;
            forEachLineStart(paragraph.sliced(base), geometry, [&](qsizetype start) {
                if (base + start - last >= kBlockLength) {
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

// Cuts that keep blocks short until the exact ones can be found (mendBlocks).
std::vector<qsizetype> provisionalCuts(QStringView paragraph) {
    std::vector<qsizetype> cuts;
    if (paragraph.size() <= kLongParagraph)
        return cuts;
    for (qsizetype cut = kBlockLength; cut < paragraph.size(); cut += kBlockLength) {
        if (paragraph[cut].isLowSurrogate())
            ++cut;
        if (cut < paragraph.size())
            cuts.push_back(cut);
    }
    return cuts;
}

// Inserts document text (U+2029 between lines) at the cursor; the cursor ends after it. Long
// paragraphs go in as several blocks: cut exactly when the geometry is given (the text must then
// start at a line start), provisionally otherwise. The caller holds an edit block open.
void insertDocumentText(QTextCursor& cursor, const QString& text, const WrapGeometry* geometry) {
    QString blocks;
    std::vector<int> continuations; // block indexes, 0 being the cursor's block
    int blockIndex = 0;
    qsizetype copied = 0; // text before this is in `blocks`
    for (qsizetype start = 0;;) {
        qsizetype end = text.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0)
            end = text.size();
        const QStringView paragraph = QStringView(text).sliced(start, end - start);
        const std::vector<qsizetype> cuts =
            geometry ? exactCuts(paragraph, *geometry) : provisionalCuts(paragraph);
        for (const qsizetype cut : cuts) {
            if (blocks.isNull())
                blocks.reserve(text.size() + text.size() / kBlockLength + 1);
            blocks += QStringView(text).sliced(copied, start + cut - copied);
            blocks += QChar::ParagraphSeparator;
            copied = start + cut;
            continuations.push_back(++blockIndex);
        }
        if (end == text.size())
            break;
        ++blockIndex;
        start = end + 1;
    }
    if (!blocks.isNull())
        blocks += QStringView(text).sliced(copied);

    QTextDocument* document = cursor.document();
    const int firstBlock = cursor.blockNumber();
    const bool inheritsContinuation = cursor.blockFormat().boolProperty(kContinuesLine);
    cursor.insertText(blocks.isNull() ? text : blocks);
    if (inheritsContinuation) {
        // Every new block took the format of the block it was split from.
        QTextBlock block = document->findBlockByNumber(firstBlock);
        for (int i = 1; i <= blockIndex; ++i) {
            block = block.next();
            QTextCursor(block).setBlockFormat(QTextBlockFormat());
        }
    }
    for (const int index : continuations)
        QTextCursor(document->findBlockByNumber(firstBlock + index))
            .setBlockFormat(continuationFormat());
}

struct BlockEdit {
    int position;
    bool insert; // a continuing block starts here; otherwise the separator here goes
};

// A block that continues a paragraph's line.
struct Cut {
    qsizetype offset; // in the paragraph's text
    int separator;    // document position of the separator before the block
    bool keep = false;
};

// Checks each cut from the text near it: keeps a cut that is still a line start, puts one that
// is not at the next line start, and cuts blocks grown too long. Stops at the first cut after the
// edit that holds: nothing after it has changed. False when the text near a cut cannot settle it.
bool mendNearCuts(QStringView text, std::vector<Cut>& cuts, qsizetype editedEnd,
                  const WrapGeometry& geometry, size_t& stop, std::vector<qsizetype>& newCuts) {
    qsizetype lastCut = 0; // a line start: the first block's start, or a cut kept or made
    auto cutUpTo = [&](qsizetype end) {
        while (end - lastCut > kLongParagraph) {
            const qsizetype cut = provenLineStart(text, lastCut + kBlockLength, geometry);
            if (cut < 0)
                return false;
            if (cut >= end)
                break;
            newCuts.push_back(cut);
            lastCut = cut;
        }
        return true;
    };
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype offset = cuts[i].offset;
        // Of several cuts at one place all but the last hold empty blocks, as does one at the end.
        if ((i + 1 < cuts.size() && cuts[i + 1].offset == offset) || offset >= text.size() ||
            offset <= lastCut)
            continue;
        if (!cutUpTo(offset))
            return false;
        qsizetype start = offset - lastCut <= kCheckBack
                              ? lastCut
                              : provenLineStart(text, offset - kCheckBack, geometry);
        if (start < 0)
            return false;
        while (start < offset)
            start = nextLineStart(text, start, geometry);
        if (start == offset) {
            if (offset >= editedEnd) {
                stop = i;
                return true;
            }
            cuts[i].keep = true;
            lastCut = offset;
        } else if (start < text.size() && (i + 1 == cuts.size() || start < cuts[i + 1].offset)) {
            newCuts.push_back(start);
            lastCut = start;
        }
    }
    return cutUpTo(text.size());
}

// Checks the cuts of one paragraph from the block `first` on, whose start is a line start that
// the edit did not move, and mends them: a cut that is no longer a line start goes, a block grown
// too long is cut again. Stops at the first cut after the last edited block that still holds,
// since nothing after it has changed.
void mendParagraph(const QTextBlock& first, int lastEditedBlock, const WrapGeometry& geometry,
                   std::vector<BlockEdit>& edits) {
    QString text = first.text();
    std::vector<Cut> cuts;
    qsizetype editedEnd = LLONG_MAX;
    int number = first.blockNumber();
    for (QTextBlock block = first.next(); continuesLine(block); block = block.next()) {
        if (++number > lastEditedBlock && editedEnd == LLONG_MAX)
            editedEnd = text.size();
        cuts.push_back({text.size(), block.position() - 1});
        text += block.text();
    }
    if (cuts.empty() && text.size() <= kLongParagraph)
        return;

    size_t stop = cuts.size(); // cuts from here on stay as they are
    std::vector<qsizetype> newCuts;
    if (text.size() > kLongParagraph &&
        !mendNearCuts(text, cuts, editedEnd, geometry, stop, newCuts)) {
        // Line by line from the first block's start instead.
        for (Cut& cut : cuts)
            cut.keep = false;
        newCuts.clear();
        stop = cuts.size();
        size_t next = 0;
        qsizetype lastCut = 0;
        forEachLineStart(text, geometry, [&](qsizetype start) {
            while (next < cuts.size() && cuts[next].offset < start)
                ++next;
            // Of several cuts at one place, all but the last hold empty blocks.
            while (next + 1 < cuts.size() && cuts[next + 1].offset == cuts[next].offset)
                ++next;
            if (next < cuts.size() && cuts[next].offset == start) {
                if (start >= editedEnd) {
                    stop = next;
                    return false;
                }
                cuts[next++].keep = true;
                lastCut = start;
                return true;
            }
            if (start - lastCut >= kLongParagraph) {
                newCuts.push_back(start);
                lastCut = start;
            }
            return true;
        });
    }

    for (size_t i = 0; i < stop; ++i)
        if (!cuts[i].keep)
            edits.push_back({cuts[i].separator, false});
    size_t before = 0; // existing cuts before the new one, each a separator in the document
    for (const qsizetype offset : newCuts) {
        while (before < cuts.size() && cuts[before].offset < offset)
            ++before;
        edits.push_back({first.position() + int(offset + qsizetype(before)), true});
    }
}

// The redundant caret place at the end of a block that the next block continues.
bool atJoint(const QTextCursor& cursor) {
    return cursor.atBlockEnd() && continuesLine(cursor.block().next());
}

} // namespace

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, &Memo::noteEdit);
}

QString Memo::memoText() const {
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.previous().isValid() && !continuesLine(block))
            text += QStringLiteral("\r\n");
        text += memotext::documentToMemoText(block.text());
    }
    return text;
}

bool Memo::lastLineEmpty() const {
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (block.length() > 1)
            return false;
        if (!continuesLine(block))
            return true;
    }
    return true;
}

void Memo::addLine(std::string_view reply) {
    mendBlocks();
    appendDocumentText(memotext::addedDocumentText(lastLineEmpty(), reply));
}

void Memo::appendDocumentText(const QString& text) {
    followWrapGeometry();
    const bool known = hasWidth_;
    const WrapGeometry geometry = wrapGeometryOf(*document(), viewport()->width());

    const QScopedValueRollback<bool> ownEdit(editingBlocks_, true);
    // Like the classic edit control's replace-selection that cannot be undone: it empties the
    // undo history, and recording nothing for it saves the time too.
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Exact cuts need the text to start a line: it starts either with a line break or on the
    // memo's empty last line.
    insertDocumentText(cursor, text, known ? &geometry : nullptr);
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(true);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void Memo::noteEdit(int position, int removed, int added) {
    if (editingBlocks_)
        return;
    if (!dirty_) {
        dirty_ = true;
        dirtyFrom_ = position;
        dirtyTo_ = position + added;
        // Edits that come some other way than the handlers below are mended when they are done.
        QMetaObject::invokeMethod(this, &Memo::mendBlocks, Qt::QueuedConnection);
        return;
    }
    if (dirtyTo_ >= position + removed)
        dirtyTo_ += added - removed;
    else if (dirtyTo_ > position)
        dirtyTo_ = position + added;
    dirtyFrom_ = std::min(dirtyFrom_, position);
    dirtyTo_ = std::max(dirtyTo_, position + added);
}

void Memo::mendBlocks() {
    if (!dirty_)
        return;
    dirty_ = false;
    if (!hasWidth_)
        return; // everything is cut again once the field has its width
    const WrapGeometry geometry = wrapGeometryOf(*document(), viewport()->width());

    QTextDocument* document = this->document();
    const int lastPosition = document->characterCount() - 1;
    QTextBlock block = document->findBlock(std::clamp(dirtyFrom_, 0, lastPosition));
    const int lastEdited = document->findBlock(std::clamp(dirtyTo_, 0, lastPosition)).blockNumber();
    // An edit at the start of a continuing block may let its first word move up a line.
    if (continuesLine(block))
        block = block.previous();

    std::vector<int> starts{block.position()};
    for (int number = block.blockNumber() + 1; number <= lastEdited; ++number) {
        block = block.next();
        if (!continuesLine(block))
            starts.push_back(block.position());
    }

    std::vector<BlockEdit> edits;
    for (size_t i = 0; i < starts.size(); ++i)
        mendParagraph(document->findBlock(starts[i]), i + 1 == starts.size() ? lastEdited : INT_MAX,
                      geometry, edits);
    if (edits.empty())
        return;

    // From the end backwards, so that every position still holds when it is used.
    std::sort(edits.begin(), edits.end(),
              [](const BlockEdit& a, const BlockEdit& b) { return a.position > b.position; });
    const QScopedValueRollback<bool> ownEdit(editingBlocks_, true);
    QTextCursor cursor(document);
    cursor.joinPreviousEditBlock(); // undone together with the user's edit
    for (const BlockEdit& edit : edits) {
        cursor.setPosition(edit.position);
        if (edit.insert)
            cursor.insertBlock(continuationFormat());
        else
            cursor.deleteChar();
    }
    cursor.endEditBlock();
}

void Memo::followWrapGeometry() {
    if (!hasWidth_)
        return;
    const WrapGeometry geometry = wrapGeometryOf(*document(), viewport()->width());
    if (geometry.lineWidth == wrapWidth_ && geometry.font == wrapFont_)
        return;
    wrapWidth_ = geometry.lineWidth;
    wrapFont_ = geometry.font;
    dirty_ = true;
    dirtyFrom_ = 0;
    dirtyTo_ = document()->characterCount() - 1;
    mendBlocks();
}

void Memo::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    QTextCursor cursor = textCursor();
    if (!isReadOnly() && modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A new line, CR LF in the memo's text; with Shift too, which would otherwise break
            // the line inside its paragraph.
            cursor.insertBlock(QTextBlockFormat());
            setTextCursor(cursor);
            ensureCursorVisible();
            mendBlocks();
            event->accept();
            return;
        }
        // Between two blocks of one line there is no character to delete: delete the one beyond.
        const bool backspace = event->key() == Qt::Key_Backspace && !cursor.hasSelection() &&
                               cursor.atBlockStart() && continuesLine(cursor.block());
        const bool forwardDelete =
            event->matches(QKeySequence::Delete) && !cursor.hasSelection() && atJoint(cursor);
        if (backspace || forwardDelete) {
            cursor.movePosition(backspace ? QTextCursor::PreviousCharacter
                                          : QTextCursor::NextCharacter);
            if (backspace)
                cursor.deletePreviousChar();
            else
                cursor.deleteChar();
            setTextCursor(cursor);
            mendBlocks();
            event->accept();
            return;
        }
    }
    const int positionBefore = cursor.position();
    QPlainTextEdit::keyPressEvent(event);
    skipBlockJoint(event, positionBefore);
    mendBlocks();
}

void Memo::skipBlockJoint(QKeyEvent* event, int positionBefore) {
    const bool forward = event->matches(QKeySequence::MoveToNextChar) ||
                         event->matches(QKeySequence::SelectNextChar);
    const bool backward = event->matches(QKeySequence::MoveToPreviousChar) ||
                          event->matches(QKeySequence::SelectPreviousChar);
    QTextCursor cursor = textCursor();
    if (!(forward || backward) || cursor.position() == positionBefore || !atJoint(cursor))
        return;
    // The end of a block and the start of the block that continues its line are one place in
    // the memo's text; the caret passes them in one step.
    const bool select = event->matches(QKeySequence::SelectNextChar) ||
                        event->matches(QKeySequence::SelectPreviousChar);
    cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                        select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
    QPlainTextEdit::inputMethodEvent(event);
    mendBlocks();
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText())
        return;
    // Pasted text comes with the desktop's line ends; each of them starts a new line.
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator)
            c = QChar::ParagraphSeparator;

    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    insertDocumentText(cursor, text, nullptr);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    mendBlocks();
}

QMimeData* Memo::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && !continuesLine(block))
            text += u'\n';
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start)
            text +=
                memotext::documentToMemoText(QStringView(block.text()).sliced(start, end - start));
    }
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void Memo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    hasWidth_ = true;
    followWrapGeometry();
}

void Memo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        followWrapGeometry();
}
