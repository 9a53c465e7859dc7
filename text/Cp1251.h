// The one crossing between the web layer's single-byte Windows-1251 text and Qt's Unicode.
// Every byte decodes to one character and back again (0x98, unassigned in the code page, is
// U+0098), so reply bytes survive a round trip unchanged.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace text::cp1251 {

QString decode(std::string_view bytes);
// A character the code page cannot hold becomes "?".
std::string encode(const QString& text);

} // namespace text::cp1251
