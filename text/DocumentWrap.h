// How the memo's document wraps one block, measured with Qt's text layout: the line wrap the
// block cuts are computed for. The one part of the text library that needs Qt Gui (fonts).
#pragma once

#include "LineCuts.h"

#include <QFont>
#include <QTextOption>

class QTextDocument;

namespace text {

class DocumentWrap final : public linecuts::LineWrap {
public:
    // How QPlainTextDocumentLayout wraps the document's blocks in a viewport of the given width.
    DocumentWrap(const QTextDocument& document, int viewportWidth);

    std::vector<qsizetype> lineStarts(QStringView text) const override;
    qsizetype widerThanALineFrom(QStringView text) const override;
    bool widthsAreFixed(QStringView text) const override;

    const QFont& font() const { return font_; }
    qreal lineWidth() const { return lineWidth_; }

private:
    QFont font_;
    QTextOption option_;
    qreal margin_ = 0;
    qreal lineWidth_ = 0;
};

} // namespace text
