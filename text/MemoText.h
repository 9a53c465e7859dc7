// The memo's text rules as plain functions: what one add-line operation adds, and how the memo's
// text (CR LF line ends, Windows-1251 characters) is held by the Qt document that shows it.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace memotext {

// In the memo's text only a CR LF pair ends a line; a CR or LF on its own stays in the line.
// The document shows each of them as its control picture, since a Qt document cannot hold a
// bare CR or LF inside a paragraph (the cp1251 code page has no character that looks the same).
inline constexpr char16_t kLoneCarriageReturn = u'\u240D';
inline constexpr char16_t kLoneLineFeed = u'\u240A';

// True when the memo's last line is empty: the memo is empty or its text ends in CR LF. Only
// then does a reply start on that line; otherwise it goes on a new line of its own.
bool lastLineEmpty(QStringView memoText);

// The text that one add-line operation inserts at the very end of the memo: the reply and CR LF
// when the last line is empty, otherwise CR LF and the reply. The reply is Windows-1251 bytes;
// everything from its first zero byte on is cut, together with the CR LF that would follow it.
QString addedText(bool lastLineEmpty, std::string_view reply);

// addedText() as the document holds it (memoToDocumentText), made in one pass for large replies.
QString addedDocumentText(bool lastLineEmpty, std::string_view reply);

// The memo's whole text after adding the reply.
QString addLine(const QString& memoText, std::string_view reply);

// Memo text -> document text: CR LF becomes the paragraph separator U+2029, a lone CR or LF its
// stand-in. documentToMemoText() undoes it for the text of one paragraph (no separators inside).
QString memoToDocumentText(QStringView memoText);
QString documentToMemoText(QStringView paragraph);

} // namespace memotext
