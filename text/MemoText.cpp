// The add-line rule in the document's form, and the way back from a paragraph to memo text.
#include "MemoText.h"

#include "Cp1251.h"

#include <array>

namespace text::memotext {

namespace {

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

QString addedDocumentText(bool lastLineEmpty, std::string_view reply) {
    // The memo takes the inserted text as a zero-terminated string, so nothing after a zero
    // byte arrives, not even the line end that was to follow the reply.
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

} // namespace text::memotext
