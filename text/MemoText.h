// The memo's text rules as plain functions: what one add-line operation adds to the Qt document
// that shows the memo, and how that document holds the memo's text (CR LF line ends,
// Windows-1251 characters).
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace text::memotext {

// In the memo's text only a CR LF pair ends a line; a CR or LF on its own stays in the line.
// The document shows each of them as its control picture, since a Qt document cannot hold a
// bare CR or LF inside a paragraph (the cp1251 code page has no character that looks the same).
inline constexpr char16_t kLoneCarriageReturn = u'\u240D';
inline constexpr char16_t kLoneLineFeed = u'\u240A';

// The text that one add-line operation inserts at the very end of the memo, as the document holds
// it: the reply and a line end when the memo's last line is empty (the memo is empty or its text
// ends in CR LF), otherwise a line end and the reply. The reply is Windows-1251 bytes; everything
// from its first zero byte on is cut, together with the line end that would follow it. In the
// document a CR LF is the paragraph separator U+2029 and a lone CR or LF its stand-in. Made in one
// pass, for large replies.
QString addedDocumentText(bool lastLineEmpty, std::string_view reply);

// The same text made piece by piece, for a reply too large to hold twice: `takenBytes` is the
// part of the reply the memo takes (the bytes before its first zero byte) and `cutAtZero` whether
// a zero byte ended it. Then `appendDocumentText` adds the document text of consecutive runs of
// those bytes, none ending between the CR and LF of a pair, between `leadingText` and
// `trailingText`: together exactly addedDocumentText.
std::string_view takenBytes(std::string_view reply, bool& cutAtZero);
QString leadingText(bool lastLineEmpty);
QString trailingText(bool lastLineEmpty, bool cutAtZero);
void appendDocumentText(QString& text, std::string_view bytes);

// One paragraph of the document back to memo text: each stand-in becomes the lone CR or LF
// it shows.
QString documentToMemoText(QStringView paragraph);

} // namespace text::memotext
