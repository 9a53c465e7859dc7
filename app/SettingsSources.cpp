// The settings file (INI through QSettings), the environment over it key by key, the keyring for
// the digest, and the checks every value goes through.
#include "SettingsSources.h"

#include "Address.h"
#include "PasswordKeyring.h"
#include "ProcessSecrets.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

// One row per setting. The two member pointers tell readSettings where to put the value and where
// to record its origin, so one loop serves every setting.
struct Key {
    const char* fileKey; // nullptr: never read from the file
    const char* variable;
    QString Settings::*value;
    SettingSource SourcedSettings::*source;
};

// The digest's row has no file key, so a digest written into the settings file is not used; its
// key ends up among the unknown ones that readSettings notes.
const Key kKeys[] = {
    {"service_url", "KVILON_SERVICE_URL", &Settings::serviceBaseAddress,
     &SourcedSettings::serviceBaseAddress},
    {"login", "KVILON_LOGIN", &Settings::accountLogin, &SourcedSettings::accountLogin},
    {nullptr, kPasswordVariable, &Settings::passwordDigest, &SourcedSettings::passwordDigest},
    {"digest_url", "KVILON_DIGEST_URL", &Settings::digestPageAddress,
     &SourcedSettings::digestPageAddress},
};

// Never returns, so the checks below can go straight on to the next test after a failed one. The
// message names the place and the fault but not the value.
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw ESettingsError(where + QStringLiteral(": ") + what);
}

QString fileWhere(const QString& path, const QString& key) {
    return path + QStringLiteral(", ключ ") + key;
}

// Control characters in a setting would end up inside a request line or a header.
void requireNoControlCharacters(const QString& where, const QString& value) {
    for (const QChar c : value) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
            fail(where, QStringLiteral("значение содержит управляющий символ"));
    }
}

