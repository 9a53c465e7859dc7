// Escaping for the terminal; see TerminalText.h.
#include "TerminalText.h"

namespace web::terminal {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the high nibble, then the low one, so 0x1B comes out as \x1B. The byte must be unsigned:
// a negative char would index outside kHex.
void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The length of the well-formed UTF-8 sequence (RFC 3629) starting at `at`, 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    // These bounds apply to the second byte alone. The leads E0, ED, F0 and F4 narrow them to shut
    // out overlong forms, surrogates and code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed. This has to be checked before
    // the loop reads the following bytes.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xBF;
        if (next < from || next > to)
            return 0;
    }
    return length;
}

} // namespace

std::string escaped(std::string_view text, Encoding encoding, LineBreaks lineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' && lineBreaks == LineBreaks::Lf) {
            shown += '\n';
        } else if (byte == '\r' && lineBreaks == LineBreaks::CrLf && i + 1 < text.size() &&
                   text[i + 1] == '\n') {
            shown += '\n';
            // Skips the line feed already written as part of the pair.
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            appendByteEscape(shown, byte);
        } else if (byte == '\\') {
            shown += "\\\\";
        } else if (byte < 0x80) {
            shown += static_cast<char>(byte);
        } else if (encoding == Encoding::SingleByte) {
            if (byte <= 0x9F)
                appendByteEscape(shown, byte);
            else
                shown += static_cast<char>(byte);
        } else if (const std::size_t length = utf8SequenceLength(text, i); length == 0) {
            // Only this byte is escaped and the scan resumes at the next one, so E2 82 41 gives
            // \xE2\x82A and the letter survives.
            appendByteEscape(shown, byte);
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls.
            const auto code = static_cast<unsigned char>(text[i + 1]);
            shown += "\\u00";
            shown += kHex[code >> 4];
            shown += kHex[code & 0x0F];
            ++i;
        } else {
            shown.append(text.substr(i, length));
            // The loop's own increment steps over the sequence's last byte.
            i += length - 1;
        }
    }
    return shown;
}

} // namespace web::terminal
