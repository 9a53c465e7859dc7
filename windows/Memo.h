// The account window's memo: a multi-line field whose text keeps Windows line ends. Only a CR LF
// pair starts a new line; a lone CR or LF stays inside its line. Replies of many megabytes are
// added in one step without the field laying out more than it shows.
#pragma once

#include <QPlainTextEdit>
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void appendDocumentText(const QString& text);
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
};
