// A line wrap without fonts for tests and fuzzing of the block cuts: every character has a fixed
// advance (a space 1, others 1 to 3 by their code), lines break after a run of spaces or, for a
// word longer than the line, anywhere; spaces at a line's end hang past it, as in Qt's layout.
// With longWordsFillLines a word wider than a whole line starts on the line it comes to and is
// broken where that line is full: where a line ends then depends on how long the next word is,
// which a piece of text cut short cannot tell.
#pragma once

#include "LineCuts.h"

class FixedWidthWrap final : public text::linecuts::LineWrap {
public:
    explicit FixedWidthWrap(int lineWidth, bool longWordsFillLines = false)
        : lineWidth_(lineWidth), longWordsFillLines_(longWordsFillLines) {}

    static int advance(QChar c) { return c.isSpace() ? 1 : 1 + c.unicode() % 3; }

    std::vector<qsizetype> lineStarts(QStringView text) const override {
        std::vector<qsizetype> starts{0};
        for (qsizetype start = 0;;) {
            int width = 0;
            qsizetype afterSpaces = -1;
            qsizetype i = start;
            for (; i < text.size(); ++i) {
                if (text[i].isSpace()) {
                    width += advance(text[i]);
                    afterSpaces = i + 1;
                    continue;
                }
                if (i > start && width + advance(text[i]) > lineWidth_)
                    break;
                width += advance(text[i]);
            }
            if (i == text.size())
                return starts;
            start = afterSpaces > start && !(longWordsFillLines_ && wordIsLong(text, afterSpaces))
                        ? afterSpaces
                        : i;
            starts.push_back(start);
        }
    }

    qsizetype widerThanALineFrom(QStringView text) const override {
        int width = 0;
        for (qsizetype place = text.size() - 1; place >= 0; --place) {
            width += advance(text[place]);
            if (width > lineWidth_)
                return place;
        }
        return -1;
    }

    bool widthsAreFixed(QStringView text) const override { return !text.contains(u'\t'); }

private:
    bool wordIsLong(QStringView text, qsizetype wordStart) const {
        int width = 0;
        for (qsizetype i = wordStart; i < text.size() && !text[i].isSpace(); ++i)
            width += advance(text[i]);
        return width > lineWidth_;
    }

    int lineWidth_;
    bool longWordsFillLines_;
};
