// The add-line rule and the mapping between the memo's text and its document.
#include "MemoText.h"

#include "Cp1251.h"

namespace memotext {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

bool lastLineEmpty(QStringView memoText) {
    return memoText.isEmpty() || memoText.endsWith(kCrLf);
}

QString addedText(bool lastLineEmpty, std::string_view reply) {
    // The memo takes the inserted text as a zero-terminated string, so nothing after a zero
    // byte arrives, not even the line end that was to follow the reply.
    const size_t zero = reply.find('\0');
    const bool cut = zero != std::string_view::npos;
    if (cut)
        reply = reply.substr(0, zero);

    if (!lastLineEmpty)
        return kCrLf + cp1251::decode(reply);
    QString text = cp1251::decode(reply);
    if (!cut)
        text += kCrLf;
    return text;
}

QString addLine(const QString& memoText, std::string_view reply) {
    return memoText + addedText(lastLineEmpty(memoText), reply);
}

QString memoToDocumentText(QStringView memoText) {
    QString document(memoText.size(), Qt::Uninitialized);
    QChar* out = document.data();
    const qsizetype size = memoText.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = memoText[i];
        if (c == u'\r') {
            if (i + 1 < size && memoText[i + 1] == u'\n') {
                *out++ = QChar::ParagraphSeparator;
                ++i;
            } else {
                *out++ = kLoneCarriageReturn;
            }
        } else if (c == u'\n') {
            *out++ = kLoneLineFeed;
        } else {
            *out++ = c;
        }
    }
    document.truncate(out - document.constData());
    return document;
}

QString documentToMemoText(QStringView paragraph) {
    QString text = paragraph.toString();
    for (QChar& c : text) {
        if (c == kLoneCarriageReturn)
            c = u'\r';
        else if (c == kLoneLineFeed)
            c = u'\n';
    }
    return text;
}

} // namespace memotext
