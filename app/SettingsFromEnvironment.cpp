// KVILON_SERVICE_URL, KVILON_LOGIN, KVILON_PASSWORD_MD5 and KVILON_DIGEST_URL.
#include "SettingsFromEnvironment.h"

#include <QRegularExpression>

namespace {

// Only builds the message; the callers throw it. The variable's name is plain ASCII, while `what`
// is Russian text in UTF-8, hence the two conversions.
QString fail(const char* variable, const char* what) {
    return QString::fromLatin1(variable) + QStringLiteral(": ") + QString::fromUtf8(what);
}

// Control characters in a setting would end up inside a request line or a header.
void requireNoControlCharacters(const char* variable, const QString& value) {
    for (const QChar c : value) {
        const char16_t code = c.unicode();
        // Refuses 0x00 to 0x1F, 0x7F and 0x80 to 0x9F. A tab (0x09) is refused; a no-break space
        // (0xA0) and Cyrillic letters pass.
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            throw ESettingsError(fail(variable, "значение содержит управляющий символ"));
    }
}

void requireHttpAddress(const char* variable, const QString& value) {
    if (!value.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        throw ESettingsError(fail(variable, "адрес должен начинаться с \"http://\""));
}

// The fallback is for an unset variable only. One that is set but empty gives an empty text, which
// then fails the address check for KVILON_SERVICE_URL but means "not given" for the other three.
QString value(const EnvironmentLookup& lookup, const char* variable, const QString& fallback) {
    const std::optional<QByteArray> raw = lookup(variable);
    if (!raw)
        return fallback;
    const QString text = QString::fromLocal8Bit(*raw);
    requireNoControlCharacters(variable, text);
    return text;
}

} // namespace

Settings readSettings(const EnvironmentLookup& lookup) {
    Settings settings;
    settings.serviceBaseAddress =
        value(lookup, "KVILON_SERVICE_URL", settings.serviceBaseAddress);
    // Runs on the fallback too, so the default address has to meet the same rules.
    requireHttpAddress("KVILON_SERVICE_URL", settings.serviceBaseAddress);
    if (settings.serviceBaseAddress.endsWith(QLatin1Char('/')))
        throw ESettingsError(fail("KVILON_SERVICE_URL", "адрес не должен оканчиваться на \"/\""));

    settings.accountLogin = value(lookup, "KVILON_LOGIN", {});

    settings.passwordDigest = value(lookup, "KVILON_PASSWORD_MD5", {});
    // Capital A to F are refused, as nothing is lowered here. "$" would also match before a final
    // line feed, but value() has already refused control characters.
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    if (!settings.passwordDigest.isEmpty() && !md5.match(settings.passwordDigest).hasMatch())
        throw ESettingsError(fail("KVILON_PASSWORD_MD5",
                                  "нужен MD5 пароля: 32 строчные шестнадцатеричные цифры"));

    settings.digestPageAddress = value(lookup, "KVILON_DIGEST_URL", {});
    // This address is optional, so an empty one skips the check.
    if (!settings.digestPageAddress.isEmpty())
        requireHttpAddress("KVILON_DIGEST_URL", settings.digestPageAddress);
    return settings;
}
