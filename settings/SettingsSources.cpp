// The settings file (SettingsFile.h), the environment over it key by key, the keyring for the
// digest, and the checks every value goes through.
#include "SettingsSources.h"

#include "Address.h"
#include "Cp1251.h"
#include "KeyringWords.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"
#include "SettingsFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace settings {

namespace {

// Gathers the settings from the environment, the file or the built-in defaults, checks what was
// given, and builds the result start-up uses. One table of member pointers drives each pass, so a
// setting's file key, variable, value, source and outcome stay together in a row. readEachSetting
// records a bad value as a problem in its CheckedSetting; readSettings then throws for the first
// problem and, only after that, asks the keyring for a digest, since the lookup needs an accepted
// login. settingProblem holds the rules for the environment and the file, and
// checkedPasswordDigest applies the digest form to the keyring.
struct Key {
    SettingKey key;
    const char* fileKey; // nullptr: never read from the file
    const char* variable;
    QString Settings::*value;
    SettingSource SourcedSettings::*source;
    CheckedSetting SettingsReading::*reading;
};

// The rows must stand in the order of SettingKey's enumerators, because keyOf uses the enumerator
// as an index: Login is 1 and must be the second row. The order also decides which of several bad
// values readSettings reports.
const Key kKeys[] = {
    {SettingKey::ServiceAddress, "service_url", "KVILON_SERVICE_URL", &Settings::serviceBaseAddress,
     &SourcedSettings::serviceBaseAddress, &SettingsReading::service},
    {SettingKey::Login, "login", "KVILON_LOGIN", &Settings::accountLogin,
     &SourcedSettings::accountLogin, &SettingsReading::login},
    {SettingKey::PasswordDigest, nullptr, kPasswordVariable, &Settings::passwordDigest,
     &SourcedSettings::passwordDigest, &SettingsReading::digest},
    {SettingKey::DigestPageAddress, "digest_url", "KVILON_DIGEST_URL", &Settings::digestPageAddress,
     &SourcedSettings::digestPageAddress, &SettingsReading::digestPage},
};

const Key& keyOf(SettingKey key) {
    return kKeys[int(key)];
}

[[noreturn]] void fail(const QString& where, const QString& what) {
    throw ESettingsError(where + QStringLiteral(": ") + what);
}

QString fileWhere(const QString& path, const QString& key) {
    return QDir::toNativeSeparators(path) + QStringLiteral(", ключ ") + key;
}

// Control characters in a setting would end up inside a request line or a header.
QString controlCharacterProblem(const QString& value) {
    // Refuses codes 0 to 0x1F, 0x7F and 0x80 to 0x9F. A tab (0x09) is therefore refused, while a
    // no-break space (0xA0) passes.
    for (const QChar c : value) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            return QStringLiteral("значение содержит управляющий символ");
    }
    return {};
}

// An address the HTTP client can use as it is: "http://", a host, a port from 1 to 65535 when
// one is written, and nothing the client would refuse at the first request.
QString httpAddressProblem(const QString& value) {
    if (!value.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return QStringLiteral("адрес должен начинаться с \"http://\"");
    const QString authority =
        value.mid(7).section(QRegularExpression(QStringLiteral("[/?#]")), 0, 0);
    if (authority.contains(QLatin1Char('@')))
        return QStringLiteral("имя пользователя в адресе не поддерживается");
    // The port part may hold neither ":" nor "]", which keeps a bracketed IPv6 host whole:
    // "[::1]:8080" gives "[::1]" and "8080", and "[::1]" alone gives no port.
    static const QRegularExpression hostAndPort(QStringLiteral("^(.*?)(?::([^:\\]]*))?$"));
    const QRegularExpressionMatch parts = hostAndPort.match(authority);
    const QString host = parts.captured(1);
    if (host.isEmpty())
        return QStringLiteral("в адресе нет имени сервера");
    // An empty port, as in "host:", looks the same here as an absent one and is left to the checks
    // below.
    if (const QString port = parts.captured(2); !port.isEmpty()) {
        // toInt alone would also accept a sign, as in "+80". Five digits cannot overflow an int,
        // so 99999 reaches the range test and fails there.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const bool number = digits.match(port).hasMatch();
        const int portNumber = port.toInt();
        if (!number || portNumber < 1 || portNumber > 65535)
            return QStringLiteral("порт в адресе должен быть числом от 1 до 65535");
    }
    // The client sends the host as it is written and looks up only ASCII names; an international
    // name goes in its ASCII form, which Qt computes (IDNA).
    bool ascii = true;
    for (const QChar c : host)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        // The address is not converted, only refused with the form to write instead: "пример.рф"
        // is answered with "xn--e1afmkfd.xn--p1ai". An empty result means that Qt found no valid
        // form for the name.
        const QByteArray ace = QUrl::toAce(host);
        if (ace.isEmpty())
            return QStringLiteral("имя сервера записано с ошибкой");
        return QStringLiteral("имя сервера нужно записать латиницей, в виде %1")
            .arg(QString::fromLatin1(ace));
    }
    // Both parsers have to accept the address. An exception from splitAddress becomes a problem
    // text here, so readEachSetting can go on to the other settings.
    bool usable = QUrl(value, QUrl::StrictMode).isValid();
    try {
        web::splitAddress(value.toStdString());
    } catch (const std::exception&) {
        usable = false;
    }
    if (!usable)
        return QStringLiteral("адрес записан с ошибкой");
    return {};
}

