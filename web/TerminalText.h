// The one rule for text the program prints on a terminal: no byte of it may drive the terminal.
// Control characters (C0, DEL and C1) become visible escapes, and a backslash is doubled so that
// an escape cannot be forged. Plain C++: the options, the keyring messages and kvilon-http all
// print through it.
#pragma once

#include <string>
#include <string_view>

namespace web::terminal {

enum class Encoding {
    // UTF-8 text: C0 and DEL as \xHH, the characters U+0080 to U+009F as \uHHHH, and a byte that
    // does not belong to a well-formed UTF-8 sequence as \xHH.
    Utf8,
    // Single-byte text (the web client's Windows-1251): C0, DEL and the bytes 0x80 to 0x9F as
    // \xHH; every other byte as it is.
    SingleByte,
};

enum class LineBreaks {
    Escaped, // every line feed and carriage return is escaped: the text stays one line
    Lf,      // a line feed stays a line break
    CrLf,    // a CR LF pair becomes a line break; a lone CR or LF is escaped
};

std::string escaped(std::string_view text, Encoding encoding,
                    LineBreaks lineBreaks = LineBreaks::Escaped);

} // namespace web::terminal
