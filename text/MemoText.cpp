// The add-line rule and the mapping between the memo's text and its document.
#include "MemoText.h"

#include "Cp1251.h"

#include <array>

namespace memotext {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Cuts the reply at its first zero byte; true when there was one.
bool cutAtZero(std::string_view& reply) {
    const size_t zero = reply.find('\0');
    if (zero == std::string_view::npos)
        return false;
    reply = reply.substr(0, zero);
    return true;
}

// Each Windows-1251 byte is one UTF-16 unit; the table is read off the codec once.
const std::array<char16_t, 256>& codePage() {
    static const std::array<char16_t, 256> table = [] {
        std::string bytes(256, '\0');
        for (int i = 0; i < 256; ++i)
            bytes[size_t(i)] = char(i);
        const QString text = cp1251::decode(bytes);
        Q_ASSERT(text.size() == 256);
        std::array<char16_t, 256> units{};
        for (int i = 0; i < 256; ++i)
            units[size_t(i)] = text[i].unicode();
        return units;
    }();
    return table;
}

} // namespace

bool lastLineEmpty(QStringView memoText) {
    return memoText.isEmpty() || memoText.endsWith(kCrLf);
}

QString addedText(bool lastLineEmpty, std::string_view reply) {
    // The memo takes the inserted text as a zero-terminated string, so nothing after a zero
    // byte arrives, not even the line end that was to follow the reply.
    const bool cut = cutAtZero(reply);

    if (!lastLineEmpty)
        return kCrLf + cp1251::decode(reply);
    QString text = cp1251::decode(reply);
    if (!cut)
        text += kCrLf;
    return text;
}

QString addedDocumentText(bool lastLineEmpty, std::string_view reply) {
    const bool cut = cutAtZero(reply);
    const std::array<char16_t, 256>& units = codePage();
    QString text(qsizetype(reply.size()) + 1, Qt::Uninitialized);
    QChar* out = text.data();
    if (!lastLineEmpty)
        *out++ = QChar::ParagraphSeparator;
    const size_t size = reply.size();
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(reply[i]);
        if (byte == '\r') {
            if (i + 1 < size && reply[i + 1] == '\n') {
                *out++ = QChar::ParagraphSeparator;
                ++i;
            } else {
                *out++ = kLoneCarriageReturn;
            }
        } else if (byte == '\n') {
            *out++ = kLoneLineFeed;
        } else {
            *out++ = units[byte];
        }
    }
    if (lastLineEmpty && !cut)
        *out++ = QChar::ParagraphSeparator;
    text.truncate(out - text.constData());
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
