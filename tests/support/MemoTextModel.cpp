// The add-line rule in two steps, and the memo text's document form by plain replacement.
#include "MemoTextModel.h"

#include "Cp1251.h"
#include "MemoText.h"

namespace text::memotext {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

bool lastLineEmpty(QStringView memoText) {
    return memoText.isEmpty() || memoText.endsWith(kCrLf);
}

QString addedText(bool lastLineEmpty, std::string_view reply) {
    // The memo takes the inserted text as a zero-terminated string, so nothing after a zero
    // byte arrives, not even the line end that was to follow the reply.
    const std::size_t zero = reply.find('\0');
    const bool cut = zero != std::string_view::npos;
    if (cut)
        reply = reply.substr(0, zero);

    if (!lastLineEmpty)
        return kCrLf + text::cp1251::decode(reply);
    QString text = text::cp1251::decode(reply);
    if (!cut)
        text += kCrLf;
    return text;
}

QString addLine(const QString& memoText, std::string_view reply) {
    return memoText + addedText(lastLineEmpty(memoText), reply);
}

QString memoToDocumentText(QStringView memoText) {
    QString document = memoText.toString();
    document.replace(kCrLf, QString(QChar::ParagraphSeparator));
    document.replace(u'\r', QChar(kLoneCarriageReturn));
    document.replace(u'\n', QChar(kLoneLineFeed));
    return document;
}

} // namespace text::memotext