QString serviceAddressProblem(const QString& value) {
    if (QString problem = httpAddressProblem(value); !problem.isEmpty())
        return problem;
    if (value.contains(QLatin1Char('?')) || value.contains(QLatin1Char('#')))
        return QStringLiteral("адрес сервиса не должен содержать \"?\" или \"#\"");
    if (value.endsWith(QLatin1Char('/')))
        return QStringLiteral("адрес не должен оканчиваться на \"/\"");
    return {};
}

// The feed request sends the login in Windows-1251, as the service's pages do.
QString loginProblem(const QString& value) {
    // A character the encoding lacks does not survive the way there and back, so the comparison
    // finds it without a table of permitted characters.
    if (text::cp1251::decode(text::cp1251::encode(value)) != value)
        return QStringLiteral("в логине есть знак, которого нет в кодировке Windows-1251");
    return {};
}

// Exactly 32 ASCII hex digits of either case, nothing before or after. Checked character by
// character: the keyring's digest is checked on a short-lived thread, where nothing may leave
// per-thread state behind (a pattern match keeps a per-thread stack that is torn down at the
// thread's exit).
QString digestProblem(const QString& value) {
    // A wrong length makes the result false at the start, and the loop can only keep it or clear
    // it, so 31 valid digits still fail.
    bool hex = value.size() == 32;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        hex = hex &&
              ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
    }
    if (!hex)
        return QStringLiteral("нужен MD5 пароля: 32 шестнадцатеричные цифры");
    return {};
}

} // namespace

const CheckedSetting& SettingsReading::operator[](SettingKey key) const {
    return this->*keyOf(key).reading;
}

const char* settingFileKey(SettingKey key) {
    return keyOf(key).fileKey;
}

const char* settingVariable(SettingKey key) {
    return keyOf(key).variable;
}

QString settingProblem(SettingKey key, const QString& value) {
    // Runs before the checks of each setting, so a control character is reported as such and not
    // as, say, a malformed address.
    if (QString problem = controlCharacterProblem(value); !problem.isEmpty())
        return problem;
    switch (key) {
    case SettingKey::ServiceAddress:
        return serviceAddressProblem(value);
    case SettingKey::Login:
        return loginProblem(value);
    case SettingKey::PasswordDigest:
        return value.isEmpty() ? QString() : digestProblem(value);
    case SettingKey::DigestPageAddress:
        return value.isEmpty() ? QString() : httpAddressProblem(value);
    }
    return {};
}

SettingsReading readEachSetting(const SettingsInput& input) {
    SettingsReading reading;
    // Ordered by key, so the notes on unknown keys come out in key order, not in the order of the
    // file.
    QMap<QString, SettingsFileEntry> file;
    if (const std::optional<QByteArray> bytes = readSettingsFileBytes(input.filePath)) {
        reading.fileFound = true;
        for (const SettingsFileEntry& entry : parseSettingsText(*bytes, input.filePath))
            file.insert(entry.key, entry);
    }

    for (const Key& key : kKeys) {
        CheckedSetting& setting = reading.*key.reading;
        // A setting with no source keeps this default, its origin stays Default, and it skips the
        // checks below.
        setting.value = Settings{}.*key.value;
        // A variable that is set wins even when its value is empty. The file's entry is then not
        // looked at, so a problem in it does not stop start-up.
        if (const auto variable =
                input.environment ? input.environment(key.variable) : std::optional<QString>()) {
            setting.value = *variable;
            setting.source = {SettingOrigin::Environment, QString::fromLatin1(key.variable)};
            setting.where = setting.source.name;
        } else if (key.fileKey && file.contains(QLatin1String(key.fileKey))) {
            const QString name = QString::fromLatin1(key.fileKey);
            const SettingsFileEntry& entry = file[name];
            setting.value = entry.value;
            setting.source = {SettingOrigin::File, name};
            setting.where = fileWhere(input.filePath, name);
            // A problem found while parsing is kept: settingProblem runs only when this is empty,
            // because the value could not be taken as text.
            setting.problem = entry.problem;
        } else {
            continue;
        }
        if (setting.problem.isEmpty())
            setting.problem = settingProblem(key.key, setting.value);
        // Lower case is applied only to an accepted digest.
        if (setting.problem.isEmpty() && key.key == SettingKey::PasswordDigest)
            setting.value = setting.value.toLower();
    }
    // Must follow the loop above, which still reads these entries. What remains has no setting; a
    // key meant for the digest remains too, since its row has no file key.
    for (const Key& key : kKeys)
        if (key.fileKey)
            file.remove(QLatin1String(key.fileKey));
    for (auto unknown = file.keyBegin(); unknown != file.keyEnd(); ++unknown)
        reading.unknownKeyNotes << fileWhere(input.filePath, *unknown) +
                                       QStringLiteral(": такой настройки нет, ключ пропущен");
    return reading;
}

