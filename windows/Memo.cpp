// The memo: Windows line ends on top of QPlainTextEdit, and long lines cut into blocks.
//
// Every memo line (up to a CR LF) is a paragraph of the document. QPlainTextEdit lays out only the
// blocks in view, but it lays out a block whole, and one wrapped line of a megabyte takes about a
// second. So a paragraph longer than kLongParagraph is held as several blocks, each cut exactly
// where a wrapped line of the whole paragraph starts: it wraps the same as one block would, and
// only the blocks in view are laid out. The later blocks of such a paragraph carry the
// kContinuesLine property: no line break lies before them in the memo's text.
//
// The cuts depend on the field's width and font; they are made again when either changes, and
// after every edit of the user's they are checked from the edited block on until one still holds.
#include "Memo.h"

#include "MemoText.h"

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
#include <vector>

namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;
// A paragraph longer than this is cut into blocks of about kBlockLength characters.
constexpr qsizetype kLongParagraph = 8 * 1024;
constexpr qsizetype kBlockLength = 4 * 1024;
// Characters laid out at a time while looking for line starts.
constexpr qsizetype kLayoutWindow = 8 * 1024;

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

// Calls visit(start) for the start of every wrapped line of the paragraph but the first, in order,
// wrapping it as the document layout wraps one block; stops early when visit returns false.
// The paragraph is laid out a window at a time from a known line start. Only lines that end
// before the window does are certain: a word cut short by the window's end might have fitted.
template <typename Visit>
void forEachLineStart(QStringView paragraph, const WrapGeometry& geometry, Visit&& visit) {
    qsizetype from = 0;
    qsizetype window = kLayoutWindow;
    std::vector<qsizetype> starts;
    while (from < paragraph.size()) {
        const qsizetype length = std::min(window, paragraph.size() - from);
        const bool toTheEnd = from + length == paragraph.size();
        QTextLayout layout(paragraph.sliced(from, length).toString(), geometry.font);
        layout.setTextOption(geometry.option);
        layout.beginLayout();
        starts.clear();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(geometry.lineWidth);
            line.setPosition(QPointF(geometry.margin, height));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
            starts.push_back(from + line.textStart());
        }
        layout.endLayout();

        const size_t certain = toTheEnd ? starts.size() : starts.size() - 1;
        if (certain < 2) {
            if (toTheEnd)
                return;
            window *= 2; // not one whole line in the window
            continue;
        }
        for (size_t i = 1; i < certain; ++i)
            if (!visit(starts[i]))
                return;
        if (toTheEnd)
            return;
        from = starts[certain - 1];
        window = kLayoutWindow;
    }
}

// Where a whole paragraph is cut into blocks: at line starts about kBlockLength apart.
std::vector<qsizetype> exactCuts(QStringView paragraph, const WrapGeometry& geometry) {
    std::vector<qsizetype> cuts;
    if (paragraph.size() <= kLongParagraph)
        return cuts;
    qsizetype last = 0;
    forEachLineStart(paragraph, geometry, [&](qsizetype start) {
        if (start - last >= kBlockLength) {
            cuts.push_back(start);
            last = start;
        }
        return true;
    });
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

// Checks the cuts of one paragraph from the block `first` on, whose start is a line start that
// the edit did not move, and mends them: a cut that is no longer a line start goes, a block grown
// too long is cut again. Stops at the first cut after the last edited block that still holds,
// since nothing after it has changed.
void mendParagraph(const QTextBlock& first, int lastEditedBlock, const WrapGeometry& geometry,
                   std::vector<BlockEdit>& edits) {
    struct Cut {
        qsizetype offset; // in the paragraph's text
        int separator;    // document position of the separator before the block
        bool keep = false;
    };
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
    if (text.size() > kLongParagraph) {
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
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Exact cuts need the text to start a line: it starts either with a line break or on the
    // memo's empty last line.
    insertDocumentText(cursor, text, known ? &geometry : nullptr);
    cursor.endEditBlock();
    // Like the classic edit control's replace-selection that cannot be undone.
    document()->clearUndoRedoStacks();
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
