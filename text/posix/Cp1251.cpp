// Windows-1251 through Qt's ICU-backed codecs, which Qt has wherever it is built with ICU.
#include "Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace text::cp1251 {

QString decode(std::string_view bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string encode(const QString& text) {
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder(text);
    if (!encoder.hasError())
        return std::string(bytes.constData(), size_t(bytes.size()));

    // Some character has no byte: encode one code point at a time so that only those become "?"
    // (the codec itself would write the SUB control byte, which could not be told apart).
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder single("windows-1251");
        const QByteArray piece = single(QStringView(text).mid(i, length));
        if (single.hasError() || piece.size() != 1)
            out += '?';
        else
            out += piece.front();
        i += length;
    }
    return out;
}

} // namespace text::cp1251