QString missingLoginText(const QString& filePath) {
    return QStringLiteral("логин не задан: впишите login=ЛОГИН в %1 или задайте переменную "
                          "KVILON_LOGIN")
        .arg(QDir::toNativeSeparators(filePath));
}

QString missingLoginNote(const QString& filePath) {
    // With no path given, the note names the standard file, so the user still learns where to
    // write the login.
    return missingLoginText(filePath.isEmpty() ? settingsFilePath() : filePath) +
           QStringLiteral("; учётную запись настраивает kvilon-agent-setup");
}

QString settingsFilePath() {
    // GenericConfigLocation does not depend on the application's name, so programs with different
    // names get the same path for the same user.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kvilon-agent/kvilon-agent.conf");
}

SettingsInput SettingsInput::fromProcess(PasswordKeyring* keyring,
                                         const std::optional<QString>& takenDigest) {
    SettingsInput input;
    input.filePath = settingsFilePath();
    input.keyring = keyring;
    const std::optional<QString> digest = takenDigest;
    // The digest is captured by value because the lookup can outlive the reference passed in.
    input.environment = [digest](const char* name) -> std::optional<QString> {
        if (qstrcmp(name, kPasswordVariable) == 0)
            return digest;
        // Tells an unset variable from one set to an empty string; the second counts as given and
        // overrides the file.
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qEnvironmentVariable(name);
    };
    return input;
}

// Unlike settingProblem, this refuses an empty value too.
QString checkedPasswordDigest(const QString& where, const QString& value) {
    if (const QString problem = digestProblem(value); !problem.isEmpty())
        fail(where, problem);
    return value.toLower();
}

SourcedSettings readSettings(const SettingsInput& input) {
    const SettingsReading reading = readEachSetting(input);
    SourcedSettings sourced;
    sourced.fileFound = reading.fileFound;
    for (const Key& key : kKeys) {
        const CheckedSetting& setting = reading.*key.reading;
        if (!setting.problem.isEmpty())
            fail(setting.where, setting.problem);
        sourced.settings.*key.value = setting.value;
        sourced.*key.source = setting.source;
    }
    sourced.notes = reading.unknownKeyNotes;

    Settings& settings = sourced.settings;
    if (settings.accountLogin.isEmpty()) {
        sourced.notes << missingLoginNote(input.filePath);
    } else if (sourced.passwordDigest.origin == SettingOrigin::Default && input.keyring) {
        // Only a digest with no source leads to the keyring. An empty KVILON_PASSWORD_MD5 has
        // origin Environment, so the keyring is not asked.
        QString note;
        if (auto digest = keyringDigest(*input.keyring, settings.accountLogin, note)) {
            // Swapping hands the text over without making another copy of the digest.
            std::swap(settings.passwordDigest, *digest);
            sourced.passwordDigest = {SettingOrigin::Keyring, kKeyringService};
        } else {
            sourced.notes << note;
        }
    }
    return sourced;
}

std::optional<QString> keyringDigest(PasswordKeyring& keyring, const QString& login,
                                     QString& note) {
    const QString where =
        QStringLiteral("%1 (%2)").arg(keyringWords().name, keyringSourceEntry(login));
    try {
        // No entry and a keyring failure both end in a note and nullopt, but a stored text of the
        // wrong form makes checkedPasswordDigest throw ESettingsError.
        if (const auto digest = keyring.readDigest(login))
            return checkedPasswordDigest(where, *digest);
        note = QStringLiteral("пароль для логина %1 не задан: kvilon-agent --set-password "
                              "сохранит его %2")
                   .arg(login, keyringWords().inShort);
    } catch (const EKeyringError& failure) {
        note = missingDigestNote(failure.message());
    }
    return std::nullopt;
}

QString missingDigestNote(const QString& failure) {
    return failure + QStringLiteral("; пароль не задан");
}

} // namespace settings
