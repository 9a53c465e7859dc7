// Windows-1251 through the system's own conversion (code page 1251), as Qt for Windows has no
// codec of that name without ICU.
#include "Cp1251.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <climits>

namespace text::cp1251 {
namespace {

constexpr UINT kCodePage = 1251;

// The byte for one character, or nothing when the code page has none (no "best fit" look-alikes).
bool encodeOne(wchar_t character, char& byte) {
    BOOL usedDefault = FALSE;
    const int written = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &character, 1, &byte,
                                              1, "?", &usedDefault);
    return written == 1 && !usedDefault;
}

} // namespace

QString decode(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // One character per byte in a single-byte code page.
    const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    QString text(length, Qt::Uninitialized);
    const int written = ::MultiByteToWideChar(kCodePage, 0, bytes.data(), length,
                                              reinterpret_cast<wchar_t*>(text.data()), length);
    text.resize(written);
    if (static_cast<std::size_t>(length) < bytes.size())
        text += decode(bytes.substr(static_cast<std::size_t>(length)));
    return text;
}

std::string encode(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSurrogate()) {
            // Nothing outside the Basic Multilingual Plane is in the code page: one "?" for
            // the whole pair.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out += '?';
            continue;
        }
        char byte = 0;
        out += encodeOne(static_cast<wchar_t>(c.unicode()), byte) ? byte : '?';
    }
    return out;
}

} // namespace text::cp1251
