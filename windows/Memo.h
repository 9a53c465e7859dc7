// The account window's memo: a multi-line field whose text keeps Windows line ends. Only a CR LF
// pair starts a new line; a lone CR or LF stays inside its line. Replies of many megabytes are
// added as one edit without the field laying out more than it shows, and go in piece by piece
// with the windows repainted between the pieces, so that the program never stops answering.
#pragma once

#include <QPlainTextEdit>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

class Memo final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Memo)

public:
    explicit Memo(QWidget* parent = nullptr);

    // The memo's text: CR LF between lines, lone CRs and LFs as they came.
    QString memoText() const;
    // True when the memo is empty or its text ends in CR LF.
    bool lastLineEmpty() const;

    // The add-line operation: adds a reply of Windows-1251 bytes at the end in one step, leaves
    // the caret after it and scrolls the caret into view.
    void addLine(std::string_view reply);
    // The same for a reply the memo may take: its bytes are freed as soon as they are decoded,
    // before the last pieces go in. `reply` is left empty.
    void addLineReleasing(std::string& reply);

    // How much of a large reply goes in at a time, in characters, and what runs between the
    // pieces: by default one turn of the event loop that repaints the windows and holds the
    // user's input and commands, as waiting for a request does (letTheWindowsRepaint). That turn
    // comes once `interval` has passed since the last one, not after every piece: often enough to
    // see the text come and to move the windows, and the turns cost little beside the insertion.
    void setPieceLength(qsizetype characters) { pieceLength_ = characters; }
    void setTurnInterval(std::chrono::milliseconds interval) { turnInterval_ = interval; }
    void setBetweenPieces(std::function<void()> pause) { betweenPieces_ = std::move(pause); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void appendDocumentText(const QString& text);
    void addLineInPieces(std::string_view reply, std::string* released);
    void noteEdit(int position, int removed, int added);
    void mendBlocks();
    void followWrapGeometry();
    void skipBlockJoint(QKeyEvent* event, int positionBefore);

    bool hasWidth_ = false;      // the field has been laid out at its size
    bool editingBlocks_ = false; // our own block edits are not the user's
    bool dirty_ = false; // the user has edited [dirtyFrom_, dirtyTo_] since the last mending
    int dirtyFrom_ = 0;
    int dirtyTo_ = 0;
    qreal wrapWidth_ = -1; // the wrap the blocks were cut for
    QFont wrapFont_;
    qsizetype pieceLength_ = 128 * 1024;
    std::chrono::milliseconds turnInterval_{30};
    std::function<void()> betweenPieces_;
    bool insertingPieces_ = false; // a new width or font waits until the reply is in
    bool geometryChanged_ = false;
};