// An address the HTTP client can use as it is: "http://", a host, a port from 1 to 65535 when
// one is written, and nothing the client would refuse at the first request.
void requireHttpAddress(const QString& where, const QString& value) {
    if (!value.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        fail(where, QStringLiteral("адрес должен начинаться с \"http://\""));
    const QString authority =
        value.mid(7).section(QRegularExpression(QStringLiteral("[/?#]")), 0, 0);
    if (authority.contains(QLatin1Char('@')))
        fail(where, QStringLiteral("имя пользователя в адресе не поддерживается"));
    // The port part may hold neither ":" nor "]", which keeps a bracketed IPv6 host whole:
    // "[::1]:80" gives "[::1]" and "80", and "[::1]" alone gives no port.
    static const QRegularExpression hostAndPort(QStringLiteral("^(.*?)(?::([^:\\]]*))?$"));
    const QRegularExpressionMatch parts = hostAndPort.match(authority);
    if (parts.captured(1).isEmpty())
        fail(where, QStringLiteral("в адресе нет имени сервера"));
    if (const QString port = parts.captured(2); !port.isEmpty()) {
        // The pattern refuses forms that toInt() would take, such as "+80", and its limit of five
        // digits keeps the number within an int. "99999" matches it and is then refused by the
        // range.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const bool number = digits.match(port).hasMatch();
        const int portNumber = port.toInt();
        if (!number || portNumber < 1 || portNumber > 65535)
            fail(where, QStringLiteral("порт в адресе должен быть числом от 1 до 65535"));
    }
    // Both QUrl and web::splitAddress have to accept the address. splitAddress is called only to
    // see whether it throws; its result is dropped.
    bool usable = QUrl(value, QUrl::StrictMode).isValid();
    try {
        web::splitAddress(value.toStdString());
    } catch (const std::exception&) {
        usable = false;
    }
    if (!usable)
        fail(where, QStringLiteral("адрес записан с ошибкой"));
}

void requireServiceAddress(const QString& where, const QString& value) {
    requireHttpAddress(where, value);
    if (value.contains(QLatin1Char('?')) || value.contains(QLatin1Char('#')))
        fail(where, QStringLiteral("адрес сервиса не должен содержать \"?\" или \"#\""));
    if (value.endsWith(QLatin1Char('/')))
        fail(where, QStringLiteral("адрес не должен оканчиваться на \"/\""));
}

// The file's keys and values; a missing file has none.
QMap<QString, QVariant> readFile(const QString& path, bool& found) {
    // Set first, so the caller gets a definite answer on every way out. An empty path counts as a
    // missing file.
    found = false;
    QMap<QString, QVariant> values;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return values;
    found = true;
    // QSettings reads an unreadable file as an empty one; ask the file itself.
    QFile file(path);
    // A directory at this path exists but is not a file, so it is reported here instead of passing
    // for a file without keys.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        fail(path, QStringLiteral("файл настроек не читается"));
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    // Checked before any key is taken, so a malformed file stops the reading instead of giving
    // part of its settings.
    if (settings.status() != QSettings::NoError)
        fail(path, QStringLiteral("файл настроек записан с ошибкой"));
    // Keys inside a section come as "section/key", so a login written under some [section] does
    // not match "login" and is noted as unknown. Values stay QVariant, because readSettings has to
    // see their type.
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

} // namespace

QString settingsFilePath() {
    // The generic location does not depend on the application's or organisation's name set in Qt,
    // so the path is the same whether or not those are set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kvilon-agent/kvilon-agent.conf");
}

SettingsInput SettingsInput::fromProcess(PasswordKeyring* keyring,
                                         const std::optional<QString>& takenDigest) {
    SettingsInput input;
    input.filePath = settingsFilePath();
    input.keyring = keyring;
    const std::optional<QString> digest = takenDigest;
    // The lookup holds its own copy of the digest, so it can be called after takenDigest is gone.
    input.environment = [digest](const char* name) -> std::optional<QString> {
        // The password variable is answered from the digest handed in, even when there is none;
        // the process environment is not asked for it.
        if (qstrcmp(name, kPasswordVariable) == 0)
            return digest;
        // Unset gives nullopt, which lets the settings file be asked next. Set but empty gives an
        // empty text, which counts as a value.
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qEnvironmentVariable(name);
    };
    return input;
}

QString checkedPasswordDigest(const QString& where, const QString& value) {
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    // Lowered before the match, so a digest in capitals is accepted and the rest of the program
    // gets it in small letters.
    const QString digest = value.toLower();
    if (!md5.match(digest).hasMatch())
        fail(where, QStringLiteral("нужен MD5 пароля: 32 шестнадцатеричные цифры"));
    return digest;
}

// For each key the environment is asked first, then the file; with neither, the default stays with
// origin Default. The keyring comes last, as it can be asked only once the login is known.
SourcedSettings readSettings(const SettingsInput& input) {
    SourcedSettings sourced;
    QMap<QString, QVariant> file = readFile(input.filePath, sourced.fileFound);

    for (const Key& key : kKeys) {
        QString& value = sourced.settings.*key.value;
        SettingSource& source = sourced.*key.source;
        QString where;
        if (const auto variable =
                input.environment ? input.environment(key.variable) : std::optional<QString>()) {
            // An empty variable still overrides the file. With an empty password variable the
            // origin becomes Environment, so the keyring is not asked below either.
            value = *variable;
            source = {SettingOrigin::Environment, QString::fromLatin1(key.variable)};
            where = source.name;
        } else if (key.fileKey && file.contains(QLatin1String(key.fileKey))) {
            const QString name = QString::fromLatin1(key.fileKey);
            where = fileWhere(input.filePath, name);
            const QVariant raw = file.value(name);
            // QSettings reads an unquoted value with a comma as a list: login=a,b arrives as two
            // strings, while login="a,b" arrives as one.
            if (raw.typeId() != QMetaType::QString)
                fail(where, QStringLiteral("значение с запятой нужно взять в кавычки"));
            value = raw.toString();
            source = {SettingOrigin::File, name};
        } else {
            // Defaults skip the checks below, which are for values given from outside.
            continue;
        }
        // For the login this is the only check.
        requireNoControlCharacters(where, value);
        // The member pointer tells which setting the row is for. An empty service address is not
        // let through, while an empty digest or digest page address means "not given".
        if (key.value == &Settings::serviceBaseAddress)
            requireServiceAddress(where, value);
        else if (key.value == &Settings::passwordDigest && !value.isEmpty())
            value = checkedPasswordDigest(where, value);
        else if (key.value == &Settings::digestPageAddress && !value.isEmpty())
            requireHttpAddress(where, value);
    }
    // Done apart from the loop above so that a known key overridden by the environment is removed
    // too and not reported as unknown.
    for (const Key& key : kKeys)
        if (key.fileKey)
            file.remove(QLatin1String(key.fileKey));
    // What is left is unknown, a misspelt key for example; it gets a note and does not stop the
    // program.
    for (auto unknown = file.keyBegin(); unknown != file.keyEnd(); ++unknown)
        sourced.notes << fileWhere(input.filePath, *unknown) +
                             QStringLiteral(": такой настройки нет, ключ пропущен");

    Settings& settings = sourced.settings;
    // Without a login there is no keyring entry to look for, so the note about the login is the
    // only one given here.
    if (settings.accountLogin.isEmpty()) {
        sourced.notes << QStringLiteral(
                             "логин не задан: впишите login=ЛОГИН в %1 или задайте переменную "
                             "KVILON_LOGIN")
                             .arg(input.filePath.isEmpty() ? settingsFilePath() : input.filePath);
    } else if (sourced.passwordDigest.origin == SettingOrigin::Default && input.keyring) {
        // Reached only when no other source gave a digest, not even an empty one.
        QString note;
        if (auto digest = keyringDigest(*input.keyring, settings.accountLogin, note)) {
            // Swapped, not copied, so the digest is held by the settings alone and not shared with
            // the optional.
            std::swap(settings.passwordDigest, *digest);
            sourced.passwordDigest = {SettingOrigin::Keyring, kKeyringService};
        } else {
            // A digest that is absent or cannot be read leaves the settings usable, with a note
            // saying why.
            sourced.notes << note;
        }
    }
    return sourced;
}

// Fills note only when it returns nullopt: either the login has no entry or the keyring failed. A
// stored digest goes through the same check as one from the environment, and a malformed one is
// thrown as a settings error with `where` naming the entry.
std::optional<QString> keyringDigest(PasswordKeyring& keyring, const QString& login,
                                     QString& note) {
    const QString where =
        QStringLiteral("связка ключей (служба %1, логин %2)").arg(kKeyringService, login);
    try {
        if (const auto digest = keyring.readDigest(login))
            return checkedPasswordDigest(where, *digest);
        note = QStringLiteral("пароль для логина %1 не задан: kvilon-agent --set-password "
                              "сохранит его в связке ключей")
                   .arg(login);
    } catch (const EKeyringError& failure) {
        note = failure.message() + QStringLiteral("; пароль не задан");
    }
    return std::nullopt;
}
