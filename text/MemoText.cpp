// The add-line rule in the document's form, and the way back from a paragraph to memo text.
#include "MemoText.h"

#include "Cp1251.h"

#include <array>

namespace text::memotext {

namespace {

// Cuts the reply at its first zero byte; true when there was one.
bool cutReplyAtZero(std::string_view& reply) {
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

std::string_view takenBytes(std::string_view reply, bool& cutAtZero) {
    // The memo takes the inserted text as a zero-terminated string, so nothing after a zero
    // byte arrives, not even the line end that was to follow the reply.
    cutAtZero = cutReplyAtZero(reply);
    return reply;
}

QString leadingText(bool lastLineEmpty) {
    return lastLineEmpty ? QString() : QString(QChar::ParagraphSeparator);
}

QString trailingText(bool lastLineEmpty, bool cutAtZero) {
    return lastLineEmpty && !cutAtZero ? QString(QChar::ParagraphSeparator) : QString();
}

void appendDocumentText(QString& text, std::string_view bytes) {
    const std::array<char16_t, 256>& units = codePage();
    const qsizetype before = text.size();
    text.resize(before + qsizetype(bytes.size()));
    QChar* out = text.data() + before;
    const size_t size = bytes.size();
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            if (i + 1 < size && bytes[i + 1] == '\n') {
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
    text.truncate(out - text.constData());
}

QString addedDocumentText(bool lastLineEmpty, std::string_view reply) {
    bool cut = false;
    const std::string_view taken = takenBytes(reply, cut);
    QString text = leadingText(lastLineEmpty);
    text.reserve(qsizetype(taken.size()) + 1);
    appendDocumentText(text, taken);
    text += trailingText(lastLineEmpty, cut);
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
