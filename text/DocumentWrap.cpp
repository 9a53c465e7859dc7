// The memo's line wrap through QTextLayout, set up as QPlainTextDocumentLayout sets up a block.
#include "DocumentWrap.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace text {

namespace {

// More than the width that shaping the same characters in another context can add or take.
constexpr qreal kWidthMargin = 12;

} // namespace

// The document layout wraps at the viewport's width (QPlainTextEdit sets it on every resize).
DocumentWrap::DocumentWrap(const QTextDocument& document, int viewportWidth)
    : font_(document.defaultFont()), option_(document.defaultTextOption()),
      margin_(document.documentMargin()) {
    qreal extra = 0;
    if (option_.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extra = QFontMetrics(font_).horizontalAdvance(QChar(0x21B5));
    lineWidth_ = viewportWidth - 2 * margin_ - extra;
}

std::vector<qsizetype> DocumentWrap::lineStarts(QStringView text) const {
    QTextLayout layout(text.toString(), font_);
    layout.setTextOption(option_);
    layout.beginLayout();
    std::vector<qsizetype> starts;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth_);
        line.setPosition(QPointF(margin_, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
        starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

qsizetype DocumentWrap::widerThanALineFrom(QStringView text) const {
    QTextLayout layout(text.toString(), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal width = lineWidth_ + kWidthMargin;
    const qreal end = line.cursorToX(int(text.size()));
    for (qsizetype place = text.size() - 1; place >= 0; --place)
        if (end - line.cursorToX(int(place)) > width)
            return place;
    return -1;
}

// A tab's width depends on where in its line it stands.
bool DocumentWrap::widthsAreFixed(QStringView text) const {
    return !text.contains(u'\t');
}

} // namespace text
