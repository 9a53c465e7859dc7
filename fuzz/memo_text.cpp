// Fuzz target: the memo's add-line rule, fed a feed reply from a peer and text a user left in the
// memo. What is added must be exactly the rule's (the reply up to a zero byte, with the line
// break before or after it), the one-pass form for the document must say the same as the
// two-step one, the same made piece by piece (as the memo does for a large reply, split where the
// reply's first byte says) must add up to it, and the memo's text must come back unchanged from
// the document that shows it.
//
// Input: [n] [n bytes of the memo's text, Windows-1251] [the reply]
#include "Cp1251.h"
#include "MemoText.h"
#include "MemoTextModel.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "memo_text: %s\n", what);
    std::abort();
}

// The memo's text back from its document's paragraphs.
QString memoTextOf(const QString& document) {
    QStringList lines;
    for (const QString& paragraph : document.split(QChar::ParagraphSeparator))
        lines << text::memotext::documentToMemoText(paragraph);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    if (input.empty())
        return 0;
    const std::size_t memoSize = std::min<std::size_t>(std::uint8_t(input[0]), input.size() - 1);
    const QString memo = text::cp1251::decode(input.substr(1, memoSize));
    const std::string_view reply = input.substr(1 + memoSize);

    const bool lastLineEmpty = text::memotext::lastLineEmpty(memo);
    if (lastLineEmpty != (memo.isEmpty() || memo.endsWith(QStringLiteral("\r\n"))))
        fail("the last line's emptiness is not the rule's");

    const std::string_view kept = reply.substr(0, reply.find('\0'));
    const bool cut = kept.size() != reply.size();
    const QString lineEnd = QStringLiteral("\r\n");
    const QString expected = lastLineEmpty
                                 ? text::cp1251::decode(kept) + (cut ? QString() : lineEnd)
                                 : lineEnd + text::cp1251::decode(kept);
    const QString added = text::memotext::addedText(lastLineEmpty, reply);
    if (added != expected)
        fail("the added text is not the rule's");
    const QString after = text::memotext::addLine(memo, reply);
    if (after != memo + added)
        fail("the memo's text is not the old text and the added text");
    if (text::memotext::addedDocumentText(lastLineEmpty, reply) !=
        text::memotext::memoToDocumentText(added))
        fail("the one-pass document text differs from the two-step one");

    // In pieces of a length the reply's first byte gives, none ending between a CR and its LF.
    bool cutAtZero = false;
    const std::string_view taken = text::memotext::takenBytes(reply, cutAtZero);
    if (taken != kept || cutAtZero != cut)
        fail("the taken bytes are not those before the first zero byte");
    const std::size_t pieceLength = reply.empty() ? 1 : 1 + std::uint8_t(reply[0]) % 64;
    QString pieces = text::memotext::leadingText(lastLineEmpty);
    for (std::size_t at = 0; at < taken.size();) {
        std::size_t end = std::min(taken.size(), at + pieceLength);
        if (end < taken.size() && taken[end - 1] == '\r' && taken[end] == '\n')
            ++end;
        text::memotext::appendDocumentText(pieces, taken.substr(at, end - at));
        at = end;
    }
    pieces += text::memotext::trailingText(lastLineEmpty, cutAtZero);
    if (pieces != text::memotext::addedDocumentText(lastLineEmpty, reply))
        fail("the document text made in pieces differs from the one-pass one");

    const QString document = text::memotext::memoToDocumentText(after);
    if (document.contains(u'\r') || document.contains(u'\n'))
        fail("a CR or LF inside the document");
    if (memoTextOf(document) != after)
        fail("the memo's text does not come back from its document");
    return 0;
}
