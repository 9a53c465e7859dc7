// The memo: Windows line ends on top of QPlainTextEdit, and long lines cut into blocks.
//
// Every memo line (up to a CR LF) is a paragraph of the document. QPlainTextEdit lays out only the
// blocks in view, but it lays out a block whole, and one wrapped line of a megabyte takes about a
// second. So a long paragraph (over 64 Ki characters) is held as several blocks, each cut exactly
// where a wrapped line of the whole paragraph starts: it wraps the same as one block would, and
// only the blocks in view are laid out. The later blocks of such a paragraph carry the
// kContinuesLine property: no line break lies before them in the memo's text.
//
// Where the blocks are cut is worked out by linecuts for the wrap that DocumentWrap measures; the
// cuts depend on the field's width and font. They are made again when either changes, and after
// every edit of the user's they are checked from the edited block on until one still holds.
#include "Memo.h"

#include "DocumentWrap.h"
#include "LineCuts.h"
#include "MemoText.h"
#include "OffThreadWait.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool continuesLine(const QTextBlock& block) {
    return block.isValid() && block.previous().isValid() &&
           block.blockFormat().boolProperty(kContinuesLine);
}

QTextBlockFormat continuationFormat() {
    QTextBlockFormat format;
    format.setProperty(kContinuesLine, true);
    return format;
}

// A line start of `paragraph` (which starts a line) after its start and near `near`: where a
// large reply's piece ends inside a paragraph. The paragraph must run well past `near`, or end.
qsizetype pieceLineStart(QStringView paragraph, qsizetype near, const text::DocumentWrap& wrap,
                         const text::linecuts::CutLengths& lengths) {
    const qsizetype from = std::max<qsizetype>(1, near - lengths.blockLength);
    const qsizetype proven = text::linecuts::provenLineStart(paragraph, from, wrap, lengths);
    if (proven > 0 && proven < paragraph.size())
        return proven;
    qsizetype start = 0;
    for (;;) {
        const qsizetype next = text::linecuts::nextLineStart(paragraph, start, wrap, lengths);
        if (next >= paragraph.size())
            return start > 0 ? start : paragraph.size();
        if (next >= from)
            return next;
        start = next;
    }
}

