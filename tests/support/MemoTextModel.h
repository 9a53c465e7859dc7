// The memo's add-line rule written out plainly, in two steps, for checking the program's one-pass
// form (MemoText.h) and the memo itself against: the tests, the fuzz target and nothing else
// build on it.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace text::memotext {

// True when the memo's last line is empty: the memo is empty or its text ends in CR LF. Only
// then does a reply start on that line; otherwise it goes on a new line of its own.
bool lastLineEmpty(QStringView memoText);

// The text that one add-line operation inserts at the very end of the memo: the reply and CR LF
// when the last line is empty, otherwise CR LF and the reply. The reply is Windows-1251 bytes;
// everything from its first zero byte on is cut, together with the CR LF that would follow it.
QString addedText(bool lastLineEmpty, std::string_view reply);

// The memo's whole text after adding the reply.
QString addLine(const QString& memoText, std::string_view reply);

// Memo text -> document text: CR LF becomes the paragraph separator U+2029, a lone CR or LF its
// stand-in (documentToMemoText() in MemoText.h undoes it for one paragraph).
QString memoToDocumentText(QStringView memoText);

} // namespace text::memotext