// Inserts document text (U+2029 between lines) at the cursor; the cursor ends after it. Long
// paragraphs go in as several blocks: cut exactly when the wrap is given (the text must then
// start at a line start), provisionally otherwise, or where `firstParagraphCuts` says for the
// first. The caller holds an edit block open.
void insertDocumentText(QTextCursor& cursor, const QString& text, const text::DocumentWrap* wrap,
                        const std::vector<qsizetype>* firstParagraphCuts = nullptr) {
    QString blocks;
    std::vector<int> continuations; // block indexes, 0 being the cursor's block
    int blockIndex = 0;
    qsizetype copied = 0; // text before this is in `blocks`
    for (qsizetype start = 0;;) {
        qsizetype end = text.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0)
            end = text.size();
        const QStringView paragraph = QStringView(text).sliced(start, end - start);
        const std::vector<qsizetype> cuts = start == 0 && firstParagraphCuts ? *firstParagraphCuts
                                            : wrap ? text::linecuts::exactCuts(paragraph, *wrap)
                                                   : text::linecuts::provisionalCuts(paragraph);
        for (const qsizetype cut : cuts) {
            if (blocks.isNull())
                blocks.reserve(text.size() +
                               text.size() / text::linecuts::CutLengths{}.blockLength + 1);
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

// Mends the cuts of one paragraph from the block `first` on, whose start is a line start that the
// edit did not move, up to the first cut after the last edited block that still holds.
void mendParagraph(const QTextBlock& first, int lastEditedBlock, const text::DocumentWrap& wrap,
                   std::vector<BlockEdit>& edits) {
    QString text = first.text();
    std::vector<qsizetype> cuts; // offsets in the paragraph's text
    std::vector<int> separators; // document position of the separator before each cut
    qsizetype editedEnd = LLONG_MAX;
    int number = first.blockNumber();
    for (QTextBlock block = first.next(); continuesLine(block); block = block.next()) {
        if (++number > lastEditedBlock && editedEnd == LLONG_MAX)
            editedEnd = text.size();
        cuts.push_back(text.size());
        separators.push_back(block.position() - 1);
        text += block.text();
    }

    const text::linecuts::Mending mending = text::linecuts::mendCuts(text, cuts, editedEnd, wrap);
    for (const size_t removed : mending.removed)
        edits.push_back({separators[removed], false});
    size_t before = 0; // existing cuts before the new one, each a separator in the document
    for (const qsizetype offset : mending.added) {
        while (before < cuts.size() && cuts[before] < offset)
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
        text += text::memotext::documentToMemoText(block.text());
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
    addLineInPieces(reply, nullptr);
}

void Memo::addLineReleasing(std::string& reply) {
    addLineInPieces(reply, &reply);
    std::string().swap(reply);
}

void Memo::addLineInPieces(std::string_view reply, std::string* released) {
    mendBlocks();
    const bool lastEmpty = lastLineEmpty();
    if (qsizetype(reply.size()) <= pieceLength_) {
        appendDocumentText(text::memotext::addedDocumentText(lastEmpty, reply));
        return;
    }
    followWrapGeometry();
    const bool known = hasWidth_;
    const text::DocumentWrap wrap(*document(), viewport()->width());
    const text::linecuts::CutLengths lengths;
    // Text past a piece's end that the line starts before it are worked out with.
    const qsizetype lookAhead = 16 * 1024;

    bool cutAtZero = false;
    const std::string_view bytes = text::memotext::takenBytes(reply, cutAtZero);
    std::size_t decoded = 0;
    QString pending = text::memotext::leadingText(lastEmpty);
    const auto decodeMore = [&] {
        std::size_t end = std::min(bytes.size(), decoded + std::size_t(pieceLength_));
        if (end < bytes.size() && bytes[end - 1] == '\r' && bytes[end] == '\n')
            ++end; // a CR LF pair is decoded together
        text::memotext::appendDocumentText(pending, bytes.substr(decoded, end - decoded));
        decoded = end;
        if (decoded == bytes.size()) {
            pending += text::memotext::trailingText(lastEmpty, cutAtZero);
            if (released)
                std::string().swap(*released);
        }
    };

    const QScopedValueRollback<bool> ownEdit(editingBlocks_, true);
    const QScopedValueRollback<bool> inPieces(insertingPieces_, true);
    // Like the classic edit control's replace-selection that cannot be undone: it empties the
    // undo history, and recording nothing for it saves the time too.
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    bool continuesParagraph = false;  // the next piece goes on with the last block's paragraph
    std::vector<qsizetype> pieceCuts; // of a piece that is part of a long paragraph
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    for (;;) {
        while (decoded < bytes.size() && pending.size() < pieceLength_ + lookAhead)
            decodeMore();
        const bool lastPiece = decoded == bytes.size() && pending.size() <= pieceLength_;
        qsizetype pieceEnd = pending.size();
        bool nextContinues = false;
        if (!lastPiece) {
            const qsizetype separator =
                pending.lastIndexOf(QChar::ParagraphSeparator, pieceLength_ - 1);
            if (separator >= 0) {
                pieceEnd = separator + 1;
            } else {
                // A paragraph longer than a piece is parted where one of its lines starts, so
                // that the parts wrap as the whole paragraph does.
                qsizetype paragraphEnd = pending.indexOf(QChar::ParagraphSeparator);
                if (paragraphEnd < 0)
                    paragraphEnd = pending.size();
                const QStringView paragraph = QStringView(pending).first(paragraphEnd);
                pieceEnd = pieceLength_;
                pieceCuts.clear();
                if (known) {
                    // The paragraph's cuts up to a little past the piece, which hold where enough
                    // of the text after them is there; the piece ends at the last of them.
                    const QStringView window =
                        paragraph.first(std::min(paragraph.size(), pieceLength_ + lookAhead));
                    const qsizetype sure = window.size() == paragraph.size()
                                               ? window.size()
                                               : window.size() - lookAhead;
                    for (const qsizetype cut : text::linecuts::exactCuts(window, wrap, lengths))
                        if (cut <= std::min(sure, pieceLength_))
                            pieceCuts.push_back(cut);
                    if (pieceCuts.empty()) {
                        pieceEnd = pieceLineStart(paragraph, pieceLength_, wrap, lengths);
                    } else {
                        pieceEnd = pieceCuts.back();
                        pieceCuts.pop_back();
                    }
                }
                nextContinues = pieceEnd < paragraphEnd;
                if (!nextContinues)
                    pieceEnd = std::min(paragraphEnd + 1, pending.size());
            }
        }
        cursor.beginEditBlock();
        if (continuesParagraph)
            cursor.insertBlock(continuationFormat());
        // Exact cuts need the text to start a line: every piece starts a paragraph or a line.
        insertDocumentText(cursor, pending.first(pieceEnd), known ? &wrap : nullptr,
                           nextContinues && known ? &pieceCuts : nullptr);
        cursor.endEditBlock();
        pending.remove(0, pieceEnd);
        continuesParagraph = nextContinues;
        if (lastPiece)
            break;
        if (betweenPieces_) {
            betweenPieces_();
        } else if (sinceTurn.elapsed() >= turnInterval_.count()) {
            letTheWindowsRepaint();
            sinceTurn.restart();
        }
    }
    document()->setUndoRedoEnabled(true);
    setTextCursor(cursor);
    ensureCursorVisible();
    if (geometryChanged_) {
        geometryChanged_ = false;
        followWrapGeometry();
    }
}

void Memo::appendDocumentText(const QString& text) {
    followWrapGeometry();
    const bool known = hasWidth_;
    const text::DocumentWrap wrap(*document(), viewport()->width());

    const QScopedValueRollback<bool> ownEdit(editingBlocks_, true);
    // Like the classic edit control's replace-selection that cannot be undone: it empties the
    // undo history, and recording nothing for it saves the time too.
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Exact cuts need the text to start a line: it starts either with a line break or on the
    // memo's empty last line.
    insertDocumentText(cursor, text, known ? &wrap : nullptr);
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
    const text::DocumentWrap wrap(*document(), viewport()->width());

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
                      wrap, edits);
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
    if (insertingPieces_) {
        geometryChanged_ = true;
        return;
    }
    const text::DocumentWrap wrap(*document(), viewport()->width());
    if (wrap.lineWidth() == wrapWidth_ && wrap.font() == wrapFont_)
        return;
    wrapWidth_ = wrap.lineWidth();
    wrapFont_ = wrap.font();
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
            text += text::memotext::documentToMemoText(
                QStringView(block.text()).sliced(start, end - start));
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
